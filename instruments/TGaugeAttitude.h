#pragma once
// Artificial horizon: the inner card moves with pitch and turns with roll under
// a fixed miniature-aircraft bar the pilot can raise or lower.
#include "instruments/Gauges.h"

class TDWGaugeAttitude : public TDWGauge {
 public:
  TDWGaugeAttitude(TRect rect, TForm* hWnd, TCanvas* canvas);
  ~TDWGaugeAttitude() override;
  void Init() override;
  void Draw() override;

  // Values out of range, or not finite, are ignored and the previous one stays.
  void SetRoll(double degrees);
  void SetPitch(double degrees);
  void SetBarOffset(int pixels);
  double GetRoll() const { return m_Roll; }
  double GetPitch() const { return m_Pitch; }
  int GetBarOffset() const { return m_nBarOffset; }

  // Where the horizon card of w x h goes in a W x H gauge: centred, moved down
  // one pixel per degree of pitch, turned by the roll about the card's centre.
  static void HorizonPoints(int W, int H, int w, int h, double pitch, double roll, Gdiplus::Point* ptsOut);

 protected:
  TBitmap* m_pBmpCardBack = nullptr;
  TBitmap* m_pBmpCardTop = nullptr;
  TBitmap* m_pBmpCardInside = nullptr;
  TBitmap* m_pBmpCardOutside = nullptr;
  TBitmap* m_pBmpBar = nullptr;
  int m_nBarOffset;
  double m_Roll;
  double m_Pitch;
};
