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
const float kHubHeight = 81.0f;
const float kBladeStartAngle = 0.1f;
// Revolutions per second: the base plus up to half a turn more, times the factor.
const double kBladeBaseSpeed = 0.1;
const double kBladeRandomSpeed = 0.5;
const float kSpacing = 200.0f;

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

  AddTranslation(pSep, SbVec3f(0.0f, 0.0f, kHubHeight));

  SoRotor* pRotor = new SoRotor;
  KX_ASSERT(pRotor);
  pRotor->rotation.setValue(SbVec3f(0.0f, 1.0f, 0.0f), kBladeStartAngle);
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
  const float s = kSpacing;
  const SbVec3f origins[KX_WIND_GROUPS] = {
      SbVec3f(0.0f, 0.0f, 0.0f),
      SbVec3f(-2.75f * s, -2.85f * s, 0.0f),
      SbVec3f(-2.75f * s * 1.35f, -2.85f * s * 1.25f, 0.0f),
  };
  for (const SbVec3f& origin : origins) AddGroup(pRoot, origin, s, factor);
}

void TWindPowerPlant::SetVisible(bool show) {
  for (TWindTurbine* pTurbine : m_Turbines) pTurbine->SetVisible(show);
}

bool TWindPowerPlant::IsVisible() const {
  return !m_Turbines.empty() && m_Turbines.front()->IsVisible();
}

SbVec3f TWindPowerPlant::GetPosition() const {
  KX_ASSERT(m_pXf);
  return m_pXf->translation.getValue();
}

void TWindPowerPlant::AddGroup(SoGroup* root, SbVec3f origin, float spacing, double factor) {
  SoGroup* pRoot = root;
  KX_ASSERT(pRoot);

  AddTranslation(pRoot, origin);

  const float s = spacing;
  const SbVec3f offsets[KX_WIND_TURBINES_PER_GROUP] = {
      SbVec3f(0.0f, 0.0f, 0.0f),
      SbVec3f(0.0f, s + 50.0f, 0.0f),
      SbVec3f(0.0f, 2.0f * s + 75.0f, 0.0f),
      SbVec3f(s - 25.0f, 50.0f, 0.0f),
      SbVec3f(s + 25.0f, s + 25.0f, 0.0f),
      SbVec3f(200.0f, 2.0f * s + 25.0f, 0.0f),
      SbVec3f(2.0f * s - 50.0f, -50.0f, 0.0f),
      SbVec3f(2.0f * s - 25.0f, s - 50.0f, 0.0f),
      SbVec3f(2.0f * s + 25.0f, 2.0f * s - 75.0f, 0.0f),
  };
  for (const SbVec3f& offset : offsets) {
    TWindTurbine* pTurbine = new (std::nothrow) TWindTurbine(pRoot, offset, factor);
    KX_ASSERT(pTurbine);
    m_Turbines.push_back(pTurbine);
  }
}
