#pragma once
// Sequenced flashing lights: 30 flashers on the approach centre line lit one
// after another toward the runway, over steady side rows and a crossbar.
#include <Inventor/SbVec2f.h>
#include <Inventor/SbVec3f.h>

#include "scenery/ApproachLights.h"

class SoBlinker;
class SoGroup;

class TSFL : public TApproachLights {
 public:
  static constexpr int FLASHER_COUNT = 30;
  static constexpr int LIGHT_COUNT = 98;

  // Local +X runs away from the runway; heading in radians about +Z.
  // Hidden until switched on; the sequencer runs from construction on, and
  // switching shows or hides the lights alone.
  TSFL(SoGroup* root, SbVec3f position, SbVec2f size, float heading);

  // 1.0 gives one pass of the flashers every 2 s.
  void SetFrequency(double factor);

  SoBlinker* GetBlinker() const { return m_pBlinker; }

 private:
  void Build(SoGroup* root, SbVec3f position, SbVec2f size, float heading);

  SoBlinker* m_pBlinker;
};
