/*
 * Builds a 124-pixel turn-and-slip frame with hint off; it makes no needle area, so Needle() stays
 * null.
 */
#include "instruments/TFrameTurnSlip.h"

#include "platform/System.h"

TFrameTurnSlip::TFrameTurnSlip(TForm* pOwner, TRect rect) : TFrameKnob(pOwner, rect, 124, 124, false) {
  FormCreate();
}

TFrameTurnSlip::~TFrameTurnSlip() { delete m_pTurnSlip; }

void TFrameTurnSlip::FormCreate() {
  m_pTurnSlip = new TDWGaugeTurnSlip(m_Rect, this, Canvas());
  KX_ASSERT(m_pTurnSlip);
}
