#include <QPainter>

#include <functional>
#include <memory>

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

namespace {
const QColor NEEDLE(250, 250, 250);

// The rest state's values are fixed in the gauge; tests reach them here.
class TVORProbe : public TDWGaugeVOR {
 public:
  using TDWGaugeVOR::TDWGaugeVOR;
  void Set(int nFlag, double deviation) {
    m_nFlag = nFlag;
    m_Deviation = deviation;
  }
};
}  // namespace

using GaugePixels = TGaugeFixture;

TEST_F(GaugePixels, RotatedLayersEndUpWhereTheirAngleSays) {
  for (auto id : {std::make_pair(1500, 1520), {1200, 1220}, {1700, 1720}, {1100, 1110}, {1600, 1620},
                  {1800, 1840}, {1850, 1860}})
    m_Layers[id] = UpNeedle(116, 116, NEEDLE);
  TDWGaugeAirSpeed air(HostRect(), Window(), HostCanvas());
  air.SetLimits(0.0, 200.0);
  TDWGaugeAltimeter alt(HostRect(), Window(), HostCanvas());
  TDWGaugeTurnSlip turn(HostRect(), Window(), HostCanvas());
  TDWGaugeDG dg(HostRect(), Window(), HostCanvas());
  TDWGaugeVSpeed vsi(HostRect(), Window(), HostCanvas());
  TDWGaugeADF adf(HostRect(), Window(), HostCanvas());
  TDWGaugeVOR vor(HostRect(), Window(), HostCanvas());

  // Clockwise degrees from 12 o'clock where the needle must stand after the setter.
  const struct { const char* what; TDWGauge* gauge; std::function<void()> set; double clock; } cases[] = {
      {"airspeed 0", &air, [&] { air.SetSpeed(0); }, 0},
      {"airspeed 80", &air, [&] { air.SetSpeed(80); }, 118},
      {"airspeed 200", &air, [&] { air.SetSpeed(200); }, 316},
      {"altimeter 250 ft", &alt, [&] { alt.SetAltitude(250); }, 90},
      {"altimeter -250 ft", &alt, [&] { alt.SetAltitude(-250); }, 270},
      {"altimeter 2500 ft", &alt, [&] { alt.SetAltitude(2500); }, 180},
      {"turn +30", &turn, [&] { turn.SetTurn(30); }, 30},
      {"turn -45", &turn, [&] { turn.SetTurn(-45); }, 315},
      {"DG 90", &dg, [&] { dg.SetHeading(90); }, 270},  // the card turns counter-clockwise
      {"VSI 869.57", &vsi, [&] { vsi.SetValue(869.57); }, 300},
      {"VSI -2000", &vsi, [&] { vsi.SetValue(-2000); }, 180},
      {"ADF at rest", &adf, [] {}, 0},
      {"VOR card at rest", &vor, [] {}, 0},
  };
  for (const auto& c : cases) {
    c.set();
    m_Host.fill(HOST);
    c.gauge->Draw();
    EXPECT_TRUE(ShowsAtClock(c.clock, 20, NEEDLE)) << c.what;
    EXPECT_TRUE(ShowsAtClock(c.clock, 30, NEEDLE)) << c.what;
    // Nothing of an earlier position stays behind on the back bitmap.
    for (double other : {c.clock + 90, c.clock + 180, c.clock + 270})
      EXPECT_TRUE(ShowsAtClock(other, 30, HOST)) << c.what << " at " << other;
  }
}

TEST_F(GaugePixels, AttitudeMovesTheHorizonAndTheBar) {
  const QColor SKY(0, 128, 255), GROUND(150, 75, 0), BAR(255, 255, 0);
  m_Layers[{1400, 1420}] = Layer(200, 200, [&](QImage& i) {
    QPainter p(&i);
    p.fillRect(0, 0, 200, 100, SKY);
    p.fillRect(0, 100, 200, 100, GROUND);
  });
  m_Layers[{1400, 1440}] = Solid(40, 6, BAR);  // centred: rows 55 to 60
  TDWGaugeAttitude gauge(HostRect(), Window(), HostCanvas());

  const struct { const char* what; double pitch, roll; int bar; int x, y; QColor c; } cases[] = {
      {"level, above", 0, 0, 0, 58, 50, SKY},
      {"level, below", 0, 0, 0, 58, 66, GROUND},
      {"level, bar", 0, 0, 0, 58, 57, BAR},
      {"pitch +10: horizon 10 lower", 10, 0, 0, 58, 64, SKY},
      {"pitch -10: horizon 10 higher", -10, 0, 0, 58, 52, GROUND},
      {"roll +30: right side of the horizon rises", 0, 30, 0, 100, 45, GROUND},
      {"roll +30: left side sinks", 0, 30, 0, 16, 70, SKY},
      {"bar raised by 9", 0, 0, 9, 58, 47, BAR},
      {"bar raised: its old place shows the card", 0, 0, 9, 58, 60, GROUND},
  };
  for (const auto& c : cases) {
    gauge.SetPitch(c.pitch);
    gauge.SetRoll(c.roll);
    gauge.SetBarOffset(c.bar);
    m_Host.fill(HOST);
    gauge.HostChanged();  // filled behind the gauge's back
    gauge.Draw();
    EXPECT_TRUE(HostShows(c.x, c.y, c.c)) << c.what;
  }
}

