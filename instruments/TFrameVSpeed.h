#pragma once
// Frame window of the vertical-speed indicator; its form has no knob area.
#include "instruments/TGaugeVSpeed.h"
#include "instruments/TFrameGauge.h"

class TFrameVSpeed : public TFrameKnob {
 public:
  TFrameVSpeed(TForm* pOwner, TRect rect);
  ~TFrameVSpeed() override;
  void FormCreate();
  TDWGauge* Gauge() const override { return m_pVSpeed; }

  TDWGaugeVSpeed* m_pVSpeed = nullptr;
};
