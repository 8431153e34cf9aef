/*
 * Tests the sky. TSky builds a dome, a ceiling and a cloud set, each under its own switch. Update
 * moves the dome and ceiling with the viewer, while UpdateXfCache and Update together turn each
 * cloud billboard toward the viewer. Every test holds a TSkyArchive member installed as the data
 * banker, so the ceiling and clouds find their textures by id, and SkyTextureId tells them apart
 * by colour. The dome is checked face by face and by rendering it under coloured lights, the
 * ceiling by its square, material and texture choice, and the argument and texture assertions by
 * death tests.
 */
#include <gtest/gtest.h>

#include <Inventor/SbViewportRegion.h>
#include <Inventor/nodes/SoAlphaTest.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoDirectionalLight.h>
#include <Inventor/nodes/SoEnvironment.h>
#include <Inventor/nodes/SoFaceSet.h>
#include <Inventor/nodes/SoLightModel.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoMaterialBinding.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTexture2.h>
#include <Inventor/nodes/SoTransform.h>

#include <cmath>
#include <functional>
#include <limits>

#include "CommonCode/Billboards.h"
#include "SceneFixture.h"
#include "SkyFixture.h"
#include "archive/DataBanker.h"
#include "scenery/Clouds.h"
#include "scenery/Sky.h"

