/*
 * Checks the PAPI unit on its own: how it builds its scene graph, where its lamps and reference
 * light end up in world space, which glide-path zone a viewer falls in, and which lamps that zone
 * lights. The fixture builds two units under one runway frame, and Prepare switches them on and
 * fills their transform caches before any test reads positions or calls Update. Pattern reads lamp
 * state from the scene graph below each unit's switch. RenderedPattern reads it from rendered
 * pixels, so both the node state and the actual frame are checked after each Update or SwitchOn.
 */
#include <gtest/gtest.h>

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoDB.h>
#include <Inventor/nodekits/SoShapeKit.h>
#include <Inventor/nodes/SoBlinker.h>
#include <Inventor/nodes/SoLevelOfDetail.h>
#include <Inventor/nodes/SoEnvironment.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTransform.h>
#include <Inventor/sensors/SoSensorManager.h>

#include <cmath>
#include <string>

#include "CommonCode/Billboards.h"
#include "LightFixture.h"
#include "platform/CoinSystem.h"
#include "scenery/LightBatch.h"
#include "scenery/Lights.h"
#include "scenery/TPapi.h"

namespace {

const SbViewportRegion kViewport(640, 480);
const float kHalfPi = 1.5707964f;

// "RRRW": lamp i from the runway outward, R red, W white, - dark, ? both lit,
// as the next frame draws them while the unit is shown.
std::string Pattern(const TPapi& papi) {
  // Collected from the unit root, which lies below the switch, so the pattern still shows the
  // lamps' state while the unit is switched off.
  const TDrawnNodes drawn(papi.GetRoot());
  std::string s;
  for (int i = 0; i < TPapi::LIGHT_COUNT; ++i) {
    const bool r = IsDrawn(drawn, papi.GetRedLight(i)), w = IsDrawn(drawn, papi.GetWhiteLight(i));
    // Red and white of one lamp share a position, so both being drawn is reported as '?' rather
    // than hidden by one colour.
    s += r && w ? '?' : r ? 'R' : w ? 'W' : '-';
  }
  return s;
}

void ExpectVec(const SbVec3f& got, const SbVec3f& want, float tol = 1e-3f) {
  EXPECT_NEAR(got[0], want[0], tol) << "x";
  EXPECT_NEAR(got[1], want[1], tol) << "y";
  EXPECT_NEAR(got[2], want[2], tol) << "z";
}

// The runway's two units in a runway frame lifted 0.5 m.
class PapiTest : public TLightSceneTest {
 protected:
  void SetUp() override {
    TLightSceneTest::SetUp();
    // A fatal failure in the base setup leaves no scene to build into.
    if (HasFatalFailure()) return;
    SoSeparator* pRootPapi = AddRunwayFrame();
    // Both units turn by -kHalfPi; only the last argument differs, and it makes the second unit's
    // row run the other way.
    m_pFirst = new TPapi(pRootPapi, SbVec3f(-1058.25f, 37.5f, 3), SbVec2f(10, 10), -kHalfPi, false);
    m_pSecond = new TPapi(pRootPapi, SbVec3f(1058.25f, -37.5f, 3), SbVec2f(10, 10), -kHalfPi, true);
  }
  void TearDown() override {
    // The units are deleted before the base teardown releases the scene they hang in.
    delete m_pFirst;
    delete m_pSecond;
    TLightSceneTest::TearDown();
  }
  // As the start-up pass does it: switched on, cache filled.
  void Prepare() {
    for (TPapi* pPapi : {m_pFirst, m_pSecond}) {
      pPapi->SwitchOn(true);
      pPapi->UpdateXfCache(kViewport, m_pRoot);
    }
  }

