/*
 * Tests the shell's small utilities: the rotating help text, the unit conversion constants, the
 * frame-rate counter over fixed windows and tick intervals across the 32-bit wrap.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/TStringRotator.h"
#include "shell/Utils.h"

// With delay d the text rotates left by one on every (d+1)th call: delay 1 gives abc, bca, bca,
// cab. Delay 0 rotates on each call, and a single character rotates to itself.
TEST(StringRotator, ScrollsOneCharacterEveryDelayPlusOneCalls) {
  struct Case { std::string text; int delay; std::vector<std::string> expected; };
  const Case cases[] = {
      {"abc", 1, {"abc", "bca", "bca", "cab", "cab", "abc"}},
      {"abc", 0, {"bca", "cab", "abc", "bca"}},
      {"x", 0, {"x", "x", "x"}},
  };
  for (const Case& c : cases) {
    // Next and Advance followed by Text must stay in step.
    TStringRotator r(c.text, c.delay), inPlace(c.text, c.delay);
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(r.Next(), c.expected[i]) << c.text << " delay " << c.delay << " call " << i;
      inPlace.Advance();
      EXPECT_EQ(inPlace.Text(), c.expected[i]) << "advanced in place, call " << i;
    }
  }
}

TEST(UnitConstants, HoldSinglePrecisionFactorsAndExactReciprocals) {
  // FT2M is 0.3048 in single precision widened to double, hence the trailing digits, which exact
  // equality pins.
  EXPECT_EQ(500 * FT2M, 152.40000188350677);
  EXPECT_EQ(FT2M, 0.30480000376701355);
  EXPECT_DOUBLE_EQ(M2FT, 3.2808398544653277);
  EXPECT_DOUBLE_EQ(M2INCH, 39.370079215952515);
  EXPECT_DOUBLE_EQ(M2NM, 0.0005399568034557236);
  EXPECT_DOUBLE_EQ(M2SM, 0.0006213715244211069);
  EXPECT_DOUBLE_EQ(INV_SCALE_001, 100.00000223517424);
  EXPECT_DOUBLE_EQ(FT2NM, 0.0001645788272713867);
  EXPECT_DOUBLE_EQ(INV_SCALE_0000001, 1000000.0025247573);
}

TEST(FpsCounter, AveragesCompleteWindowsOnly) {
  TFpsCounter c(120);
  for (int i = 0; i < 119; ++i) c.Add(0.0125);
  EXPECT_EQ(c.GetFps(), 0.0);
  c.Add(0.0125);
  char text[32];
  // 120 samples of 0.0125 s sum to 1.5 s, and 120 / 1.5 = 80.
  std::snprintf(text, sizeof text, " %3.1f fps", c.GetFps());
  EXPECT_STREQ(text, " 80.0 fps");
  // The next window replaces the rate only when it completes.
  for (int i = 0; i < 60; ++i) c.Add(0.1);
  EXPECT_NEAR(c.GetFps(), 80.0, 1e-9);
}

TEST(FpsCounterDeathTest, RefusesAnEmptyWindow) {
  EXPECT_DEATH(TFpsCounter(0), "m_nItems, file Utils");
}

TEST(TickCount, IntervalStaysRightAcrossTheWrap) {
  // From 0xFFFFFFF0 to 0x8 is 16 + 8 = 24 ms across the wrap, read as 0.024 s.
  EXPECT_DOUBLE_EQ(ElapsedSeconds(0xFFFFFFF0u, 0x00000008u), 0.024);
  EXPECT_DOUBLE_EQ(ElapsedSeconds(1000u, 1008u), 0.008);
}
