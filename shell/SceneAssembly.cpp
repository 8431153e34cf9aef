// The world's scene graph: global settings, environment, light, reference grid
// and one sub-root per group of scenery; the camera placements and the
// per-frame updates of the objects that follow the viewer.
#include <Inventor/SbViewportRegion.h>
#include <Inventor/nodes/SoComplexity.h>
#include <Inventor/nodes/SoDrawStyle.h>
#include <Inventor/nodes/SoEnvironment.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoPointLight.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShapeHints.h>
#include <Inventor/nodes/SoTransform.h>

#include "CommonCode/Billboards.h"
#include "Sceneries/TerrainGen/Terrains.h"
#include "aircraft/TCessnaC172.h"
#include "archive/DataBanker.h"
#include "platform/Graphics.h"
#include "platform/System.h"
#include "scenery/ATZ.h"
#include "scenery/Balloons.h"
#include "scenery/Runways.h"
#include "scenery/Shapes.h"
#include "scenery/Sky.h"
#include "scenery/Stars.h"
#include "scenery/WindTurbines.h"
#include "shell/TFormRenderer.h"
#include "shell/TSceneManager.h"

#define SM_ASSERT(expr) KX_ASSERT_IN(expr, "TSceneManager")

namespace {
// Terrain: 40 km square whose own origin is its corner, 2.5 m below the runway's plane.
const float kTerrainSize = 40000.0f;
const float kTerrainDepth = -2.5f;
// The runway and the aerodrome zone are both turned 20 degrees from the X axis.
const float kRunwayHeading = 0.3490658f;

SoSeparator* AddSubRoot(SoSeparator* pRoot) {
  SoSeparator* pSub = new SoSeparator;
  pRoot->addChild(pSub);
  return pSub;
}
}  // namespace

void TSceneManager::BuildScene() {
  m_pRoot = new SoSeparator;
  SM_ASSERT(m_pRoot);
  m_pRoot->ref();

  SoComplexity* pCpx = new SoComplexity;
  SM_ASSERT(pCpx);
  pCpx->value = 0.75f;
  pCpx->textureQuality = 0.5f;
  pCpx->setOverride(TRUE);
  m_pRoot->addChild(pCpx);

  SoShapeHints* pHints = new SoShapeHints;
  SM_ASSERT(pHints);
  pHints->vertexOrdering = SoShapeHints::UNKNOWN_ORDERING;
  pHints->shapeType = SoShapeHints::UNKNOWN_SHAPE_TYPE;
  pHints->setOverride(TRUE);
  m_pRoot->addChild(pHints);

  // Fog stays off until the day, night or haze look sets it.
  m_pEnviron = new SoEnvironment;
  SM_ASSERT(m_pEnviron);
  m_pEnviron->ambientColor.setValue(1.0f, 1.0f, 1.0f);
  m_pEnviron->ambientIntensity = 4.0f;
  m_pEnviron->fogType = SoEnvironment::HAZE;
  m_pEnviron->fogColor.setValue(0.9f, 0.9f, 0.9f);
  m_pEnviron->fogVisibility = 20000.0f;
  m_pEnviron->setOverride(FALSE);
  m_pRoot->addChild(m_pEnviron);

  m_pDrawStyle = new SoDrawStyle;
  SM_ASSERT(m_pDrawStyle);
  m_pRoot->addChild(m_pDrawStyle);
  m_pDrawStyle->style = SoDrawStyle::FILLED;
  m_pDrawStyle->setOverride(TRUE);

  m_pLight = new SoPointLight;
  SM_ASSERT(m_pLight);
  m_pLight->on = TRUE;
  m_pLight->intensity = 1.0f;
  m_pLight->location.setValue(10000.0f, 0.0f, 10000.0f);
  m_pRoot->addChild(m_pLight);

  m_pGrid = new TKXGrid(5000.0, 5000.0, 500, 500, SbColor(1.0f, 1.0f, 1.0f), -0.1, m_pRoot);
  SM_ASSERT(m_pGrid);

  m_pRootTerrain = AddSubRoot(m_pRoot);
  SM_ASSERT(m_pRootTerrain);
  CreateTerrain(m_pRootTerrain);

  m_pRootATZ = AddSubRoot(m_pRoot);
  SM_ASSERT(m_pRootATZ);
  CreateATZ(m_pRootATZ);

  m_pRootRunway = AddSubRoot(m_pRoot);
  SM_ASSERT(m_pRootRunway);
  CreateRunway(m_pRootRunway);

  m_pRootSky = AddSubRoot(m_pRoot);
  SM_ASSERT(m_pRootSky);
  CreateSky(m_pRootSky);

  m_pRootStars = AddSubRoot(m_pRoot);
  SM_ASSERT(m_pRootStars);
  CreateSun(m_pRootStars);
  CreateMoon(m_pRootStars);
  CreateStars(m_pRootStars);

  m_pRootBalloons = AddSubRoot(m_pRoot);
  SM_ASSERT(m_pRootBalloons);
  CreateBalloons(m_pRootBalloons);

  m_pRootWindTurbines = AddSubRoot(m_pRoot);
  SM_ASSERT(m_pRootWindTurbines);
  CreateWindTurbines(m_pRootWindTurbines);
}

