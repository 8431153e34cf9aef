/*
 * Shows a heading by sliding a strip card sideways behind a frame. SetHeading stores a normalised
 * heading. CardOffset maps that heading to the strip's x by interpolating between table points.
 * Draw moves the strip by that much, clipped to the frame's width, and then paints the frame
 * centred over it.
 */
#include "instruments/TGaugeCompass.h"

#include <climits>
#include <cmath>

#include "platform/System.h"

namespace {
const int COMPASS_LIST = 1300;
const int CARD_ROWS = 5;
// Strip column that stands for each heading, headings descending.
const double s_Heading[CARD_ROWS] = {360, 270, 180, 90, 0};
// Paired with s_Heading entry by entry: each 90° of heading spans about 82 columns.
const double s_Column[CARD_ROWS] = {46, 128, 211, 293, 375};
// Nothing of the strip shows left of the frame's inner edge.
const int CLIP_LEFT = 8;
}  // namespace

TDWGaugeCompass::TDWGaugeCompass(TRect rect, TForm* hWnd, TCanvas* canvas)
    : TDWGauge(rect, hWnd, canvas), m_Heading(0) {
  Init();
}

TDWGaugeCompass::~TDWGaugeCompass() {
  delete m_pBmpCardInside;
  delete m_pBmpCardOutside;
}

void TDWGaugeCompass::Init() {
  TDWGauge::Init();
  SetTransparent(m_pBmpBack, clBlack);
  m_pBmpCardInside = LoadBitmap(COMPASS_LIST, 1320);
  KX_ASSERT(m_pBmpCardInside);
  m_pBmpCardOutside = LoadBitmap(COMPASS_LIST, 1330);
  KX_ASSERT(m_pBmpCardOutside);
}

double TDWGaugeCompass::NormaliseHeading(double degrees) {
  double heading = degrees;
  // For example, -90 becomes 270, and a NaN stays NaN, for which CardOffset gives 0.
  if (heading < 0 || std::isnan(heading)) heading = 360.0 - std::fabs(heading);
  // Whole turns are removed: 370 becomes 10 and 720 becomes 0, while 360 itself stays 360.
  if (std::fabs(heading) > 360.0) heading = heading - std::trunc(heading / 360.0) * 360.0;
  return heading;
}

void TDWGaugeCompass::SetHeading(double degrees) { m_Heading = NormaliseHeading(degrees); }

int TDWGaugeCompass::CardOffset(double heading, int gaugeWidth) {
  for (int i = 1; i < CARD_ROWS; ++i) {
    if (s_Heading[i] <= heading) {
      // With heading 45 the first match is i = 4 (0°), so column = 375 + 82 × 45 / -90 = 334. In
      // an 80-wide gauge the offset is then 40 - 334 = -294.
      const double column = s_Column[i] + (s_Column[i] - s_Column[i - 1]) * (heading - s_Heading[i]) /
                                              (s_Heading[i] - s_Heading[i - 1]);
      const double offset = std::trunc(gaugeWidth / 2 - column);
      // An infinite heading slides the strip out of the integers: leave it unmoved.
      if (!std::isfinite(offset) || offset < INT_MIN || offset > INT_MAX) return 0;
      return int(offset);
    }
  }
  // Reached for negative headings and NaN, since no comparison with the table succeeds.
  return 0;
}

void TDWGaugeCompass::Draw() {
  m_pGraphics->Clear(clBlack);
  Gdiplus::Point Pts[3];
  OriginPoints(Pts, m_pBmpCardInside->Width(), m_pBmpCardInside->Height());
  TranslatePoints(Pts, GetCardOffset(), 0);
  m_pGraphics->SetClip(Gdiplus::Rect(CLIP_LEFT, 0, m_pBmpCardOutside->Width(), m_pBmpCardOutside->Height()),
                       Gdiplus::CombineModeReplace);
  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(m_pBmpCardInside, Pts, 3));
  // Without the reset, the frame drawn next would be clipped too.
  m_pGraphics->ResetClip();

  CentredPoints(m_pBmpCardOutside, Pts);
  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(m_pBmpCardOutside, Pts, 3));
  CopyToHost();
}
