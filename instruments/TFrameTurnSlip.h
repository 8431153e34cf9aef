#pragma once
// Frame window of the turn-and-slip indicator; its form has no knob area.
#include "instruments/TGaugeTurnSlip.h"
#include "instruments/TFrameGauge.h"

class TFrameTurnSlip : public TFrameKnob {
 public:
  TFrameTurnSlip(TForm* pOwner, TRect rect);
  ~TFrameTurnSlip() override;
  void FormCreate();
  TDWGauge* Gauge() const override { return m_pTurnSlip; }

  TDWGaugeTurnSlip* m_pTurnSlip = nullptr;
};
