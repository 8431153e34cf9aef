/*
 * Lays out Calvert approach lights in the frame the base class places at position and heading. The
 * centre line holds singles, then pairs, then triples, and six crossbars cross it. Every light is
 * raised by a quarter of the light width.
 */
#include "scenery/TCalvert.h"

#include <Inventor/nodes/SoSeparator.h>

#include "platform/System.h"

namespace {

const float kStep = 30.0f;
const int kPositionsPerGroup = 10;
const float kPairOffset = 2.0f;
const int kCrossbars = 6;
const float kCrossbarFirst = 120.0f;
const float kCrossbarStep = 150.0f;

}  // namespace

TCalvert::TCalvert(SoGroup* root, SbVec3f position, SbVec2f size, float heading) {
  Build(root, position, size, heading);
}

void TCalvert::Build(SoGroup* root, SbVec3f position, SbVec2f size, float heading) {
  SoGroup* pRoot = root;
  KX_ASSERT(pRoot);
  BuildFrame(pRoot, position, heading);

  const float z = 0.25f * size[0];
  // Centre line: singles, then pairs, then triples, 30 m apart from the origin out.
  for (int i = 0; i < kPositionsPerGroup; ++i) AddLight(m_pRoot, SbVec3f(kStep * float(i), 0.0f, z), size);
  for (int i = 0; i < kPositionsPerGroup; ++i) {
    const float x = 300.0f + kStep * float(i);
    AddLight(m_pRoot, SbVec3f(x, +kPairOffset, z), size);
    AddLight(m_pRoot, SbVec3f(x, -kPairOffset, z), size);
  }
  for (int i = 0; i < kPositionsPerGroup; ++i) {
    const float x = 600.0f + kStep * float(i);
    AddLight(m_pRoot, SbVec3f(x, +kPairOffset, z), size);
    AddLight(m_pRoot, SbVec3f(x, 0.0f, z), size);
    AddLight(m_pRoot, SbVec3f(x, -kPairOffset, z), size);
  }
  // Crossbars widen with distance: 4 + k lights a side, 5 m apart.
  for (int k = 0; k < kCrossbars; ++k) {
    const float x = kCrossbarFirst + kCrossbarStep * float(k);
    for (int j = 0; j <= 3 + k; ++j) {
      const float y = 5.0f * float(j + 1) + 2.5f * float(k);
      AddLight(m_pRoot, SbVec3f(x, +y, z), size);
      AddLight(m_pRoot, SbVec3f(x, -y, z), size);
    }
  }
}
