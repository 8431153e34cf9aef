#include <cmath>
#include <limits>

#include "GaugeFixture.h"
#include "instruments/TGaugeAirSpeed.h"
#include "instruments/TGaugeAltimeter.h"
#include "instruments/TGaugeAttitude.h"
#include "instruments/TGaugeCompass.h"
#include "instruments/TGaugeDG.h"
#include "instruments/TGaugeTurnSlip.h"
#include "instruments/TGaugeVOR.h"
#include "instruments/TGaugeVSpeed.h"

namespace {
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();
}  // namespace

TEST(AirSpeed, TableGivesTheNeedleAngleAtEachMarkAndBetween) {
  const struct { double knots, degrees; } cases[] = {
      {0, 0},     {40, 32},   {60, 72},   {80, 118},  {100, 164}, {120, 208}, {140, 236},
      {160, 266}, {180, 290}, {200, 316}, {220, 360}, {50, 52},   {250, 426}, {-5, 0},
      {NaN, 0},
  };
  for (const auto& c : cases) EXPECT_NEAR(TDWGaugeAirSpeed::SpeedToAngle(c.knots), c.degrees, 1e-9) << c.knots;
}

using GaugeValues = TGaugeFixture;

TEST_F(GaugeValues, AirSpeedClampsToItsLimits) {
  const struct { bool cockpit; double knots, stored, degrees; } cases[] = {
      {false, 0, 40, 32},  // the limits a gauge starts with: 40 to 220
      {false, 300, 220, 360},
      {true, -5, 0, 0},    // the cockpit's limits: 0 to 200
      {true, 50, 50, 52},
      {true, 200, 200, 316},
      {true, 250, 200, 316},
      {true, NaN, 0, 0},
      {true, Inf, 200, 316},
      {true, -Inf, 0, 0},
  };
  for (const auto& c : cases) {
    TDWGaugeAirSpeed gauge(HostRect(), Window(), HostCanvas());
    if (c.cockpit) gauge.SetLimits(0.0, 200.0);
    gauge.SetSpeed(c.knots);
    EXPECT_EQ(gauge.GetSpeed(), c.stored) << c.knots;
    EXPECT_NEAR(gauge.GetNeedleAngle(), c.degrees, 1e-9) << c.knots;
  }
}

TEST_F(GaugeValues, AttitudeIgnoresValuesOutOfRange) {
  TDWGaugeAttitude gauge(HostRect(), Window(), HostCanvas());
  const struct { double value, roll; } rolls[] = {{30, 30}, {70, 30}, {65, 65}, {-65, -65}, {-65.5, -65},
                                                  {NaN, -65}, {Inf, -65}, {0, 0}};
  for (const auto& c : rolls) {
    gauge.SetRoll(c.value);
    EXPECT_EQ(gauge.GetRoll(), c.roll) << c.value;
  }
  const struct { double value, pitch; } pitches[] = {{45, 45}, {45.5, 45}, {-45, -45}, {-46, -45},
                                                     {NaN, -45}, {-Inf, -45}, {7.9, 7.9}};
  for (const auto& c : pitches) {
    gauge.SetPitch(c.value);
    EXPECT_EQ(gauge.GetPitch(), c.pitch) << c.value;
  }
  const struct { int value, offset; } bars[] = {{9, 9}, {10, 9}, {-10, -10}, {-11, -10}, {0, 0}};
  for (const auto& c : bars) {
    gauge.SetBarOffset(c.value);
    EXPECT_EQ(gauge.GetBarOffset(), c.offset) << c.value;
  }
}

TEST(Attitude, PitchMovesTheHorizonCardAndTheShiftTurnsWithTheRoll) {
  // A 200-pixel card in a 116-pixel gauge starts at (-42, -42).
  const struct { double pitch, roll; int x0, y0; double cx, cy; } cases[] = {
      {0, 0, -42, -42, 58, 58},
      {7.9, 0, -42, -35, 58, 65},    // 7 pixels down
      {-7.9, 0, -42, -49, 58, 51},   // 7 up
      {10, 90, -32, 158, 68, 58},    // card turned a quarter counter-clockwise: "down" is now right
  };
  for (const auto& c : cases) {
    Gdiplus::Point pts[3];
    TDWGaugeAttitude::HorizonPoints(116, 116, 200, 200, c.pitch, c.roll, pts);
    EXPECT_EQ(pts[0].X, c.x0) << c.pitch << " " << c.roll;
    EXPECT_EQ(pts[0].Y, c.y0) << c.pitch << " " << c.roll;
    // The card's centre is the middle of its upper-right and lower-left corners.
    EXPECT_NEAR((pts[1].X + pts[2].X) / 2.0, c.cx, 1.0);
    EXPECT_NEAR((pts[1].Y + pts[2].Y) / 2.0, c.cy, 1.0);
  }
}

TEST(Altimeter, NeedlesTurnClockwiseWithAltitude) {
  const struct { double feet, a100, a1000, a10000; } cases[] = {
      {0, 0, 0, 0},
      {2500, -180, -90, -9},
      {-250, 90, 9, 0.9},
      {12345, -124.2, -84.42, -44.442},
      {1000, 0, -36, -3.6},  // the 100-ft needle is back at zero after a full turn
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(TDWGaugeAltimeter::Needle100Angle(c.feet), c.a100, 1e-6) << c.feet;
    EXPECT_NEAR(TDWGaugeAltimeter::Needle1000Angle(c.feet), c.a1000, 1e-6) << c.feet;
    EXPECT_NEAR(TDWGaugeAltimeter::Needle10000Angle(c.feet), c.a10000, 1e-6) << c.feet;
  }
}

