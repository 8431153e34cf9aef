/*
 * Checks how the scene manager builds its scene graph: BuildScene must give a root of render
 * settings, light, reference grid and seven sub-roots in a fixed order, with the terrain,
 * aerodrome zone and grid shaped as expected. The camera tests run InitCamera on a bare camera and
 * SetViewpoint through a renderer that counts frames. They judge the view both from the camera's
 * orientation and from the colour at the frame's centre. Each test gets a fresh scene manager,
 * while the Coin system, archive and light textures are set up once per suite.
 */
#include <gtest/gtest.h>

#include <Inventor/SbRotation.h>
#include <Inventor/nodekits/SoWrapperKit.h>
#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoComplexity.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoCube.h>
#include <Inventor/nodes/SoDrawStyle.h>
#include <Inventor/nodes/SoEnvironment.h>
#include <Inventor/nodes/SoLightModel.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoPointLight.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShapeHints.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTransform.h>
#include <Inventor/nodes/SoTranslation.h>

#include <memory>
#include <string>

#include "TestSupport.h"
#include "archive/DataBanker.h"
#include "platform/CoinSystem.h"
#include "scenery/Lights.h"
#include "scenery/Shapes.h"
#include "shell/TFormRenderer.h"
#include "shell/TSceneManager.h"

