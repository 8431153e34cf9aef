#pragma once
// Directional gyro: a compass card turning under a fixed aircraft symbol.
#include "instruments/Gauges.h"

class TDWGaugeDG : public TDWGauge {
 public:
  TDWGaugeDG(TRect rect, TForm* hWnd, TCanvas* canvas);
  ~TDWGaugeDG() override;
  void Init() override;
  void Draw() override;

  // Stored as given, without normalising; a value that is not finite is ignored.
  void SetHeading(double degrees);
  double GetHeading() const { return m_Heading; }

 protected:
  TBitmap* m_pBmpCardInside = nullptr;
  TBitmap* m_pBmpCardIcon = nullptr;
  TBitmap* m_pBmpCardOutside = nullptr;
  double m_Heading;
};
