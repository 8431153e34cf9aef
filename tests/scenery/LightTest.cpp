/*
 * Tests the light nodes against the batch they feed, mostly under a fresh root from the fixture.
 * Lights built one after another under a group are appended to a single TLightBatch node at the
 * group's end, so most checks read state through GetBatch and GetIndex, or through IsDrawn over a
 * fresh TDrawnNodes. Placement checks call UpdateXfCache before reading positions or facing.
 * Blinking depends on the scene library's realTime field, which the tests set by hand and then run
 * the delay queue. Distance-based appearance is checked by counting pixels in an off-screen
 * render.
 */
#include <gtest/gtest.h>

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoOffscreenRenderer.h>
#include <Inventor/fields/SoSFTime.h>
#include <Inventor/nodekits/SoShapeKit.h>
#include <Inventor/nodes/SoBlinker.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoDrawStyle.h>
#include <Inventor/nodes/SoLevelOfDetail.h>
#include <Inventor/nodes/SoLightModel.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTexture2.h>
#include <Inventor/nodes/SoTransform.h>
#include <Inventor/sensors/SoSensorManager.h>

#include <cmath>
#include <limits>
#include <set>

#include "CommonCode/Billboards.h"
#include "LightFixture.h"
#include "archive/DataBanker.h"
#include "platform/CoinSystem.h"
#include "scenery/LightBatch.h"
#include "scenery/Lights.h"

