/*
 * Helpers that each create one node, give it its settings and append it as the last child of the
 * given parent, returning it for the caller to keep or tune. Because each node is appended, the
 * order of calls fixes traversal order, so a transform or environment made here affects only the
 * siblings added after it.
 */
#include "scenery/SceneNodes.h"

#include <Inventor/nodes/SoEnvironment.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTransform.h>

#include "platform/System.h"

SoSeparator* AddSeparator(SoGroup* pParent) {
  SoSeparator* pSep = new SoSeparator;
  KX_ASSERT(pSep);
  pParent->addChild(pSep);
  return pSep;
}

SoSwitch* AddSwitch(SoGroup* pParent) {
  SoSwitch* pSwitch = new SoSwitch;
  KX_ASSERT(pSwitch);
  // Set explicitly so every child added later stays hidden until ShowSwitch is called.
  pSwitch->whichChild = SO_SWITCH_NONE;
  pParent->addChild(pSwitch);
  return pSwitch;
}

void ShowSwitch(SoSwitch* pSwitch, bool show) { pSwitch->whichChild = show ? SO_SWITCH_ALL : SO_SWITCH_NONE; }

// A switch set to a single child index reads as not shown.
bool IsSwitchShown(const SoSwitch* pSwitch) { return pSwitch->whichChild.getValue() == SO_SWITCH_ALL; }

SoEnvironment* AddWhiteEnvironment(SoGroup* pParent, float intensity, bool bOverride) {
  SoEnvironment* pEnv = new SoEnvironment;
  KX_ASSERT(pEnv);
  pEnv->ambientColor.setValue(1.0f, 1.0f, 1.0f);
  pEnv->ambientIntensity = intensity;
  if (bOverride) pEnv->setOverride(TRUE);
  pParent->addChild(pEnv);
  return pEnv;
}

SoTransform* AddTranslation(SoGroup* pParent, const SbVec3f& position) {
  SoTransform* pXf = new SoTransform;
  KX_ASSERT(pXf);
  pXf->translation.setValue(position);
  pParent->addChild(pXf);
  return pXf;
}

SoTransform* AddPlacement(SoGroup* pParent, const SbVec3f& position, float heading) {
  SoTransform* pXf = new SoTransform;
  KX_ASSERT(pXf);
  // SoTransform turns a point before it translates it, so the object turns about its own origin
  // and then moves to position.
  pXf->rotation.setValue(SbVec3f(0.0f, 0.0f, 1.0f), heading);
  pXf->translation.setValue(position);
  pParent->addChild(pXf);
  return pXf;
}