  TPapi* m_pFirst = nullptr;
  TPapi* m_pSecond = nullptr;
};

TEST_F(PapiTest, UnitHangsUnderItsSwitchWithEnvironmentAndTransform) {
  SoSwitch* pSwitch = m_pFirst->GetSwitch();
  SoSeparator* pUnit = m_pFirst->GetRoot();
  // The switch holds exactly the unit root, so SO_SWITCH_ALL and SO_SWITCH_NONE show or hide the
  // whole unit.
  ASSERT_EQ(pSwitch->getNumChildren(), 1);
  EXPECT_EQ(pSwitch->getChild(0), pUnit);
  // Environment, transform, then one batch for the nine lights.
  ASSERT_EQ(pUnit->getNumChildren(), 2 + 1);
  auto* pEnv = dynamic_cast<SoEnvironment*>(pUnit->getChild(0));
  ASSERT_NE(pEnv, nullptr);
  EXPECT_EQ(pEnv->ambientIntensity.getValue(), 5.0f);
  EXPECT_EQ(pEnv->ambientColor.getValue(), SbColor(1, 1, 1));
  EXPECT_TRUE(pEnv->isOverride());
  EXPECT_NE(dynamic_cast<SoTransform*>(pUnit->getChild(1)), nullptr);
  auto* pBatch = dynamic_cast<TLightBatch*>(pUnit->getChild(2));
  ASSERT_NE(pBatch, nullptr);
  EXPECT_EQ(pBatch->GetCount(), 9);
  // Batch layout: the reference light at index 0, then white and red in pairs, white 1 + 2i and
  // red 2 + 2i. Lamp 3 therefore uses 7 and 8, and the four pairs plus the reference make the 9.
  EXPECT_EQ(m_pFirst->GetHiddenLight()->GetBatch(), pBatch);
  EXPECT_EQ(m_pFirst->GetHiddenLight()->GetIndex(), 0);
  for (int i = 0; i < TPapi::LIGHT_COUNT; ++i) {
    EXPECT_EQ(m_pFirst->GetWhiteLight(i)->GetBatch(), pBatch);
    EXPECT_EQ(m_pFirst->GetWhiteLight(i)->GetIndex(), 1 + 2 * i);
    EXPECT_EQ(m_pFirst->GetRedLight(i)->GetIndex(), 2 + 2 * i);
    EXPECT_EQ(m_pFirst->GetWhiteLight(i)->GetType(), ltWhite);
    EXPECT_EQ(m_pFirst->GetRedLight(i)->GetType(), ltRed);
  }
}

TEST_F(PapiTest, LampsRunOutwardFromTheRunwayAndTheReferenceFacesTheApproach) {
  Prepare();
  // The reference light sits 2.5 m along +X, 2.5 m along -Y and 3 m up from the first unit's given
  // origin. The second unit's expected point has the same offset from its origin.
  ExpectVec(m_pFirst->GetHiddenLight()->GetPosition(), SbVec3f(-1055.75f, 35.0f, 6.0f));
  ExpectVec(m_pFirst->GetHiddenLight()->GetNormal(), SbVec3f(-1, 0, 0), 1e-5f);
  ExpectVec(m_pSecond->GetHiddenLight()->GetPosition(), SbVec3f(1060.75f, -40.0f, 6.0f));
  ExpectVec(m_pSecond->GetHiddenLight()->GetNormal(), SbVec3f(-1, 0, 0), 1e-5f);
  for (int i = 0; i < TPapi::LIGHT_COUNT; ++i) {
    SCOPED_TRACE(i);
    // First unit's row toward +Y, the mirrored second unit's toward -Y.
    ExpectVec(m_pFirst->GetWhiteLight(i)->GetPosition(), SbVec3f(-1058.25f, 37.5f + 9 * i, 3.5f));
    ExpectVec(m_pFirst->GetRedLight(i)->GetPosition(), SbVec3f(-1058.25f, 37.5f + 9 * i, 3.5f));
    ExpectVec(m_pSecond->GetWhiteLight(i)->GetPosition(), SbVec3f(1058.25f, -37.5f - 9 * i, 3.5f));
    ExpectVec(m_pSecond->GetRedLight(i)->GetPosition(), SbVec3f(1058.25f, -37.5f - 9 * i, 3.5f));
  }
}

TEST_F(PapiTest, GlidePathZonesLightTheirPatterns) {
  Prepare();
  const SbVec3f ref(-1055.75f, 35.0f, 6.0f);
  const float d = 1000.0f;
  // Height above the reference at horizontal distance d for an elevation in degrees. For example,
  // 4 degrees gives 1000 * tan(4 degrees), about 69.93.
  auto Above = [&](double degrees) { return float(d * std::tan(degrees * M_PI / 180.0)); };
  // Each viewer is offset from the reference light. The expected zone and pattern follow from its
  // elevation angle: below 2 degrees zone 1, up to 3 zone 2, up to 5 zone 3, up to 10 zone 4,
  // above that zone 5. A viewer on the runway side of the unit gets zone 0, which is dark.
  struct {
    SbVec3f viewer;
    int zone;
    const char* pattern;
  } cases[] = {
      {ref + SbVec3f(-d, 0, 17.46f), 1, "RRRR"},         // 1 degree
      {ref + SbVec3f(-d, 0, 43.66f), 2, "RRRW"},         // 2.5
      {ref + SbVec3f(-d, 0, 69.93f), 3, "RRWW"},         // 4
      {ref + SbVec3f(-d, 0, 122.78f), 4, "RWWW"},        // 7
      {ref + SbVec3f(-d, 0, 212.56f), 5, "WWWW"},        // 12
      {ref + SbVec3f(-d, 0, 0), 1, "RRRR"},              // level, straight ahead
      {ref + SbVec3f(-d, 0, -30), 1, "RRRR"},            // below the unit
      {ref + SbVec3f(-d, 300, 80), 3, "RRWW"},           // well off the centre line
      {ref + SbVec3f(-1, 0, 900), 5, "WWWW"},            // nearly overhead, still in front
      {ref + SbVec3f(-d, 0, Above(1.999)), 1, "RRRR"},   // each bound belongs to the zone above
      {ref + SbVec3f(-d, 0, Above(2.001)), 2, "RRRW"},
      {ref + SbVec3f(-d, 0, Above(2.999)), 2, "RRRW"},
      {ref + SbVec3f(-d, 0, Above(3.001)), 3, "RRWW"},
      {ref + SbVec3f(-d, 0, Above(4.999)), 3, "RRWW"},
      {ref + SbVec3f(-d, 0, Above(5.001)), 4, "RWWW"},
      {ref + SbVec3f(-d, 0, Above(9.999)), 4, "RWWW"},
      {ref + SbVec3f(-d, 0, Above(10.001)), 5, "WWWW"},
      {ref + SbVec3f(10, 0, 50), 0, "----"},             // runway side of the unit
      {ref + SbVec3f(1, 0, 900), 0, "----"},
      {SbVec3f(0, 0, 300), 0, "----"},                   // over the runway's middle
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.viewer[0] << "," << c.viewer[1] << "," << c.viewer[2]);
    // The zone is checked on its own before Update, so a wrong pattern can be told apart from a
    // wrong zone.
    EXPECT_EQ(m_pFirst->GetZone(c.viewer), c.zone);
    m_pFirst->Update(c.viewer);
    EXPECT_EQ(Pattern(*m_pFirst), c.pattern);
  }
  // Checked against the whole scene, so the reference light stays undrawn after every case above.
  EXPECT_FALSE(IsDrawn(TDrawnNodes(m_pRoot), m_pFirst->GetHiddenLight())) << "the reference light is never lit";
}

