/*
 * Draws a turn-and-slip gauge: a background card stretched to the gauge, the turn needle rotated
 * by -m_Turn, the slip image moved sideways by whole pixels of m_Slip, and an outer card centred
 * on top. Init loads the four bitmaps, which the destructor deletes.
 */
#include "instruments/TGaugeTurnSlip.h"

#include <cmath>

#include "archive/DataBanker.h"
#include "platform/System.h"

namespace {
const int TURNSLIP_LIST = 1700;
}

TDWGaugeTurnSlip::TDWGaugeTurnSlip(TRect rect, TForm* hWnd, TCanvas* canvas)
    : TDWGauge(rect, hWnd, canvas), m_Turn(0), m_Slip(0) {
  Init();
}

TDWGaugeTurnSlip::~TDWGaugeTurnSlip() {
  delete m_pBmpBkCard;
  delete m_pBmpTurn;
  delete m_pBmpSlip;
  delete m_pBmpCardOutside;
}

void TDWGaugeTurnSlip::Init() {
  TDWGauge::Init();
  SetTransparent(m_pBmpBack, clBlack);
  KX_ASSERT(g_pDataBanker);
  m_pBmpBkCard = LoadBitmap(TURNSLIP_LIST, 1710);
  KX_ASSERT(m_pBmpBkCard);
  m_pBmpTurn = LoadBitmap(TURNSLIP_LIST, 1720);
  KX_ASSERT(m_pBmpTurn);
  m_pBmpSlip = LoadBitmap(TURNSLIP_LIST, 1730);
  KX_ASSERT(m_pBmpSlip);
  m_pBmpCardOutside = LoadBitmap(TURNSLIP_LIST, 1740);
  KX_ASSERT(m_pBmpCardOutside);
}

void TDWGaugeTurnSlip::SetTurn(double degrees) {
  if (std::isfinite(degrees)) m_Turn = degrees;
}

void TDWGaugeTurnSlip::Draw() {
  m_pGraphics->Clear(clBlack);
  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(m_pBmpBkCard, 0, 0, Width(), Height()));

  Gdiplus::Point PtsOut[3];
  // Negated so that a positive turn goes the opposite way from a positive angle passed to
  // OriginRotatedPoints.
  OriginRotatedPoints(m_pBmpTurn->Width(), m_pBmpTurn->Height(), -m_Turn, PtsOut);
  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(m_pBmpTurn, PtsOut, 3));

  Gdiplus::Point Pts[3];
  OriginPoints(Pts, m_pBmpSlip->Width(), m_pBmpSlip->Height());
  // Truncated toward zero, so 2.9 gives 2 and -2.9 gives -2. A value that is not finite gives 0
  // instead of an undefined conversion.
  TranslatePoints(Pts, std::isfinite(m_Slip) ? int(std::trunc(m_Slip)) : 0, 0);
  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(m_pBmpSlip, Pts, 3));

  CentredPoints(m_pBmpCardOutside, Pts);
  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(m_pBmpCardOutside, Pts, 3));
  CopyToHost();
}
