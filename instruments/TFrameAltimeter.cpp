#include "instruments/TFrameAltimeter.h"

#include "platform/System.h"

TFrameAltimeter::TFrameAltimeter(TForm* pOwner, TRect rect) : TFrameKnob(pOwner, rect, 116, 116, true) {
  CreateNeedle(4, 90, 24, 24);
  FormCreate();
}

TFrameAltimeter::~TFrameAltimeter() { delete m_pAltimeter; }

void TFrameAltimeter::FormCreate() {
  m_pAltimeter = new TDWGaugeAltimeter(m_Rect, this, Canvas());
  KX_ASSERT(m_pAltimeter);
}

// The press point stays where it was, so each move adds the whole distance from it again.
void TFrameAltimeter::NeedleMouseMove(TForm* pSender, TShiftState shift, int X, int Y) {
  if (!m_bDragging || !m_pAltimeter) return;
  m_pAltimeter->SetPressure(m_pAltimeter->GetPressure() + (m_ptMouseDown.y - Y) * 0.1);
  UpdateGauge();
}