TEST(Altimeter, PressureTextsAreCutToFourCharacters) {
  const struct { double hPa; const char* hpaText; const char* inHgText; } cases[] = {
      {1013.25, "1013", "29.9"},
      {999.6, "1000", "29.5"},
      {10000, "1000", "295."},
      {950, " 950", "28.1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TDWGaugeAltimeter::PressureText(c.hPa), c.hpaText) << c.hPa;
    EXPECT_EQ(TDWGaugeAltimeter::InHgText(c.hPa), c.inHgText) << c.hPa;
  }
  EXPECT_NEAR(TDWGaugeAltimeter::HpaToInHg(1013.25), 29.92, 1e-12);
}

TEST_F(GaugeValues, GaugesStartAtRestAndIgnoreValuesThatAreNotFinite) {
  TDWGaugeAltimeter alt(HostRect(), Window(), HostCanvas());
  EXPECT_EQ(alt.GetAltitude(), 0);
  EXPECT_EQ(TDWGaugeAltimeter::PressureText(alt.GetPressure()), "1013");
  EXPECT_EQ(TDWGaugeAltimeter::InHgText(alt.GetPressure()), "29.9");
  alt.SetAltitude(2500);
  alt.SetAltitude(NaN);
  alt.SetAltitude(-Inf);
  EXPECT_EQ(alt.GetAltitude(), 2500);
  EXPECT_NEAR(alt.GetAltitudeMod1000(), 500, 1e-9);
  EXPECT_NEAR(alt.GetAltitudeMod10000(), 2500, 1e-9);

  TDWGaugeTurnSlip turn(HostRect(), Window(), HostCanvas());
  turn.SetTurn(10);
  turn.SetTurn(NaN);
  EXPECT_EQ(turn.GetTurn(), 10);

  TDWGaugeDG dg(HostRect(), Window(), HostCanvas());
  dg.SetHeading(725);  // stored as given
  dg.SetHeading(Inf);
  EXPECT_EQ(dg.GetHeading(), 725);
}

TEST(VSpeed, ValueToAngleFollowsTheArcCosineAndStopsAtFullScale) {
  const struct { double value, maxValue, degrees; } cases[] = {
      {0, 2000, 0},       {869.57, 2000, 60},  {-869.57, 2000, -60}, {2000, 2000, 180},
      {5000, 2000, 180},  {-2000, 2000, -180}, {NaN, 2000, -180},    {Inf, 2000, 180},
      {-Inf, 2000, -180}, {500, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(TDWGaugeVSpeed::ValueToAngle(c.value, c.maxValue), c.degrees, 0.01) << c.value;
  // The stop is reached at 2000 / 1.15 feet per minute.
  EXPECT_LT(TDWGaugeVSpeed::ValueToAngle(1739.0, 2000), 180.0);
  EXPECT_NEAR(TDWGaugeVSpeed::ValueToAngle(1739.14, 2000), 180.0, 1e-9);
}

TEST(VOR, DeviationAndFlagPlaceTheirImages) {
  const struct { double degrees; int shift; } deviations[] = {
      {0, 0}, {5, 15}, {-5, -15}, {30, 103}, {90, 0}, {NaN, 0}, {Inf, 0}, {-Inf, 0},
  };
  for (const auto& c : deviations) EXPECT_EQ(TDWGaugeVOR::DeviationShift(c.degrees), c.shift) << c.degrees;
  const struct { int flag, dx, dy; } flags[] = {{1, 20, 10}, {2, 20, -10}, {0, -16, -8}, {3, -16, -8}, {-1, -16, -8}};
  for (const auto& c : flags) {
    Gdiplus::Point s = TDWGaugeVOR::FlagShift(c.flag);
    EXPECT_EQ(s.X, c.dx) << c.flag;
    EXPECT_EQ(s.Y, c.dy) << c.flag;
  }
}

TEST(Compass, HeadingIsNormalisedAndPlacesTheStrip) {
  const struct { double value, heading; } normalised[] = {
      {-90, 270}, {725, 5}, {360, 360}, {0, 0}, {720, 0}, {-725, -5}, {359.5, 359.5},
  };
  for (const auto& c : normalised) EXPECT_EQ(TDWGaugeCompass::NormaliseHeading(c.value), c.heading) << c.value;
  EXPECT_TRUE(std::isnan(TDWGaugeCompass::NormaliseHeading(NaN)));

  // In the 80-pixel box the heading's strip column stands at x = 40.
  const struct { double heading; int offset; } offsets[] = {
      {0, -335}, {90, -253}, {100, -243}, {180, -171}, {270, -88}, {360, -6},
      {-5, 0},   {NaN, 0},   {1e300, 0},  {Inf, 0},
  };
  for (const auto& c : offsets) EXPECT_EQ(TDWGaugeCompass::CardOffset(c.heading, 80), c.offset) << c.heading;
}

TEST_F(GaugeValues, CompassHeadingsThatAreNotFiniteLeaveTheStripAtZero) {
  TDWGaugeCompass compass(TRect(0, 0, 80, 44), Window(), HostCanvas());
  EXPECT_EQ(compass.GetCardOffset(), -335);
  for (double v : {NaN, Inf, -Inf}) {
    compass.SetHeading(v);
    EXPECT_EQ(compass.GetCardOffset(), 0) << v;
  }
  compass.SetHeading(-90);
  EXPECT_EQ(compass.GetHeading(), 270);
}
