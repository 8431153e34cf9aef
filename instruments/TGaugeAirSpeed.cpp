/*
 * Draws the airspeed indicator with the TAS and card pictures as a fixed back. The needle is
 * turned by an angle looked up from the stored speed in a piecewise-linear table. Speeds are
 * clamped on entry, so Draw only reads them.
 */
#include "instruments/TGaugeAirSpeed.h"

#include <cmath>

#include "platform/System.h"

namespace {
const int AIRSPEED_LIST = 1500;
const int SPEED_ROWS = 11;
// The card is not linear: needle degrees at each marked speed.
const double s_Angle[SPEED_ROWS] = {0, 32, 72, 118, 164, 208, 236, 266, 290, 316, 360};
const double s_Knots[SPEED_ROWS] = {0, 40, 60, 80, 100, 120, 140, 160, 180, 200, 220};
}  // namespace

TDWGaugeAirSpeed::TDWGaugeAirSpeed(TRect rect, TForm* hWnd, TCanvas* canvas)
    : TDWGauge(rect, hWnd, canvas), m_Speed(0), m_MinSpeed(40.0), m_MaxSpeed(220.0) {
  Init();
}

TDWGaugeAirSpeed::~TDWGaugeAirSpeed() {
  delete m_pBmpCard;
  delete m_pBmpNeedle;
  delete m_pBmpTAS;
}

void TDWGaugeAirSpeed::Init() {
  TDWGauge::Init();
  SetTransparent(m_pBmpBack, clBlack);
  m_pBmpCard = LoadBitmap(AIRSPEED_LIST, 1510);
  KX_ASSERT(m_pBmpCard);
  m_pBmpTAS = LoadBitmap(AIRSPEED_LIST, 1530);
  KX_ASSERT(m_pBmpTAS);
  m_pBmpNeedle = LoadBitmap(AIRSPEED_LIST, 1520);
  KX_ASSERT(m_pBmpNeedle);
}

void TDWGaugeAirSpeed::SetLimits(double lower, double upper) {
  m_MinSpeed = lower;
  m_MaxSpeed = upper;
}

void TDWGaugeAirSpeed::SetSpeed(double knots) {
  m_Speed = knots;
  // The NaN test is needed because every comparison with NaN is false, so NaN would otherwise slip
  // past both limits.
  if (m_Speed < m_MinSpeed || std::isnan(m_Speed)) m_Speed = m_MinSpeed;
  // Applied after the lower limit, so if the limits are crossed the upper one wins.
  if (m_Speed > m_MaxSpeed) m_Speed = m_MaxSpeed;
}

double TDWGaugeAirSpeed::SpeedToAngle(double knots) {
  // Scans from the top row down to the first row whose speed is at or below knots, then
  // interpolates within that segment. For example, 90 kt lies between 80 and 100 kt, giving 118 +
  // 46 × 10/20 = 141 degrees.
  for (int i = SPEED_ROWS - 1; i >= 1; --i) {
    if (s_Knots[i - 1] <= knots)
      return s_Angle[i - 1] +
             (s_Angle[i] - s_Angle[i - 1]) * (knots - s_Knots[i - 1]) / (s_Knots[i] - s_Knots[i - 1]);
  }
  return 0;
}

void TDWGaugeAirSpeed::Draw() {
  m_pGraphics->Clear(clBlack);
  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(m_pBmpTAS, 0, 0, Width(), Height()));
  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(m_pBmpCard, 0, 0, Width(), Height()));
  // Negative: the needle turns clockwise as the speed grows.
  Gdiplus::Point PtsOut[3];
  OriginRotatedPoints(m_pBmpNeedle->Width(), m_pBmpNeedle->Height(), -GetNeedleAngle(), PtsOut);
  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(m_pBmpNeedle, PtsOut, 3));
  CopyToHost();
}
