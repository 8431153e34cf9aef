#pragma once
// Frame window of the altimeter; dragging its knob changes the pressure setting.
#include "instruments/TGaugeAltimeter.h"
#include "instruments/TFrameGauge.h"

class TFrameAltimeter : public TFrameKnob {
 public:
  TFrameAltimeter(TForm* pOwner, TRect rect);
  ~TFrameAltimeter() override;
  void FormCreate();
  TDWGauge* Gauge() const override { return m_pAltimeter; }
  void NeedleMouseMove(TForm* pSender, TShiftState shift, int X, int Y) override;

  TDWGaugeAltimeter* m_pAltimeter = nullptr;
};
