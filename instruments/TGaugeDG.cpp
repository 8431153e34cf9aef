/*
 * Shows a heading by turning a card image by m_Heading degrees, then stretching a fixed symbol and
 * an outer card over it, in that order, so both stay still while the card turns. Init loads the
 * three bitmaps, which the destructor deletes.
 */
#include "instruments/TGaugeDG.h"

#include <cmath>

#include "archive/DataBanker.h"
#include "platform/System.h"

namespace {
const int DG_LIST = 1100;
}

TDWGaugeDG::TDWGaugeDG(TRect rect, TForm* hWnd, TCanvas* canvas) : TDWGauge(rect, hWnd, canvas), m_Heading(0) {
  Init();
}

TDWGaugeDG::~TDWGaugeDG() {
  delete m_pBmpCardInside;
  delete m_pBmpCardIcon;
  delete m_pBmpCardOutside;
}

void TDWGaugeDG::Init() {
  TDWGauge::Init();
  SetTransparent(m_pBmpBack, clBlack);
  // Init requires the global data banker to exist before it loads any bitmap.
  KX_ASSERT(g_pDataBanker);
  m_pBmpCardInside = LoadBitmap(DG_LIST, 1110);
  KX_ASSERT(m_pBmpCardInside);
  m_pBmpCardIcon = LoadBitmap(DG_LIST, 1120);
  KX_ASSERT(m_pBmpCardIcon);
  m_pBmpCardOutside = LoadBitmap(DG_LIST, 1130);
  KX_ASSERT(m_pBmpCardOutside);
}

void TDWGaugeDG::SetHeading(double degrees) {
  if (std::isfinite(degrees)) m_Heading = degrees;
}

void TDWGaugeDG::Draw() {
  m_pGraphics->Clear(clBlack);
  // Positive: the card turns counter-clockwise as the heading grows.
  Gdiplus::Point PtsOut[3];
  OriginRotatedPoints(m_pBmpCardInside->Width(), m_pBmpCardInside->Height(), m_Heading, PtsOut);
  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(m_pBmpCardInside, PtsOut, 3));
  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(m_pBmpCardIcon, 0, 0, Width(), Height()));
  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(m_pBmpCardOutside, 0, 0, Width(), Height()));
  CopyToHost();
}
