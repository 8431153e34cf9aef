/*
 * Declares the ADF frame, which owns its gauge and hands it to the base class through Gauge().
 */
#pragma once
// Frame window of the ADF.
#include "instruments/TGaugeADF.h"
#include "instruments/TFrameGauge.h"

class TFrameADF : public TFrameKnob {
 public:
  TFrameADF(TForm* pOwner, TRect rect);
  ~TFrameADF() override;
  void FormCreate();
  TDWGauge* Gauge() const override { return m_pADF; }

  TDWGaugeADF* m_pADF = nullptr;
};
