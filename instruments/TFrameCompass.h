#pragma once
// Frame window of the magnetic compass above the panel; no knob, no drag state.
#include "instruments/TGaugeCompass.h"
#include "instruments/TFrameGauge.h"

class TFrameCompass : public TFrameGauge {
 public:
  TFrameCompass(TForm* pOwner, TRect rect);
  ~TFrameCompass() override;
  void FormCreate();
  TDWGauge* Gauge() const override { return m_pCompass; }

  TDWGaugeCompass* m_pCompass = nullptr;
};
