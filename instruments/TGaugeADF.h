#pragma once
// Automatic direction finder, always at rest: card and needle at 0 degrees.
#include "instruments/Gauges.h"

class TDWGaugeADF : public TDWGauge {
 public:
  TDWGaugeADF(TRect rect, TForm* hWnd, TCanvas* canvas);
  ~TDWGaugeADF() override;
  void Init() override;
  void Draw() override;

 protected:
  TBitmap* m_pBmpCardBack = nullptr;
  TBitmap* m_pBmpCardInside = nullptr;
  TBitmap* m_pBmpCardOutside = nullptr;
  TBitmap* m_pBmpNeedle = nullptr;
  double m_NeedleAngle;
  double m_CardAngle;
};
