/*
 * Builds a 116-pixel vertical-speed frame with hint on but no needle area, so Needle() stays null.
 */
#include "instruments/TFrameVSpeed.h"

#include "platform/System.h"

TFrameVSpeed::TFrameVSpeed(TForm* pOwner, TRect rect) : TFrameKnob(pOwner, rect, 116, 116, true) {
  FormCreate();
}

TFrameVSpeed::~TFrameVSpeed() { delete m_pVSpeed; }

void TFrameVSpeed::FormCreate() {
  m_pVSpeed = new TDWGaugeVSpeed(m_Rect, this, Canvas());
  KX_ASSERT(m_pVSpeed);
}