TEST_F(GaugePixels, CompassStripIsClippedToTheFrameFromX8) {
  // A white strip under a frame 64 wide: the strip shows from x 8 to 71 only.
  m_Layers[{1300, 1320}] = Solid(420, 44, Qt::white);
  m_Layers[{1300, 1330}] = Layer(64, 44);
  MakeHost(80, 44);
  TDWGaugeCompass compass(HostRect(), Window(), HostCanvas());
  compass.SetHeading(360);  // offset -6: the strip covers the whole box
  compass.Draw();
  for (int x : {0, 7, 72, 79}) EXPECT_EQ(HostAt(x, 20), HOST) << x;
  for (int x : {8, 40, 71}) EXPECT_EQ(HostAt(x, 20), QColor(Qt::white)) << x;
}

TEST_F(GaugePixels, CompassCardSlidesWithTheHeading) {
  // One mark in the strip's column for 90 degrees: it stands mid-box at heading 90.
  m_Layers[{1300, 1320}] = Layer(420, 44, [](QImage& i) { QPainter(&i).fillRect(292, 0, 3, 44, Qt::white); });
  MakeHost(80, 44);
  TDWGaugeCompass compass(HostRect(), Window(), HostCanvas());
  const struct { double heading; int markX; } cases[] = {{90, 40}, {100, 50}, {80, 30}};
  for (const auto& c : cases) {
    compass.SetHeading(c.heading);
    m_Host.fill(HOST);
    compass.Draw();
    EXPECT_TRUE(HostShows(c.markX, 20, Qt::white)) << c.heading;
    EXPECT_EQ(HostAt(c.markX - 6, 20), HOST) << c.heading;
  }
}

TEST_F(GaugePixels, AltimeterPrintsBothPressureTexts) {
  TDWGaugeAltimeter alt(HostRect(), Window(), HostCanvas());
  alt.Draw();
  auto litIn = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (HostAt(x, y).lightness() > 128) ++n;
    return n;
  };
  EXPECT_GT(litIn(4, 55, 40, 70), 5);
  EXPECT_GT(litIn(90, 55, 116, 70), 5);
  EXPECT_EQ(litIn(0, 0, 116, 54), 0);
  EXPECT_EQ(litIn(40, 55, 88, 116), 0);
}

TEST_F(GaugePixels, VORFlagAndDeviationNeedleArePlacedFromTheCentre) {
  const QColor OFF(255, 0, 0), FROM(0, 255, 0), TO(0, 0, 255), CDI(255, 255, 0);
  m_Layers[{1850, 1885}] = Solid(10, 6, OFF);   // centred at (53, 55)
  m_Layers[{1850, 1875}] = Solid(10, 6, FROM);
  m_Layers[{1850, 1880}] = Solid(10, 6, TO);
  m_Layers[{1850, 1870}] = Solid(2, 20, CDI);   // centred at (57, 48)
  TVORProbe vor(HostRect(), Window(), HostCanvas());
  const struct { const char* what; int flag; double deviation; int fx, fy; QColor flagColour; int cdiX; } cases[] = {
      {"rest state", 0, 0, 53 - 16, 55 - 8, OFF, 57},
      {"FROM, deviation -5", 1, -5, 53 + 20, 55 + 10, FROM, 57 - 15},
      {"TO", 2, 5, 53 + 20, 55 - 10, TO, 57 + 15},
      {"any other flag", 7, 0, 53 - 16, 55 - 8, OFF, 57},
  };
  for (const auto& c : cases) {
    vor.Set(c.flag, c.deviation);
    m_Host.fill(HOST);
    vor.Draw();
    EXPECT_TRUE(HostShows(c.fx + 5, c.fy + 3, c.flagColour)) << c.what;
    EXPECT_TRUE(HostShows(c.cdiX + 1, 58, CDI)) << c.what;
    if (c.cdiX != 57) {
      EXPECT_EQ(HostAt(57, 58), HOST) << c.what;
    }
  }
}

TEST_F(GaugePixels, ADFOuterCardIsASquareOfTheGaugeWidth) {
  m_Layers[{1800, 1830}] = Solid(50, 50, Qt::red);
  MakeHost(116, 140);
  TDWGaugeADF adf(HostRect(), Window(), HostCanvas());
  adf.Draw();
  EXPECT_EQ(HostAt(58, 114), QColor(Qt::red));
  EXPECT_EQ(HostAt(58, 118), HOST);
}
