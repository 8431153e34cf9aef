// The instruments as drawn: the order of each gauge's layers, the bank ring's
// sense of turn, and the needles of the archive's own images at known readings.
#include <QPainter>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "GaugeFixture.h"
#include "instruments/TGaugeADF.h"
#include "instruments/TGaugeAirSpeed.h"
#include "instruments/TGaugeAltimeter.h"
#include "instruments/TGaugeAttitude.h"
#include "instruments/TGaugeCompass.h"
#include "instruments/TGaugeDG.h"
#include "instruments/TGaugeTurnSlip.h"
#include "instruments/TGaugeVOR.h"
#include "instruments/TGaugeVSpeed.h"

using GaugeLayers = TGaugeFixture;

namespace {
typedef std::function<TDWGauge*(TRect, TForm*, TCanvas*)> TMakeGauge;
template <class T>
TMakeGauge Make() {
  return [](TRect r, TForm* w, TCanvas* c) -> TDWGauge* { return new T(r, w, c); };
}
}  // namespace

// Two layers at a time painted opaque in their own colours: where both cover
// the gauge's centre, the one drawn later must show.
TEST_F(GaugeLayers, EachGaugeStacksItsLayersInOrder) {
  const struct {
    const char* name;
    int list;
    std::vector<int> bottomFirst;
    TMakeGauge make;
    int w, h;
  } gauges[] = {
      {"airspeed", 1500, {1530, 1510, 1520}, Make<TDWGaugeAirSpeed>(), 116, 116},
      {"attitude", 1400, {1410, 1420, 1430, 1440, 1450}, Make<TDWGaugeAttitude>(), 116, 116},
      {"altimeter", 1200, {1210, 1240, 1230, 1220}, Make<TDWGaugeAltimeter>(), 116, 116},
      {"turn and slip", 1700, {1710, 1720, 1730, 1740}, Make<TDWGaugeTurnSlip>(), 116, 116},
      {"directional gyro", 1100, {1110, 1120, 1130}, Make<TDWGaugeDG>(), 116, 116},
      {"vertical speed", 1600, {1610, 1620}, Make<TDWGaugeVSpeed>(), 116, 116},
      {"ADF", 1800, {1810, 1820, 1840, 1830}, Make<TDWGaugeADF>(), 116, 116},
      {"VOR", 1850, {1855, 1885, 1870, 1860, 1865}, Make<TDWGaugeVOR>(), 116, 116},
      {"compass", 1300, {1320, 1330}, Make<TDWGaugeCompass>(), 80, 44},
  };
  const QColor colours[] = {QColor(220, 40, 40), QColor(40, 200, 60), QColor(50, 70, 230), QColor(230, 200, 40),
                            QColor(200, 60, 220)};
  for (const auto& g : gauges) {
    MakeHost(g.w, g.h);
    for (size_t k = 0; k + 1 < g.bottomFirst.size(); ++k) {
      SCOPED_TRACE(std::string(g.name) + " layer " + std::to_string(g.bottomFirst[k + 1]) + " over " +
                   std::to_string(g.bottomFirst[k]));
      m_Layers.clear();
      // The compass strip is wider than the box; every other layer is gauge-sized.
      const int lowerW = g.list == 1300 ? 420 : g.w;
      m_Layers[{g.list, g.bottomFirst[k]}] = Solid(lowerW, g.h, colours[k]);
      m_Layers[{g.list, g.bottomFirst[k + 1]}] = Solid(g.w, g.h, colours[k + 1]);
      std::unique_ptr<TDWGauge> gauge(g.make(HostRect(), Window(), HostCanvas()));
      m_Host.fill(HOST);
      gauge->Draw();
      EXPECT_TRUE(HostShows(g.w / 2, g.h / 2, colours[k + 1])) << HostAt(g.w / 2, g.h / 2).name().toStdString();
    }
  }
}

