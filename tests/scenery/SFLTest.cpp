#include <gtest/gtest.h>

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoDB.h>
#include <Inventor/fields/SoSFTime.h>
#include <Inventor/nodekits/SoShapeKit.h>
#include <Inventor/nodes/SoBlinker.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoEnvironment.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTransform.h>
#include <Inventor/sensors/SoSensorManager.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "CommonCode/Billboards.h"
#include "LightFixture.h"
#include "platform/CoinSystem.h"
#include "scenery/LightBatch.h"
#include "scenery/Lights.h"
#include "scenery/TSFL.h"

namespace {

const SbViewportRegion kViewport(640, 480);
// The runway's second end and the assembly 30 m beyond it, facing away.
const float kEndX = 1238.25f;
const SbVec3f kPosition(1268.25f, 0, 3);

// What the next frame draws: the steady lights with all three sprites, and
// the flashers with all three.
struct TagDrawn {
  int nSteady = 0, nFlashers = 0, nPartial = 0;
};

TagDrawn Drawn(SoNode* pRoot, const TSFL& sfl) {
  const TDrawnNodes drawn(pRoot);
  TagDrawn result;
  for (int i = 0; i < TSFL::LIGHT_COUNT; ++i) {
    const int n = DrawnSprites(drawn, sfl.GetLights()[i]);
    if (n == 3) ++(i < TSFL::FLASHER_COUNT ? result.nFlashers : result.nSteady);
    if (n != 0 && n != 3) ++result.nPartial;
  }
  return result;
}

SoSFTime* RealTime() { return static_cast<SoSFTime*>(SoDB::getGlobalField("realTime")); }

class SFLTest : public TLightSceneTest {
 protected:
  void SetUp() override {
    TLightSceneTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(RealTime(), nullptr);
    // The test sets the clock by hand: the library's own real-time sensor would reset it.
    SoDB::enableRealTimeSensor(FALSE);
    m_pSFL = new TSFL(m_pRoot, kPosition, SbVec2f(7.5f, 7.5f), 0.0f);
  }
  void TearDown() override {
    delete m_pSFL;
    SoDB::enableRealTimeSensor(TRUE);
    TLightSceneTest::TearDown();
  }
  // Moves the scene library's clock to t and runs its delay queue, not its
  // timers: the library's own real-time timer would write the clock again.
  void SetClock(double t) {
    RealTime()->setValue(SbTime(t));
    SoDB::getSensorManager()->processDelayQueue(FALSE);
    ASSERT_EQ(RealTime()->getValue().getValue(), t) << "the clock holds the time set";
  }
  // The sequencer's step at t.
  int FlasherAt(double t) {
    SetClock(t);
    return m_pSFL->GetBlinker()->whichChild.getValue();
  }
  // The flashers the next frame draws at t, whole (all three sprites).
  std::vector<int> DrawnFlashers(double t) {
    SetClock(t);
    const TDrawnNodes drawn(m_pRoot);
    std::vector<int> flashers;
    for (int i = 0; i < TSFL::FLASHER_COUNT; ++i)
      if (DrawnSprites(drawn, m_pSFL->GetLights()[i]) == 3) flashers.push_back(i);
    return flashers;
  }
  SbVec3f WorldPosition(const TFixedLight* pLight) {
    pLight->GetLights()[0]->UpdateXfCache(kViewport, m_pRoot);
    return pLight->GetLights()[0]->GetPosition();
  }

