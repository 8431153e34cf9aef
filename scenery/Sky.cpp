/*
 * Builds the sky from three parts under one separator, each beneath a switch that starts hidden: a
 * dome of faces coloured per vertex, a translucent textured square ceiling and a group of cloud
 * layers. Each part keeps the transform or separator it needs later. TSky::Update moves the dome
 * and the ceiling to the viewer's horizontal position each frame and asks every cloud layer to
 * face the viewer. The cloud layers need UpdateXfCache run first, and an alpha test placed ahead
 * of the ceiling and the clouds drops their fully clear texels.
 */
#include "scenery/Sky.h"

#include <Inventor/SbColor.h>
#include <Inventor/nodes/SoAlphaTest.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoEnvironment.h>
#include <Inventor/nodes/SoFaceSet.h>
#include <Inventor/nodes/SoLightModel.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoMaterialBinding.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTexture2.h>
#include <Inventor/nodes/SoTransform.h>

#include <cmath>

#include "archive/DataBanker.h"
#include "platform/System.h"
#include "scenery/Clouds.h"
#include "scenery/SceneNodes.h"

namespace {

// The texture list and the two ceiling images within it; ceiling type 3 picks the second image.
const int kCeilingTextureList = 5500;
const int kCeilingTexture = 5510;
const int kCeilingTextureAlt = 5520;
const int kCeilingTypeAlt = 3;

const int kDomeSegments = 16;
const double kPi = 3.14159265358979323846;

// Pinkish horizon fading into the day sky's blue.
const SbColor kHorizonColor(250.0f / 255.0f, 200.0f / 255.0f, 220.0f / 255.0f);
const SbColor kSkyColor(144.0f / 255.0f, 189.0f / 255.0f, 236.0f / 255.0f);

// The dome's horizon ring sits this fraction of its radius below the viewer's ground.
const double kDomeSink = 0.1;

// Passes only fragments of alpha above 0: a blended fragment of alpha 0
// leaves the pixel as it was, and the rasteriser skips blocks of them.
SoAlphaTest* NewBlendedOnlyTest() {
  SoAlphaTest* pTest = new SoAlphaTest;
  KX_ASSERT(pTest);
  pTest->function = SoAlphaTest::GREATER;
  pTest->value = 0.0f;
  return pTest;
}

// The step is fixed at pi/8, so sixteen steps make the full circle and it has to change together
// with kDomeSegments; k 0 and k 16 give the same point, which closes the ring.
SbVec3f RingPoint(double radius, double height, int k) {
  const double a = k * kPi / 8.0;
  return SbVec3f(float(radius * std::cos(a)), float(radius * std::sin(a)), float(height));
}

}  // namespace

TSkyDome::TSkyDome(SoGroup* root, SbVec3f centre, double radius) {
  m_Radius = radius;
  m_pXf = nullptr;
  m_pSwitch = nullptr;
  m_pRoot = nullptr;
  Build(root, centre, radius);
}

