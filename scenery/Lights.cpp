#include "scenery/Lights.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/nodes/SoBlinker.h>
#include <Inventor/nodes/SoDrawStyle.h>
#include <Inventor/nodes/SoLevelOfDetail.h>
#include <Inventor/nodes/SoLightModel.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTexture2.h>
#include <Inventor/nodes/SoTransform.h>

#include "CommonCode/Billboards.h"
#include "archive/DataBanker.h"
#include "platform/System.h"

SoTexture2* g_pLightTextures[LIGHT_TYPE_COUNT] = {};

namespace {

const int kLightTextureList = 5700;
const int kLightTextureFirstId = 5710;
const int kLightTextureIdStep = 10;
// Square pixels of projected bounding box below which the outline replaces the sprite.
const float kOutlineScreenArea = 90.0f;
const float kHalfPi = 1.5707964f;
const float kPi = 3.1415927f;

// The texture of a light type; none for a type outside the table.
SoTexture2* LightTexture(int type) {
  if (type < 0 || type >= LIGHT_TYPE_COUNT) return nullptr;
  return g_pLightTextures[type];
}

}  // namespace

void InitLightTextures() {
  KX_ASSERT(g_pDataBanker);
  for (int t = 0; t < LIGHT_TYPE_COUNT; ++t) {
    SoTexture2* pTex = g_pDataBanker->GetTexture(kLightTextureList, kLightTextureFirstId + kLightTextureIdStep * t);
    KX_ASSERT(pTex);
    // Held for the run: every sprite of the type shares the node.
    pTex->ref();
    if (g_pLightTextures[t]) g_pLightTextures[t]->unref();
    g_pLightTextures[t] = pTex;
  }
}

TLight::TLight(SoGroup* root, SbVec3f position, SbVec2f size, int type) { Build(root, position, size, type); }

void TLight::Build(SoGroup* root, SbVec3f position, SbVec2f size, int type) {
  SoGroup* pRoot = root;
  KX_ASSERT(pRoot);
  m_pSwitch = nullptr;
  m_pBlinker = nullptr;
  m_pLOD = nullptr;
  m_pBBhi = nullptr;
  m_pBBlo = nullptr;
  m_nType = type;

  // A type outside the table has no texture and is refused here.
  SoTexture2* pTexture = LightTexture(type);
  KX_ASSERT(pTexture);

  m_pSwitch = new SoSwitch;
  KX_ASSERT(m_pSwitch);
  m_pSwitch->whichChild = STEADY;

  m_pLOD = new SoLevelOfDetail;
  KX_ASSERT(m_pLOD);
  m_pLOD->screenArea.setValue(kOutlineScreenArea);
  m_pSwitch->addChild(m_pLOD);

  // Each billboard keeps its state inside its own separator: no further one
  // around it, the sprites being drawn by the thousand every frame.
  m_pBBhi = new TBillboard(m_pLOD, position, size, 0.0f, pTexture);
  KX_ASSERT(m_pBBhi);

  m_pBBlo = new TBillboard(m_pLOD, position, size / 4.0f, 0.0f);
  KX_ASSERT(m_pBBlo);
  // A display list per sprite costs more to look up and replay than the
  // seven nodes cost to draw.
  m_pBBhi->GetShape()->renderCaching = SoSeparator::OFF;
  m_pBBlo->GetShape()->renderCaching = SoSeparator::OFF;
  SoDrawStyle* pStyle = m_pBBlo->GetDrawStyle();
  pStyle->style = SoDrawStyle::LINES;
  pStyle->lineWidth = 2.0f;
  m_pBBlo->GetMaterial()->diffuseColor.setValue(LightColor(type));
  m_pBBlo->GetLightModel()->model = SoLightModel::BASE_COLOR;

  pRoot->addChild(m_pSwitch);
}

SbColor TLight::LightColor(int type) {
  switch (unsigned(type)) {
    case ltWhite:
      return SbColor(1.0f, 1.0f, 1.0f);
    case ltRed:
      return SbColor(1.0f, 0.0f, 0.0f);
    case ltGreen:
      return SbColor(0.0f, 1.0f, 0.0f);
    case ltBlue:
      return SbColor(0.0f, 0.0f, 1.0f);
    case ltYellow:
      return SbColor(1.0f, 1.0f, 0.0f);
    case ltWarmWhite:
      return SbColor(1.0f, 235.0f / 255.0f, 200.0f / 255.0f);
    default:
      return SbColor(0.9f, 0.9f, 0.9f);
  }
}

// Writes only a change: every write invalidates the caches up to the root.
void TLight::Show(int which) {
  if (m_pSwitch->whichChild.getValue() != which) m_pSwitch->whichChild = which;
}

// The blinker's own whichChild follows its clock and a value written to it
// lands only when the scene library runs its queues, so it only ever blinks;
// it is made for the lights that blink and hangs beside the steady child.
SoBlinker* TLight::Blinker() {
  if (!m_pBlinker) {
    m_pBlinker = new SoBlinker;
    KX_ASSERT(m_pBlinker);
    m_pBlinker->on = FALSE;
    m_pBlinker->addChild(m_pLOD);
    m_pSwitch->addChild(m_pBlinker);
  }
  return m_pBlinker;
}

void TLight::SwitchOn(bool on) {
  if (m_pBlinker && m_pBlinker->on.getValue()) m_pBlinker->on = FALSE;
  Show(on ? STEADY : SO_SWITCH_NONE);
}

void TLight::SetBlink(bool blink) {
  if (blink) {
    Blinker()->on = TRUE;
    Show(BLINKING);
  } else if (m_pBlinker) {
    if (m_pBlinker->on.getValue()) m_pBlinker->on = FALSE;
    if (m_pSwitch->whichChild.getValue() == BLINKING) Show(STEADY);
  }
}

