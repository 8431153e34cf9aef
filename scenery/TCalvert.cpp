#include "scenery/TCalvert.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/nodes/SoEnvironment.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTransform.h>

#include "platform/System.h"
#include "scenery/Lights.h"

namespace {

const float kStep = 30.0f;
const int kPositionsPerGroup = 10;
const float kPairOffset = 2.0f;
const int kCrossbars = 6;
const float kCrossbarFirst = 120.0f;
const float kCrossbarStep = 150.0f;

}  // namespace

TCalvert::TCalvert(SoGroup* root, SbVec3f position, SbVec2f size, float heading)
    : m_bOn(false), m_pRoot(nullptr), m_pXf(nullptr), m_pEnv(nullptr) {
  Build(root, position, size, heading);
}

void TCalvert::Build(SoGroup* root, SbVec3f position, SbVec2f size, float heading) {
  SoGroup* pRoot = root;
  KX_ASSERT(pRoot);
  m_pRoot = new SoSeparator;
  KX_ASSERT(m_pRoot);
  pRoot->addChild(m_pRoot);

  // Its own environment keeps the lights bright by day and night.
  m_pEnv = new SoEnvironment;
  KX_ASSERT(m_pEnv);
  m_pEnv->ambientColor.setValue(1.0f, 1.0f, 1.0f);
  m_pEnv->ambientIntensity = 5.0f;
  m_pEnv->setOverride(TRUE);
  m_pRoot->addChild(m_pEnv);

  m_pXf = new SoTransform;
  KX_ASSERT(m_pXf);
  m_pXf->rotation.setValue(SbVec3f(0.0f, 0.0f, 1.0f), heading);
  m_pXf->translation.setValue(position);
  m_pRoot->addChild(m_pXf);

  const float z = 0.25f * size[0];
  // Centre line: singles, then pairs, then triples, 30 m apart from the origin out.
  for (int i = 0; i < kPositionsPerGroup; ++i) AddLight(SbVec3f(kStep * float(i), 0.0f, z), size);
  for (int i = 0; i < kPositionsPerGroup; ++i) {
    const float x = 300.0f + kStep * float(i);
    AddLight(SbVec3f(x, +kPairOffset, z), size);
    AddLight(SbVec3f(x, -kPairOffset, z), size);
  }
  for (int i = 0; i < kPositionsPerGroup; ++i) {
    const float x = 600.0f + kStep * float(i);
    AddLight(SbVec3f(x, +kPairOffset, z), size);
    AddLight(SbVec3f(x, 0.0f, z), size);
    AddLight(SbVec3f(x, -kPairOffset, z), size);
  }
  // Crossbars widen with distance: 4 + k lights a side, 5 m apart.
  for (int k = 0; k < kCrossbars; ++k) {
    const float x = kCrossbarFirst + kCrossbarStep * float(k);
    for (int j = 0; j <= 3 + k; ++j) {
      const float y = 5.0f * float(j + 1) + 2.5f * float(k);
      AddLight(SbVec3f(x, +y, z), size);
      AddLight(SbVec3f(x, -y, z), size);
    }
  }
}

void TCalvert::AddLight(const SbVec3f& at, const SbVec2f& size) {
  TFixedLight* pLight = new TFixedLight(m_pRoot, at, size, ltWhite);
  KX_ASSERT(pLight);
  m_Lights.push_back(pLight);
}

void TCalvert::SwitchOn(bool on) {
  m_bOn = on;
  for (TFixedLight* pLight : m_Lights) pLight->SwitchOn(on);
}

// The lights never turn.
void TCalvert::UpdateXfCache(const SbViewportRegion&, SoNode*) {}

void TCalvert::Update(const SbVec3f&) {}
