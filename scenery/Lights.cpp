/*
 * Builds the light sprites the scenery places. Each light is one entry in a batch node and keeps
 * only that batch and its index, so every switch, blink, step and selection call is passed on to
 * the batch. UpdateXfCache must run before FaceViewer or a twin's Update, because both read the
 * world position, facing and rotations it caches. Twin and fixed lights are two or three such
 * entries, placed by frames in one batch, and their calls go out to each part.
 */
#include "scenery/Lights.h"

#include <Inventor/SbRotation.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoTexture2.h>

#include "archive/DataBanker.h"
#include "platform/System.h"
#include "scenery/LightBatch.h"

// Indexed by TLightType; each entry holds the one reference InitLightTextures takes on it.
SoTexture2* g_pLightTextures[LIGHT_TYPE_COUNT] = {};

namespace {

const int kLightTextureList = 5700;
const int kLightTextureFirstId = 5710;
const int kLightTextureIdStep = 10;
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
    // Type t is read as user id 5710 + 10·t from list 5700, so type 5 (warm white) is id 5760.
    SoTexture2* pTex = g_pDataBanker->GetTexture(kLightTextureList, kLightTextureFirstId + kLightTextureIdStep * t);
    KX_ASSERT(pTex);
    // Held for the run: every sprite of the type shares the node.
    pTex->ref();
    // The new node is referenced before the old one is released, so a repeat call that gets the
    // same node back never lets its count reach zero.
    if (g_pLightTextures[t]) g_pLightTextures[t]->unref();
    g_pLightTextures[t] = pTex;
  }
}

namespace {

SbMatrix Move(const SbVec3f& translation) {
  SbMatrix m;
  m.setTranslate(translation);
  return m;
}

SbMatrix Turn(const SbVec3f& axis, float angle) {
  SbMatrix m;
  m.setRotate(SbRotation(axis, angle));
  return m;
}

}  // namespace

SbColor LightColor(int type) {
  // The cast turns a negative type into a large unsigned value, so it falls to the default grey
  // like a type past the table: -1 gives (0.9, 0.9, 0.9).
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
      // Full red with green 235/255 ≈ 0.92 and blue 200/255 ≈ 0.78.
      return SbColor(1.0f, 235.0f / 255.0f, 200.0f / 255.0f);
    default:
      return SbColor(0.9f, 0.9f, 0.9f);
  }
}

TLight::TLight(SoGroup* root, SbVec3f position, SbVec2f size, int type) {
  SoGroup* pRoot = root;
  KX_ASSERT(pRoot);
  // Checked before a batch is made for it.
  SoTexture2* pTexture = LightTexture(type);
  KX_ASSERT(pTexture);
  Build(TLightBatch::In(pRoot), SbMatrix::identity(), position, size, type);
}

TLight::TLight(TLightBatch* batch, const SbMatrix& frame, SbVec3f position, SbVec2f size, int type) {
  Build(batch, frame, position, size, type);
}

void TLight::Build(TLightBatch* batch, const SbMatrix& frame, SbVec3f position, SbVec2f size, int type) {
  KX_ASSERT(batch);
  m_pBatch = batch;
  m_nType = type;
  // A type outside the table has no texture and is refused here.
  SoTexture2* pTexture = LightTexture(type);
  KX_ASSERT(pTexture);
  // The batch's index is the light's only handle; every later call goes through it.
  m_nIndex = m_pBatch->Add(frame, position, size, type);
  // Stays identity until UpdateXfCache fills it with the outline's world rotation.
  m_OutlineR1 = SbRotation::identity();
}

bool TLight::IsOn() const { return m_pBatch->IsOn(m_nIndex); }

// A blink flag left set on a switched-off light does not count as blinking.
bool TLight::IsBlinking() const { return m_pBatch->IsOn(m_nIndex) && m_pBatch->IsBlinking(m_nIndex); }

void TLight::SwitchOn(bool on) {
  // Blinking is cleared first, so a switched light shows steadily; the batch skips writes that
  // change nothing.
  m_pBatch->SetBlink(m_nIndex, false);
  m_pBatch->SetOn(m_nIndex, on);
}

void TLight::SetBlink(bool blink) {
  if (blink) {
    m_pBatch->SetBlink(m_nIndex, true);
    m_pBatch->SetOn(m_nIndex, true);
  } else {
    m_pBatch->SetBlink(m_nIndex, false);
  }
}

void TLight::SetBlinkSpeed(float speed) { m_pBatch->SetBlinkSpeed(m_nIndex, speed); }

void TLight::SetStep(int step) { m_pBatch->SetStep(m_nIndex, step); }

void TLight::Select(bool selected) { m_pBatch->SetSelected(m_nIndex, selected); }

void TLight::UpdateXfCache(const SbViewportRegion& viewport, SoNode* root) {
  SoNode* pRoot = root;
  KX_ASSERT(pRoot);
  // The frame just above the light's own transform, then through it.
  const SbMatrix parent = m_pBatch->GetFrame(m_nIndex) * m_pBatch->WorldMatrix(viewport, pRoot);
  (m_pBatch->GetPlacement(m_nIndex, false) * parent).getTransform(m_XfCache.T1, m_XfCache.R1, m_XfCache.S1, m_XfCache.SO1);
  SbVec3f t, s;
  SbRotation so;
  (m_pBatch->GetPlacement(m_nIndex, true) * parent).getTransform(t, m_OutlineR1, s, so);
  parent.getTransform(m_XfCache.T2, m_XfCache.R2, m_XfCache.S2, m_XfCache.SO2);
  m_XfCache.R2inv = m_XfCache.R2.inverse();
  SbVec3f front, origin;
  // Mapping two points and subtracting cancels the translation and leaves the parent's -Y axis in
  // world space. Normalizing removes its scale. The light's own turn is left out, so dir stays the
  // facing it was built with.
  parent.multVecMatrix(SbVec3f(0.0f, -1.0f, 0.0f), front);
  parent.multVecMatrix(SbVec3f(0.0f, 0.0f, 0.0f), origin);
  m_XfCache.dir = front - origin;
  m_XfCache.dir.normalize();
}

