#pragma once
// Frame window of the airspeed indicator, scaled 0 to 200 knots in the cockpit.
#include "instruments/TGaugeAirSpeed.h"
#include "instruments/TFrameGauge.h"

class TFrameAirSpeed : public TFrameKnob {
 public:
  TFrameAirSpeed(TForm* pOwner, TRect rect);
  ~TFrameAirSpeed() override;
  void FormCreate();
  TDWGauge* Gauge() const override { return m_pAirSpeed; }

  TDWGaugeAirSpeed* m_pAirSpeed = nullptr;
};
