#include <QPainter>

#include <cmath>
#include <limits>

#include "GaugeFixture.h"
#include "instruments/TGaugeAirSpeed.h"
#include "instruments/TGaugeAltimeter.h"
#include "instruments/TGaugeCompass.h"
#include "instruments/TGaugeDG.h"

using Gdiplus::Point;

namespace {
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

struct TRotateCase {
  Point in, centre;
  double degrees;
  Point out;
};
}  // namespace

TEST(GaugeGeometry, RotatePointsTurnsCounterClockwiseAndTruncatesTowardZero) {
  const TRotateCase cases[] = {
      {{68, 58}, {58, 58}, 90, {58, 48}},    // right of centre goes up: counter-clockwise
      {{68, 58}, {58, 58}, -90, {58, 68}},   // negative turns clockwise
      {{58, 48}, {58, 58}, 90, {48, 58}},    // top goes left
      {{68, 58}, {58, 58}, 180, {48, 58}},
      {{10, 10}, {0, 0}, 45, {14, 0}},       // 14.14 -> 14, a hair below 0 -> 0
      {{-10, -10}, {0, 0}, 45, {-14, 0}},    // -14.14 -> -14, not -15
      {{5, 7}, {2, 3}, 0, {5, 7}},
  };
  for (const TRotateCase& c : cases) {
    Point in[3] = {c.in, c.in, c.in}, out[3];
    TDWGauge::RotatePoints(in, out, TDWGauge::DegToRad(c.degrees), c.centre);
    EXPECT_EQ(out[0].X, c.out.X) << c.degrees << " deg";
    EXPECT_EQ(out[0].Y, c.out.Y) << c.degrees << " deg";
  }
}

TEST(GaugeGeometry, RotatePointsIgnoresAnAngleThatIsNotFinite) {
  for (double angle : {NaN, Inf, -Inf}) {
    Point in[3] = {{1, 2}, {3, 4}, {5, 6}}, out[3];
    TDWGauge::RotatePoints(in, out, angle, Point(58, 58));
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(out[i].X, in[i].X);
      EXPECT_EQ(out[i].Y, in[i].Y);
    }
  }
}

TEST(GaugeGeometry, CentringShiftsByHalfTheDifferenceTowardZero) {
  struct { int W, H, w, h; Point shift; } cases[] = {
      {116, 116, 116, 116, {0, 0}},
      {116, 116, 120, 120, {-2, -2}},  // larger than the gauge: starts left of and above it
      {116, 116, 51, 40, {32, 38}},
      {116, 116, 121, 121, {-2, -2}},  // -5 / 2 truncates to -2
      {80, 44, 64, 44, {8, 0}},
  };
  for (const auto& c : cases) {
    Point s = TDWGauge::CentreShift(c.W, c.H, c.w, c.h);
    EXPECT_EQ(s.X, c.shift.X);
    EXPECT_EQ(s.Y, c.shift.Y);
  }
  Point pts[3];
  TDWGauge::OriginPoints(pts, 20, 10);
  TDWGauge::TranslatePoints(pts, 3, -4);
  EXPECT_EQ(pts[0].X, 3);  EXPECT_EQ(pts[0].Y, -4);
  EXPECT_EQ(pts[1].X, 23); EXPECT_EQ(pts[1].Y, -4);
  EXPECT_EQ(pts[2].X, 3);  EXPECT_EQ(pts[2].Y, 6);
}

TEST(GaugeGraphics, ThreePointsMapTheImageCorners) {
  // Left half red, right half green; its top edge is sent upward, so the image stands on its left side.
  QImage img = Layer(20, 10, [](QImage& i) {
    QPainter p(&i);
    p.fillRect(0, 0, 10, 10, Qt::red);
    p.fillRect(10, 0, 10, 10, Qt::green);
  });
  TBitmap src(20, 10, pf32bit), target(60, 60, pf32bit);
  src.Image() = img;
  TGaugeGraphics g(&target);
  const Point pts[3] = {{30, 50}, {30, 30}, {40, 50}};
  ASSERT_EQ(Gdiplus::Ok, g.DrawImage(&src, pts, 3));
  EXPECT_EQ(target.Pixel(35, 46), clRed);
  EXPECT_EQ(target.Pixel(35, 34), clLime);
  EXPECT_EQ(target.Pixel(45, 40), clBlack);  // right of the lower-left corner's column: untouched
  EXPECT_EQ(Gdiplus::InvalidParameter, g.DrawImage(nullptr, pts, 3));
  EXPECT_EQ(Gdiplus::InvalidParameter, g.DrawImage(nullptr, 0, 0, 10, 10));
}

using GaugeBase = TGaugeFixture;

TEST_F(GaugeBase, BlackPixelsOfTheComposedPictureAreLeftOutOfTheCopy) {
  // A stretched layer: grey with a black square and a near-black stripe, transparent at the bottom.
  m_Layers[{1100, 1120}] = Layer(116, 116, [](QImage& i) {
    QPainter p(&i);
    p.fillRect(0, 0, 116, 100, QColor(120, 120, 120));
    p.fillRect(40, 40, 30, 30, Qt::black);
    p.fillRect(0, 10, 116, 4, QColor(1, 1, 1));
  });
  TDWGaugeDG dg(HostRect(), Window(), HostCanvas());
  dg.Draw();
  EXPECT_EQ(HostAt(5, 5), QColor(120, 120, 120));
  EXPECT_EQ(HostAt(55, 55), HOST);   // black inside the picture
  EXPECT_EQ(HostAt(55, 110), HOST);  // no layer covered the black background
  EXPECT_EQ(HostAt(5, 12), QColor(1, 1, 1));  // only exact black is keyed out
  // The back bitmap keeps the whole picture; only the copy leaves black out.
  EXPECT_EQ(dg.BackBitmap()->Pixel(55, 55), clBlack);
}

TEST_F(GaugeBase, MissingPiecesAreFatalAssertionsNamingTheUnit) {
  struct { std::function<void()> make; const char* message; } cases[] = {
      {[&] { m_Missing.insert({1500, 1520}); TDWGaugeAirSpeed g(HostRect(), Window(), HostCanvas()); },
       "Assertion failed: m_pBmpNeedle, file TGaugeAirSpeed"},
      {[&] { TDWGaugeAirSpeed g(HostRect(), nullptr, HostCanvas()); }, "Assertion failed: m_hWnd, file Gauges"},
      {[&] { g_pDataBanker = nullptr; TDWGaugeAltimeter g(HostRect(), Window(), HostCanvas()); },
       "Assertion failed: g_pDataBanker, file TGaugeAltimeter"},
      {[&] {
         g_pDataBanker = nullptr;
         TDWGauge::SetBitmapSource(nullptr);
         TDWGaugeCompass g(TRect(0, 0, 80, 44), Window(), HostCanvas());
       },
       "Assertion failed: g_pDataBanker, file Gauges"},
  };
  for (const auto& c : cases) EXPECT_DEATH(c.make(), c.message);
}
