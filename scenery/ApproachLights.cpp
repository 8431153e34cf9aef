/*
 * Builds the frame every approach light assembly hangs on and keeps its on state. BuildFrame must
 * run first: it makes the switch, separator, environment and placement that AddLight and SwitchOn
 * use. Each added light is lit when made and kept in m_Lights, so SwitchOn only works the switch
 * above them all.
 */
#include "scenery/ApproachLights.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/nodes/SoEnvironment.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTransform.h>

#include "platform/System.h"
#include "scenery/Lights.h"
#include "scenery/SceneNodes.h"

namespace {

const float kLampAmbient = 5.0f;

}  // namespace

// Every node pointer stays null until BuildFrame runs, so a derived assembly calls it before
// AddLight or SwitchOn.
TApproachLights::TApproachLights() : m_bOn(false), m_pSwitch(nullptr), m_pRoot(nullptr), m_pXf(nullptr), m_pEnv(nullptr) {}

void TApproachLights::BuildFrame(SoGroup* pRoot, SbVec3f position, float heading) {
  m_pSwitch = AddSwitch(pRoot);
  m_pRoot = AddSeparator(m_pSwitch);
  // Its own environment keeps the lights bright by day and night.
  m_pEnv = AddWhiteEnvironment(m_pRoot, kLampAmbient, true);
  // Made last under the separator, so lights added under m_pRoot after it take its position and
  // heading.
  m_pXf = AddPlacement(m_pRoot, position, heading);
}

void TApproachLights::AddLight(SoGroup* parent, const SbVec3f& at, const SbVec2f& size) {
  TFixedLight* pLight = new TFixedLight(parent, at, size, ltWhite);
  KX_ASSERT(pLight);
  pLight->SwitchOn(true);
  m_Lights.push_back(pLight);
}

void TApproachLights::SwitchOn(bool on) {
  m_bOn = on;
  // The switch is touched only when its state differs, so a repeated call with the same value
  // leaves the graph unchanged.
  if (IsSwitchShown(m_pSwitch) != on) ShowSwitch(m_pSwitch, on);
}

// The lights never turn.
void TApproachLights::UpdateXfCache(const SbViewportRegion&, SoNode*) {}

void TApproachLights::Update(const SbVec3f&) {}