void TLight::FaceViewer(const SbVec3f& viewer) {
  // The cached world orientation turned in world space, seen from the frame
  // above the light's transform: freely for the sprite, about the vertical
  // for the outline.
  const SbVec3f v = viewer - m_XfCache.T1;
  // Dropping Z keeps only the horizontal direction to the viewer.
  const SbVec3f upright(v[0], v[1], 0.0f);
  const SbRotation sprite = m_XfCache.R1 * SbRotation(m_XfCache.dir, v) * m_XfCache.R2inv;
  const SbRotation outline = m_OutlineR1 * SbRotation(m_XfCache.dir, upright) * m_XfCache.R2inv;
  m_pBatch->SetRotations(m_nIndex, sprite, outline);
}

TStaticLight::TStaticLight(SoGroup* root, SbVec3f position, SbVec2f size, int type)
    : TLight(root, position, size, type) {}

TStaticLight::TStaticLight(TLightBatch* batch, const SbMatrix& frame, SbVec3f position, SbVec2f size, int type)
    : TLight(batch, frame, position, size, type) {}

TStaticTwinLight::TStaticTwinLight(SoGroup* root, SbVec3f position, SbVec2f size, int type0, int type1) {
  Build(root, position, size, type0, type1);
}

void TStaticTwinLight::Build(SoGroup* root, SbVec3f position, SbVec2f size, int type0, int type1) {
  m_nSide = -1;
  m_pLights[0] = m_pLights[1] = nullptr;
  SoGroup* pRoot = root;
  KX_ASSERT(pRoot);
  KX_ASSERT(LightTexture(type0) && LightTexture(type1));
  TLightBatch* pBatch = TLightBatch::In(pRoot);

  // Side 1 is side 0 turned half round the vertical.
  const SbMatrix at = Move(position);
  const SbVec3f origin(0.0f, 0.0f, 0.0f);
  // Turn acts before Move, so side 1 stands at the same point, turned 180° about its own Z axis.
  const SbMatrix frames[2] = {at, Turn(SbVec3f(0.0f, 0.0f, 1.0f), kPi) * at};
  const int types[2] = {type0, type1};
  for (int side = 0; side < 2; ++side) {
    // Each side sits at the origin of its frame, because the frame already holds the position.
    TStaticLight* pLight = new TStaticLight(pBatch, frames[side], origin, size, types[side]);
    KX_ASSERT(pLight);
    // No side shows until the first Update.
    pLight->Select(false);
    m_pLights[side] = pLight;
  }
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
  // Worked case: with normal (0,-1,0) and the viewer 10 along -Y, d = 10 and side 0 is chosen. A d
  // of exactly 0 picks side 1.
  const int side = d > 0.0f ? 0 : 1;
  // Selection is written only when the side flips, so a still viewer costs one FaceViewer per
  // frame.
  if (side != m_nSide) {
    m_nSide = side;
    m_pLights[side]->Select(true);
    m_pLights[1 - side]->Select(false);
  }
  m_pLights[side]->FaceViewer(viewer);
}

void TStaticTwinLight::UpdateXfCache(const SbViewportRegion& viewport, SoNode* root) {
  KX_ASSERT(m_pLights[0]);
  // Both sides need a cache: Update reads side 0's, and either side may be turned by FaceViewer.
  m_pLights[0]->UpdateXfCache(viewport, root);
  KX_ASSERT(m_pLights[1]);
  m_pLights[1]->UpdateXfCache(viewport, root);
}

TFixedLight::TFixedLight(SoGroup* pRootParent, SbVec3f position, SbVec2f size, int type) {
  KX_ASSERT(pRootParent);
  KX_ASSERT(LightTexture(type));
  TLightBatch* pBatch = TLightBatch::In(pRootParent);

  // Each turn acts in the frame of the one before: A upright in X-Z, B in Y-Z, C flat.
  SbMatrix frame = Move(position);
  // Entry 0 is never used as an axis: the first sprite takes the unturned frame.
  const SbVec3f axes[3] = {SbVec3f(0.0f, 0.0f, 0.0f), SbVec3f(0.0f, 0.0f, 1.0f), SbVec3f(1.0f, 0.0f, 0.0f)};
  for (int i = 0; i < 3; ++i) {
    // Pre-multiplying applies the new turn inside the previous frame. Sprite 1 is turned 90° about
    // Z and then moved to position. Sprite 2 adds a further 90° about that turned frame's X axis.
    if (i > 0) frame = Turn(axes[i], kHalfPi) * frame;
    TLight* pLight = new TLight(pBatch, frame, SbVec3f(0.0f, 0.0f, 0.0f), size, type);
    KX_ASSERT(pLight);
    // SwitchOn(false) also clears blinking, so the three entries start hidden and steady.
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

void TFixedLight::SetStep(int step) {
  for (TLight* pLight : m_Lights) pLight->SetStep(step);
}
