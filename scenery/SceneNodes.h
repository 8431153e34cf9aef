#pragma once
// Small builders for the nodes the scenery objects all start with: a separator
// or a switch hung under a parent, a white ambient environment, a placement.
#include <Inventor/SbVec3f.h>

class SoEnvironment;
class SoGroup;
class SoSeparator;
class SoSwitch;
class SoTransform;

SoSeparator* AddSeparator(SoGroup* pParent);
// Hidden when built.
SoSwitch* AddSwitch(SoGroup* pParent);
// All of the switch's children or none.
void ShowSwitch(SoSwitch* pSwitch, bool show);
bool IsSwitchShown(const SoSwitch* pSwitch);
// White ambient light; with bOverride it holds whatever the scene's environment says.
SoEnvironment* AddWhiteEnvironment(SoGroup* pParent, float intensity, bool bOverride);
SoTransform* AddTranslation(SoGroup* pParent, const SbVec3f& position);
// Turned heading radians about +Z, then moved to position.
SoTransform* AddPlacement(SoGroup* pParent, const SbVec3f& position, float heading);
