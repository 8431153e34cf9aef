/*
 * Builds a 116-pixel VOR knob frame: needle area first, then the gauge drawn on the frame's
 * canvas.
 */
#include "instruments/TFrameVOR.h"

#include "platform/System.h"

TFrameVOR::TFrameVOR(TForm* pOwner, TRect rect) : TFrameKnob(pOwner, rect, 116, 116, true) {
  CreateNeedle(5, 92, 20, 20);
  FormCreate();
}

TFrameVOR::~TFrameVOR() { delete m_pVOR; }

void TFrameVOR::FormCreate() {
  m_pVOR = new TDWGaugeVOR(m_Rect, this, Canvas());
  KX_ASSERT(m_pVOR);
}
