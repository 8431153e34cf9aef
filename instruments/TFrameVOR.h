/*
 * Declares the VOR frame; it owns its gauge, which the destructor deletes and Gauge() hands to the
 * base.
 */
#pragma once
// Frame window of the VOR indicator.
#include "instruments/TGaugeVOR.h"
#include "instruments/TFrameGauge.h"

class TFrameVOR : public TFrameKnob {
 public:
  TFrameVOR(TForm* pOwner, TRect rect);
  ~TFrameVOR() override;
  void FormCreate();
  TDWGauge* Gauge() const override { return m_pVOR; }

  TDWGaugeVOR* m_pVOR = nullptr;
};
