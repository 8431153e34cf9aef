#include <gtest/gtest.h>

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoDB.h>
#include <Inventor/nodes/SoBlinker.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTransform.h>
#include <Inventor/sensors/SoSensorManager.h>

#include <cmath>

#include "LightFixture.h"
#include "platform/CoinSystem.h"
#include "scenery/LightBars.h"
#include "scenery/LightBatch.h"
#include "scenery/Lights.h"

namespace {

const SbViewportRegion kViewport(640, 480);
const float kHalfPi = 1.5707964f;

// How many sprites of all the bar's lights the next frame draws.
int DrawnSprites(SoNode* pRoot, const TLightBar& bar) {
  const TDrawnNodes drawn(pRoot);
  int n = 0;
  for (const TFixedLight* pLight : bar.GetLights()) n += DrawnSprites(drawn, pLight);
  return n;
}

SbVec3f WorldPosition(TLight* pLight, SoNode* pRoot) {
  pLight->UpdateXfCache(kViewport, pRoot);
  return pLight->GetPosition();
}

void ExpectVec(const SbVec3f& got, const SbVec3f& want, float tol = 1e-3f) {
  EXPECT_NEAR(got[0], want[0], tol) << "x";
  EXPECT_NEAR(got[1], want[1], tol) << "y";
  EXPECT_NEAR(got[2], want[2], tol) << "z";
}

class LightBarTest : public TLightSceneTest {
 protected:
  void SetUp() override {
    TLightSceneTest::SetUp();
    if (HasFatalFailure()) return;
    // The bars hang in a frame of their own, as under the runway.
    m_pGroup = AddRunwayFrame();
  }

