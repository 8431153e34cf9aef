/*
 * Builds the wind farm from the layout in WindFarm.h. The plant adds one translation per group
 * straight into its root, then one turbine per offset after it. Each turbine is a switch over a
 * separator holding a white environment, a translation to its place, the tower, a lift to the hub
 * and a rotor spinning the blades. The separator keeps these from shifting the next turbine.
 */
#include "scenery/WindTurbines.h"

#include <Inventor/SbRotation.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoRotor.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTransform.h>

#include <new>

#include "archive/DataBanker.h"
#include "platform/System.h"
#include "scenery/SceneNodes.h"
#include "scenery/WindFarm.h"

namespace {
const float kAmbient = 0.5f;
const float kBladeStartAngle = 0.1f;
// Revolutions per second: the base plus up to half a turn more, times the factor.
const double kBladeBaseSpeed = 0.1;
const double kBladeRandomSpeed = 0.5;

// Models the archive lacks are left out: a null child would crash the graph.
void AddModel(SoGroup* pParent, int nListId, bool bTurn) {
  if (!g_pDataBanker) return;
  SoSeparator* pModel = g_pDataBanker->GetShape(nListId, bTurn);
  if (pModel) pParent->addChild(pModel);
}
}  // namespace

TWindTurbine::TWindTurbine(SoGroup* root, SbVec3f position, double factor) {
  SoGroup* pRoot = root;
  KX_ASSERT(pRoot);
  m_pXf = nullptr;
  m_pSwitch = nullptr;
  Build(root, position, factor);
}

void TWindTurbine::SetVisible(bool show) {
  KX_ASSERT(m_pSwitch);
  ShowSwitch(m_pSwitch, show);
}

bool TWindTurbine::IsVisible() const {
  KX_ASSERT(m_pSwitch);
  return IsSwitchShown(m_pSwitch);
}

void TWindTurbine::Build(SoGroup* root, SbVec3f position, double factor) {
  SoGroup* pRoot = root;
  KX_ASSERT(pRoot);

  m_pSwitch = AddSwitch(pRoot);
  SoSeparator* pSep = AddSeparator(m_pSwitch);
  AddWhiteEnvironment(pSep, kAmbient, false);
  m_pXf = AddTranslation(pSep, position);

  AddModel(pSep, KX_WIND_TOWER_MODEL, true);

  // Lifting before the rotor makes the blades spin about the hub rather than the tower's foot; the
  // tower, added earlier, neither rises nor turns.
  AddTranslation(pSep, SbVec3f(0.0f, 0.0f, KX_WIND_HUB_HEIGHT));

  SoRotor* pRotor = new SoRotor;
  KX_ASSERT(pRotor);
  pRotor->rotation.setValue(SbVec3f(0.0f, 1.0f, 0.0f), kBladeStartAngle);
  // With a random unit of 0.4 and a factor of 1, the speed is 0.1 + 0.4 × 0.5 = 0.3 revolutions
  // per second.
  pRotor->speed = float(kBladeBaseSpeed + RandomUnit() * kBladeRandomSpeed * factor);
  pRotor->on = TRUE;
  pSep->addChild(pRotor);

  AddModel(pSep, KX_WIND_BLADE_MODEL, true);
}

TWindPowerPlant::TWindPowerPlant(SoGroup* root, SbVec3f position, double factor) : m_pXf(nullptr) {
  SoGroup* pRoot = root;
  KX_ASSERT(pRoot);
  m_pXf = AddTranslation(pRoot, position);

  // Sibling transforms add up: each group stands relative to the one before.
  for (const TWindPoint& step : WindGroupSteps()) AddGroup(pRoot, SbVec3f(step[0], step[1], step[2]), factor);
}

void TWindPowerPlant::SetVisible(bool show) {
  for (TWindTurbine* pTurbine : m_Turbines) pTurbine->SetVisible(show);
}

bool TWindPowerPlant::IsVisible() const {
  // Every turbine is switched alike, so the first one stands for the farm; an empty farm reports
  // hidden.
  return !m_Turbines.empty() && m_Turbines.front()->IsVisible();
}

SbVec3f TWindPowerPlant::GetPosition() const {
  KX_ASSERT(m_pXf);
  return m_pXf->translation.getValue();
}

void TWindPowerPlant::AddGroup(SoGroup* root, SbVec3f origin, double factor) {
  SoGroup* pRoot = root;
  KX_ASSERT(pRoot);

  AddTranslation(pRoot, origin);

  for (const TWindPoint& offset : WindTurbineOffsets()) {
    // Each turbine's separator isolates its own translation, so every offset measures from the
    // group origin set just above.
    TWindTurbine* pTurbine = new (std::nothrow) TWindTurbine(pRoot, SbVec3f(offset[0], offset[1], offset[2]), factor);
    KX_ASSERT(pTurbine);
    m_Turbines.push_back(pTurbine);
  }
}
