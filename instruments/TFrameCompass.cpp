/*
 * Builds a 124-pixel compass frame, hint off and no knob, hosting a gauge the destructor deletes.
 */
#include "instruments/TFrameCompass.h"

#include "platform/System.h"

TFrameCompass::TFrameCompass(TForm* pOwner, TRect rect) : TFrameGauge(pOwner, rect, 124, 124, false) {
  FormCreate();
}

TFrameCompass::~TFrameCompass() { delete m_pCompass; }

void TFrameCompass::FormCreate() {
  m_pCompass = new TDWGaugeCompass(m_Rect, this, Canvas());
  KX_ASSERT(m_pCompass);
}