// The bank ring turns with the roll, counter-clockwise on the screen for a
// positive roll, the same way as the horizon card.
TEST_F(GaugeLayers, AttitudeBankRingTurnsWithTheRoll) {
  const QColor RING(250, 250, 250), HORIZON(255, 0, 0);
  m_Layers[{1400, 1430}] = UpNeedle(116, 116, RING);  // a pointer at 12 o'clock out to radius 52
  m_Layers[{1400, 1420}] = Layer(116, 116, [&](QImage& i) { QPainter(&i).fillRect(55, 0, 7, 5, HORIZON); });
  TDWGaugeAttitude gauge(HostRect(), Window(), HostCanvas());
  const struct { double roll, clock; } cases[] = {{0, 0}, {30, 330}, {-45, 45}, {65, 295}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.roll);
    gauge.SetRoll(c.roll);
    m_Host.fill(HOST);
    gauge.Draw();
    EXPECT_TRUE(ShowsAtClock(c.clock, 30, RING));
    EXPECT_TRUE(ShowsAtClock(c.clock, 45, RING));
    EXPECT_TRUE(ShowsAtClock(c.clock, 55, HORIZON)) << "the horizon card turns alike";
    if (c.roll != 0) {
      EXPECT_TRUE(ShowsAtClock(0, 45, HOST)) << "nothing stays at the old place";
    }
  }
}

namespace {
// The archive's own layers, read through the data banker as the program reads them.
class ArchiveGauges : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pBanker.reset(new TDataBanker(BuiltDataDir() + "/crv44.bin"));
    g_pDataBanker = m_pBanker.get();
    TDWGauge::SetBitmapSource(nullptr);
  }
  void TearDown() override { g_pDataBanker = nullptr; }
  // Draws the gauge at one reading onto a fresh host w x h and returns the host.
  QImage Drawn(TDWGauge& gauge, const std::function<void()>& set) {
    set();
    m_Host.fill(Qt::black);
    gauge.Draw();
    return m_Host;
  }
  void Host(int w, int h) {
    m_Host = QImage(w, h, QImage::Format_RGB32);
    m_pCanvas.reset(new TCanvas(&m_Host));
  }
  // The share of pixels along the ray from the centre, clockwise degrees from
  // 12 o'clock, between radii r0 and r1, that are the needles' white.
  static double WhiteAlong(const QImage& img, double clock, int r0, int r1) {
    const double a = clock * M_PI / 180;
    int white = 0, n = 0;
    for (int r = r0; r <= r1; ++r, ++n) {
      const QColor c = img.pixelColor(int(std::lround(58 + r * std::sin(a))), int(std::lround(58 - r * std::cos(a))));
      if (c.red() > 190 && c.green() > 190 && c.blue() > 180) ++white;
    }
    return double(white) / n;
  }
  TForm m_Window;
  QImage m_Host;
  std::unique_ptr<TCanvas> m_pCanvas;
  std::unique_ptr<TDataBanker> m_pBanker;
};
}  // namespace

