/*
 * Declares the directional-gyro frame; the gauge it owns is what the base class draws through
 * Gauge().
 */
#pragma once
// Frame window of the directional gyro.
#include "instruments/TGaugeDG.h"
#include "instruments/TFrameGauge.h"

class TFrameDG : public TFrameKnob {
 public:
  TFrameDG(TForm* pOwner, TRect rect);
  ~TFrameDG() override;
  void FormCreate();
  TDWGauge* Gauge() const override { return m_pDG; }

  TDWGaugeDG* m_pDG = nullptr;
};
