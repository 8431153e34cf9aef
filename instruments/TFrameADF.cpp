/*
 * Builds a 116-pixel ADF knob frame: needle area first, then the gauge drawn on its canvas.
 */
#include "instruments/TFrameADF.h"

#include "platform/System.h"

TFrameADF::TFrameADF(TForm* pOwner, TRect rect) : TFrameKnob(pOwner, rect, 116, 116, true) {
  CreateNeedle(4, 92, 20, 20);
  FormCreate();
}

TFrameADF::~TFrameADF() { delete m_pADF; }

void TFrameADF::FormCreate() {
  m_pADF = new TDWGaugeADF(m_Rect, this, Canvas());
  KX_ASSERT(m_pADF);
}