// 90 kt, 500 ft and heading 070 read off the archive's needles and cards.
TEST_F(ArchiveGauges, NeedlesStandWhereTheReadingsSay) {
  Host(116, 116);
  const TRect rect(0, 0, 116, 116);

  TDWGaugeAirSpeed air(rect, &m_Window, m_pCanvas.get());
  air.SetLimits(0.0, 200.0);  // as its frame sets them
  // 90 kt lies halfway between the 80 and 100 kt marks: 141 degrees clockwise.
  QImage at90 = Drawn(air, [&] { air.SetSpeed(90); });
  QImage at0 = Drawn(air, [&] { air.SetSpeed(0); });
  EXPECT_GT(WhiteAlong(at90, 141, 26, 40), 0.9) << "airspeed needle at 90 kt";
  EXPECT_LT(WhiteAlong(at0, 141, 26, 40), 0.2);
  EXPECT_LT(WhiteAlong(at90, 0, 26, 40), 0.2);

  // 500 ft: the 100-ft needle half a turn round, the 1000-ft needle at 18 degrees.
  TDWGaugeAltimeter alt(rect, &m_Window, m_pCanvas.get());
  QImage at500 = Drawn(alt, [&] { alt.SetAltitude(500); });
  QImage atZero = Drawn(alt, [&] { alt.SetAltitude(0); });
  EXPECT_GT(WhiteAlong(at500, 180, 22, 32), 0.9) << "100-ft needle at 500 ft";
  EXPECT_LT(WhiteAlong(atZero, 180, 22, 32), 0.2);
  EXPECT_GT(WhiteAlong(at500, 18, 22, 26), 0.9) << "1000-ft needle at 500 ft";
  EXPECT_LT(WhiteAlong(atZero, 18, 22, 26), 0.2);

  // Heading 070 on the gyro: the card turned 70 degrees counter-clockwise, so
  // its orange N stands at 290 degrees and the 70-degree mark under the lubber line.
  TDWGaugeDG dg(rect, &m_Window, m_pCanvas.get());
  auto orangeNear = [](const QImage& img, double clock, double radius) {
    const double a = clock * M_PI / 180;
    const int cx = int(std::lround(58 + radius * std::sin(a))), cy = int(std::lround(58 - radius * std::cos(a)));
    int n = 0;
    for (int y = cy - 4; y <= cy + 4; ++y)
      for (int x = cx - 4; x <= cx + 4; ++x) {
        const QColor c = img.pixelColor(x, y);
        if (c.red() > 200 && c.green() > 90 && c.green() < 190 && c.blue() < 90) ++n;
      }
    return n;
  };
  QImage hdg70 = Drawn(dg, [&] { dg.SetHeading(70); });
  QImage hdg0 = Drawn(dg, [&] { dg.SetHeading(0); });
  EXPECT_GT(orangeNear(hdg70, 290, 40), 3) << "N at 290 degrees for heading 070";
  EXPECT_EQ(orangeNear(hdg0, 290, 40), 0);
  EXPECT_GT(orangeNear(hdg0, 0, 40), 3) << "N at the top for heading 000";
  EXPECT_EQ(orangeNear(hdg70, 70, 40), 0) << "not turned the wrong way";

  // Heading 070 on the compass: the strip's column for 070 stands mid-window.
  Host(80, 44);
  const TRect box(0, 0, 80, 44);
  TDWGaugeCompass compass(box, &m_Window, m_pCanvas.get());
  std::unique_ptr<TBitmap> strip(g_pDataBanker->GetBitmap(1300, 1320));
  ASSERT_NE(strip, nullptr);
  const QImage& card = strip->Image();
  // The card table: 0 at column 375, 90 at 293; 070 at 375 - 82 x 70 / 90.
  const double column70 = 375.0 - 82.0 * 70 / 90;
  auto differenceFromStrip = [&](const QImage& img, double column) {
    // Within the frame's window, away from the lubber line at x 40.
    double sum = 0;
    int n = 0;
    for (int y = 8; y < 36; ++y)
      for (int x = 13; x < 67; ++x) {
        if (std::abs(x - 40) < 3) continue;
        const QColor a = img.pixelColor(x, y), b = card.pixelColor(int(std::floor(x - 40 + column + 0.5)), y);
        sum += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        ++n;
      }
    return sum / n;
  };
  QImage c70 = Drawn(compass, [&] { compass.SetHeading(70); });
  const double atItsColumn = differenceFromStrip(c70, column70);
  EXPECT_LT(atItsColumn, 8.0) << "the strip shows 070 mid-window";
  EXPECT_GT(differenceFromStrip(c70, 375.0 - 82.0 * 80 / 90), 4 * atItsColumn + 10) << "not 080";
  EXPECT_GT(differenceFromStrip(c70, 375.0 - 82.0 * 60 / 90), 4 * atItsColumn + 10) << "not 060";
}
