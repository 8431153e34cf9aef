#pragma once
// Airspeed indicator: a needle over a speed card whose scale follows a table.
#include "instruments/Gauges.h"

class TDWGaugeAirSpeed : public TDWGauge {
 public:
  TDWGaugeAirSpeed(TRect rect, TForm* hWnd, TCanvas* canvas);
  ~TDWGaugeAirSpeed() override;
  void Init() override;
  void Draw() override;

  void SetLimits(double lower, double upper);
  // Clamped to the limits; a speed that is not a number becomes the lower limit.
  void SetSpeed(double knots);
  double GetSpeed() const { return m_Speed; }
  double GetNeedleAngle() const { return SpeedToAngle(m_Speed); }
  // Degrees clockwise from the zero mark; 0 below the table.
  static double SpeedToAngle(double knots);

 protected:
  TBitmap* m_pBmpCard = nullptr;
  TBitmap* m_pBmpNeedle = nullptr;
  TBitmap* m_pBmpTAS = nullptr;
  double m_Speed;
  double m_MinSpeed;
  double m_MaxSpeed;
};