TEST_F(PapiTest, SecondUnitShowsOnlyToItsOwnApproach) {
  Prepare();
  // The second unit's reference light, which the approach cases move away from along +X.
  const SbVec3f ref(1060.75f, -40.0f, 6.0f);
  struct {
    SbVec3f viewer;
    int zone;
    const char* pattern;
  } cases[] = {
      {ref + SbVec3f(1000, 0, 17.46f), 1, "RRRR"},
      {ref + SbVec3f(1000, 0, 69.93f), 3, "RRWW"},
      {ref + SbVec3f(1000, 0, 212.56f), 5, "WWWW"},
      {ref + SbVec3f(-10, 0, 50), 0, "----"},
      {SbVec3f(0, 0, 300), 0, "----"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.viewer[0] << "," << c.viewer[1] << "," << c.viewer[2]);
    EXPECT_EQ(m_pSecond->GetZone(c.viewer), c.zone);
    m_pSecond->Update(c.viewer);
    EXPECT_EQ(Pattern(*m_pSecond), c.pattern);
  }
}

// Viewer 1000 m out along -X and 69.93 m above the reference height of 6, which is 4 degrees.
// Unlit lamps must turn toward the viewer too.
TEST_F(PapiTest, EveryLampTurnsTowardTheViewerLitOrNot) {
  Prepare();
  const SbVec3f viewer(-2055.75f, 35.0f, 75.93f);  // zone 3
  m_pFirst->Update(viewer);
  // The sprites turn in the unit frame.
  const SbRotation unit = static_cast<SoTransform*>(m_pFirst->GetRoot()->getChild(1))->rotation.getValue();
  for (int i = 0; i < TPapi::LIGHT_COUNT; ++i) {
    for (const TLight* pLight : {static_cast<const TLight*>(m_pFirst->GetWhiteLight(i)),
                                 static_cast<const TLight*>(m_pFirst->GetRedLight(i))}) {
      SbVec3f normal;
      // The sprite's rotation carries its local -Y, taken here as its face, into the batch frame.
      // The unit's transform then carries it into the runway frame, where it must point from the
      // lamp to the viewer.
      pLight->GetBatch()->GetSpriteRotation(pLight->GetIndex()).multVec(SbVec3f(0, -1, 0), normal);
      unit.multVec(SbVec3f(normal), normal);
      SbVec3f want = viewer - pLight->GetPosition();
      want.normalize();
      ExpectVec(normal, want, 1e-4f);
    }
  }
}