namespace {

const double kPi = 3.14159265358979323846;
// These colours are bytes 250, 200, 220 and 144, 189, 236 divided by 255, so rendered pixels
// compare back within a byte or two.
const SbColor kHorizon(0.98039216f, 0.78431374f, 0.86274511f);
const SbColor kSkyBlue(0.56470591f, 0.74117649f, 0.9254902f);

class SkyTest : public TSceneTest {
 protected:
  // Built before each test body and destroyed after it, so every sky texture is present and the
  // previous banker comes back afterwards.
  TSkyArchive m_Archive;
};

int Which(SoSwitch* pSwitch) { return pSwitch->whichChild.getValue(); }

// The ceiling and the clouds drop only fragments of alpha 0, which blending
// would leave as the pixel behind them.
void ExpectBlendedOnlyTest(SoNode* pNode) {
  // Only fragments with alpha above 0 pass the test.
  ASSERT_TRUE(pNode->isOfType(SoAlphaTest::getClassTypeId()));
  const auto* pTest = static_cast<SoAlphaTest*>(pNode);
  EXPECT_EQ(pTest->function.getValue(), SoAlphaTest::GREATER);
  EXPECT_EQ(pTest->value.getValue(), 0.0f);
}

// Point k of a dome ring of the given radius and height (40 km dome).
SbVec3f Ring(double radius, double height, int k) {
  // Steps of pi/8 give 16 points per ring, and k = 16 lands back on k = 0.
  const double a = k * kPi / 8.0;
  return SbVec3f(float(radius * std::cos(a)), float(radius * std::sin(a)), float(height));
}
// Ring A lies on the ground at 40 km, ring B at 30 km radius and 8 km height, ring C at 10 km
// radius and 36 km height.
SbVec3f A(int k) { return Ring(40000.0, 0.0, k); }
SbVec3f B(int k) { return Ring(30000.0, 8000.0, k); }
SbVec3f C(int k) { return Ring(10000.0, 36000.0, k); }

TEST_F(SkyTest, NewSkyHoldsThreeHiddenPartsInOrder) {
  TSky sky(m_pRoot, 40000.0, 5000.0, 2);

  ASSERT_EQ(m_pRoot->getNumChildren(), 1);
  SoSeparator* pSky = sky.GetRoot();
  EXPECT_EQ(m_pRoot->getChild(0), pSky);
  ASSERT_EQ(pSky->getNumChildren(), 3);
  EXPECT_EQ(pSky->getChild(0), sky.GetDome()->GetSwitch());
  EXPECT_EQ(pSky->getChild(1), sky.GetCeiling()->GetSwitch());
  EXPECT_EQ(pSky->getChild(2), sky.GetClouds()->GetSwitch());
  // All three parts start hidden.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Which(static_cast<SoSwitch*>(pSky->getChild(i))), SO_SWITCH_NONE) << i;
  EXPECT_TRUE(sky.GetClouds()->GetLayers().empty());
  // Before any layer is added, the clouds' root already holds its alpha test.
  ASSERT_EQ(sky.GetClouds()->GetRoot()->getNumChildren(), 1);
  ExpectBlendedOnlyTest(sky.GetClouds()->GetRoot()->getChild(0));
  EXPECT_DOUBLE_EQ(sky.GetDome()->GetRadius(), 40000.0);
  ExpectVecNear(sky.GetDome()->GetTransform()->translation.getValue(), SbVec3f(0, 0, 0), 0.0f);
  ExpectVecNear(sky.GetCeiling()->GetTransform()->translation.getValue(), SbVec3f(0, 0, 0), 0.0f);
}

TEST_F(SkyTest, DomeIsUnlitUnfoggedAndBuiltFromFortyEightFaces) {
  TSkyDome dome(m_pRoot, SbVec3f(5, 6, 7), 40000.0);
  SoSeparator* pDome = dome.GetRoot();
  // The dome has 3 state nodes, then 16 lower-band faces of 4 nodes each (coordinates, material,
  // binding, face set), the same for the upper band, and 16 cap faces of 2 nodes each: 163
  // children and 48 face sets in all.
  ASSERT_EQ(pDome->getNumChildren(), 3 + 16 * 4 + 16 * 4 + 16 * 2);

  auto* pModel = static_cast<SoLightModel*>(pDome->getChild(0));
  ASSERT_TRUE(pModel->isOfType(SoLightModel::getClassTypeId()));
  EXPECT_EQ(pModel->model.getValue(), SoLightModel::BASE_COLOR);
  // Overriding the light model and environment keeps lights and fog set above the dome from
  // reaching it.
  EXPECT_TRUE(pModel->isOverride());
  auto* pEnv = static_cast<SoEnvironment*>(pDome->getChild(1));
  ASSERT_TRUE(pEnv->isOfType(SoEnvironment::getClassTypeId()));
  EXPECT_EQ(pEnv->fogType.getValue(), SoEnvironment::NONE);
  EXPECT_TRUE(pEnv->isOverride());
  EXPECT_EQ(pDome->getChild(2), dome.GetTransform());
  ExpectVecNear(dome.GetTransform()->translation.getValue(), SbVec3f(5, 6, 7), 0.0f);

  int nFaceSets = 0;
  for (int i = 0; i < pDome->getNumChildren(); ++i)
    if (pDome->getChild(i)->isOfType(SoFaceSet::getClassTypeId())) ++nFaceSets;
  EXPECT_EQ(nFaceSets, 48);

  // First child of each face: lower band from 3, upper band from 67, cap from 131.
  const SbVec3f apex(0, 0, 40000);
  // Lower face k starts at child 3 + 4k, so the last one at 63 joins B(15) back to B(0). Upper
  // face 4 is at 67 + 16 = 83, and cap face 8 at 131 + 16 = 147. The lower band grades from pink
  // at A to blue at B, and the cap has no material of its own.
  struct {
    int nChild;
    std::vector<SbVec3f> points;
    std::vector<SbColor> colors;  // none for the cap
  } faces[] = {
      {3, {B(0), B(1), A(1), A(0)}, {kSkyBlue, kSkyBlue, kHorizon, kHorizon}},
      {3 + 4 * 15, {B(15), B(0), A(0), A(15)}, {kSkyBlue, kSkyBlue, kHorizon, kHorizon}},
      {67 + 4 * 4, {C(4), C(5), B(5), B(4)}, {kSkyBlue, kSkyBlue, kSkyBlue, kSkyBlue}},
      {131 + 2 * 8, {C(8), C(9), apex}, {}},
      {131 + 2 * 15, {C(15), C(0), apex}, {}},
  };
  for (const auto& f : faces) {
    SCOPED_TRACE(f.nChild);
    auto* pCoords = static_cast<SoCoordinate3*>(pDome->getChild(f.nChild));
    ASSERT_TRUE(pCoords->isOfType(SoCoordinate3::getClassTypeId()));
    ASSERT_EQ(pCoords->point.getNum(), int(f.points.size()));
    for (size_t k = 0; k < f.points.size(); ++k) ExpectVecNear(pCoords->point[int(k)], f.points[k], 0.01f);
    if (f.colors.empty()) {
      EXPECT_TRUE(pDome->getChild(f.nChild + 1)->isOfType(SoFaceSet::getClassTypeId()));
      continue;
    }
    auto* pMat = static_cast<SoMaterial*>(pDome->getChild(f.nChild + 1));
    ASSERT_TRUE(pMat->isOfType(SoMaterial::getClassTypeId()));
    ASSERT_EQ(pMat->diffuseColor.getNum(), 4);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(pMat->diffuseColor[k], f.colors[k]) << k;
    auto* pBinding = static_cast<SoMaterialBinding*>(pDome->getChild(f.nChild + 2));
    ASSERT_TRUE(pBinding->isOfType(SoMaterialBinding::getClassTypeId()));
    EXPECT_EQ(pBinding->value.getValue(), SoMaterialBinding::PER_VERTEX);
  }
  // Point 16 closes the ring on point 0, and ring A lies on the horizon.
  ExpectVecNear(A(4), SbVec3f(0, 40000, 0), 0.01f);
}

TEST_F(SkyTest, DomeShowsPinkHorizonAndBlueSkyWhateverTheLights) {
  // A red light and a dim green ambient would tint anything lit.
  SoPerspectiveCamera* pCamera = new SoPerspectiveCamera;
  pCamera->position.setValue(0, 0, 0);
  pCamera->pointAt(SbVec3f(1, 0, 0), SbVec3f(0, 0, 1));
  pCamera->nearDistance = 1.0f;
  pCamera->farDistance = 1e6f;
  m_pRoot->addChild(pCamera);
  SoEnvironment* pEnv = new SoEnvironment;
  pEnv->ambientColor.setValue(0, 1, 0);
  pEnv->ambientIntensity = 0.3f;
  m_pRoot->addChild(pEnv);
  SoDirectionalLight* pLight = new SoDirectionalLight;
  pLight->color.setValue(1, 0, 0);
  pLight->direction.setValue(1, 0, -1);
  m_pRoot->addChild(pLight);
  TSky sky(m_pRoot, 40000.0, 5000.0, 2);
  sky.GetDome()->SetVisible(true);
  // Update at the origin lowers the dome by a tenth of its radius, to z = -4000.
  sky.Update(SbVec3f(0, 0, 0));

  const int kSize = 128;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(RenderRgb(m_pRoot, kSize, kSize, rgb));
  // Row of a view elevation (45-degree view, rows bottom-up).
  auto rowAt = [&](double deg) { return int(kSize / 2 + kSize / 2 * std::tan(deg * kPi / 180) / std::tan(kPi / 8)); };
  // An elevation maps to a row through tan(elevation) / tan(22.5 degrees), using the camera's
  // default 45-degree view.
  struct {
    double elevation;
    SbColor want;
    int tol;
  } cases[] = {
      {20.0, kSkyBlue, 2},        // upper band and cap
      {-5.0, kHorizon, 14},       // just above the horizon ring at -5.7 degrees
      {-15.0, SbColor(0, 0, 0), 0},  // below the dome: the background
  };
  // Lowered by 4000 at 40 km, ring A sits at atan(0.1), about -5.7 degrees. At -5 degrees the
  // colour has begun to move toward blue, hence the wider tolerance, and at -15 degrees the pixel
  // is the black background.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elevation);
    // The column a third of the way across keeps the sample off the frame's centre line.
    const uint8_t* p = &rgb[3 * (rowAt(c.elevation) * kSize + kSize / 3)];
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], c.want[k] * 255.0f, c.tol) << k;
  }
}

