#pragma once
// Three-needle altimeter that also prints the pressure setting in hectopascals
// and in inches of mercury. The setting does not move the needles.
#include <string>

#include "instruments/Gauges.h"

class TDWGaugeAltimeter : public TDWGauge {
 public:
  TDWGaugeAltimeter(TRect rect, TForm* hWnd, TCanvas* canvas);
  ~TDWGaugeAltimeter() override;
  void Init() override;
  void Draw() override;

  // A value that is not finite is ignored.
  void SetAltitude(double feet);
  double GetAltitude() const { return m_Altitude; }
  void SetPressure(double hPa) { m_Pressure = hPa; }
  double GetPressure() const { return m_Pressure; }
  double GetAltitudeMod1000() const { return AltitudeMod1000(m_Altitude); }
  double GetAltitudeMod10000() const { return AltitudeMod10000(m_Altitude); }

  static double HpaToInHg(double hPa);
  // Keep the altitude's sign.
  static double AltitudeMod1000(double feet);
  static double AltitudeMod10000(double feet);
  // Needle angles in degrees: negative turns clockwise on the screen.
  static double Needle100Angle(double feet);
  static double Needle1000Angle(double feet);
  static double Needle10000Angle(double feet);
  // The two printed texts, at most four characters each.
  static std::string PressureText(double hPa);
  static std::string InHgText(double hPa);

 protected:
  TBitmap* m_pBmpBkCard = nullptr;
  TBitmap* m_pBmpNeedle100 = nullptr;
  TBitmap* m_pBmpNeedle1000 = nullptr;
  TBitmap* m_pBmpNeedle10000 = nullptr;
  double m_Altitude;
  double m_Pressure;
};