  SoSeparator* m_pGroup = nullptr;
};

TEST_F(LightBarTest, LightsRunFromThePositionAlongTheHeading) {
  struct {
    SbVec3f position;
    float heading;
    int count;
    float spacing;
    SbVec3f last;  // in the bars' frame
  } cases[] = {
      {SbVec3f(-1178.25f, 23.5f, 1.25f), 0.0f, 41, 60.0f, SbVec3f(1221.75f, 23.5f, 1.25f)},
      {SbVec3f(-1178.25f, 0, 1.25f), 0.0f, 61, 40.0f, SbVec3f(1221.75f, 0, 1.25f)},
      {SbVec3f(10, 20, 3), kHalfPi, 5, 7.5f, SbVec3f(10, 50, 3)},
      {SbVec3f(10, 20, 3), -kHalfPi, 5, 7.5f, SbVec3f(10, -10, 3)},
      {SbVec3f(0, 0, 0), 3.1415927f / 4, 3, std::sqrt(2.0f), SbVec3f(2, 2, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.heading << " x " << c.count);
    TLightBar bar(m_pGroup, c.position, c.heading, SbVec2f(5, 5), c.count, c.spacing, ltWarmWhite);
    const TVecPtrFixedLights& lights = bar.GetLights();
    ASSERT_EQ(int(lights.size()), c.count);
    const SbVec3f lift(0, 0, 0.5f);
    const SbVec3f first = WorldPosition(lights.front()->GetLights()[0], m_pRoot);
    const SbVec3f last = WorldPosition(lights.back()->GetLights()[0], m_pRoot);
    ExpectVec(first, c.position + lift);
    ExpectVec(last, c.last + lift);
    // Evenly spaced in between.
    const SbVec3f step = (last - first) / float(c.count - 1);
    EXPECT_NEAR(step.length(), c.spacing, 1e-4f);
    for (int i = 1; i < c.count - 1; i += 7)
      ExpectVec(WorldPosition(lights[i]->GetLights()[0], m_pRoot), first + step * float(i));
    for (const TFixedLight* pLight : lights)
      for (const TLight* p : pLight->GetLights()) EXPECT_EQ(p->GetType(), ltWarmWhite);
  }
}

TEST_F(LightBarTest, BarHangsItsOwnSeparatorAndTransform) {
  TLightBar bar(m_pGroup, SbVec3f(1, 2, 3), 0.5f, SbVec2f(5, 5), 4, 10, ltWhite);
  TLightBar empty(m_pGroup, SbVec3f(1, 2, 3), 0.5f, SbVec2f(5, 5), 0, 10, ltWhite);
  ASSERT_EQ(m_pGroup->getNumChildren(), 2);
  // Each bar under a switch of its own.
  EXPECT_EQ(m_pGroup->getChild(0), bar.GetSwitch());
  ASSERT_EQ(bar.GetSwitch()->getNumChildren(), 1);
  EXPECT_EQ(bar.GetSwitch()->getChild(0), bar.GetRoot());
  EXPECT_EQ(bar.GetRoot()->getChild(0), bar.GetTransform());
  // Then one batch for the row's twelve sprites, three a light.
  ASSERT_EQ(bar.GetRoot()->getNumChildren(), 2);
  auto* pBatch = dynamic_cast<TLightBatch*>(bar.GetRoot()->getChild(1));
  ASSERT_NE(pBatch, nullptr);
  EXPECT_EQ(pBatch->GetCount(), 3 * 4);
  for (const TFixedLight* pLight : bar.GetLights())
    for (const TLight* p : pLight->GetLights()) EXPECT_EQ(p->GetBatch(), pBatch);
  ExpectVec(bar.GetTransform()->translation.getValue(), SbVec3f(1, 2, 3));

  // No lights at all: switching and updating do nothing.
  EXPECT_EQ(m_pGroup->getChild(1), empty.GetSwitch());
  EXPECT_EQ(empty.GetRoot()->getNumChildren(), 1);
  EXPECT_TRUE(empty.GetLights().empty());
  empty.SwitchOn(true);
  empty.UpdateXfCache(kViewport, m_pRoot);
  empty.Update(SbVec3f(0, 0, 100));
  EXPECT_EQ(empty.GetRoot()->getNumChildren(), 1);

  TTwinLightBar twinEmpty(m_pGroup, SbVec3f(0, 0, 0), 0.0f, SbVec2f(5, 5), -3, 10, ltRed, ltGreen);
  EXPECT_EQ(twinEmpty.GetRoot()->getNumChildren(), 1);
  twinEmpty.SwitchOn(true);
  twinEmpty.UpdateXfCache(kViewport, m_pRoot);
  twinEmpty.Update(SbVec3f(0, 0, 100));
  EXPECT_TRUE(twinEmpty.IsOn());
}

TEST_F(LightBarTest, BarSwitchesAllItsLightsTogether) {
  TLightBar bar(m_pGroup, SbVec3f(0, 0, 1.25f), 0.0f, SbVec2f(5, 5), 6, 60, ltWhite);
  EXPECT_EQ(DrawnSprites(m_pRoot, bar), 0) << "new: hidden";
  bar.SwitchOn(true);
  EXPECT_EQ(DrawnSprites(m_pRoot, bar), 3 * 6);
  bar.Update(SbVec3f(0, 100, 10));
  EXPECT_EQ(DrawnSprites(m_pRoot, bar), 3 * 6);
  bar.SwitchOn(false);
  EXPECT_EQ(DrawnSprites(m_pRoot, bar), 0);
}

TEST_F(LightBarTest, TwinBarShowsTheSideFacingTheViewer) {
  // Side 0 faces the row's local -Y: (sin h, -cos h) of the parent frame.
  struct {
    float heading;
    SbVec3f viewer;  // in the bars' frame
    int side;
  } cases[] = {
      {0.0f, SbVec3f(20, -100, 30), 0},     {0.0f, SbVec3f(20, 100, 30), 1},
      {0.0f, SbVec3f(-50, 0, 30), 1},       // in the row's vertical plane
      {kHalfPi, SbVec3f(200, 5, 10), 0},    {kHalfPi, SbVec3f(-200, 5, 10), 1},
      {-kHalfPi, SbVec3f(200, 5, 10), 1},   {-kHalfPi, SbVec3f(-200, 5, 10), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.heading << ": " << c.viewer[0] << "," << c.viewer[1]);
    TTwinLightBar bar(m_pGroup, SbVec3f(0, 0, 1.25f), c.heading, SbVec2f(5, 5), 6, 7.5f, ltRed, ltGreen);
    bar.SwitchOn(true);
    bar.UpdateXfCache(kViewport, m_pRoot);
    bar.Update(c.viewer + SbVec3f(0, 0, 0.5f));
    for (const TStaticTwinLight* pTwin : bar.GetLights()) {
      EXPECT_EQ(pTwin->GetSide(), c.side);
      EXPECT_EQ(pTwin->GetLight(0)->GetType(), ltRed);
      EXPECT_EQ(pTwin->GetLight(1)->GetType(), ltGreen);
    }
  }
}

TEST_F(LightBarTest, TwinBarLaysItsRowLikeAPlainBar) {
  const float w = 45.0f;
  TTwinLightBar bar(m_pGroup, SbVec3f(-1238.25f, -(w / 4 + w / 6), 1.25f), kHalfPi, SbVec2f(5, 5), 6, w / 6,
                    ltRed, ltGreen);
  bar.UpdateXfCache(kViewport, m_pRoot);
  const float ys[] = {-18.75f, -11.25f, -3.75f, 3.75f, 11.25f, 18.75f};
  ASSERT_EQ(bar.GetLights().size(), 6u);
  for (int i = 0; i < 6; ++i)
    for (int side : {0, 1}) ExpectVec(bar.GetLights()[i]->GetLight(side)->GetPosition(), SbVec3f(-1238.25f, ys[i], 1.75f));
}

TEST_F(LightBarTest, TwinBarSelectsSidesOnlyWhileOn) {
  TTwinLightBar bar(m_pGroup, SbVec3f(0, 0, 1.25f), 0.0f, SbVec2f(5, 5), 3, 10, ltRed, ltGreen);
  const SbVec3f front(10, -100, 20), back(10, 100, 20);
  // Caching works while off, as in the start-up pass.
  bar.UpdateXfCache(kViewport, m_pRoot);
  // The side switch's choice, and the side the next frame draws (-1: none).
  auto ExpectSides = [&](int which, int drawnSide) {
    const TDrawnNodes drawn(m_pRoot);
    for (const TStaticTwinLight* pTwin : bar.GetLights()) {
      EXPECT_EQ(pTwin->GetSide(), which);
      for (int side : {0, 1}) EXPECT_EQ(IsDrawn(drawn, pTwin->GetLight(side)), side == drawnSide) << side;
    }
  };
  EXPECT_FALSE(bar.IsOn());
  bar.Update(front);
  ExpectSides(-1, -1);  // off ignores the update: still no side chosen
  bar.SwitchOn(true);
  EXPECT_TRUE(bar.IsOn());
  ExpectSides(-1, -1);  // on: nothing until the next update
  bar.Update(front);
  ExpectSides(0, 0);

  bar.SwitchOn(false);
  ExpectSides(0, -1);
  bar.Update(back);
  ExpectSides(0, -1);  // crossing the plane while off changes nothing
  bar.SwitchOn(true);
  ExpectSides(0, 0);  // the old side until the next update
  bar.Update(back);
  ExpectSides(1, 1);
}

// From either side, and from above or aslant, the side shown is drawn face-on
// in its own colour: read from the pixels around the light's centre, across
// the disc that a 5 m sprite covers whichever way it is rolled.
TEST_F(LightBarTest, TwinBarDrawsTheShownSideFaceOnToTheViewer) {
  ASSERT_TRUE(InitCoinSystem());
  // Side 0 faces the parent frame's +X at this heading.
  TTwinLightBar bar(m_pGroup, SbVec3f(0, 0, 1.25f), kHalfPi, SbVec2f(5, 5), 1, 10, ltRed, ltGreen);
  bar.SwitchOn(true);
  bar.UpdateXfCache(kViewport, m_pRoot);
  const SbVec3f light(0, 0, 1.75f);
  struct {
    SbVec3f viewer;  // from the light, 300 m away
    int side;
  } cases[] = {
      {SbVec3f(300, 0, 0), 0},      {SbVec3f(212.1f, 0, 212.1f), 0},  {SbVec3f(150, -200, 100), 0},
      {SbVec3f(-300, 0, 0), 1},     {SbVec3f(-212.1f, 0, 212.1f), 1}, {SbVec3f(-150, 200, 100), 1},
      {SbVec3f(-60, 0, 293.9f), 1}, {SbVec3f(-20, -299.3f, 0), 1},
  };
  const TagTexel colours[2] = {FixtureTexel(ltRed), FixtureTexel(ltGreen)};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.viewer[0] << "," << c.viewer[1] << "," << c.viewer[2]);
    const SbVec3f eye = light + c.viewer;
    bar.Update(eye);
    const TSnapshot shot(m_pRoot, eye, light, 0.04f);
    ASSERT_TRUE(shot.IsOk());
    // Screen axes through the light, across the line of sight.
    SbVec3f sight = light - eye;
    sight.normalize();
    SbVec3f right = sight.cross(SbVec3f(0, 0, 1));
    right.normalize();
    const SbVec3f up = right.cross(sight);
    const TagTexel want = colours[c.side];
    const float offsets[][2] = {{0, 0}, {2.2f, 0}, {-2.2f, 0}, {0, 2.2f}, {0, -2.2f},
                                {1.5f, 1.5f}, {-1.5f, 1.5f}, {1.5f, -1.5f}, {-1.5f, -1.5f}};
    for (const auto& o : offsets) {
      const TagPixel p = shot.At(light + right * o[0] + up * o[1]);
      EXPECT_TRUE(IsColour(p, want.r, want.g, want.b))
          << "at " << o[0] << "," << o[1] << " m: " << p.r << "," << p.g << "," << p.b;
    }
  }
}

TEST(LightBarBuildTest, MissingGroupIsFatal) {
  InitCoinSystem();
  EXPECT_DEATH(TLightBar(nullptr, SbVec3f(0, 0, 0), 0.0f, SbVec2f(5, 5), 1, 60, ltWhite),
               "Assertion failed: pRoot, file LightBars");
  EXPECT_DEATH(TTwinLightBar(nullptr, SbVec3f(0, 0, 0), 0.0f, SbVec2f(5, 5), 1, 60, ltRed, ltGreen),
               "Assertion failed: pRoot, file LightBars");
}

}  // namespace