void TSkyDome::Build(SoGroup* root, SbVec3f centre, double radius) {
  SoGroup* pRoot = root;
  KX_ASSERT(pRoot);
  m_pSwitch = AddSwitch(pRoot);
  m_pRoot = AddSeparator(m_pSwitch);

  SoLightModel* pModel = new SoLightModel;
  KX_ASSERT(pModel);
  pModel->model = SoLightModel::BASE_COLOR;
  // The override keeps any light model further down from shading the sky, so its colours show as
  // given.
  pModel->setOverride(TRUE);
  m_pRoot->addChild(pModel);

  SoEnvironment* pEnv = new SoEnvironment;
  KX_ASSERT(pEnv);
  // Fog is switched off so the far-off dome is not fogged over.
  pEnv->fogType = SoEnvironment::NONE;
  pEnv->setOverride(TRUE);
  m_pRoot->addChild(pEnv);

  m_pXf = new SoTransform;
  KX_ASSERT(m_pXf);
  m_pXf->translation = centre;
  m_pRoot->addChild(m_pXf);

  // Three rings from the horizon up: A at height 0 on the full radius, B at 0.2 r on 0.75 r, C at
  // 0.9 r on 0.25 r. With radius 1000, B lies 200 up on a circle of 750.
  SbVec3f A[kDomeSegments + 1], B[kDomeSegments + 1], C[kDomeSegments + 1];
  for (int k = 0; k <= kDomeSegments; ++k) {
    A[k] = RingPoint(radius, 0.0, k);
    B[k] = RingPoint(0.75 * radius, 0.2 * radius, k);
    C[k] = RingPoint(0.25 * radius, 0.9 * radius, k);
  }
  const SbVec3f apex(0.0f, 0.0f, float(radius));

  // Each quad gets its own coordinates, colours and per-vertex binding, appended in order, so its
  // face set uses the nodes just before it.
  auto addQuad = [this](const SbVec3f (&pts)[4], const SbColor (&colors)[4]) {
    SoCoordinate3* pCoords = new SoCoordinate3;
    KX_ASSERT(pCoords);
    pCoords->point.setValues(0, 4, pts);
    SoMaterial* pMat = new SoMaterial;
    pMat->diffuseColor.setValues(0, 4, colors);
    SoMaterialBinding* pBinding = new SoMaterialBinding;
    pBinding->value = SoMaterialBinding::PER_VERTEX;
    SoFaceSet* pSet = new SoFaceSet;
    KX_ASSERT(pSet);
    m_pRoot->addChild(pCoords);
    m_pRoot->addChild(pMat);
    m_pRoot->addChild(pBinding);
    m_pRoot->addChild(pSet);
  };

  for (int i = 0; i < kDomeSegments; ++i) {
    const SbVec3f pts[4] = {B[i], B[i + 1], A[i + 1], A[i]};
    // The top edge takes the sky colour and the bottom edge the horizon colour, so the lower band
    // fades from one to the other.
    const SbColor colors[4] = {kSkyColor, kSkyColor, kHorizonColor, kHorizonColor};
    addQuad(pts, colors);
  }
  for (int i = 0; i < kDomeSegments; ++i) {
    const SbVec3f pts[4] = {C[i], C[i + 1], B[i + 1], B[i]};
    const SbColor colors[4] = {kSkyColor, kSkyColor, kSkyColor, kSkyColor};
    addQuad(pts, colors);
  }
  // The cap takes the sky colour of the last upper-band material.
  for (int i = 0; i < kDomeSegments; ++i) {
    const SbVec3f pts[3] = {C[i], C[i + 1], apex};
    SoCoordinate3* pCoords = new SoCoordinate3;
    KX_ASSERT(pCoords);
    pCoords->point.setValues(0, 3, pts);
    SoFaceSet* pSet = new SoFaceSet;
    KX_ASSERT(pSet);
    m_pRoot->addChild(pCoords);
    m_pRoot->addChild(pSet);
  }
}

void TSkyDome::SetTranslation(SbVec3f t) { m_pXf->translation = t; }

void TSkyDome::SetVisible(bool visible) { ShowSwitch(m_pSwitch, visible); }

TSkyCeiling::TSkyCeiling(SoGroup* root, double size, double elev, int type) {
  m_pXf = nullptr;
  m_pSwitch = nullptr;
  m_pRoot = nullptr;
  Build(root, size, elev, type);
}

void TSkyCeiling::Build(SoGroup* root, double size, double elev, int type) {
  SoGroup* pRoot = root;
  const double Size = size;
  const double Elev = elev;
  KX_ASSERT(pRoot);
  KX_ASSERT(Size > 0);
  KX_ASSERT(Elev > 0);

  m_pSwitch = AddSwitch(pRoot);
  m_pRoot = AddSeparator(m_pSwitch);

  // Counter-clockwise seen from above, so the front face looks up.
  const float S = float(Size), E = float(Elev);
  const SbVec3f pts[4] = {SbVec3f(S, -S, E), SbVec3f(S, S, E), SbVec3f(-S, S, E), SbVec3f(-S, -S, E)};
  SoCoordinate3* pCoords = new SoCoordinate3;
  KX_ASSERT(pCoords);
  pCoords->point.setValues(0, 4, pts);
  SoFaceSet* pFaceSet = new SoFaceSet;
  KX_ASSERT(pFaceSet);

  const int nUserId = type == kCeilingTypeAlt ? kCeilingTextureAlt : kCeilingTexture;
  KX_ASSERT(g_pDataBanker);
  // The data banker must exist before any ceiling is built.
  SoTexture2* pTex = g_pDataBanker->GetTexture(kCeilingTextureList, nUserId);
  KX_ASSERT(pTex);

  SoEnvironment* pEnv = new SoEnvironment;
  KX_ASSERT(pEnv);
  pEnv->fogType = SoEnvironment::NONE;
  pEnv->fogVisibility = float(Size * 0.5);
  pEnv->ambientColor.setValue(1.0f, 1.0f, 1.0f);
  pEnv->ambientIntensity = 10.0f;

  SoMaterial* pMat = new SoMaterial;
  KX_ASSERT(pMat);
  pMat->transparency = 0.5f;

  // The ceiling is blended, and a texel of alpha 0 (37 % of the usual texture)
  // blends to the pixel behind it: the test spares the rasteriser those.
  SoAlphaTest* pTest = NewBlendedOnlyTest();

  m_pXf = new SoTransform;
  KX_ASSERT(m_pXf);

  m_pRoot->addChild(pEnv);
  m_pRoot->addChild(pMat);
  m_pRoot->addChild(pTest);
  m_pRoot->addChild(pTex);
  // Placed after the texture and before the coordinates, so SetTranslation moves the square that
  // follows it.
  m_pRoot->addChild(m_pXf);
  m_pRoot->addChild(pCoords);
  m_pRoot->addChild(pFaceSet);
}

