/*
 * Builds a 116-pixel directional-gyro knob frame: needle area first, then the gauge drawn on its
 * canvas.
 */
#include "instruments/TFrameDG.h"

#include "platform/System.h"

TFrameDG::TFrameDG(TForm* pOwner, TRect rect) : TFrameKnob(pOwner, rect, 116, 116, true) {
  CreateNeedle(4, 95, 18, 18);
  FormCreate();
}

TFrameDG::~TFrameDG() { delete m_pDG; }

void TFrameDG::FormCreate() {
  m_pDG = new TDWGaugeDG(m_Rect, this, Canvas());
  KX_ASSERT(m_pDG);
}
