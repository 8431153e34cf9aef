#include "scenery/TSFL.h"

#include <Inventor/nodes/SoBlinker.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoSeparator.h>

#include "platform/System.h"
#include "scenery/LightBatch.h"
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

TSFL::TSFL(SoGroup* root, SbVec3f position, SbVec2f size, float heading) : m_pBlinker(nullptr) {
  Build(root, position, size, heading);
}

void TSFL::Build(SoGroup* root, SbVec3f position, SbVec2f size, float heading) {
  SoGroup* pRoot = root;
  KX_ASSERT(pRoot);
  BuildFrame(pRoot, position, heading);

  const float z = 0.25f * size[0];

  // The sequencer runs for good; switching only shows or hides the lights.
  // It counts through as many steps as it has children, so it holds one
  // empty group a step: the flashers are drawn by the batch of the
  // assembly's lights, flasher i on step i.
  m_pBlinker = new SoBlinker;
  KX_ASSERT(m_pBlinker);
  m_pBlinker->speed = kBaseSpeed;
  for (int i = 0; i < FLASHER_COUNT; ++i) {
    SoGroup* pStep = new SoGroup;
    KX_ASSERT(pStep);
    m_pBlinker->addChild(pStep);
  }
  m_pRoot->addChild(m_pBlinker);

  // Every light after the sequencer goes into this one batch, which reads the step.
  TLightBatch* pBatch = TLightBatch::In(m_pRoot);
  pBatch->SetSequencer(m_pBlinker);
  // Step order runs from the farthest flasher toward the runway.
  for (int i = 0; i < FLASHER_COUNT; ++i) {
    AddLight(m_pRoot, SbVec3f(kStep * float(FLASHER_COUNT - i), 0.0f, z), size * kFlasherScale);
    TFixedLight* pFlasher = m_Lights.back();
    for (const TLight* pSprite : pFlasher->GetLights()) KX_ASSERT(pSprite->GetBatch() == pBatch);
    pFlasher->SetStep(i);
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

void TSFL::SetFrequency(double factor) {
  KX_ASSERT(m_pBlinker);
  m_pBlinker->speed = float(kBaseSpeed * factor);
}
