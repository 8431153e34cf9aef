/*
 * Checks that TCalvert builds one white approach-light assembly and lays its lights as a centre
 * line with crossbars before the runway end. It also checks that the assembly hangs under its own
 * switch, separator, environment override and transform, and that all its lights switch together.
 * The fixture builds one assembly per test on the base fixture's root, at kPosition facing pi, and
 * deletes it in TearDown. Positions() refreshes each light's transform cache before reading it, so
 * world positions are valid only through that call.
 */
#include <gtest/gtest.h>

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoDB.h>
#include <Inventor/nodes/SoBlinker.h>
#include <Inventor/nodes/SoEnvironment.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTransform.h>
#include <Inventor/sensors/SoSensorManager.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "LightFixture.h"
#include "platform/CoinSystem.h"
#include "scenery/LightBatch.h"
#include "scenery/Lights.h"
#include "scenery/TCalvert.h"

namespace {

const SbViewportRegion kViewport(640, 480);
const float kPi = 3.1415927f;
// The runway's first end and the assembly 30 m before it, facing away.
const float kEndX = -1238.25f;
// The assembly sits 30 m before kEndX (-1268.25 = -1238.25 - 30) at height 3, which is why the
// lights are expected at 3 + 1.875.
const SbVec3f kPosition(-1268.25f, 0, 3);

// How many sprites of all the assembly's lights the next frame draws.
int DrawnSprites(SoNode* pRoot, const TCalvert& calvert) {
  const TDrawnNodes drawn(pRoot);
  int n = 0;
  // The drawn-node snapshot is taken once, so every light is counted against the same next frame.
  for (const TFixedLight* pLight : calvert.GetLights()) n += DrawnSprites(drawn, pLight);
  return n;
}

class CalvertTest : public TLightSceneTest {
 protected:
  void SetUp() override {
    TLightSceneTest::SetUp();
    // Skipping the build leaves m_pCalvert null, and TearDown's delete of null does nothing.
    if (HasFatalFailure()) return;
    // Lights are 7.5 by 7.5, and a quarter of that width gives the 1.875 lift checked below;
    // heading pi turns the assembly to face away from the runway.
    m_pCalvert = new TCalvert(m_pRoot, kPosition, SbVec2f(7.5f, 7.5f), kPi);
  }
  void TearDown() override {
    delete m_pCalvert;
    TLightSceneTest::TearDown();
  }
  // World positions of the lights, in build order.
  std::vector<SbVec3f> Positions() {
    std::vector<SbVec3f> result;
    for (TFixedLight* pLight : m_pCalvert->GetLights()) {
      // GetPosition reads the cached transform, so the cache is refreshed against m_pRoot first;
      // the first sprite of each light stands for the light's position.
      pLight->GetLights()[0]->UpdateXfCache(kViewport, m_pRoot);
      result.push_back(pLight->GetLights()[0]->GetPosition());
    }
    return result;
  }