// The terrain's own origin is its corner: the transform centres it 2.5 m
// below the runway's plane.
void TSceneManager::CreateTerrain(SoSeparator* pRoot) {
  SM_ASSERT(pRoot);
  SoTransform* pXf = new SoTransform;
  SM_ASSERT(pXf);
  pXf->translation.setValue(-kTerrainSize * 0.5f, -kTerrainSize * 0.5f, kTerrainDepth);
  pRoot->addChild(pXf);
  TBitmap* pPic = g_pDataBanker->GetPicture(5400, 5410);  // kept by the terrain for the run
  SM_ASSERT(pPic);
  m_pTerrain = new TTerrainGen(pRoot, SbVec3f(0, 0, 0), SbVec2f(kTerrainSize, kTerrainSize), SbVec2s(8, 8), pPic,
                               200.0, true);
  SM_ASSERT(m_pTerrain);
}

void TSceneManager::CreateATZ(SoSeparator* pRoot) {
  SM_ASSERT(pRoot);
  SoTransform* pXf = new SoTransform;
  SM_ASSERT(pXf);
  pXf->rotation.setValue(SbVec3f(0.0f, 0.0f, 1.0f), kRunwayHeading);
  pRoot->addChild(pXf);
  m_pATZ = new TATZ(pRoot, SbVec3f(0, 0, 0));
  SM_ASSERT(m_pATZ);
}

void TSceneManager::CreateRunway(SoSeparator* pRoot) {
  SM_ASSERT(pRoot);
  m_pRunway = new TRunway(pRoot, SbVec2f(2450.0f, 45.0f), kRunwayHeading, SbVec3f(0.0f, 0.0f, 0.5f));
  SM_ASSERT(m_pRunway);
  m_pRunway->SwitchRunwayLights(false);
  m_pRunway->SwitchPapi(true);
  m_pRunway->SwitchCalvert(true);
  m_pRunway->SwitchSFL(true);
}

void TSceneManager::CreateSky(SoSeparator* pRoot) {
  SM_ASSERT(pRoot);
  m_pSky = new TSky(pRoot, 40000.0, 5000.0, 2);
  SM_ASSERT(m_pSky);
  m_pSky->GetClouds()->AddClouds(0, 10, SbVec3f(10000, 15000, 2000), 5.0);
  m_pSky->GetClouds()->AddClouds(1, 10, SbVec3f(-10000, -15000, 2000), 5.0);
  m_pSky->GetClouds()->AddClouds(1, 10, SbVec3f(-10000, 15000, 2000), 5.0);
}

void TSceneManager::CreateSun(SoSeparator* pRoot) {
  m_pTheSun = new TSun(pRoot, SbVec3f(20000, 0, 12000), SbVec2f(6000, 6000));
  SM_ASSERT(m_pTheSun);
}

