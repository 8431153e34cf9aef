#pragma once
// Turn and slip indicator: a turn needle and a slip ball between fixed cards.
#include "instruments/Gauges.h"

class TDWGaugeTurnSlip : public TDWGauge {
 public:
  TDWGaugeTurnSlip(TRect rect, TForm* hWnd, TCanvas* canvas);
  ~TDWGaugeTurnSlip() override;
  void Init() override;
  void Draw() override;

  // Positive turns the needle clockwise on the screen; a value that is not finite is ignored.
  void SetTurn(double degrees);
  double GetTurn() const { return m_Turn; }

 protected:
  TBitmap* m_pBmpBkCard = nullptr;
  TBitmap* m_pBmpTurn = nullptr;
  TBitmap* m_pBmpSlip = nullptr;
  TBitmap* m_pBmpCardOutside = nullptr;
  double m_Turn;
  double m_Slip;
};
