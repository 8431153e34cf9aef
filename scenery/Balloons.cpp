/*
 * Builds the balloon landmark once, from the constructor, as switch, separator, environment and
 * translation over one inner separator. In that separator a rotor about Z comes first, then the
 * balloon, then a placement and the airship. So the rotor turns both, and the placement's offset
 * swings the airship round the balloon. The airship carries its own rotor about X ahead of its
 * propeller. The switch and the outer translation are kept for showing, hiding and reporting the
 * position.
 */
#include "scenery/Balloons.h"

#include <Inventor/SbRotation.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoRotor.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTransform.h>

#include "archive/DataBanker.h"
#include "platform/System.h"
#include "scenery/SceneNodes.h"

namespace {
const float kAmbient = 0.5f;
const int kBalloonModel = 3210;
const int kHullModel = 3220;
const int kPropellerModel = 3225;
// One turn in 2000 s; the airship orbits with the balloon.
const float kBalloonSpeed = 0.0005f;
// A rotor built at angle 0 loses its axis: start the balloon a little off it.
const float kBalloonStartAngle = 0.01f;
// Rotor speed counts turns per second: 0.03 gives one propeller turn in about 33 s.
const float kPropellerSpeed = 0.03f;
const float kPropellerStartAngle = -0.1f;
const float kAirshipHeading = 0.5235988f;  // 30 degrees
// Offset in the turning frame: its 200 m in X and 500 m in Y put the airship on a circle of about
// 539 m radius about the balloon's axis.
const SbVec3f kAirshipOffset(-200.0f, 500.0f, 100.0f);
// Measured in the hull's frame, after the 30 degree placement.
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
  ShowSwitch(m_pSwitch, show);
}

bool TBalloons::IsVisible() const {
  KX_ASSERT(m_pSwitch);
  return IsSwitchShown(m_pSwitch);
}

// The translation Build set, which is the constructor's position.
SbVec3f TBalloons::GetPosition() const {
  KX_ASSERT(m_pXf);
  return m_pXf->translation.getValue();
}

void TBalloons::Build(SoGroup* root, SbVec3f position) {
  SoGroup* pRoot = root;
  KX_ASSERT(pRoot);
  KX_ASSERT(g_pDataBanker);

  m_pSwitch = AddSwitch(pRoot);
  SoSeparator* pSep = AddSeparator(m_pSwitch);
  AddWhiteEnvironment(pSep, kAmbient, true);
  m_pXf = AddTranslation(pSep, position);

  // Holds the rotor's turn, so it reaches nothing outside this group.
  SoSeparator* pGroup = new SoSeparator;
  KX_ASSERT(pGroup);
  pSep->addChild(pGroup);

  SoRotor* pRotor = new SoRotor;
  KX_ASSERT(pRotor);
  pRotor->rotation.setValue(SbVec3f(0.0f, 0.0f, 1.0f), kBalloonStartAngle);
  pRotor->speed = kBalloonSpeed;
  pGroup->addChild(pRotor);

  AddModel(pGroup, kBalloonModel, true);

  // Comes after the rotor, so the airship's offset is taken in the turning frame and traces the
  // orbit.
  AddPlacement(pGroup, kAirshipOffset, kAirshipHeading);

  pGroup->addChild(BuildZeppelin());
}

SoSeparator* TBalloons::BuildZeppelin() {
  SoSeparator* pRoot = new SoSeparator;
  KX_ASSERT(pRoot);

  AddModel(pRoot, kHullModel, true);

  // m_pXfZeppelin keeps this propeller translation.
  m_pXfZeppelin = AddTranslation(pRoot, kPropellerOffset);

  SoRotor* pRotor = new SoRotor;
  KX_ASSERT(pRotor);
  pRotor->rotation.setValue(SbVec3f(1.0f, 0.0f, 0.0f), kPropellerStartAngle);
  pRotor->speed = kPropellerSpeed;
  pRoot->addChild(pRotor);

  // The propeller is authored Z-up already.
  AddModel(pRoot, kPropellerModel, false);
  return pRoot;
}
