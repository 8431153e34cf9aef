#pragma once
// VOR indicator, always at rest: flag OFF, deviation needle centred, course card at 0.
#include "instruments/Gauges.h"

class TDWGaugeVOR : public TDWGauge {
 public:
  TDWGaugeVOR(TRect rect, TForm* hWnd, TCanvas* canvas);
  ~TDWGaugeVOR() override;
  void Init() override;
  void Draw() override;

  enum { FLAG_OFF = 0, FLAG_FROM = 1, FLAG_TO = 2 };
  // Where the flag image goes after centring, for flag 1 (FROM), 2 (TO) or any other (OFF).
  static Gdiplus::Point FlagShift(int nFlag);
  // Pixels the deviation needle moves right; 0 when the value is not finite
  // or the shift does not fit the screen's integers.
  static int DeviationShift(double degrees);

 protected:
  TBitmap* m_pBmpCardBack = nullptr;
  TBitmap* m_pBmpCardInside = nullptr;
  TBitmap* m_pBmpCardOutside = nullptr;
  TBitmap* m_pBmpCDI = nullptr;
  TBitmap* m_pBmpFrom = nullptr;
  TBitmap* m_pBmpTo = nullptr;
  TBitmap* m_pBmpOff = nullptr;
  int m_nFlag;
  double m_Course;
  double m_Deviation;
};
