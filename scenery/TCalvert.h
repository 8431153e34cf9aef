#pragma once
// Calvert approach lights: a 900 m white centre line with six widening
// crossbars, 138 omnidirectional lights switched as one.
#include <Inventor/SbVec2f.h>
#include <Inventor/SbVec3f.h>

#include "scenery/ApproachLights.h"

class SoGroup;

class TCalvert : public TApproachLights {
 public:
  static constexpr int LIGHT_COUNT = 138;

  // Local +X runs away from the runway; heading in radians about +Z. Hidden until switched on.
  TCalvert(SoGroup* root, SbVec3f position, SbVec2f size, float heading);

 private:
  void Build(SoGroup* root, SbVec3f position, SbVec2f size, float heading);
};
