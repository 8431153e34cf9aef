// The frames in flight: the states a round of two targets passes through, and
// a step taken out of turn ends the program naming the broken rule.
#include <gtest/gtest.h>

#include <functional>

#include "platform/FramesInFlight.h"

namespace {
int g_Fence = 0;  // stands for a driver's fence
void* Fence() { return &g_Fence; }

// Two targets with fences: a frame drawn alone, a second held behind it.
TFramesInFlight HeldBehindOne() {
  TFramesInFlight f(2, true);
  f.DrawOn(f.NextTarget());
  f.DrawnAlone(Fence());
  f.DrawOn(f.NextTarget());
  f.DrawnHeld();
  return f;
}
}  // namespace

TEST(FramesInFlight, TwoTargetsTakeTurnsAndAFrameIsHeldOnlyBehindAnother) {
  TFramesInFlight f = HeldBehindOne();
  EXPECT_TRUE(f.Held());
  EXPECT_NE(f.Frame(0).Target, f.Frame(1).Target);
  EXPECT_EQ(f.DrawTarget(), f.Frame(1).Target) << "the drawing context stays on the newest frame";
  // Held: a due frame waits, the older one is shown once done.
  EXPECT_FALSE(f.Tick(true, false).Start);
  EXPECT_FALSE(f.Poll(false));
  EXPECT_TRUE(f.Poll(true));
  const int newest = f.Frame(1).Target;
  const TFramesInFlight::TagFrame read = f.BeginRead();
  EXPECT_TRUE(f.NewestHeld()) << "handed over as the read ends";
  f.HandedOver(Fence());
  f.EndRead();
  EXPECT_NE(read.Target, newest);
  EXPECT_FALSE(f.Held());
  EXPECT_EQ(f.Queued(), 1);
  EXPECT_EQ(f.NextTarget(), read.Target) << "the next frame takes the target just read";
  // One frame in flight: a due frame starts beside it; where one target
  // holds it, the due frame has it shown first.
  EXPECT_TRUE(f.Tick(true, false).Start);
  EXPECT_FALSE(f.Tick(true, false).Show);
  TFramesInFlight one(1, true);
  one.DrawOn(one.NextTarget());
  one.DrawnAlone(Fence());
  EXPECT_TRUE(one.Tick(true, false).Show);
  EXPECT_FALSE(one.Tick(false, false).Show);
}

TEST(FramesInFlightDeathTest, AStepOutOfTurnIsAFatalAssertionNamingTheRule) {
  struct TagCase {
    const char* What;
    std::function<void()> Step;
    const char* Rule;
  };
  const TagCase cases[] = {
      {"a third frame behind two", [] { TFramesInFlight f = HeldBehindOne(); f.DrawOn(0); },
       "!MustDrawOver\\(\\) && !m_bReading"},
      {"a frame held with none before it",
       [] {
         TFramesInFlight f(2, true);
         f.DrawOn(f.NextTarget());
         f.DrawnHeld();
       },
       "m_bDrawing && m_nQueued == 1"},
      {"a read with nothing queued", [] { TFramesInFlight(2, true).BeginRead(); }, "m_nQueued > 0"},
      {"a read that leaves a frame held", [] { TFramesInFlight f = HeldBehindOne(); f.BeginRead(); f.EndRead(); },
       "f.Handed \\|\\| \\(i \\+ 1 == m_nQueued"},
      {"a frame handed over without its fence",
       [] {
         TFramesInFlight f(1, true);
         f.DrawOn(f.NextTarget());
         f.DrawnAlone(nullptr);
       },
       "!f.Handed \\|\\| !m_bFences \\|\\| f.Fence"},
      {"a tick in the middle of a read", [] { TFramesInFlight f = HeldBehindOne(); f.BeginRead(); f.Tick(true, true); },
       "!m_bReading && !m_bDrawing"},
  };
  for (const TagCase& c : cases)
    EXPECT_DEATH(c.Step(), std::string("Assertion failed: .*") + c.Rule + ".*, file FramesInFlight") << c.What;
}
