/*
 * Builds the sky objects under a caller's group. Each disc gets a separator holding a strong white
 * environment and a textured billboard. The star sky gets a switch over a separator holding a dim
 * grey environment, a grey material and one point set of randomly placed stars. Everything is
 * built in the constructors; afterwards only visibility and the discs' facing change, and a disc's
 * transform cache is refreshed through its billboard.
 */
#include "scenery/Stars.h"

#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoDrawStyle.h>
#include <Inventor/nodes/SoEnvironment.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoPointSet.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTexture2.h>

#include <cmath>

#include "CommonCode/Billboards.h"
#include "archive/DataBanker.h"
#include "platform/System.h"
#include "scenery/SceneNodes.h"

namespace {

const int kDiscTextureList = 5600;
const int kSunTexture = 5610;
const int kMoonTexture = 5620;
// The discs must glow whatever the scene's light.
const float kDiscAmbient = 4.0f;

const int kStarCount = 50;
const float kStarGrey = 0.5f;
const float kStarAmbient = 0.1f;
const double kPi = 3.14159265358979323846;

// Fetches a disc texture from the archive's disc texture list by its user id; both the archive and
// the texture must exist.
SoTexture2* DiscTexture(int nUserId) {
  KX_ASSERT(g_pDataBanker);
  SoTexture2* pTex = g_pDataBanker->GetTexture(kDiscTextureList, nUserId);
  KX_ASSERT(pTex);
  return pTex;
}

}  // namespace

TSkyDisc::TSkyDisc(SoGroup* root, SbVec3f position, SbVec2f size, int nTexture) {
  SoGroup* pRoot = root;
  KX_ASSERT(pRoot);
  m_pRoot = nullptr;
  m_pBB = nullptr;
  m_pEnv = nullptr;
  Build(root, position, size, nTexture);
}

void TSkyDisc::Build(SoGroup* root, SbVec3f position, SbVec2f size, int nTexture) {
  SoGroup* pRoot = root;
  KX_ASSERT(pRoot);
  m_pRoot = AddSeparator(pRoot);
  // Added inside the separator ahead of the billboard, so the strong ambient lights the disc and
  // ends with the separator instead of reaching what is drawn after it.
  m_pEnv = AddWhiteEnvironment(m_pRoot, kDiscAmbient, false);
  m_pBB = new TBillboard(m_pRoot, position, size, 0.0f, DiscTexture(nTexture));
  KX_ASSERT(m_pBB);
}

void TSkyDisc::FaceViewer(const SbVec3f& viewer) { m_pBB->FaceTo(viewer, false); }

void TSkyDisc::UpdateXfCache(const SbViewportRegion& viewport, SoNode* root) {
  KX_ASSERT(m_pBB);
  m_pBB->UpdateXfCache(viewport, root);
}

void TSkyDisc::SetVisible(bool show) { m_pBB->SetVisible(show); }

TSun::TSun(SoGroup* root, SbVec3f position, SbVec2f size) : TSkyDisc(root, position, size, kSunTexture) {}

TMoon::TMoon(SoGroup* root, SbVec3f position, SbVec2f size) : TSkyDisc(root, position, size, kMoonTexture) {}

TStarSky::TStarSky(SoGroup* root, SbVec3f centre, float radius) {
  m_pSwitch = nullptr;
  m_pRoot = nullptr;
  Build(root, centre, radius);
}

void TStarSky::Build(SoGroup* root, SbVec3f centre, float radius) {
  SoGroup* pRoot = root;
  KX_ASSERT(pRoot);
  m_pSwitch = AddSwitch(pRoot);
  m_pRoot = AddSeparator(m_pSwitch);

  SoEnvironment* pEnv = new SoEnvironment;
  KX_ASSERT(pEnv);
  // The dim grey ambient and grey diffuse sit ahead of the points in the same separator, so every
  // star gets the same faint grey.
  pEnv->ambientColor.setValue(kStarGrey, kStarGrey, kStarGrey);
  pEnv->ambientIntensity = kStarAmbient;
  m_pRoot->addChild(pEnv);
  SoMaterial* pMat = new SoMaterial;
  pMat->diffuseColor.setValue(kStarGrey, kStarGrey, kStarGrey);
  m_pRoot->addChild(pMat);

  MakeStars(m_pRoot, kStarCount, radius, 0, centre);
}

void TStarSky::MakeStars(SoGroup* root, int count, float radius, int pointSize, SbVec3f centre) {
  SoGroup* pRoot = root;
  KX_ASSERT(pRoot);
  // At least one element is allocated; a count of zero or less then stores no coordinates, which
  // leaves the point set empty.
  SbVec3f* pPts = new SbVec3f[count > 0 ? count : 1];
  KX_ASSERT(pPts);

  SeedRandom15(GetTickCount());
  const double R = radius;
  for (int i = 0; i < count; ++i) {
    // Elevation first, then bearing: no star stands higher than 45 degrees.
    const double a = RandomUnit() * kPi * 0.5;
    const double b = RandomUnit() * 2.0 * kPi;
    // Every star lies at horizontal distance R from centre, and its height is R times sin(a). With
    // R 1000 and a 30 degrees, the star stands 500 above centre, at an elevation of about 26.6
    // degrees.
    pPts[i] = centre + SbVec3f(float(R * std::cos(b)), float(R * std::sin(b)), float(R * std::sin(a)));
  }

  SoDrawStyle* pDS = new SoDrawStyle;
  KX_ASSERT(pDS);
  pDS->pointSize = float(pointSize);
  pRoot->addChild(pDS);
  SoCoordinate3* pCoords = new SoCoordinate3;
  KX_ASSERT(pCoords);
  pCoords->point.setValues(0, count > 0 ? count : 0, pPts);
  pRoot->addChild(pCoords);
  SoPointSet* pSet = new SoPointSet;
  KX_ASSERT(pSet);
  pRoot->addChild(pSet);
  // setValues copies the points into the coordinate field, so the temporary array can be freed
  // here.
  delete[] pPts;
}

void TStarSky::SetVisible(bool show) {
  KX_ASSERT(m_pSwitch);
  ShowSwitch(m_pSwitch, show);
}