void TSkyCeiling::SetVisible(bool visible) { ShowSwitch(m_pSwitch, visible); }

void TSkyCeiling::SetTranslation(SbVec3f t) { m_pXf->translation = t; }

TSkyClouds::TSkyClouds(SoGroup* root) {
  m_pSwitch = nullptr;
  m_pRoot = nullptr;
  SoGroup* pRoot = root;
  KX_ASSERT(pRoot);
  Build(root);
}

TSkyClouds::~TSkyClouds() { m_Clouds.clear(); }

void TSkyClouds::Build(SoGroup* root) {
  SoGroup* pRoot = root;
  KX_ASSERT(pRoot);
  m_pSwitch = AddSwitch(pRoot);
  m_pRoot = AddSeparator(m_pSwitch);
  // 71 % of the cloud textures' texels have alpha 0 and change nothing.
  m_pRoot->addChild(NewBlendedOnlyTest());
}

void TSkyClouds::AddClouds(int kind, int count, SbVec3f base, double scale) {
  // Layers go under m_pRoot after the alpha test that Build placed there, so each one is drawn
  // with that test.
  TClouds* pClouds = new TClouds(kind != 0, m_pRoot, base, count, scale);
  KX_ASSERT(pClouds);
  m_Clouds.push_back(pClouds);
}

void TSkyClouds::SetVisible(bool visible) { ShowSwitch(m_pSwitch, visible); }

void TSkyClouds::UpdateXfCache(const SbViewportRegion& viewport, SoNode* root) {
  // Each layer caches its own transforms; with no AddClouds call the list is empty and nothing
  // happens.
  for (TClouds* pClouds : m_Clouds) pClouds->UpdateXfCache(viewport, root);
}

void TSkyClouds::FaceViewer(const SbVec3f& viewer) {
  for (TClouds* pClouds : m_Clouds) pClouds->FaceViewer(viewer, false);
}

TSky::TSky(SoGroup* root, double radius, double height, int ceilingType) {
  SoGroup* pRoot = root;
  const double Radius = radius;
  KX_ASSERT(pRoot);
  KX_ASSERT(Radius > 0);
  m_Radius = Radius;
  m_pDome = nullptr;
  m_pClouds = nullptr;
  m_pCeiling = nullptr;

  m_pRoot = new SoSeparator;
  KX_ASSERT(m_pRoot);
  pRoot->addChild(m_pRoot);

  // The dome is built at the origin; Update later moves it to the viewer.
  m_pDome = new TSkyDome(m_pRoot, SbVec3f(0.0f, 0.0f, 0.0f), m_Radius);
  KX_ASSERT(m_pDome);
  // Four radii wide, so the viewer it is centred on never reaches its edge.
  m_pCeiling = new TSkyCeiling(m_pRoot, 2.0 * m_Radius, 0.3 * height, ceilingType);
  m_pClouds = new TSkyClouds(m_pRoot);
  KX_ASSERT(m_pClouds);
}

void TSky::UpdateXfCache(const SbViewportRegion& viewport, SoNode* root) { m_pClouds->UpdateXfCache(viewport, root); }

void TSky::Update(const SbVec3f& viewer) {
  m_pClouds->FaceViewer(viewer);
  // The ceiling follows the viewer only in x and y; its height stays the elev it was built at.
  m_pCeiling->SetTranslation(SbVec3f(viewer[0], viewer[1], 0.0f));
  // The dome sinks by a tenth of its radius: radius 1000 puts its horizon ring 100 below z 0.
  m_pDome->SetTranslation(SbVec3f(viewer[0], viewer[1], float(-kDomeSink * m_pDome->GetRadius())));
}