void TSceneManager::CreateMoon(SoSeparator* pRoot) {
  m_pTheMoon = new TMoon(pRoot, SbVec3f(20000, 0, 3000), SbVec2f(3000, 3000));
  SM_ASSERT(m_pTheMoon);
}

void TSceneManager::CreateStars(SoSeparator* pRoot) {
  m_pTheStars = new TStarSky(pRoot, SbVec3f(0, 0, 0), 80000.0f);
  SM_ASSERT(m_pTheStars);
}

void TSceneManager::CreateBalloons(SoSeparator* pRoot) {
  SM_ASSERT(pRoot);
  m_pBalloons = new TBalloons(pRoot, SbVec3f(4000, -1000, 300));
  SM_ASSERT(m_pBalloons);
}

void TSceneManager::CreateWindTurbines(SoSeparator* pRoot) {
  SM_ASSERT(pRoot);
  m_pWindPowerPlant = new TWindPowerPlant(pRoot, SbVec3f(-4000, 1000, 0), 1.0);
  SM_ASSERT(m_pWindPowerPlant);
}

void TSceneManager::CreateAirplane() {
  SM_ASSERT(m_pSM);
  SM_ASSERT(m_pCockpit);
  SM_ASSERT(m_pSimEngine);
  SM_ASSERT(m_pRoot);
  // The aircraft is the root's last child: drawn after every model of the
  // world, it is not painted over by one drawing without the depth test (a
  // sky band in an archive's model).
  m_pRootPlane = new SoSeparator;
  SM_ASSERT(m_pRootPlane);
  m_pRoot->addChild(m_pRootPlane);
  m_pAirplane = new TCessnaC172(m_pCockpit, m_pSimEngine, m_pRootPlane, m_pSM);
  SM_ASSERT(m_pAirplane);
  m_pAirplane->ResetPosition();
}

// Each object that turns toward the viewer caches here, once, the world
// matrices of its billboards and lights along their paths from m_pRoot.
void TSceneManager::UpdateTransforms() {
  SM_ASSERT(m_pRoot);
  SM_ASSERT(m_pRenderer);
  SM_ASSERT(m_pSky);
  SM_ASSERT(m_pRunway);
  SM_ASSERT(m_pTheSun);
  SM_ASSERT(m_pTheMoon);
  const SbViewportRegion v = m_pRenderer->GetViewportRegion();
  // Over a thousand lights: find every path once rather than once per light.
  TBillboard::BeginXfCacheBatch(m_pRoot);
  m_pSky->UpdateXfCache(v, m_pRoot);
  m_pRunway->UpdateXfCache(v, m_pRoot);
  m_pTheSun->UpdateXfCache(v, m_pRoot);
  m_pTheMoon->UpdateXfCache(v, m_pRoot);
  TBillboard::EndXfCacheBatch();
}

void TSceneManager::InitCamera() {
  SM_ASSERT(m_pCamera);
  m_pCamera->position.setValue(-25.0f, -30.0f, 75.0f);
  m_pCamera->pointAt(SbVec3f(0.0f, 0.0f, 10.0f), SbVec3f(0.0f, 0.0f, 1.0f));
  m_pCamera->nearDistance = 0.5f;
  m_pCamera->farDistance = 1e6f;
}

void TSceneManager::SetViewpoint(const SbVec3f& position, const SbVec3f& target) {
  SM_ASSERT(m_pCamera);
  SM_ASSERT(m_pRenderer);
  m_pCamera->position.setValue(position);
  m_pCamera->pointAt(target, SbVec3f(0.0f, 0.0f, 1.0f));
  UpdateSunMoon(position);
  UpdateSky(position);
  UpdateRunway(position);
  m_pRenderer->Render();
}

void TSceneManager::UpdateSunMoon(const SbVec3f& viewer) {
  m_pTheSun->FaceViewer(viewer);
  m_pTheMoon->FaceViewer(viewer);
}

void TSceneManager::UpdateSky(const SbVec3f& viewer) { m_pSky->Update(viewer); }

void TSceneManager::UpdateRunway(const SbVec3f& viewer) { m_pRunway->Update(viewer); }
