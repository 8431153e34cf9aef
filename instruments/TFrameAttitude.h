#pragma once
// Frame window of the attitude indicator; dragging its knob moves the bar.
#include "instruments/TGaugeAttitude.h"
#include "instruments/TFrameGauge.h"

class TFrameAttitude : public TFrameKnob {
 public:
  TFrameAttitude(TForm* pOwner, TRect rect);
  ~TFrameAttitude() override;
  void FormCreate();
  TDWGauge* Gauge() const override { return m_pAttitude; }
  void NeedleMouseMove(TForm* pSender, TShiftState shift, int X, int Y) override;

  TDWGaugeAttitude* m_pAttitude = nullptr;
};
