/*
 * Builds a 116-pixel airspeed knob frame with its needle area and gauge.
 */
#include "instruments/TFrameAirSpeed.h"

#include "platform/System.h"

TFrameAirSpeed::TFrameAirSpeed(TForm* pOwner, TRect rect) : TFrameKnob(pOwner, rect, 116, 116, true) {
  CreateNeedle(92, 92, 16, 16);
  FormCreate();
}

TFrameAirSpeed::~TFrameAirSpeed() { delete m_pAirSpeed; }

void TFrameAirSpeed::FormCreate() {
  m_pAirSpeed = new TDWGaugeAirSpeed(m_Rect, this, Canvas());
  KX_ASSERT(m_pAirSpeed);
  // Replaces the gauge's default 40 to 220 knot limits.
  m_pAirSpeed->SetLimits(0.0, 200.0);
}