  TSFL* m_pSFL = nullptr;
};

TEST_F(SFLTest, OneBatchAfterTheSequencerHoldsEveryLightEachFlasherOnItsStep) {
  SoSeparator* pRoot = m_pSFL->GetRoot();
  // One switch above the whole assembly.
  ASSERT_EQ(m_pRoot->getChild(0), m_pSFL->GetSwitch());
  ASSERT_EQ(m_pSFL->GetSwitch()->getNumChildren(), 1);
  EXPECT_EQ(m_pSFL->GetSwitch()->getChild(0), pRoot);
  // Environment, transform, sequencer, then one batch for every light.
  ASSERT_EQ(pRoot->getNumChildren(), 3 + 1);
  auto* pEnv = dynamic_cast<SoEnvironment*>(pRoot->getChild(0));
  ASSERT_NE(pEnv, nullptr);
  EXPECT_EQ(pEnv->ambientIntensity.getValue(), 5.0f);
  EXPECT_EQ(pEnv->ambientColor.getValue(), SbColor(1, 1, 1));
  EXPECT_TRUE(pEnv->isOverride());
  EXPECT_EQ(pRoot->getChild(1), m_pSFL->GetTransform());
  SoBlinker* pBlinker = m_pSFL->GetBlinker();
  EXPECT_EQ(pRoot->getChild(2), pBlinker);
  EXPECT_EQ(pBlinker->getNumChildren(), TSFL::FLASHER_COUNT);
  EXPECT_TRUE(pBlinker->on.getValue()) << "the sequencer runs from the start";
  EXPECT_EQ(pBlinker->speed.getValue(), 0.5f);
  ASSERT_EQ(m_pSFL->GetLights().size(), size_t(TSFL::LIGHT_COUNT));
  auto* pBatch = dynamic_cast<TLightBatch*>(pRoot->getChild(3));
  ASSERT_NE(pBatch, nullptr);
  EXPECT_EQ(pBatch->GetCount(), 3 * TSFL::LIGHT_COUNT);
  EXPECT_EQ(pBatch->GetSequencer(), pBlinker);
  // Flasher i shows on the sequencer's step i; the steady lights on every step.
  for (int i = 0; i < TSFL::LIGHT_COUNT; ++i)
    for (const TLight* p : m_pSFL->GetLights()[i]->GetLights()) {
      EXPECT_EQ(p->GetBatch(), pBatch);
      EXPECT_EQ(pBatch->GetStep(p->GetIndex()), i < TSFL::FLASHER_COUNT ? i : -1) << i;
    }
}

TEST_F(SFLTest, LayoutBeyondTheEnd) {
  const TVecPtrFixedLights& lights = m_pSFL->GetLights();
  ASSERT_EQ(lights.size(), size_t(TSFL::LIGHT_COUNT));
  auto Out = [&](const SbVec3f& p) { return p[0] - kEndX; };
  for (const TFixedLight* pLight : lights) EXPECT_NEAR(WorldPosition(pLight)[2], 3 + 1.875f, 1e-4f);

  // The sweep runs toward the runway: flasher i at 930 - 30 i out, on the centre line.
  for (int i = 0; i < TSFL::FLASHER_COUNT; ++i) {
    const SbVec3f p = WorldPosition(lights[i]);
    EXPECT_NEAR(Out(p), 930.0f - 30 * i, 2e-3f) << i;
    EXPECT_NEAR(p[1], 0.0f, 1e-4f) << i;
  }
  // Side rows from 30 to 900 m out at +-3, left first.
  for (int j = 0; j < 30; ++j) {
    const SbVec3f left = WorldPosition(lights[30 + 2 * j]), right = WorldPosition(lights[31 + 2 * j]);
    EXPECT_NEAR(Out(left), 30.0f + 30 * j, 2e-3f) << j;
    EXPECT_NEAR(Out(right), 30.0f + 30 * j, 2e-3f) << j;
    EXPECT_NEAR(left[1], 3.0f, 1e-4f) << j;
    EXPECT_NEAR(right[1], -3.0f, 1e-4f) << j;
  }
  // Crossbar 330 m out.
  const float ys[] = {10, -10, 20, -20, 30, -30, 40, -40};
  for (int j = 0; j < 8; ++j) {
    const SbVec3f p = WorldPosition(lights[90 + j]);
    EXPECT_NEAR(Out(p), 330.0f, 2e-3f) << j;
    EXPECT_NEAR(p[1], ys[j], 1e-4f) << j;
  }
}

TEST_F(SFLTest, FlashersAreThreeTimesTheSteadyLights) {
  auto HalfWidth = [](const TFixedLight* pLight) {
    const TLight* p = pLight->GetLights()[0];
    return p->GetBatch()->GetSize(p->GetIndex())[0] / 2;
  };
  const TVecPtrFixedLights& lights = m_pSFL->GetLights();
  for (int i = 0; i < TSFL::LIGHT_COUNT; ++i)
    EXPECT_FLOAT_EQ(HalfWidth(lights[i]), i < TSFL::FLASHER_COUNT ? 11.25f : 3.75f) << i;
}

// What the frames show: in the middle of each step of the sequence exactly one
// flasher, the one 30 m nearer the runway than the step before (after the
// nearest, the farthest again), each once a pass and never two steps running.
TEST_F(SFLTest, EachStepShowsTheNextFlasherTowardTheRunwayAndNoneBurnsSteadily) {
  m_pSFL->SwitchOn(true);
  struct {
    double factor;
    float speed;
    double step;  // seconds each flasher is lit: a pass of 30 takes 2 s at the factor 1
  } cases[] = {{1.0, 0.5f, 2.0 / 30}, {2.0, 1.0f, 1.0 / 30}, {0.5, 0.25f, 4.0 / 30}};
  double t = 1000.0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factor);
    m_pSFL->SetFrequency(c.factor);
    EXPECT_EQ(m_pSFL->GetBlinker()->speed.getValue(), c.speed);
    // The first change of flasher within a step from t, found to a tenth of a step.
    t += 10.0;
    const std::vector<int> first = DrawnFlashers(t);
    double start = t;
    for (int k = 1; k <= 11 && DrawnFlashers(start) == first; ++k) start = t + 0.1 * k * c.step;
    ASSERT_NE(DrawnFlashers(start), first) << "the sequence moves on within a step";
    // Two passes sampled in the middle of each step.
    int prev = -1;
    std::vector<int> shown(TSFL::FLASHER_COUNT, 0);
    for (int k = 0; k < 2 * TSFL::FLASHER_COUNT; ++k) {
      const std::vector<int> now = DrawnFlashers(start + (k + 0.5) * c.step);
      ASSERT_EQ(now.size(), 1u) << "one flasher at step " << k;
      if (prev >= 0) {
        EXPECT_EQ(now[0], (prev + 1) % TSFL::FLASHER_COUNT) << "at step " << k;
        const float x = WorldPosition(m_pSFL->GetLights()[now[0]])[0];
        const float xPrev = WorldPosition(m_pSFL->GetLights()[prev])[0];
        EXPECT_NEAR(x - xPrev, prev == TSFL::FLASHER_COUNT - 1 ? 870.0f : -30.0f, 1e-2f) << "at step " << k;
      }
      ++shown[now[0]];
      prev = now[0];
    }
    for (int i = 0; i < TSFL::FLASHER_COUNT; ++i) EXPECT_EQ(shown[i], 2) << "flasher " << i << " once a pass";
    t = start + 2 * TSFL::FLASHER_COUNT * c.step;
  }
}