TEST_F(SkyTest, CeilingIsAHalfTransparentSquareOverTheViewer) {
  TSky sky(m_pRoot, 40000.0, 5000.0, 2);
  SoSeparator* pCeiling = sky.GetCeiling()->GetRoot();
  ASSERT_EQ(pCeiling->getNumChildren(), 7);

  auto* pEnv = static_cast<SoEnvironment*>(pCeiling->getChild(0));
  ASSERT_TRUE(pEnv->isOfType(SoEnvironment::getClassTypeId()));
  EXPECT_EQ(pEnv->fogType.getValue(), SoEnvironment::NONE);
  EXPECT_FLOAT_EQ(pEnv->fogVisibility.getValue(), 40000.0f);
  EXPECT_EQ(pEnv->ambientColor.getValue(), SbColor(1, 1, 1));
  EXPECT_FLOAT_EQ(pEnv->ambientIntensity.getValue(), 10.0f);
  EXPECT_FALSE(pEnv->isOverride());
  auto* pMat = static_cast<SoMaterial*>(pCeiling->getChild(1));
  ASSERT_TRUE(pMat->isOfType(SoMaterial::getClassTypeId()));
  EXPECT_FLOAT_EQ(pMat->transparency[0], 0.5f);
  ExpectBlendedOnlyTest(pCeiling->getChild(2));
  EXPECT_EQ(SkyTextureId(static_cast<SoTexture2*>(pCeiling->getChild(3))), 5510);
  EXPECT_EQ(pCeiling->getChild(4), sky.GetCeiling()->GetTransform());
  EXPECT_TRUE(pCeiling->getChild(6)->isOfType(SoFaceSet::getClassTypeId()));

  auto* pCoords = static_cast<SoCoordinate3*>(pCeiling->getChild(5));
  ASSERT_EQ(pCoords->point.getNum(), 4);
  // The corners are at plus or minus 80000, 1500 up, in this order.
  const SbVec3f corners[4] = {SbVec3f(80000, -80000, 1500), SbVec3f(80000, 80000, 1500),
                              SbVec3f(-80000, 80000, 1500), SbVec3f(-80000, -80000, 1500)};
  for (int k = 0; k < 4; ++k) ExpectVecNear(pCoords->point[k], corners[k], 0.0f);
  // The first two edges turn counter-clockwise seen from above, so the face normal is +Z.
  SbVec3f up = (pCoords->point[1] - pCoords->point[0]).cross(pCoords->point[2] - pCoords->point[1]);
  up.normalize();
  ExpectVecNear(up, SbVec3f(0, 0, 1), 1e-6f);
}

