#include "scenery/TSFL.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/nodes/SoBlinker.h>
#include <Inventor/nodes/SoEnvironment.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTransform.h>

#include "platform/System.h"
#include "scenery/Lights.h"

namespace {

const float kStep = 30.0f;
// Passes of the flasher sequence per second at the factor 1.
const float kBaseSpeed = 0.5f;
const float kSideOffset = 3.0f;
const float kCrossbarX = 300.0f;
const int kCrossbarLightsPerSide = 4;
const float kCrossbarSpacing = 10.0f;
const float kFlasherScale = 3.0f;

}  // namespace

TSFL::TSFL(SoGroup* root, SbVec3f position, SbVec2f size, float heading)
    : m_bOn(false), m_pRoot(nullptr), m_pXf(nullptr), m_pEnv(nullptr), m_pBlinker(nullptr) {
  Build(root, position, size, heading);
}

void TSFL::Build(SoGroup* root, SbVec3f position, SbVec2f size, float heading) {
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

  // The sequencer runs for good; switching only shows or hides the flashers' sprites.
  m_pBlinker = new SoBlinker;
  KX_ASSERT(m_pBlinker);
  m_pBlinker->speed = kBaseSpeed;
  m_pRoot->addChild(m_pBlinker);

  // Child order runs from the farthest flasher toward the runway.
  for (int i = 0; i < FLASHER_COUNT; ++i) {
    SoSeparator* pSep = new SoSeparator;
    KX_ASSERT(pSep);
    AddLight(pSep, SbVec3f(kStep * float(FLASHER_COUNT - i), 0.0f, z), size * kFlasherScale);
    m_pBlinker->addChild(pSep);
  }
  for (int j = 0; j < FLASHER_COUNT; ++j) {
    AddLight(m_pRoot, SbVec3f(kStep * float(j), +kSideOffset, z), size);
    AddLight(m_pRoot, SbVec3f(kStep * float(j), -kSideOffset, z), size);
  }
  for (int j = 0; j < kCrossbarLightsPerSide; ++j) {
    const float y = kCrossbarSpacing * float(j + 1);
    AddLight(m_pRoot, SbVec3f(kCrossbarX, +y, z), size);
    AddLight(m_pRoot, SbVec3f(kCrossbarX, -y, z), size);
  }
}

void TSFL::AddLight(SoGroup* parent, const SbVec3f& at, const SbVec2f& size) {
  TFixedLight* pLight = new TFixedLight(parent, at, size, ltWhite);
  KX_ASSERT(pLight);
  m_Lights.push_back(pLight);
}

void TSFL::SwitchOn(bool on) {
  m_bOn = on;
  for (TFixedLight* pLight : m_Lights) pLight->SwitchOn(on);
}

void TSFL::SetFrequency(double factor) {
  KX_ASSERT(m_pBlinker);
  m_pBlinker->speed = float(kBaseSpeed * factor);
}

// The lights never turn.
void TSFL::UpdateXfCache(const SbViewportRegion&, SoNode*) {}

void TSFL::Update(const SbVec3f&) {}