TEST_F(SFLTest, SwitchingShowsOrHidesEverythingWhileTheSequenceRuns) {
  // On: the 68 steady lights and exactly one flasher; off: nothing.
  auto ExpectAll = [&](bool on) {
    const TagDrawn drawn = Drawn(m_pRoot, *m_pSFL);
    EXPECT_EQ(drawn.nSteady, on ? 68 : 0);
    EXPECT_EQ(drawn.nFlashers, on ? 1 : 0);
    EXPECT_EQ(drawn.nPartial, 0);
  };
  EXPECT_FALSE(m_pSFL->IsOn());
  ExpectAll(false);

  double t = RealTime()->getValue().getValue() + 10.0;
  const int a = FlasherAt(t);
  const int b = FlasherAt(t + 0.5);  // 7.5 steps on
  EXPECT_NE(a, b) << "the sequencer runs while off";

  m_pSFL->SwitchOn(true);
  EXPECT_TRUE(m_pSFL->IsOn());
  ExpectAll(true);
  EXPECT_EQ(FlasherAt(t + 0.5), b) << "switching leaves the sequence where it was";
  EXPECT_TRUE(m_pSFL->GetBlinker()->on.getValue());
  // While on, only the blinker decides which single flasher is drawn.
  const int c = FlasherAt(t + 0.9);
  EXPECT_GE(c, 0);
  EXPECT_LT(c, TSFL::FLASHER_COUNT);

  m_pSFL->SwitchOn(false);
  EXPECT_FALSE(m_pSFL->IsOn());
  ExpectAll(false);
  EXPECT_TRUE(m_pSFL->GetBlinker()->on.getValue());
}

TEST(SFLBuildTest, MissingGroupIsFatal) {
  InitCoinSystem();
  EXPECT_DEATH(TSFL(nullptr, SbVec3f(0, 0, 0), SbVec2f(7.5f, 7.5f), 0.0f), "Assertion failed: pRoot, file TSFL");
}

}  // namespace