namespace {

// Compares each component on its own so a failure shows which axis is off; the default tolerance
// suits unit vectors, and callers pass a looser one for positions.
void ExpectVec(const SbVec3f& got, const SbVec3f& want, float tol = 1e-4f) {
  EXPECT_NEAR(got[0], want[0], tol);
  EXPECT_NEAR(got[1], want[1], tol);
  EXPECT_NEAR(got[2], want[2], tol);
}

// An Inventor camera looks along its local -Z, so rotating that vector by the orientation gives
// the world view direction.
SbVec3f ViewDirection(const SoPerspectiveCamera* pCam) {
  SbVec3f d;
  pCam->orientation.getValue().multVec(SbVec3f(0, 0, -1), d);
  return d;
}

SbVec3f UpDirection(const SoPerspectiveCamera* pCam) {
  SbVec3f u;
  pCam->orientation.getValue().multVec(SbVec3f(0, 1, 0), u);
  return u;
}

// Looking from p at t with world Z up: the view runs to t and the image's horizontal stays level.
void ExpectLooksAt(const SoPerspectiveCamera* pCam, const SbVec3f& p, const SbVec3f& t) {
  ExpectVec(pCam->position.getValue(), p, 1e-3f);
  SbVec3f want = t - p;
  want.normalize();
  ExpectVec(ViewDirection(pCam), want);
  const SbVec3f up = UpDirection(pCam);
  EXPECT_GT(up[2], 0.0f);
  EXPECT_NEAR(up.dot(want), 0.0f, 1e-5);
  // The right-hand vector want × up must have no Z, so the image stays level; for p=(500,500,100)
  // and t=(0,0,0) this puts the right vector along (1,-1,0) and forces up to have equal X and Y.
  EXPECT_NEAR(want.cross(up)[2], 0.0f, 1e-5);
}

// Counts the frames the main form asks for.
class TCountingRenderer : public TFormRendererMT {
 public:
  // The renderer has no owner form, and FormCreate runs at once because the test then takes the
  // renderer's camera and root.
  TCountingRenderer(int cx, int cy) : TFormRendererMT(nullptr, cx, cy) { FormCreate(); }
  // Counts each requested frame, then renders as the base class does, so the frame still holds a
  // real image.
  bool Render() override {
    m_nFrames++;
    return TFormRendererMT::Render();
  }
  int m_nFrames = 0;
};

class SceneAssemblyTest : public ::testing::Test {
 protected:
  // The scenery objects read the built archive and the light textures.
  static void SetUpTestSuite() {
    ASSERT_TRUE(InitCoinSystem());
    // The archive is made only if none exists yet and is not deleted here, so later suites reuse
    // it.
    if (!g_pDataBanker) g_pDataBanker = new TDataBanker(BuiltDataDir() + "/crv44.bin");
    InitLightTextures();
  }
  void SetUp() override { m_pSM = std::make_unique<TSceneManager>(); }
  void TearDown() override {
    // The renderer and camera belong to the test, not to the form.
    m_pSM->m_pRenderer = nullptr;
    m_pSM->m_pCamera = nullptr;
    m_pSM.reset();
  }
  std::unique_ptr<TSceneManager> m_pSM;
};

TEST_F(SceneAssemblyTest, RootHoldsSettingsLightGridAndSubRootsInOrder) {
  m_pSM->BuildScene();
  SoSeparator* pRoot = m_pSM->m_pRoot;
  ASSERT_NE(pRoot, nullptr);
  EXPECT_EQ(pRoot->getRefCount(), 1);
  // 13 children are six nodes (complexity, shape hints, environment, draw style, light, grid
  // switch) plus seven sub-roots.
  ASSERT_EQ(pRoot->getNumChildren(), 13);

  ASSERT_TRUE(pRoot->getChild(0)->isOfType(SoComplexity::getClassTypeId()));
  const SoComplexity* pCpx = static_cast<SoComplexity*>(pRoot->getChild(0));
  EXPECT_FLOAT_EQ(pCpx->value.getValue(), 0.75f);
  EXPECT_FLOAT_EQ(pCpx->textureQuality.getValue(), 0.5f);
  EXPECT_TRUE(pCpx->isOverride());

  ASSERT_TRUE(pRoot->getChild(1)->isOfType(SoShapeHints::getClassTypeId()));
  const SoShapeHints* pHints = static_cast<SoShapeHints*>(pRoot->getChild(1));
  EXPECT_EQ(pHints->vertexOrdering.getValue(), SoShapeHints::UNKNOWN_ORDERING);
  EXPECT_EQ(pHints->shapeType.getValue(), SoShapeHints::UNKNOWN_SHAPE_TYPE);
  EXPECT_TRUE(pHints->isOverride());

  ASSERT_EQ(pRoot->getChild(2), m_pSM->m_pEnviron);
  const SoEnvironment* pEnv = m_pSM->m_pEnviron;
  EXPECT_EQ(pEnv->ambientColor.getValue(), SbColor(1, 1, 1));
  EXPECT_FLOAT_EQ(pEnv->ambientIntensity.getValue(), 4.0f);
  EXPECT_EQ(pEnv->fogType.getValue(), SoEnvironment::HAZE);
  EXPECT_EQ(pEnv->fogColor.getValue(), SbColor(0.9f, 0.9f, 0.9f));
  EXPECT_FLOAT_EQ(pEnv->fogVisibility.getValue(), 20000.0f);
  // Unlike the complexity, hints and draw style, the environment has no override, so nodes below
  // it can still change ambient light and fog.
  EXPECT_FALSE(pEnv->isOverride());

  ASSERT_EQ(pRoot->getChild(3), m_pSM->m_pDrawStyle);
  EXPECT_EQ(m_pSM->m_pDrawStyle->style.getValue(), SoDrawStyle::FILLED);
  EXPECT_TRUE(m_pSM->m_pDrawStyle->isOverride());

  ASSERT_EQ(pRoot->getChild(4), m_pSM->m_pLight);
  EXPECT_TRUE(m_pSM->m_pLight->on.getValue());
  EXPECT_FLOAT_EQ(m_pSM->m_pLight->intensity.getValue(), 1.0f);
  ExpectVec(m_pSM->m_pLight->location.getValue(), SbVec3f(10000, 0, 10000));
  EXPECT_EQ(m_pSM->m_pLight->color.getValue(), SbColor(1, 1, 1));

  ASSERT_NE(m_pSM->m_pGrid, nullptr);
  EXPECT_EQ(pRoot->getChild(5), m_pSM->m_pGrid->GetSwitch());

  SoSeparator* subRoots[] = {m_pSM->m_pRootTerrain, m_pSM->m_pRootATZ,   m_pSM->m_pRootRunway,
                             m_pSM->m_pRootSky,     m_pSM->m_pRootStars, m_pSM->m_pRootBalloons,
                             m_pSM->m_pRootWindTurbines};
  // The sub-roots fill children 6 to 12 in the listed order.
  for (int i = 0; i < 7; i++) {
    SCOPED_TRACE(i);
    ASSERT_NE(subRoots[i], nullptr);
    EXPECT_EQ(pRoot->getChild(6 + i), subRoots[i]);
  }
}

TEST_F(SceneAssemblyTest, TerrainAndAerodromeZoneArePlacedFirstInTheirSubRoots) {
  m_pSM->BuildScene();
  ASSERT_GE(m_pSM->m_pRootTerrain->getNumChildren(), 1);
  ASSERT_TRUE(m_pSM->m_pRootTerrain->getChild(0)->isOfType(SoTransform::getClassTypeId()));
  const SoTransform* pTerrainXf = static_cast<SoTransform*>(m_pSM->m_pRootTerrain->getChild(0));
  ExpectVec(pTerrainXf->translation.getValue(), SbVec3f(-20000, -20000, -2.5f));
  EXPECT_TRUE(pTerrainXf->rotation.getValue().equals(SbRotation::identity(), 1e-6f));

  ASSERT_GE(m_pSM->m_pRootATZ->getNumChildren(), 1);
  ASSERT_TRUE(m_pSM->m_pRootATZ->getChild(0)->isOfType(SoTransform::getClassTypeId()));
  const SoTransform* pAtzXf = static_cast<SoTransform*>(m_pSM->m_pRootATZ->getChild(0));
  SbVec3f axis;
  float angle;
  pAtzXf->rotation.getValue().getValue(axis, angle);
  ExpectVec(axis, SbVec3f(0, 0, 1), 1e-6f);
  // 0.3490658 rad is 20 degrees (20 × π / 180), a turn about the vertical Z axis with no offset.
  EXPECT_NEAR(angle, 0.3490658f, 1e-6);
  ExpectVec(pAtzXf->translation.getValue(), SbVec3f(0, 0, 0));
}

TEST_F(SceneAssemblyTest, ReferenceGridIsHiddenAndSpansFiveKilometres) {
  m_pSM->BuildScene();
  TKXGrid* pGrid = m_pSM->m_pGrid;
  // SO_SWITCH_NONE draws no child, so the grid starts hidden.
  EXPECT_EQ(pGrid->GetSwitch()->whichChild.getValue(), SO_SWITCH_NONE);
  SoSeparator* pLines = static_cast<SoSeparator*>(pGrid->GetGrid()->getPart("contents", FALSE));
  ASSERT_NE(pLines, nullptr);
  // There are 1000 lines, two sets of 500 that both start at the same corner. Each line is a
  // separator whose second child is a Coordinate3 holding the line's two ends.
  ASSERT_EQ(pLines->getNumChildren(), 1000);
  auto ends = [&](int i, int k) {
    SoSeparator* pLine = static_cast<SoSeparator*>(pLines->getChild(i));
    return static_cast<SoCoordinate3*>(pLine->getChild(1))->point[k];
  };
  ExpectVec(ends(0, 0), SbVec3f(-2500, -2500, 0), 1e-2f);
  ExpectVec(ends(499, 1), SbVec3f(2500, 2500, 0), 1e-2f);
  ExpectVec(ends(1, 0), SbVec3f(-2500, -2500 + 5000.0f / 499, 0), 1e-2f);
  ExpectVec(ends(500, 0), SbVec3f(-2500, -2500, 0), 1e-2f);
  ExpectVec(ends(999, 1), SbVec3f(2500, 2500, 0), 1e-2f);
}

TEST_F(SceneAssemblyTest, InitCameraPlacesTheStartView) {
  SoPerspectiveCamera* pCam = new SoPerspectiveCamera;
  pCam->ref();
  m_pSM->m_pCamera = pCam;
  m_pSM->InitCamera();
  ExpectLooksAt(pCam, SbVec3f(-25, -30, 75), SbVec3f(0, 0, 10));
  EXPECT_FLOAT_EQ(pCam->nearDistance.getValue(), 0.5f);
  EXPECT_FLOAT_EQ(pCam->farDistance.getValue(), 1e6f);
  // The pointer is cleared before the test drops its only reference, so the manager never points
  // at a freed camera.
  m_pSM->m_pCamera = nullptr;
  pCam->unref();
}

TEST_F(SceneAssemblyTest, SetViewpointPlacesTheCameraAndRendersOnce) {
  TCountingRenderer renderer(64, 64);
  m_pSM->m_pRenderer = &renderer;
  m_pSM->m_pCamera = renderer.GetCamera();
  m_pSM->BuildScene();
  m_pSM->UpdateTransforms();
  renderer.GetRoot()->addChild(m_pSM->m_pRoot);

  // A red block at the target: the frame shows it in its centre only if the camera looks at it.
  SoSeparator* pMark = new SoSeparator;
  SoLightModel* pModel = new SoLightModel;
  // Base-colour lighting leaves the cube's red unshaded by the point light, so the pixel test can
  // demand a strong red.
  pModel->model = SoLightModel::BASE_COLOR;
  SoBaseColor* pColor = new SoBaseColor;
  pColor->rgb.setValue(1, 0, 0);
  SoCube* pCube = new SoCube;
  pCube->width = pCube->height = pCube->depth = 40.0f;
  pMark->addChild(pModel);
  pMark->addChild(pColor);
  pMark->addChild(pCube);
  m_pSM->m_pRoot->addChild(pMark);

  m_pSM->SetViewpoint(SbVec3f(500, 500, 100), SbVec3f(0, 0, 0));
  ExpectLooksAt(renderer.GetCamera(), SbVec3f(500, 500, 100), SbVec3f(0, 0, 0));
  EXPECT_EQ(renderer.m_nFrames, 1);
  // (32,31) lies at the centre of the 64×64 frame, where the target lands only if the camera looks
  // at it. Red above 200 with low green and blue means the cube.
  const TColor centre = renderer.GetFrame()->Pixel(32, 31);
  EXPECT_GT(GetRValue(centre), 200);
  EXPECT_LT(GetGValue(centre), 50);
  EXPECT_LT(GetBValue(centre), 50);

  // Level along +X from above: looking forward and down.
  m_pSM->SetViewpoint(SbVec3f(0, 0, 100), SbVec3f(1000, 0, 0));
  ExpectLooksAt(renderer.GetCamera(), SbVec3f(0, 0, 100), SbVec3f(1000, 0, 0));
  EXPECT_EQ(renderer.m_nFrames, 2);
  const TColor centre2 = renderer.GetFrame()->Pixel(32, 31);
  // From (0,0,100) looking toward (1000,0,0), the cube at the origin is straight below the camera
  // and far from the centre of the view, so the centre pixel must not be its red.
  EXPECT_FALSE(GetRValue(centre2) > 200 && GetGValue(centre2) < 50 && GetBValue(centre2) < 50);
}

}  // namespace
