#pragma once
// Vertical-speed indicator: one needle over a card, stopping at full scale.
#include "instruments/Gauges.h"

class TDWGaugeVSpeed : public TDWGauge {
 public:
  TDWGaugeVSpeed(TRect rect, TForm* hWnd, TCanvas* canvas);
  ~TDWGaugeVSpeed() override;
  void Init() override;
  void Draw() override;

  // Feet per minute.
  void SetValue(double value) { m_Value = value; }
  double GetValue() const { return m_Value; }
  double ValueToAngle() const { return ValueToAngle(m_Value, m_MaxValue); }
  // Needle degrees, −180 to +180; a value that is not a number gives −180.
  static double ValueToAngle(double value, double maxValue);

 protected:
  TBitmap* m_pBmpCard = nullptr;
  TBitmap* m_pBmpNeedle = nullptr;
  double m_Value;
  double m_MaxValue;
};
