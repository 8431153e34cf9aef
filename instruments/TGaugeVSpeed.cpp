/*
 * Draws a vertical-speed needle over a card. The needle is turned by the angle ValueToAngle
 * derives from m_Value and m_MaxValue, and the constructor sets m_MaxValue to 2000.
 */
#include "instruments/TGaugeVSpeed.h"

#include <cmath>

#include "archive/DataBanker.h"
#include "platform/System.h"

namespace {
const int VSPEED_LIST = 1600;
// The card's scale runs short of full scale: the needle stops at 2000 / 1.15.
const double SCALE_STRETCH = 1.15;
}  // namespace

TDWGaugeVSpeed::TDWGaugeVSpeed(TRect rect, TForm* hWnd, TCanvas* canvas)
    : TDWGauge(rect, hWnd, canvas), m_Value(0), m_MaxValue(2000.0) {
  Init();
}

TDWGaugeVSpeed::~TDWGaugeVSpeed() {
  delete m_pBmpCard;
  delete m_pBmpNeedle;
}

void TDWGaugeVSpeed::Init() {
  TDWGauge::Init();
  SetTransparent(m_pBmpBack, clBlack);
  KX_ASSERT(g_pDataBanker);
  m_pBmpCard = LoadBitmap(VSPEED_LIST, 1610);
  KX_ASSERT(m_pBmpCard);
  m_pBmpNeedle = LoadBitmap(VSPEED_LIST, 1620);
  KX_ASSERT(m_pBmpNeedle);
}

double TDWGaugeVSpeed::ValueToAngle(double value, double maxValue) {
  // A zero full scale would divide by zero, so the needle stays at 0.
  if (maxValue == 0) return 0;
  double r = value / maxValue * SCALE_STRETCH;
  if (std::isnan(r) || r < -1) r = -1;
  if (r > 1) r = 1;
  // The result is twice the arcsine in degrees: 0 gives 0, 1000 of 2000 gives r = 0.575 and about
  // 70°, and r clamped at ±1 gives ±180.
  return 180.0 - 360.0 * std::acos(r) / M_PI;
}

void TDWGaugeVSpeed::Draw() {
  m_pGraphics->Clear(clBlack);
  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(m_pBmpCard, 0, 0, Width(), Height()));
  Gdiplus::Point PtsOut[3];
  OriginRotatedPoints(m_pBmpNeedle->Width(), m_pBmpNeedle->Height(), ValueToAngle(), PtsOut);
  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(m_pBmpNeedle, PtsOut, 3));
  CopyToHost();
}
