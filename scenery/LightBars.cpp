/*
 * Builds two kinds of light row the same way: a switch, a separator and a placement, then count
 * lights at i times spacing along local X. A count of 5 and spacing of 30 gives lights at 0, 30,
 * 60, 90 and 120. A count of zero still leaves the switch and placement in the graph. Fixed-light
 * rows are lit once and need no per-frame work. Twin-light rows pass the viewport and viewer to
 * each light, the viewer only while the row is on.
 */
#include "scenery/LightBars.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTransform.h>

#include "platform/System.h"
#include "scenery/Lights.h"
#include "scenery/SceneNodes.h"

TLightBar::TLightBar(SoGroup* root, SbVec3f position, float heading, SbVec2f size, int count, float spacing,
                     int type)
    : m_bOn(false), m_pSwitch(nullptr), m_pXf(nullptr), m_pRoot(nullptr) {
  Build(root, position, heading, size, count, spacing, type);
}

void TLightBar::Build(SoGroup* root, SbVec3f position, float heading, SbVec2f size, int count, float spacing,
                      int type) {
  SoGroup* pRoot = root;
  KX_ASSERT(pRoot);
  m_pSwitch = AddSwitch(pRoot);
  m_pRoot = AddSeparator(m_pSwitch);
  m_pXf = AddPlacement(m_pRoot, position, heading);
  for (int i = 0; i < count; ++i) {
    // Added under m_pRoot after the placement, so each light takes the row's position and heading.
    TFixedLight* pLight = new TFixedLight(m_pRoot, SbVec3f(float(i) * spacing, 0.0f, 0.0f), size, type);
    KX_ASSERT(pLight);
    // Each light is lit once here; from then on the row's switch alone decides what shows.
    pLight->SwitchOn(true);
    m_Lights.push_back(pLight);
  }
}

void TLightBar::SwitchOn(bool on) {
  m_bOn = on;
  if (IsSwitchShown(m_pSwitch) != on) ShowSwitch(m_pSwitch, on);
}

// Omnidirectional lights never turn.
void TLightBar::UpdateXfCache(const SbViewportRegion&, SoNode*) {}

void TLightBar::Update(const SbVec3f&) {}

TTwinLightBar::TTwinLightBar(SoGroup* root, SbVec3f position, float heading, SbVec2f size, int count,
                             float spacing, int type0, int type1)
    : m_bOn(false), m_pSwitch(nullptr), m_pXf(nullptr), m_pRoot(nullptr) {
  Build(root, position, heading, size, count, spacing, type0, type1);
}

void TTwinLightBar::Build(SoGroup* root, SbVec3f position, float heading, SbVec2f size, int count,
                          float spacing, int type0, int type1) {
  SoGroup* pRoot = root;
  KX_ASSERT(pRoot);
  m_pSwitch = AddSwitch(pRoot);
  m_pRoot = AddSeparator(m_pSwitch);
  m_pXf = AddPlacement(m_pRoot, position, heading);
  for (int i = 0; i < count; ++i) {
    TStaticTwinLight* pLight =
        new TStaticTwinLight(m_pRoot, SbVec3f(float(i) * spacing, 0.0f, 0.0f), size, type0, type1);
    KX_ASSERT(pLight);
    m_Lights.push_back(pLight);
  }
}

void TTwinLightBar::SwitchOn(bool on) {
  m_bOn = on;
  if (IsSwitchShown(m_pSwitch) != on) ShowSwitch(m_pSwitch, on);
}

void TTwinLightBar::UpdateXfCache(const SbViewportRegion& viewport, SoNode* root) {
  // Runs for every light whether the row is on or off.
  for (TStaticTwinLight* pLight : m_Lights) pLight->UpdateXfCache(viewport, root);
}

void TTwinLightBar::Update(const SbVec3f& viewer) {
  // m_bOn follows SwitchOn, so a hidden row does no per-light work.
  if (!IsOn()) return;
  for (TStaticTwinLight* pLight : m_Lights) pLight->Update(viewer);
}
