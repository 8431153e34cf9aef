#include "scenery/Balloons.h"

#include <Inventor/SbRotation.h>
#include <Inventor/nodes/SoEnvironment.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoRotor.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTransform.h>

#include "archive/DataBanker.h"
#include "platform/System.h"

namespace {
const int kBalloonModel = 3210;
const int kHullModel = 3220;
const int kPropellerModel = 3225;
// One turn in 2000 s; the airship orbits with the balloon.
const float kBalloonSpeed = 0.0005f;
// A rotor built at angle 0 loses its axis: start the balloon a little off it.
const float kBalloonStartAngle = 0.01f;
const float kPropellerSpeed = 0.03f;
const float kPropellerStartAngle = -0.1f;
const float kAirshipHeading = 0.5235988f;  // 30 degrees
const SbVec3f kAirshipOffset(-200.0f, 500.0f, 100.0f);
const SbVec3f kPropellerOffset(20.0f, 0.0f, 6.75f);

// Models the archive lacks are left out: a null child would crash the graph.
void AddModel(SoGroup* pParent, int nListId, bool bTurn) {
  SoSeparator* pModel = g_pDataBanker->GetShape(nListId, bTurn);
  if (pModel) pParent->addChild(pModel);
}
}  // namespace

TBalloons::TBalloons(SoGroup* root, SbVec3f position) {
  SoGroup* pRoot = root;
  KX_ASSERT(pRoot);
  m_pXf = nullptr;
  m_pXfZeppelin = nullptr;
  m_pSwitch = nullptr;
  Build(root, position);
}

void TBalloons::SetVisible(bool show) {
  KX_ASSERT(m_pSwitch);
  m_pSwitch->whichChild = show ? SO_SWITCH_ALL : SO_SWITCH_NONE;
}

bool TBalloons::IsVisible() const {
  KX_ASSERT(m_pSwitch);
  return m_pSwitch->whichChild.getValue() == SO_SWITCH_ALL;
}

SbVec3f TBalloons::GetPosition() const {
  KX_ASSERT(m_pXf);
  return m_pXf->translation.getValue();
}

void TBalloons::Build(SoGroup* root, SbVec3f position) {
  SoGroup* pRoot = root;
  KX_ASSERT(pRoot);
  KX_ASSERT(g_pDataBanker);

  m_pSwitch = new SoSwitch;
  KX_ASSERT(m_pSwitch);
  m_pSwitch->whichChild = SO_SWITCH_NONE;
  pRoot->addChild(m_pSwitch);

  SoSeparator* pSep = new SoSeparator;
  KX_ASSERT(pSep);
  m_pSwitch->addChild(pSep);

  SoEnvironment* pEnv = new SoEnvironment;
  KX_ASSERT(pEnv);
  pEnv->ambientColor.setValue(1.0f, 1.0f, 1.0f);
  pEnv->ambientIntensity = 0.5f;
  pEnv->setOverride(TRUE);
  pSep->addChild(pEnv);

  m_pXf = new SoTransform;
  KX_ASSERT(m_pXf);
  m_pXf->translation.setValue(position);
  pSep->addChild(m_pXf);

  SoSeparator* pGroup = new SoSeparator;
  KX_ASSERT(pGroup);
  pSep->addChild(pGroup);

  SoRotor* pRotor = new SoRotor;
  KX_ASSERT(pRotor);
  pRotor->rotation.setValue(SbVec3f(0.0f, 0.0f, 1.0f), kBalloonStartAngle);
  pRotor->speed = kBalloonSpeed;
  pGroup->addChild(pRotor);

  AddModel(pGroup, kBalloonModel, true);

  SoTransform* pXf = new SoTransform;
  KX_ASSERT(pXf);
  pXf->rotation.setValue(SbVec3f(0.0f, 0.0f, 1.0f), kAirshipHeading);
  pXf->translation.setValue(kAirshipOffset);
  pGroup->addChild(pXf);

  pGroup->addChild(BuildZeppelin());
}

SoSeparator* TBalloons::BuildZeppelin() {
  SoSeparator* pRoot = new SoSeparator;
  KX_ASSERT(pRoot);

  AddModel(pRoot, kHullModel, true);

  m_pXfZeppelin = new SoTransform;
  KX_ASSERT(m_pXfZeppelin);
  m_pXfZeppelin->translation.setValue(kPropellerOffset);
  pRoot->addChild(m_pXfZeppelin);

  SoRotor* pRotor = new SoRotor;
  KX_ASSERT(pRotor);
  pRotor->rotation.setValue(SbVec3f(1.0f, 0.0f, 0.0f), kPropellerStartAngle);
  pRotor->speed = kPropellerSpeed;
  pRoot->addChild(pRotor);

  // The propeller is authored Z-up already.
  AddModel(pRoot, kPropellerModel, false);
  return pRoot;
}