TEST_F(SkyTest, CeilingTypeThreeTakesTheSecondTexture) {
  // Only type 3 takes texture 5520. Every other value, including negative and out-of-range ones,
  // takes 5510.
  struct {
    int type;
    int id;
  } cases[] = {{3, 5520}, {2, 5510}, {0, 5510}, {4, 5510}, {-1, 5510}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    TSkyCeiling ceiling(m_pRoot, 100.0, 10.0, c.type);
    EXPECT_EQ(SkyTextureId(static_cast<SoTexture2*>(ceiling.GetRoot()->getChild(3))), c.id);
  }
}

TEST_F(SkyTest, UpdateMovesCeilingAndDomeWithTheViewerHorizontally) {
  struct {
    double radius;
    SbVec3f viewer;
    SbVec3f ceiling, dome;
  } cases[] = {
      {40000.0, SbVec3f(1000, -2000, 300), SbVec3f(1000, -2000, 0), SbVec3f(1000, -2000, -4000)},
      {40000.0, SbVec3f(0, 0, 0), SbVec3f(0, 0, 0), SbVec3f(0, 0, -4000)},
      {40000.0, SbVec3f(-14999, 7000, 12000), SbVec3f(-14999, 7000, 0), SbVec3f(-14999, 7000, -4000)},
      {1000.0, SbVec3f(3, 4, 5), SbVec3f(3, 4, 0), SbVec3f(3, 4, -100)},
  };
  // In each case the ceiling follows the viewer's x and y at z 0, and the dome follows them at z =
  // -radius/10 whatever the viewer's height: 40000 gives -4000 and 1000 gives -100.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.radius);
    TSky sky(m_pRoot, c.radius, 5000.0, 2);
    // Clouds stay where they were built.
    sky.GetClouds()->AddClouds(0, 2, SbVec3f(100, 200, 300), 1.0);
    // A layer of two kind-0 clouds is added and its first billboard's centre remembered, so the
    // test can check that Update turns the billboards without moving them.
    TClouds* pLayer = sky.GetClouds()->GetLayers()[0];
    const SbVec3f cloud = QuadCentre(*pLayer->GetBillboards()[0]);
    sky.GetClouds()->SetVisible(true);
    // The transform cache is built after the clouds are shown and before Update, the same order
    // the layer test uses.
    sky.UpdateXfCache(SbViewportRegion(640, 480), m_pRoot);

    sky.Update(c.viewer);
    ExpectVecNear(sky.GetCeiling()->GetTransform()->translation.getValue(), c.ceiling, 0.0f);
    ExpectVecNear(sky.GetDome()->GetTransform()->translation.getValue(), c.dome, 1e-3f);
    ExpectVecNear(QuadCentre(*pLayer->GetBillboards()[0]), cloud, 0.0f);
  }
  // With no layer the pass and the update have no clouds to turn.
  TSky bare(m_pRoot, 40000.0, 5000.0, 2);
  // A sky with no cloud layer must still update its ceiling: (1, 2, 3) gives (1, 2, 0).
  bare.UpdateXfCache(SbViewportRegion(640, 480), m_pRoot);
  bare.Update(SbVec3f(1, 2, 3));
  ExpectVecNear(bare.GetCeiling()->GetTransform()->translation.getValue(), SbVec3f(1, 2, 0), 0.0f);
}

