/*
 * Builds under the given root a switch, hidden at first, holding a translation to the position and
 * four sub-switches of archive models: apron, power, water and aircraft. SetVisible shows or hides
 * the whole group, showing the apron with it; NextLevel steps a level from 0 to 3 and round again,
 * showing one more sub-switch per level.
 */
#include "scenery/ATZ.h"

#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTransform.h>

#include "archive/DataBanker.h"
#include "platform/System.h"

namespace {
const int kApronModel = 3110;
const int kPowerModel = 3120;
const int kWaterModel = 3125;
const int kAircraftModel = 3115;
// NextLevel wraps past this level back to 0.
const int kLastLevel = 3;

// Models the archive lacks are left out: a null child would crash the graph.
void AddModel(SoGroup* pParent, int nListId) {
  SoSeparator* pModel = g_pDataBanker->GetShape(nListId, true);
  if (pModel) pParent->addChild(pModel);
}

SoSwitch* NewSwitch() {
  SoSwitch* pSwitch = new SoSwitch;
  if (pSwitch) pSwitch->whichChild = SO_SWITCH_NONE;
  return pSwitch;
}
}  // namespace

TATZ::TATZ(SoGroup* root, SbVec3f position) {
  SoGroup* pRoot = root;
  KX_ASSERT(pRoot);
  m_nLevel = 0;
  m_pXf = nullptr;
  m_pSwitch = nullptr;
  m_pSwApron = nullptr;
  m_pSwPower = nullptr;
  m_pSwWater = nullptr;
  m_pSwAircrafts = nullptr;
  Build(root, position);
}

void TATZ::SetVisible(bool show) {
  KX_ASSERT(m_pSwitch);
  // Showing leaves the power, water and aircraft switches as NextLevel last set them; hiding
  // leaves every sub-switch as it is.
  m_pSwitch->whichChild = show ? SO_SWITCH_ALL : SO_SWITCH_NONE;
  if (show && m_pSwApron) m_pSwApron->whichChild = SO_SWITCH_ALL;
}

void TATZ::NextLevel() {
  KX_ASSERT(m_pSwApron);
  KX_ASSERT(m_pSwAircrafts);
  // Example: from level 3, the increment gives 4, which wraps to 0, so only the apron stays shown.
  if (++m_nLevel > kLastLevel) m_nLevel = 0;
  // Each level adds one group to those of the level below.
  m_pSwApron->whichChild = SO_SWITCH_ALL;
  m_pSwPower->whichChild = m_nLevel >= 1 ? SO_SWITCH_ALL : SO_SWITCH_NONE;
  m_pSwWater->whichChild = m_nLevel >= 2 ? SO_SWITCH_ALL : SO_SWITCH_NONE;
  m_pSwAircrafts->whichChild = m_nLevel >= 3 ? SO_SWITCH_ALL : SO_SWITCH_NONE;
}

void TATZ::Build(SoGroup* root, SbVec3f position) {
  SoGroup* pMainRoot = root;
  KX_ASSERT(pMainRoot);
  KX_ASSERT(g_pDataBanker);

  m_pSwitch = NewSwitch();
  KX_ASSERT(m_pSwitch);
  pMainRoot->addChild(m_pSwitch);
  SoSeparator* pRoot = new SoSeparator;
  KX_ASSERT(pRoot);
  m_pSwitch->addChild(pRoot);

  m_pXf = new SoTransform;
  KX_ASSERT(m_pXf);
  // The transform comes before every group under pRoot, so all of them are placed at position.
  m_pXf->translation.setValue(position);
  pRoot->addChild(m_pXf);

  m_pSwApron = NewSwitch();
  KX_ASSERT(m_pSwApron);
  pRoot->addChild(m_pSwApron);
  AddModel(m_pSwApron, kApronModel);

  // The power model sits in its own separator under its switch, so any state it sets stays out of
  // the water and aircraft groups traversed after it.
  SoSeparator* pSep = new SoSeparator;
  KX_ASSERT(pSep);
  AddModel(pSep, kPowerModel);
  m_pSwPower = NewSwitch();
  KX_ASSERT(m_pSwPower);
  pRoot->addChild(m_pSwPower);
  m_pSwPower->addChild(pSep);

  m_pSwWater = NewSwitch();
  KX_ASSERT(m_pSwWater);
  pRoot->addChild(m_pSwWater);
  AddModel(m_pSwWater, kWaterModel);

  m_pSwAircrafts = NewSwitch();
  KX_ASSERT(m_pSwAircrafts);
  pRoot->addChild(m_pSwAircrafts);
  AddModel(m_pSwAircrafts, kAircraftModel);
}