  TCalvert* m_pCalvert = nullptr;
};

TEST_F(CalvertTest, AssemblyHangsWithItsOwnEnvironment) {
  ASSERT_EQ(m_pRoot->getNumChildren(), 1);
  SoSeparator* pRoot = m_pCalvert->GetRoot();
  // One switch above the whole assembly.
  EXPECT_EQ(m_pRoot->getChild(0), m_pCalvert->GetSwitch());
  ASSERT_EQ(m_pCalvert->GetSwitch()->getNumChildren(), 1);
  EXPECT_EQ(m_pCalvert->GetSwitch()->getChild(0), pRoot);
  // Environment, transform, then one batch for the 138 lights, three sprites each.
  ASSERT_EQ(pRoot->getNumChildren(), 2 + 1);
  auto* pEnv = dynamic_cast<SoEnvironment*>(pRoot->getChild(0));
  ASSERT_NE(pEnv, nullptr);
  EXPECT_EQ(pEnv->ambientIntensity.getValue(), 5.0f);
  EXPECT_EQ(pEnv->ambientColor.getValue(), SbColor(1, 1, 1));
  EXPECT_TRUE(pEnv->isOverride());
  EXPECT_EQ(pRoot->getChild(1), m_pCalvert->GetTransform());
  auto* pBatch = dynamic_cast<TLightBatch*>(pRoot->getChild(2));
  ASSERT_NE(pBatch, nullptr);
  // Every sprite of every light lands in this one batch, three per light.
  EXPECT_EQ(pBatch->GetCount(), 3 * TCalvert::LIGHT_COUNT);
  for (const TFixedLight* pLight : m_pCalvert->GetLights())
    for (const TLight* p : pLight->GetLights()) {
      EXPECT_EQ(p->GetType(), ltWhite);
      EXPECT_EQ(p->GetBatch(), pBatch);
    }
}

TEST_F(CalvertTest, CentreLineAndCrossbarsBeforeTheEnd) {
  const std::vector<SbVec3f> at = Positions();
  ASSERT_EQ(at.size(), size_t(TCalvert::LIGHT_COUNT));
  // Lights per row across the approach, by distance before the end.
  std::map<int, std::vector<float>> rows;
  for (const SbVec3f& p : at) {
    EXPECT_NEAR(p[2], 3 + 1.875f, 1e-4f) << "a quarter of the light width above the assembly";
    // The assembly faces away, so its lights lie at smaller x than the end and these distances
    // come out positive.
    const float before = kEndX - p[0];
    const int key = int(std::lround(before));
    // Each light must sit within 2 mm of a whole metre, so rounding cannot merge two nearby rows
    // into one key.
    EXPECT_NEAR(before, float(key), 2e-3f);
    rows[key].push_back(p[1]);
  }
  // Centre line every 30 m from 30 to 900 m before the end.
  ASSERT_EQ(rows.size(), 30u);
  EXPECT_EQ(rows.begin()->first, 30);
  EXPECT_EQ(rows.rbegin()->first, 900);

  struct {
    int before;
    size_t count;
    float innermost, outermost;  // off-centre crossbar lights, |y|
  } crossbars[] = {{150, 1 + 8, 5, 20},     {300, 1 + 10, 7.5f, 27.5f}, {450, 2 + 12, 10, 35},
                   {600, 2 + 14, 12.5f, 42.5f}, {750, 3 + 16, 15, 50},  {900, 3 + 18, 17.5f, 57.5f}};
  // Each count is centre-line lights plus crossbar lights; at 450 m it is 2 + 12, with six per
  // side from 10 to 35 m in 5 m steps.
  for (const auto& c : crossbars) {
    SCOPED_TRACE(c.before);
    std::vector<float> ys = rows[c.before];
    ASSERT_EQ(ys.size(), c.count);
    std::vector<float> outer;
    for (float y : ys)
      if (std::fabs(y) > 2.5f) outer.push_back(std::fabs(y));
    std::sort(outer.begin(), outer.end());
    // An even count means every crossbar light has a mirror on the other side.
    ASSERT_EQ(outer.size() % 2, 0u);
    EXPECT_NEAR(outer.front(), c.innermost, 1e-3f);
    EXPECT_NEAR(outer.back(), c.outermost, 1e-3f);
    // Symmetric pairs 5 m apart.
    for (size_t i = 0; i + 2 < outer.size(); i += 2) {
      EXPECT_NEAR(outer[i], outer[i + 1], 1e-3f);
      EXPECT_NEAR(outer[i + 2] - outer[i], 5.0f, 1e-3f);
    }
    // Dropping crossbar rows leaves only plain centre-line rows for the next loop.
    rows.erase(c.before);
  }
  // Elsewhere: one light, then pairs at +-2, then triples, by thirds of the line.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.first);
    std::vector<float> ys = row.second;
    std::sort(ys.begin(), ys.end());
    // Row 630, for example, is past 600 and so expects -2, 0 and 2.
    const std::vector<float> want = row.first <= 300   ? std::vector<float>{0}
                                    : row.first <= 600 ? std::vector<float>{-2, 2}
                                                       : std::vector<float>{-2, 0, 2};
    ASSERT_EQ(ys.size(), want.size());
    for (size_t i = 0; i < ys.size(); ++i) EXPECT_NEAR(ys[i], want[i], 1e-3f);
  }
}

TEST_F(CalvertTest, FirstCrossbarCrossesTheCentreLineAtOneOfItsLights) {
  const std::vector<SbVec3f> at = Positions();
  // Build order: light 4 is the centre line's at 120 m, lights 60 and 61 the innermost of crossbar 0.
  const float x = kPosition[0] - 120.0f;
  EXPECT_NEAR(at[4][0], x, 1e-3f);
  EXPECT_NEAR(at[4][1], 0.0f, 1e-3f);
  EXPECT_NEAR(at[60][0], x, 1e-3f);
  EXPECT_NEAR(at[60][1], -5.0f, 1e-3f) << "+y of the assembly is -y of the runway";
  EXPECT_NEAR(at[61][0], x, 1e-3f);
  EXPECT_NEAR(at[61][1], 5.0f, 1e-3f);
}

TEST_F(CalvertTest, SwitchesAllLightsAsOne) {
  EXPECT_FALSE(m_pCalvert->IsOn());
  EXPECT_EQ(DrawnSprites(m_pRoot, *m_pCalvert), 0) << "new: nothing drawn";
  m_pCalvert->SwitchOn(true);
  EXPECT_TRUE(m_pCalvert->IsOn());
  EXPECT_EQ(DrawnSprites(m_pRoot, *m_pCalvert), 3 * TCalvert::LIGHT_COUNT);
  // A far, high viewer update followed by a cache pass leaves every sprite drawn while on.
  m_pCalvert->Update(SbVec3f(-2000, 0, 100));
  m_pCalvert->UpdateXfCache(kViewport, m_pRoot);
  EXPECT_EQ(DrawnSprites(m_pRoot, *m_pCalvert), 3 * TCalvert::LIGHT_COUNT);
  m_pCalvert->SwitchOn(false);
  EXPECT_FALSE(m_pCalvert->IsOn());
  EXPECT_EQ(DrawnSprites(m_pRoot, *m_pCalvert), 0);
}

TEST(CalvertBuildTest, MissingGroupIsFatal) {
  // There is no fixture here, so Coin is initialised directly before the assembly is built.
  InitCoinSystem();
  // The death message must name the pRoot assertion in TCalvert's source.
  EXPECT_DEATH(TCalvert(nullptr, SbVec3f(0, 0, 0), SbVec2f(7.5f, 7.5f), 0.0f), "Assertion failed: pRoot, file TCalvert");
}

}  // namespace