TEST_F(PapiTest, SwitchingShowsTheLastPatternAndOffFreezesIt) {
  EXPECT_FALSE(m_pFirst->IsOn());
  EXPECT_EQ(m_pFirst->GetSwitch()->whichChild.getValue(), SO_SWITCH_NONE);
  // Read below the switch, so this shows that no lamp is lit at construction, not merely that the
  // unit is hidden.
  EXPECT_EQ(Pattern(*m_pFirst), "----") << "a new unit is dark";

  Prepare();
  EXPECT_TRUE(m_pFirst->IsOn());
  EXPECT_EQ(m_pFirst->GetSwitch()->whichChild.getValue(), SO_SWITCH_ALL);
  EXPECT_EQ(Pattern(*m_pFirst), "----") << "dark until the first update";

  // Both viewers are 1000 m out. 23.46 is 6 + 17.46, which is 1 degree (zone 1), and 218.56 is 6 +
  // 212.56, which is 12 degrees (zone 5).
  const SbVec3f low(-2055.75f, 35.0f, 23.46f), high(-2055.75f, 35.0f, 218.56f);
  m_pFirst->Update(low);
  EXPECT_EQ(Pattern(*m_pFirst), "RRRR");

  m_pFirst->SwitchOn(false);
  EXPECT_FALSE(m_pFirst->IsOn());
  EXPECT_EQ(m_pFirst->GetSwitch()->whichChild.getValue(), SO_SWITCH_NONE);
  // Update while off must leave the lamps as they were, so the RRRR from the low viewer survives.
  m_pFirst->Update(high);
  EXPECT_EQ(Pattern(*m_pFirst), "RRRR") << "an update while off changes nothing";

  m_pFirst->SwitchOn(true);
  EXPECT_EQ(Pattern(*m_pFirst), "RRRR") << "on again: the last pattern until the next update";
  m_pFirst->Update(high);
  EXPECT_EQ(Pattern(*m_pFirst), "WWWW");
}

// The pattern the next frame draws, from the runway outward: R red, W white,
// - dark, ? anything else; read from the pixels at the lamps' centres.
std::string RenderedPattern(SoNode* pScene, const TPapi& papi, const SbVec3f& viewer) {
  // The camera aims at the middle of the row, so all four lamps are in view.
  const SbVec3f nearest = papi.GetWhiteLight(0)->GetPosition();
  const SbVec3f farthest = papi.GetWhiteLight(TPapi::LIGHT_COUNT - 1)->GetPosition();
  const TSnapshot shot(pScene, viewer, (nearest + farthest) * 0.5f);
  if (!shot.IsOk()) return "render failed";
  // Each light type's texture in the fixture is one flat colour, so a lit lamp's pixel matches its
  // type's texel exactly.
  const TagTexel red = FixtureTexel(ltRed), white = FixtureTexel(ltWhite);
  std::string s;
  for (int i = 0; i < TPapi::LIGHT_COUNT; ++i) {
    // Only the white lamp's position is sampled, because red and white of a lamp share it. The
    // pixel's colour then tells which one is drawn.
    const TagPixel p = shot.At(papi.GetWhiteLight(i)->GetPosition());
    s += IsColour(p, red.r, red.g, red.b)       ? 'R'
         : IsColour(p, white.r, white.g, white.b) ? 'W'
         : IsColour(p, 0, 0, 0)                   ? '-'
                                                  : '?';
  }
  return s;
}

// The frame follows the update straight away, with nothing run from the
// scene library's queues in between, as in the running loop.
TEST_F(PapiTest, NextFrameDrawsThePatternOfTheLastUpdate) {
  ASSERT_TRUE(InitCoinSystem());
  Prepare();
  const SbVec3f ref(-1055.75f, 35.0f, 6.0f);
  struct {
    double degrees;
    const char* pattern;
  } cases[] = {{1, "RRRR"}, {4, "RRWW"}, {12, "WWWW"}, {4, "RRWW"}, {1, "RRRR"}};
  SbVec3f viewer;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.degrees);
    // 1000 m out from the reference light along -X, raised by 1000 * tan of the case's angle.
    viewer = ref + SbVec3f(-1000, 0, float(1000 * std::tan(c.degrees * M_PI / 180.0)));
    m_pFirst->Update(viewer);
    EXPECT_EQ(RenderedPattern(m_pRoot, *m_pFirst, viewer), c.pattern);
  }
  m_pFirst->SwitchOn(false);
  // The viewer from the last case (1 degree) is kept, so switching back on must redraw RRRR
  // without an update.
  EXPECT_EQ(RenderedPattern(m_pRoot, *m_pFirst, viewer), "----") << "off: gone from the next frame";
  m_pFirst->SwitchOn(true);
  EXPECT_EQ(RenderedPattern(m_pRoot, *m_pFirst, viewer), "RRRR") << "on again: the last pattern";
}

TEST(PapiBuildTest, MissingGroupIsFatal) {
  InitCoinSystem();
  // A null parent group hits an assertion in the constructor, which must end the process with this
  // message.
  EXPECT_DEATH(TPapi(nullptr, SbVec3f(0, 0, 0), SbVec2f(10, 10), 0.0f, false), "Assertion failed: pRoot, file TPapi");
}

}  // namespace