TEST_F(SkyTest, EachPartShowsAndHidesOnItsOwn) {
  TSky sky(m_pRoot, 40000.0, 5000.0, 2);
  SoSwitch* switches[3] = {sky.GetDome()->GetSwitch(), sky.GetCeiling()->GetSwitch(), sky.GetClouds()->GetSwitch()};
  const std::function<void(bool)> show[3] = {[&](bool b) { sky.GetDome()->SetVisible(b); },
                                             [&](bool b) { sky.GetCeiling()->SetVisible(b); },
                                             [&](bool b) { sky.GetClouds()->SetVisible(b); }};
  for (int part = 0; part < 3; ++part) {
    SCOPED_TRACE(part);
    show[part](true);
    // Showing one part must leave the other two switches at NONE.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Which(switches[k]), k == part ? SO_SWITCH_ALL : SO_SWITCH_NONE) << k;
    show[part](false);
    EXPECT_EQ(Which(switches[part]), SO_SWITCH_NONE);
  }
}

TEST_F(SkyTest, CloudLayersTakeTheirTextureByKindAndTurnTowardTheViewer) {
  TSky sky(m_pRoot, 40000.0, 5000.0, 2);
  TSkyClouds* pClouds = sky.GetClouds();
  pClouds->AddClouds(0, 3, SbVec3f(10000, 15000, 2000), 5.0);
  pClouds->AddClouds(1, 3, SbVec3f(-10000, -15000, 2000), 5.0);
  ASSERT_EQ(pClouds->GetLayers().size(), 2u);
  // The root holds one alpha test plus 3 billboards for each of the 2 layers.
  EXPECT_EQ(pClouds->GetRoot()->getNumChildren(), 1 + 6) << "every cloud hangs under the layer list";
  // Kind 0 takes texture 5551 and kind 1 takes 5552.
  const int ids[2] = {5551, 5552};
  for (int layer = 0; layer < 2; ++layer)
    for (TBillboard* pBB : pClouds->GetLayers()[layer]->GetBillboards())
      EXPECT_EQ(SkyTextureId(QuadTexture(*pBB)), ids[layer]) << layer;

  pClouds->SetVisible(true);
  sky.UpdateXfCache(SbViewportRegion(640, 480), m_pRoot);
  for (const SbVec3f viewer : {SbVec3f(0, 0, 100), SbVec3f(30000, -5000, 9000)}) {
    sky.Update(viewer);
    for (TClouds* pLayer : pClouds->GetLayers())
      for (TBillboard* pBB : pLayer->GetBillboards()) {
        SbVec3f toViewer = viewer - QuadCentre(*pBB);
        toViewer.normalize();
        // After each Update, every billboard's front direction must point from its centre to the
        // viewer, at both viewer positions.
        ExpectVecNear(FrontNormal(*pBB, m_pRoot), toViewer, 1e-4f);
      }
  }
}

TEST_F(SkyTest, BadArgumentsAndMissingTexturesAreFatal) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_DEATH(TSky(nullptr, 40000.0, 5000.0, 2), "Assertion failed: pRoot, file Sky");
  EXPECT_DEATH(TSky(m_pRoot, 0.0, 5000.0, 2), "Assertion failed: Radius > 0, file Sky");
  // NaN fails Radius > 0, because every comparison with NaN is false.
  EXPECT_DEATH(TSky(m_pRoot, nan, 5000.0, 2), "Assertion failed: Radius > 0, file Sky");
  EXPECT_DEATH(TSky(m_pRoot, 40000.0, 0.0, 2), "Assertion failed: Elev > 0, file Sky");
  EXPECT_DEATH(TSkyCeiling(m_pRoot, -1.0, 10.0, 2), "Assertion failed: Size > 0, file Sky");
  EXPECT_DEATH(TSkyDome(nullptr, SbVec3f(0, 0, 0), 1.0), "Assertion failed: pRoot, file Sky");
  EXPECT_DEATH(TSkyClouds(nullptr), "Assertion failed: pRoot, file Sky");
  // The banker is cleared only inside the child process, so the parent's fixture is unaffected.
  EXPECT_DEATH(
      {
        g_pDataBanker = nullptr;
        TSkyCeiling(m_pRoot, 10.0, 10.0, 2);
      },
      "Assertion failed: g_pDataBanker, file Sky");
  // In the child, an archive without 5520 replaces the full one, so a type-3 ceiling finds no
  // texture and hits the pTex assertion.
  EXPECT_DEATH(
      {
        TSkyArchive noSecond({5510});
        TSkyCeiling(m_pRoot, 10.0, 10.0, 3);
      },
      "Assertion failed: pTex, file Sky");
}

}  // namespace
