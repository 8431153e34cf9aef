/*
 * Draws the altimeter: Init loads the card and three needle pictures once. Each Draw prints the
 * pressure setting in hectopascals and inches of mercury, then turns the 10 000, 1 000 and 100 ft
 * needles before copying to the host. The static helpers compute angles and texts from plain
 * numbers and need no gauge instance.
 */
#include "instruments/TGaugeAltimeter.h"

#include <charconv>
#include <cmath>

#include "archive/DataBanker.h"
#include "platform/System.h"

namespace {
const int ALTIMETER_LIST = 1200;
const char* const TEXT_FAMILY = "verdana";
const double TEXT_POINTS = 5.0;
const uint32_t TEXT_ARGB = 0xFFFFFFFF;
const int TEXT_LENGTH = 4;

// printf's "%<width>.<precision>f" without the locale's decimal comma.
std::string FormatFixed(double value, int width, int precision) {
  char buf[400];
  std::to_chars_result r = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed, precision);
  // A failed conversion yields an empty string, which the padding below turns into width spaces.
  std::string s = r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
  if (int(s.size()) < width) s.insert(0, width - s.size(), ' ');
  return s;
}
}  // namespace

TDWGaugeAltimeter::TDWGaugeAltimeter(TRect rect, TForm* hWnd, TCanvas* canvas)
    : TDWGauge(rect, hWnd, canvas), m_Altitude(0), m_Pressure(1013.25) {
  Init();
}

TDWGaugeAltimeter::~TDWGaugeAltimeter() {
  delete m_pBmpBkCard;
  delete m_pBmpNeedle100;
  delete m_pBmpNeedle1000;
  delete m_pBmpNeedle10000;
}

void TDWGaugeAltimeter::Init() {
  TDWGauge::Init();
  SetTransparent(m_pBmpBack, clBlack);
  KX_ASSERT(g_pDataBanker);
  m_pBmpBkCard = LoadBitmap(ALTIMETER_LIST, 1210);
  KX_ASSERT(m_pBmpBkCard);
  m_pBmpNeedle100 = LoadBitmap(ALTIMETER_LIST, 1220);
  KX_ASSERT(m_pBmpNeedle100);
  m_pBmpNeedle1000 = LoadBitmap(ALTIMETER_LIST, 1230);
  KX_ASSERT(m_pBmpNeedle1000);
  m_pBmpNeedle10000 = LoadBitmap(ALTIMETER_LIST, 1240);
  KX_ASSERT(m_pBmpNeedle10000);
}

void TDWGaugeAltimeter::SetAltitude(double feet) {
  // Not finite: the needles' rotation could not be truncated to pixels.
  if (std::isfinite(feet)) m_Altitude = feet;
}

// Linear scaling, so standard pressure 1013.25 hPa gives 29.92 inHg.
double TDWGaugeAltimeter::HpaToInHg(double hPa) { return hPa * 29.92 * (1.0 / 1013.25); }

double TDWGaugeAltimeter::AltitudeMod1000(double feet) {
  double whole;
  // modf keeps the fraction's sign: for example, 2350 ft gives 350, and -250 ft stays -250.
  return std::modf(feet * 0.001, &whole) * 1000.0;
}

double TDWGaugeAltimeter::AltitudeMod10000(double feet) {
  double whole;
  return std::modf(feet * 0.0001, &whole) * 10000.0;
}

// One full turn per 1 000, 10 000 and 100 000 ft. At 2350 ft the three needles stand at -126,
// -84.6 and -8.46 degrees.
double TDWGaugeAltimeter::Needle100Angle(double feet) { return -(AltitudeMod1000(feet) * 360.0 * 0.001); }
double TDWGaugeAltimeter::Needle1000Angle(double feet) { return -(AltitudeMod10000(feet) * 360.0 * 0.0001); }
double TDWGaugeAltimeter::Needle10000Angle(double feet) { return -(feet * 360.0 * 0.00001); }

std::string TDWGaugeAltimeter::PressureText(double hPa) {
  // Precision 0 rounds, so 1013.25 becomes "1013". Longer results such as "10000" are cut to four
  // characters.
  return FormatFixed(hPa, 4, 0).substr(0, TEXT_LENGTH);
}

std::string TDWGaugeAltimeter::InHgText(double hPa) {
  // For example, 1013.25 hPa gives 29.92 inHg, printed as "29.9". Width 2 never pads because the
  // text always has at least three characters.
  return FormatFixed(HpaToInHg(hPa), 2, 1).substr(0, TEXT_LENGTH);
}

void TDWGaugeAltimeter::Draw() {
  m_pGraphics->Clear(clBlack);
  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(m_pBmpBkCard, 0, 0, Width(), Height()));
  m_pGraphics->DrawString(PressureText(m_Pressure), TEXT_FAMILY, TEXT_POINTS, TEXT_ARGB, 4, 55);
  m_pGraphics->DrawString(InHgText(m_Pressure), TEXT_FAMILY, TEXT_POINTS, TEXT_ARGB, 90, 55);

  Gdiplus::Point PtsOut[3];
  // The 10 000 ft needle is drawn first, so the 1 000 ft and then the 100 ft needle land on top of
  // it.
  OriginRotatedPoints(m_pBmpNeedle10000->Width(), m_pBmpNeedle10000->Height(), Needle10000Angle(m_Altitude),
                      PtsOut);
  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(m_pBmpNeedle10000, PtsOut, 3));
  OriginRotatedPoints(m_pBmpNeedle1000->Width(), m_pBmpNeedle1000->Height(), Needle1000Angle(m_Altitude),
                      PtsOut);
  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(m_pBmpNeedle1000, PtsOut, 3));
  OriginRotatedPoints(m_pBmpNeedle100->Width(), m_pBmpNeedle100->Height(), Needle100Angle(m_Altitude), PtsOut);
  KX_ASSERT(Gdiplus::Ok == m_pGraphics->DrawImage(m_pBmpNeedle100, PtsOut, 3));
  CopyToHost();
}