void TLight::SetBlinkSpeed(float speed) { Blinker()->speed = speed; }

SbVec3f TLight::GetPosition() const { return m_pBBhi->GetPosition(); }

SbVec3f TLight::GetNormal() const { return m_pBBhi->GetDirection(); }

void TLight::UpdateXfCache(const SbViewportRegion& viewport, SoNode* root) {
  SoNode* pRoot = root;
  KX_ASSERT(pRoot);
  KX_ASSERT(m_pBBhi);
  m_pBBhi->UpdateXfCache(viewport, pRoot);
  KX_ASSERT(m_pBBlo);
  m_pBBlo->UpdateXfCache(viewport, pRoot);
}

void TLight::FaceViewer(const SbVec3f& viewer) {
  m_pBBhi->FaceTo(viewer, false);
  m_pBBlo->FaceTo(viewer, true);
}

TStaticLight::TStaticLight(SoGroup* root, SbVec3f position, SbVec2f size, int type)
    : TLight(root, position, size, type) {}

TStaticTwinLight::TStaticTwinLight(SoGroup* root, SbVec3f position, SbVec2f size, int type0, int type1) {
  Build(root, position, size, type0, type1);
}

void TStaticTwinLight::Build(SoGroup* root, SbVec3f position, SbVec2f size, int type0, int type1) {
  m_pSwitch = nullptr;
  m_pRoot = nullptr;
  m_pLights[0] = m_pLights[1] = nullptr;
  SoGroup* pRoot = root;
  KX_ASSERT(pRoot);

  m_pRoot = new SoSeparator;
  KX_ASSERT(m_pRoot);
  pRoot->addChild(m_pRoot);

  SoTransform* pXf = new SoTransform;
  KX_ASSERT(pXf);
  m_pRoot->addChild(pXf);
  pXf->translation.setValue(position);

  // Shows no side until the first Update.
  m_pSwitch = new SoSwitch;
  KX_ASSERT(m_pSwitch);
  m_pRoot->addChild(m_pSwitch);

  SoSeparator* pSep = new SoSeparator;
  KX_ASSERT(pSep);
  m_pSwitch->addChild(pSep);
  TStaticLight* pLight = new TStaticLight(pSep, SbVec3f(0.0f, 0.0f, 0.0f), size, type0);
  KX_ASSERT(pLight);
  m_pLights[0] = pLight;

  pSep = new SoSeparator;
  KX_ASSERT(pSep);
  m_pSwitch->addChild(pSep);
  pXf = new SoTransform;
  KX_ASSERT(pXf);
  pXf->rotation.setValue(SbVec3f(0.0f, 0.0f, 1.0f), kPi);
  pSep->addChild(pXf);
  pLight = new TStaticLight(pSep, SbVec3f(0.0f, 0.0f, 0.0f), size, type1);
  KX_ASSERT(pLight);
  m_pLights[1] = pLight;
}

void TStaticTwinLight::SwitchOn(bool on) {
  m_pLights[0]->SwitchOn(on);
  m_pLights[1]->SwitchOn(on);
}

void TStaticTwinLight::Update(const SbVec3f& viewer) {
  // Always against side 0's start-up facing: turning never changes the cache.
  const SbVec3f position = m_pLights[0]->GetPosition();
  const SbVec3f normal = m_pLights[0]->GetNormal();
  const float d = normal.dot(viewer - position);
  const int side = d > 0.0f ? 0 : 1;
  if (m_pSwitch->whichChild.getValue() != side) m_pSwitch->whichChild = side;
  m_pLights[side]->FaceViewer(viewer);
}

void TStaticTwinLight::UpdateXfCache(const SbViewportRegion& viewport, SoNode* root) {
  KX_ASSERT(m_pLights[0]);
  m_pLights[0]->UpdateXfCache(viewport, root);
  KX_ASSERT(m_pLights[1]);
  m_pLights[1]->UpdateXfCache(viewport, root);
}

TFixedLight::TFixedLight(SoGroup* pRootParent, SbVec3f position, SbVec2f size, int type) {
  KX_ASSERT(pRootParent);
  SoSeparator* pRoot = new SoSeparator;
  KX_ASSERT(pRoot);
  pRootParent->addChild(pRoot);

  SoTransform* pXf = new SoTransform;
  KX_ASSERT(pXf);
  pXf->translation.setValue(position);
  pRoot->addChild(pXf);

  // Each turn acts in the frame of the one before: A upright in X-Z, B in Y-Z, C flat.
  const SbVec3f axes[3] = {SbVec3f(0.0f, 0.0f, 0.0f), SbVec3f(0.0f, 0.0f, 1.0f), SbVec3f(1.0f, 0.0f, 0.0f)};
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      pXf = new SoTransform;
      KX_ASSERT(pXf);
      pXf->rotation.setValue(axes[i], kHalfPi);
      pRoot->addChild(pXf);
    }
    TLight* pLight = new TLight(pRoot, SbVec3f(0.0f, 0.0f, 0.0f), size, type);
    KX_ASSERT(pLight);
    pLight->SwitchOn(false);
    m_Lights.push_back(pLight);
  }
}

void TFixedLight::SwitchOn(bool on) {
  for (TLight* pLight : m_Lights) pLight->SwitchOn(on);
}

void TFixedLight::SetBlink(bool blink) {
  for (TLight* pLight : m_Lights) pLight->SetBlink(blink);
}

void TFixedLight::SetBlinkSpeed(float speed) {
  for (TLight* pLight : m_Lights) pLight->SetBlinkSpeed(speed);
}
