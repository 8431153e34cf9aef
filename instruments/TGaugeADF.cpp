/*
 * Loads the ADF's card and needle pictures once in Init. Each Draw then layers the fixed back
 * card, the inner card turned by the card angle and the needle turned by its angle. The outer card
 * goes over everything, and the result is copied to the host.
 */
#include "instruments/TGaugeADF.h"

#include "archive/DataBanker.h"
#include "platform/System.h"

namespace {
// Picture list that all four bitmaps are loaded from.
const int ADF_LIST = 1800;
}

TDWGaugeADF::TDWGaugeADF(TRect rect, TForm* hWnd, TCanvas* canvas)
    : TDWGauge(rect, hWnd, canvas), m_NeedleAngle(0), m_CardAngle(0) {
  Init();
}

TDWGaugeADF::~TDWGaugeADF() {
  delete m_pBmpCardBack;
  delete m_pBmpCardInside;
  delete m_pBmpCardOutside;
  delete m_pBmpNeedle;
}

void TDWGaugeADF::Init() {
  TDWGauge::Init();
  SetTransparent(m_pBmpBack, clBlack);
  KX_ASSERT(g_pDataBanker);
  m_pBmpCardBack = LoadBitmap(ADF_LIST, 1810);
  KX_ASSERT(m_pBmpCardBack);
  m_pBmpCardInside = LoadBitmap(ADF_LIST, 1820);
  KX_ASSERT(m_pBmpCardInside);
  m_pBmpCardOutside = LoadBitmap(ADF_LIST, 1830);
  KX_ASSERT(m_pBmpCardOutside);
  m_pBmpNeedle = LoadBitmap(ADF_LIST, 1840);
  KX_ASSERT(m_pBmpNeedle);
}

void TDWGaugeADF::Draw() {
  m_pGraphics->Clear(clBlack);
  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(m_pBmpCardBack, 0, 0, Width(), Height()));
  Gdiplus::Point PtsOut[3];
  OriginRotatedPoints(m_pBmpCardInside->Width(), m_pBmpCardInside->Height(), m_CardAngle, PtsOut);
  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(m_pBmpCardInside, PtsOut, 3));
  // Negated while the card angle is not, so for equal angles the needle and the card turn opposite
  // ways.
  OriginRotatedPoints(m_pBmpNeedle->Width(), m_pBmpNeedle->Height(), -m_NeedleAngle, PtsOut);
  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(m_pBmpNeedle, PtsOut, 3));
  // The outer card is square: as wide as the gauge, and as high.
  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(m_pBmpCardOutside, 0, 0, Width(), Width()));
  CopyToHost();
}
