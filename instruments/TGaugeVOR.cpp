/*
 * Draws a VOR indicator over a back card: the flag image chosen by m_nFlag and placed by
 * FlagShift, the deviation needle moved sideways by DeviationShift, the course card turned by
 * m_Course, and the outer card stretched over all. FlagShift and DeviationShift are static, so
 * their numbers can be checked without a gauge. Init loads the seven bitmaps, which the destructor
 * deletes.
 */
#include "instruments/TGaugeVOR.h"

#include <climits>
#include <cmath>

#include "archive/DataBanker.h"
#include "platform/System.h"

namespace {
const int VOR_LIST = 1850;
// Pixels of needle travel per unit of tan(deviation).
const double DEVIATION_SCALE = 180.0;
}  // namespace

TDWGaugeVOR::TDWGaugeVOR(TRect rect, TForm* hWnd, TCanvas* canvas)
    : TDWGauge(rect, hWnd, canvas), m_nFlag(FLAG_OFF), m_Course(0), m_Deviation(0) {
  Init();
}

TDWGaugeVOR::~TDWGaugeVOR() {
  delete m_pBmpCardBack;
  delete m_pBmpCardInside;
  delete m_pBmpCardOutside;
  delete m_pBmpCDI;
  delete m_pBmpFrom;
  delete m_pBmpTo;
  delete m_pBmpOff;
}

void TDWGaugeVOR::Init() {
  TDWGauge::Init();
  SetTransparent(m_pBmpBack, clBlack);
  KX_ASSERT(g_pDataBanker);
  m_pBmpCardBack = LoadBitmap(VOR_LIST, 1855);
  KX_ASSERT(m_pBmpCardBack);
  m_pBmpCardInside = LoadBitmap(VOR_LIST, 1860);
  KX_ASSERT(m_pBmpCardInside);
  m_pBmpCardOutside = LoadBitmap(VOR_LIST, 1865);
  KX_ASSERT(m_pBmpCardOutside);
  m_pBmpCDI = LoadBitmap(VOR_LIST, 1870);
  KX_ASSERT(m_pBmpCDI);
  m_pBmpFrom = LoadBitmap(VOR_LIST, 1875);
  KX_ASSERT(m_pBmpFrom);
  m_pBmpTo = LoadBitmap(VOR_LIST, 1880);
  KX_ASSERT(m_pBmpTo);
  m_pBmpOff = LoadBitmap(VOR_LIST, 1885);
  KX_ASSERT(m_pBmpOff);
}

Gdiplus::Point TDWGaugeVOR::FlagShift(int nFlag) {
  switch (nFlag) {
    case FLAG_FROM: return Gdiplus::Point(20, 10);
    case FLAG_TO: return Gdiplus::Point(20, -10);
    // Every value other than FROM and TO, including FLAG_OFF, takes this offset.
    default: return Gdiplus::Point(-16, -8);
  }
}

int TDWGaugeVOR::DeviationShift(double degrees) {
  // For 5° the tangent is about 0.0875, which times 180 gives 15.75, truncated to 15. Likewise -5°
  // gives -15 and 45° gives 180.
  const double shift = std::trunc(DEVIATION_SCALE * std::tan(degrees * M_PI / 180.0));
  // Near ±90° the tangent leaves the integers: truncating that would be undefined.
  if (!std::isfinite(shift) || shift < INT_MIN || shift > INT_MAX) return 0;
  return int(shift);
}

void TDWGaugeVOR::Draw() {
  m_pGraphics->Clear(clBlack);
  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(m_pBmpCardBack, 0, 0, Width(), Height()));

  // Picked by the same rule as FlagShift, so an unknown flag shows the OFF image at the OFF
  // offset.
  TBitmap* pFlag = m_nFlag == FLAG_FROM ? m_pBmpFrom : m_nFlag == FLAG_TO ? m_pBmpTo : m_pBmpOff;
  const Gdiplus::Point flagShift = FlagShift(m_nFlag);
  Gdiplus::Point Pts[3];
  CentredPoints(pFlag, Pts);
  TranslatePoints(Pts, flagShift.X, flagShift.Y);
  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(pFlag, Pts, 3));

  CentredPoints(m_pBmpCDI, Pts);
  TranslatePoints(Pts, DeviationShift(m_Deviation), 0);
  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(m_pBmpCDI, Pts, 3));

  Gdiplus::Point PtsOut[3];
  // Painted after the flag and the needle, so it lies over them.
  OriginRotatedPoints(m_pBmpCardInside->Width(), m_pBmpCardInside->Height(), m_Course, PtsOut);
  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(m_pBmpCardInside, PtsOut, 3));
  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(m_pBmpCardOutside, 0, 0, Width(), Height()));
  CopyToHost();
}
