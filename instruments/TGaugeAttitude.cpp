/*
 * Draws an attitude gauge in five layers, each painted over the last: a back card stretched to the
 * gauge, the horizon card shifted by pitch and turned by roll, an outer card turned by roll alone,
 * the bar raised by its offset, and a top card stretched over all. The setters admit only finite
 * values within range, so Draw sees roll within ±65°, pitch within ±45° and a bar offset from -10
 * to 9. Init loads the five bitmaps, which the destructor deletes.
 */
#include "instruments/TGaugeAttitude.h"

#include <cmath>

#include "platform/System.h"

namespace {
const int ATTITUDE_LIST = 1400;
const double MAX_ROLL = 65.0;
const double MAX_PITCH = 45.0;
const int MIN_BAR_OFFSET = -10;
const int MAX_BAR_OFFSET = 10;  // exclusive
}  // namespace

TDWGaugeAttitude::TDWGaugeAttitude(TRect rect, TForm* hWnd, TCanvas* canvas)
    : TDWGauge(rect, hWnd, canvas), m_nBarOffset(0), m_Roll(0), m_Pitch(0) {
  Init();
}

TDWGaugeAttitude::~TDWGaugeAttitude() {
  delete m_pBmpCardBack;
  delete m_pBmpCardTop;
  delete m_pBmpCardInside;
  delete m_pBmpCardOutside;
  delete m_pBmpBar;
}

void TDWGaugeAttitude::Init() {
  TDWGauge::Init();
  SetTransparent(m_pBmpBack, clBlack);
  m_pBmpCardBack = LoadBitmap(ATTITUDE_LIST, 1410);
  KX_ASSERT(m_pBmpCardBack);
  m_pBmpCardTop = LoadBitmap(ATTITUDE_LIST, 1450);
  KX_ASSERT(m_pBmpCardTop);
  m_pBmpCardInside = LoadBitmap(ATTITUDE_LIST, 1420);
  KX_ASSERT(m_pBmpCardInside);
  m_pBmpCardOutside = LoadBitmap(ATTITUDE_LIST, 1430);
  KX_ASSERT(m_pBmpCardOutside);
  m_pBmpBar = LoadBitmap(ATTITUDE_LIST, 1440);
  KX_ASSERT(m_pBmpBar);
}

// A value that is not finite would reach the pitch shift's truncation: ignored.
void TDWGaugeAttitude::SetRoll(double degrees) {
  // Both bounds are inclusive: 65 and -65 are kept, while 65.5 leaves the previous roll in place.
  if (std::isfinite(degrees) && std::fabs(degrees) <= MAX_ROLL) m_Roll = degrees;
}

void TDWGaugeAttitude::SetPitch(double degrees) {
  if (std::isfinite(degrees) && std::fabs(degrees) <= MAX_PITCH) m_Pitch = degrees;
}

void TDWGaugeAttitude::SetBarOffset(int pixels) {
  // For example, -10 and 9 are accepted and 10 is not.
  if (pixels >= MIN_BAR_OFFSET && pixels < MAX_BAR_OFFSET) m_nBarOffset = pixels;
}

void TDWGaugeAttitude::HorizonPoints(int W, int H, int w, int h, double pitch, double roll,
                                     Gdiplus::Point* ptsOut) {
  Gdiplus::Point PtsIn[3];
  OriginPoints(PtsIn, w, h);
  const Gdiplus::Point shift = CentreShift(W, H, w, h);
  TranslatePoints(PtsIn, shift.X, shift.Y);
  // The pitch shift turns with the card: the pivot is the unshifted card's centre.
  const int nPitch = std::isfinite(pitch) ? int(std::trunc(pitch)) : 0;
  // Truncation goes toward zero: a pitch of 12.7 moves the card 12 pixels, and -3.9 moves it 3
  // pixels the other way.
  TranslatePoints(PtsIn, 0, nPitch);
  RotatePoints(PtsIn, ptsOut, DegToRad(roll), Gdiplus::Point(shift.X + w / 2, shift.Y + h / 2));
}

void TDWGaugeAttitude::Draw() {
  m_pGraphics->Clear(clBlack);
  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(m_pBmpCardBack, 0, 0, Width(), Height()));

  Gdiplus::Point PtsIn[3], PtsOut[3];
  HorizonPoints(Width(), Height(), m_pBmpCardInside->Width(), m_pBmpCardInside->Height(), m_Pitch, m_Roll,
                PtsOut);
  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(m_pBmpCardInside, PtsOut, 3));

  // The outer card gets the roll but no pitch shift, and it turns about its own centre in the
  // gauge.
  CentredPoints(m_pBmpCardOutside, PtsIn);
  const Gdiplus::Point shift =
      CentreShift(Width(), Height(), m_pBmpCardOutside->Width(), m_pBmpCardOutside->Height());
  RotatePoints(PtsIn, PtsOut, DegToRad(m_Roll),
               Gdiplus::Point(shift.X + m_pBmpCardOutside->Width() / 2, shift.Y + m_pBmpCardOutside->Height() / 2));
  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(m_pBmpCardOutside, PtsOut, 3));

  Gdiplus::Point Pts[3];
  CentredPoints(m_pBmpBar, Pts);
  // Negated so that a positive offset raises the bar: an offset of 5 moves it 5 pixels up.
  TranslatePoints(Pts, 0, -m_nBarOffset);
  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(m_pBmpBar, Pts, 3));

  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(m_pBmpCardTop, 0, 0, Width(), Height()));
  CopyToHost();
}
