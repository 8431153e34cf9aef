#pragma once
// Magnetic compass: a strip card sliding sideways behind a fixed window frame.
#include "instruments/Gauges.h"

class TDWGaugeCompass : public TDWGauge {
 public:
  TDWGaugeCompass(TRect rect, TForm* hWnd, TCanvas* canvas);
  ~TDWGaugeCompass() override;
  void Init() override;
  void Draw() override;

  // Negative headings count back from 360; beyond a full turn the turns are taken off.
  void SetHeading(double degrees);
  double GetHeading() const { return m_Heading; }
  int GetCardOffset() const { return CardOffset(m_Heading, Width()); }
  static double NormaliseHeading(double degrees);
  // The strip's x so that its column for the heading stands mid-gauge; 0 below 0°.
  static int CardOffset(double heading, int gaugeWidth);

 protected:
  TBitmap* m_pBmpCardInside = nullptr;
  TBitmap* m_pBmpCardOutside = nullptr;
  double m_Heading;
};
