#include "instruments/TFrameAttitude.h"

#include "platform/System.h"

TFrameAttitude::TFrameAttitude(TForm* pOwner, TRect rect) : TFrameKnob(pOwner, rect, 124, 124, true) {
  CreateNeedle(48, 86, 27, 23);
  FormCreate();
}

TFrameAttitude::~TFrameAttitude() { delete m_pAttitude; }

void TFrameAttitude::FormCreate() {
  m_pAttitude = new TDWGaugeAttitude(m_Rect, this, Canvas());
  KX_ASSERT(m_pAttitude);
}

// Moving up from the press point raises the bar; the gauge keeps it within its limits
// and the change shows at the next draw.
void TFrameAttitude::NeedleMouseMove(TForm* pSender, TShiftState shift, int X, int Y) {
  if (m_bDragging && m_pAttitude) m_pAttitude->SetBarOffset(m_ptMouseDown.y - Y);
}