namespace {

// UpdateXfCache takes this viewport in these tests.
const SbViewportRegion kViewport(640, 480);

class LightTest : public TLightSceneTest {};

void ExpectVec(const SbVec3f& got, const SbVec3f& want, float tol = 1e-4f) {
  EXPECT_NEAR(got[0], want[0], tol) << "x";
  EXPECT_NEAR(got[1], want[1], tol) << "y";
  EXPECT_NEAR(got[2], want[2], tol) << "z";
}

SoSFTime* RealTime() { return static_cast<SoSFTime*>(SoDB::getGlobalField("realTime")); }

// The archive images are one colour, so the first texel of each loaded texture must equal
// FixtureTexel. The test also expects four components per texel, although the fixture encoded
// three.
TEST_F(LightTest, TypesSelectTheirTextureAndOutlineColour) {
  struct {
    int type;
    SbColor outline;
  } cases[] = {{ltWhite, SbColor(1, 1, 1)},  {ltRed, SbColor(1, 0, 0)},    {ltGreen, SbColor(0, 1, 0)},
               {ltBlue, SbColor(0, 0, 1)},   {ltYellow, SbColor(1, 1, 0)}, {ltWarmWhite, SbColor(1, 0.92156863f, 0.78431374f)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    SoTexture2* pTex = g_pLightTextures[c.type];
    ASSERT_NE(pTex, nullptr);
    SbVec2s size;
    int nComponents = 0;
    const unsigned char* pTexels = pTex->image.getValue(size, nComponents);
    const TagTexel want = FixtureTexel(c.type);
    ASSERT_EQ(nComponents, 4);
    EXPECT_EQ(pTexels[0], want.r);
    EXPECT_EQ(pTexels[1], want.g);
    EXPECT_EQ(pTexels[2], want.b);
    ExpectVec(LightColor(c.type), c.outline, 1e-7f);

    // The type is read both from the light itself and through its batch slot.
    TLight a(m_pRoot, SbVec3f(1, 2, 3), SbVec2f(2, 2), c.type);
    TStaticLight b(m_pRoot, SbVec3f(4, 5, 6), SbVec2f(8, 4), c.type);
    EXPECT_EQ(a.GetType(), c.type);
    EXPECT_EQ(b.GetBatch()->GetType(b.GetIndex()), c.type);
  }
}

TEST_F(LightTest, LightsBuiltInARowShareOneBatchAtTheGroupsEnd) {
  TLight a(m_pRoot, SbVec3f(0, 0, 0), SbVec2f(1, 1), ltGreen);
  TStaticLight b(m_pRoot, SbVec3f(1, 0, 0), SbVec2f(2, 3), ltRed);
  // Two lights built in a row add only one child, their shared batch, and take indices in the
  // order they were built.
  ASSERT_EQ(m_pRoot->getNumChildren(), 1);
  auto* pBatch = dynamic_cast<TLightBatch*>(m_pRoot->getChild(0));
  ASSERT_NE(pBatch, nullptr);
  EXPECT_EQ(a.GetBatch(), pBatch);
  EXPECT_EQ(b.GetBatch(), pBatch);
  EXPECT_EQ(pBatch->GetCount(), 2);
  EXPECT_EQ(a.GetIndex(), 0);
  EXPECT_EQ(b.GetIndex(), 1);
  ExpectVec(pBatch->GetLocalPosition(1), SbVec3f(1, 0, 0));
  EXPECT_EQ(pBatch->GetSize(1), SbVec2f(2, 3));
  EXPECT_TRUE(a.IsOn());
  EXPECT_FALSE(a.IsBlinking());

  // A node after them starts a new batch: the lights that follow take its frame.
  SoTransform* pXf = new SoTransform;
  // A non-batch node after the batch makes the next light start a new batch at child 2. The
  // translation then applies to that batch, so c's cached position is (0, 0, 10).
  pXf->translation.setValue(0, 0, 10);
  m_pRoot->addChild(pXf);
  TLight c(m_pRoot, SbVec3f(0, 0, 0), SbVec2f(1, 1), ltWhite);
  ASSERT_EQ(m_pRoot->getNumChildren(), 3);
  EXPECT_EQ(m_pRoot->getChild(2), c.GetBatch());
  EXPECT_NE(c.GetBatch(), pBatch);
  a.UpdateXfCache(kViewport, m_pRoot);
  c.UpdateXfCache(kViewport, m_pRoot);
  ExpectVec(a.GetPosition(), SbVec3f(0, 0, 0));
  ExpectVec(c.GetPosition(), SbVec3f(0, 0, 10));
}

// The box the level-of-detail rule measures: the sprite's quad and the
// outline's, a quarter its size, standing at the light in the X-Z plane.
TEST_F(LightTest, LevelOfDetailBoxHoldsTheSpriteAndItsQuarterOutline) {
  TStaticLight light(m_pRoot, SbVec3f(1, 2, 3), SbVec2f(8, 4), ltWhite);
  SbVec3f lo, hi;
  // For a light at (1, 2, 3) of size 8 x 4, the sprite spans x from 1 - 4 to 1 + 4 and z from 3 -
  // 2 to 3 + 2 at y = 2. The quarter-size outline lies inside that span, so the box is (-3, 2, 1)
  // to (5, 2, 5).
  light.GetBatch()->GetLodBox(light.GetIndex()).getBounds(lo, hi);
  ExpectVec(lo, SbVec3f(-3, 2, 1));
  ExpectVec(hi, SbVec3f(5, 2, 5));
  // Turned toward a viewer along +X, both quads stand across the X axis.
  light.UpdateXfCache(kViewport, m_pRoot);
  // A viewer straight along +X turns both quads into the Y-Z plane at x = 1, so the 8 m width now
  // spans y from -2 to 6.
  light.FaceViewer(SbVec3f(101, 2, 3));
  light.GetBatch()->GetLodBox(light.GetIndex()).getBounds(lo, hi);
  ExpectVec(lo, SbVec3f(1, -2, 1));
  ExpectVec(hi, SbVec3f(1, 6, 5));
}

TEST_F(LightTest, TypeOutsideTheTableIsRefused) {
  // Each type is outside 0 to 5. EXPECT_DEATH runs the construction in a child process and matches
  // the assertion message raised in Lights.
  for (int type : {-1, 6, 1000}) {
    SCOPED_TRACE(type);
    EXPECT_DEATH(TLight(m_pRoot, SbVec3f(0, 0, 0), SbVec2f(1, 1), type), "Assertion failed: pTexture, file Lights");
  }
}

// A plain test outside the fixture, so it starts the scene library itself and swaps the global
// banker by hand.
TEST(LightTexturesTest, MissingTexturesAreFatal) {
  InitCoinSystem();
  TDataBanker* pPrev = g_pDataBanker;
  g_pDataBanker = nullptr;
  EXPECT_DEATH(InitLightTextures(), "Assertion failed: g_pDataBanker, file Lights");
  g_pDataBanker = pPrev;
  // lastId 5750 writes only five textures, so loading the sixth type fails. The archive restores
  // the banker when it goes out of scope at the end.
  TLightArchive fiveOnly(5750);
  EXPECT_DEATH(InitLightTextures(), "Assertion failed: pTex, file Lights");
}

// Steady states are read with nothing of the scene library's queues run, as
// the next frame sees them; blinking needs its clock, which the program pumps.
TEST_F(LightTest, SwitchingAndBlinking) {
  TLight light(m_pRoot, SbVec3f(0, 0, 0), SbVec2f(1, 1), ltWhite);
  // A new TDrawnNodes is built on each call, so each answer reflects the graph as it stands.
  auto Drawn = [&] { return IsDrawn(TDrawnNodes(m_pRoot), &light); };
  EXPECT_TRUE(Drawn()) << "a new light is shown";
  light.SwitchOn(false);
  EXPECT_FALSE(Drawn());
  light.SwitchOn(true);
  EXPECT_TRUE(Drawn());

  // Setting a speed alone does not start blinking.
  light.SetBlinkSpeed(2.5f);
  EXPECT_EQ(light.GetBatch()->GetBlinkSpeed(light.GetIndex()), 2.5f);
  EXPECT_FALSE(light.IsBlinking());
  light.SetBlink(true);
  EXPECT_TRUE(light.IsBlinking());

  // Drive the scene library's clock by hand through a few phases of the cycle.
  ASSERT_NE(RealTime(), nullptr);
  const double t0 = RealTime()->getValue().getValue();
  auto DrawnAt = [&](double t) {
    RealTime()->setValue(SbTime(t));
    // FALSE runs only the delay queue and not the timers, so sensors that watch realTime see the
    // new time before the light is read.
    SoDB::getSensorManager()->processDelayQueue(FALSE);
    return Drawn();
  };
  std::set<bool> seen;
  // At 2.5 cycles a second a cycle lasts 0.4 s. Eight samples 0.1 s apart span 0.7 s, enough to
  // land in both the lit and the dark half.
  for (int i = 0; i < 8; ++i) seen.insert(DrawnAt(t0 + 0.1 * i));
  EXPECT_TRUE(seen.count(false)) << "blinking hides the light part of the time";
  EXPECT_TRUE(seen.count(true)) << "and shows it the rest";

  // Switching on a blinking light leaves it steadily shown, at once.
  light.SwitchOn(true);
  EXPECT_FALSE(light.IsBlinking());
  EXPECT_TRUE(Drawn());
  for (int i = 8; i < 14; ++i) EXPECT_TRUE(DrawnAt(t0 + 0.1 * i)) << i;
  // Blinking turned on and off again, then switching off, must leave the light steadily hidden.
  light.SetBlink(true);
  light.SetBlink(false);
  light.SwitchOn(false);
  EXPECT_FALSE(Drawn());
  for (int i = 14; i < 20; ++i) EXPECT_FALSE(DrawnAt(t0 + 0.1 * i)) << i;
  // Blinking set on a hidden light makes it blink, as the blinker alone did.
  seen.clear();
  // Both states seen means blinking resumed even though the light was switched off.
  light.SetBlink(true);
  for (int i = 20; i < 28; ++i) seen.insert(DrawnAt(t0 + 0.1 * i));
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(LightTest, FixedLightIsThreeHiddenSpritesFacingThreeWays) {
  SoTransform* pXf = new SoTransform;
  pXf->translation.setValue(0, 0, 100);
  m_pRoot->addChild(pXf);
  // The transform lifts this light's batch by 100 m, so each sprite's cached position is (10, 20,
  // 100). All three sprites start hidden.
  TFixedLight fixed(m_pRoot, SbVec3f(10, 20, 0), SbVec2f(1, 1), ltRed);
  const TVecPtrLights& lights = fixed.GetLights();
  ASSERT_EQ(lights.size(), 3u);
  EXPECT_EQ(DrawnSprites(TDrawnNodes(m_pRoot), &fixed), 0);

  // A upright in X-Z, B in Y-Z, C flat; all at the light's place, though hidden.
  const SbVec3f normals[3] = {SbVec3f(0, -1, 0), SbVec3f(1, 0, 0), SbVec3f(0, 0, -1)};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    lights[i]->UpdateXfCache(kViewport, m_pRoot);
    ExpectVec(lights[i]->GetPosition(), SbVec3f(10, 20, 100));
    ExpectVec(lights[i]->GetNormal(), normals[i]);
  }

  fixed.SwitchOn(true);
  EXPECT_EQ(DrawnSprites(TDrawnNodes(m_pRoot), &fixed), 3);
  // Speed and blinking set on the fixed light reach each of its three sprites. Switching off
  // clears blinking on every sprite.
  fixed.SetBlinkSpeed(3.0f);
  fixed.SetBlink(true);
  for (TLight* pLight : lights) {
    EXPECT_TRUE(pLight->IsBlinking());
    EXPECT_EQ(pLight->GetBatch()->GetBlinkSpeed(pLight->GetIndex()), 3.0f);
  }
  fixed.SwitchOn(false);
  for (TLight* pLight : lights) EXPECT_FALSE(pLight->IsBlinking());
  EXPECT_EQ(DrawnSprites(TDrawnNodes(m_pRoot), &fixed), 0);
}

TEST_F(LightTest, FaceViewerTurnsTheSpriteFreelyAndTheOutlineUpright) {
  TStaticLight light(m_pRoot, SbVec3f(0, 0, 0), SbVec2f(1, 1), ltWhite);
  light.UpdateXfCache(kViewport, m_pRoot);
  // From the origin, the viewer's horizontal direction (30, -40) has length 50, giving the upright
  // outline the normal (0.6, -0.8, 0). The full direction has length 50 times the square root of
  // 2, giving the sprite (0.6, -0.8, 1) divided by that root.
  const SbVec3f viewer(30, -40, 50);
  light.FaceViewer(viewer);
  const TLightBatch* pBatch = light.GetBatch();
  struct {
    SbRotation rotation;
    SbVec3f normal;
  } cases[] = {{pBatch->GetSpriteRotation(light.GetIndex()),
                SbVec3f(0.6f / std::sqrt(2.0f), -0.8f / std::sqrt(2.0f), 1 / std::sqrt(2.0f))},
               {pBatch->GetOutlineRotation(light.GetIndex()), SbVec3f(0.6f, -0.8f, 0)}};
  for (const auto& c : cases) {
    SbVec3f normal;
    // Each rotation is applied to the quad's unturned normal, (0, -1, 0).
    c.rotation.multVec(SbVec3f(0, -1, 0), normal);
    ExpectVec(normal, c.normal);
  }
  // Turning keeps the cached facing.
  ExpectVec(light.GetNormal(), SbVec3f(0, -1, 0));
}

TEST_F(LightTest, TwinLightShowsTheSideFacingTheViewer) {
  SoTransform* pXf = new SoTransform;
  // The translation moves the twin to (105, 5, 1). Its first light faces -Y and its second +Y.
  pXf->translation.setValue(100, 0, 0);
  m_pRoot->addChild(pXf);
  TStaticTwinLight twin(m_pRoot, SbVec3f(5, 5, 1), SbVec2f(1, 1), ltRed, ltGreen);
  // Before the first Update neither side is drawn.
  EXPECT_EQ(twin.GetSide(), -1) << "no side until the first update";
  for (int side : {0, 1}) EXPECT_FALSE(IsDrawn(TDrawnNodes(m_pRoot), twin.GetLight(side)));
  EXPECT_EQ(twin.GetLight(0)->GetType(), ltRed);
  EXPECT_EQ(twin.GetLight(1)->GetType(), ltGreen);

  twin.UpdateXfCache(kViewport, m_pRoot);
  ExpectVec(twin.GetLight(0)->GetPosition(), SbVec3f(105, 5, 1));
  ExpectVec(twin.GetLight(1)->GetPosition(), SbVec3f(105, 5, 1));
  ExpectVec(twin.GetLight(0)->GetNormal(), SbVec3f(0, -1, 0));
  ExpectVec(twin.GetLight(1)->GetNormal(), SbVec3f(0, 1, 0));

  // Walking around the light: the side changes exactly when crossing its plane.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct {
    SbVec3f viewer;
    int side;
  } cases[] = {{SbVec3f(105, -50, 1), 0}, {SbVec3f(200, 4.9f, 30), 0}, {SbVec3f(200, 5, 30), 1},
               {SbVec3f(150, 5.1f, 1), 1}, {SbVec3f(0, -10, -3), 0},   {SbVec3f(nan, 0, 0), 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.viewer[0] << "," << c.viewer[1] << "," << c.viewer[2]);
    twin.Update(c.viewer);
    EXPECT_EQ(twin.GetSide(), c.side);
    const TDrawnNodes drawn(m_pRoot);
    EXPECT_TRUE(IsDrawn(drawn, twin.GetLight(c.side)));
    EXPECT_FALSE(IsDrawn(drawn, twin.GetLight(1 - c.side)));
  }

  twin.SwitchOn(false);
  for (int side : {0, 1}) EXPECT_FALSE(IsDrawn(TDrawnNodes(m_pRoot), twin.GetLight(side)));
  // After switching off, both lights are hidden but the side from the last Update (the NaN
  // viewer's 1) is kept.
  EXPECT_EQ(twin.GetSide(), 1) << "switching leaves the side alone";
}

// Renders a red light 4 m wide seen head-on from distance metres and counts
// the pixels of its texture and of its outline colour.
void RenderLight(float distance, int& nTexture, int& nOutline) {
  const SbViewportRegion viewport(256, 192);
  SoSeparator* pScene = new SoSeparator;
  pScene->ref();
  SoPerspectiveCamera* pCamera = new SoPerspectiveCamera;
  pCamera->position.setValue(0, -distance, 0);
  pCamera->pointAt(SbVec3f(0, 0, 0), SbVec3f(0, 0, 1));
  pCamera->nearDistance = 1.0f;
  pCamera->farDistance = 1000.0f;
  pScene->addChild(pCamera);
  SoLightModel* pModel = new SoLightModel;
  pModel->model = SoLightModel::BASE_COLOR;
  pScene->addChild(pModel);
  TLight light(pScene, SbVec3f(0, 0, 0), SbVec2f(4, 4), ltRed);
  light.UpdateXfCache(viewport, pScene);
  light.FaceViewer(pCamera->position.getValue());

  SoOffscreenRenderer renderer(viewport);
  nTexture = nOutline = 0;
  // On a failed render the counts stay 0 and the scene is released before returning.
  if (!renderer.render(pScene)) {
    ADD_FAILURE() << "off-screen render failed";
    pScene->unref();
    return;
  }
  const unsigned char* p = renderer.getBuffer();
  const TagTexel tex = FixtureTexel(ltRed);
  for (int i = 0; i < 256 * 192; ++i, p += 3) {
    if (std::abs(p[0] - tex.r) < 8 && std::abs(p[1] - tex.g) < 8 && std::abs(p[2] - tex.b) < 8) ++nTexture;
    if (p[0] > 200 && p[1] < 40 && p[2] < 40) ++nOutline;
  }
  pScene->unref();
}

TEST_F(LightTest, DistantLightIsDrawnAsItsOutline) {
  ASSERT_TRUE(InitCoinSystem());
  // At 256 x 192 with the default 45-degree view a 4 m light covers about
  // (927 / distance)^2 square pixels: 344 at 50 m, 38 at 150 m.
  struct {
    float distance;
    bool bTextured;
  } cases[] = {{50.0f, true}, {150.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distance);
    int nTexture = 0, nOutline = 0;
    RenderLight(c.distance, nTexture, nOutline);
    if (c.bTextured) {
      EXPECT_GT(nTexture, 200);
      EXPECT_EQ(nOutline, 0);
    } else {
      EXPECT_EQ(nTexture, 0);
      EXPECT_GT(nOutline, 0);
    }
  }
}

}  // namespace
