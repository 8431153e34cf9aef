#include "scenery/TPapi.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTransform.h>

#include <cmath>

#include "platform/System.h"
#include "scenery/Lights.h"
#include "scenery/SceneNodes.h"

namespace {

const float kLampAmbient = 5.0f;

const float kLightStep = 9.0f;
const double kPi = 3.14159265358979323846;

// Elevation bounds in degrees; each bound belongs to the zone above it.
const double kZoneBounds[] = {2.0, 3.0, 5.0, 10.0};

}  // namespace

TPapi::TPapi(SoGroup* root, SbVec3f position, SbVec2f size, float angle, bool side)
    : m_bSide(side),
      m_bOn(false),
      m_pXf(nullptr),
      m_pRoot(nullptr),
      m_pWhiteLights{},
      m_pRedLights{},
      m_pHiddenLight(nullptr),
      m_pSwitch(nullptr),
      m_pEnv(nullptr) {
  Build(root, position, size, angle);
}

void TPapi::Build(SoGroup* root, SbVec3f position, SbVec2f size, float angle) {
  SoGroup* pRoot = root;
  KX_ASSERT(pRoot);
  m_pSwitch = AddSwitch(pRoot);
  m_pRoot = AddSeparator(m_pSwitch);
  // Its own environment keeps the lamps bright whatever the time of day.
  m_pEnv = AddWhiteEnvironment(m_pRoot, kLampAmbient, true);
  m_pXf = AddPlacement(m_pRoot, position, angle);

  // Never lit: only its cached place and facing are used.
  const float q = size[0] / 4.0f;
  m_pHiddenLight = new TStaticLight(m_pRoot, SbVec3f(q, q, q), size, ltWhite);
  KX_ASSERT(m_pHiddenLight);
  m_pHiddenLight->SwitchOn(false);

  const float step = angle > 0.0f ? kLightStep : -kLightStep;
  const float k = m_bSide ? -1.0f : 1.0f;
  for (int i = 0; i < LIGHT_COUNT; ++i) {
    const SbVec3f at(k * float(i) * step, 0.0f, 0.0f);
    TStaticLight* pLight = new TStaticLight(m_pRoot, at, size, ltWhite);
    KX_ASSERT(pLight);
    pLight->SwitchOn(false);
    m_pWhiteLights[i] = pLight;
    pLight = new TStaticLight(m_pRoot, at, size, ltRed);
    KX_ASSERT(pLight);
    pLight->SwitchOn(false);
    m_pRedLights[i] = pLight;
  }
}

void TPapi::SwitchOn(bool on) {
  KX_ASSERT(m_pSwitch);
  m_bOn = on;
  if (IsSwitchShown(m_pSwitch) != on) ShowSwitch(m_pSwitch, on);
}

void TPapi::Update(const SbVec3f& viewer) {
  if (!IsOn()) return;
  const int zone = GetZone(viewer);
  // Every lamp faces the viewer, dark or not, so the pattern never shows a lamp
  // edge-on. Zone k lights red 0 .. 4 - k and white 5 - k .. 3, zone 0 none;
  // a lamp is written only when it changes.
  for (int i = 0; i < LIGHT_COUNT; ++i) {
    const bool bRed = zone != 0 && i <= 4 - zone;
    const bool bWhite = zone != 0 && !bRed;
    m_pWhiteLights[i]->SwitchOn(bWhite);
    m_pWhiteLights[i]->FaceViewer(viewer);
    m_pRedLights[i]->SwitchOn(bRed);
    m_pRedLights[i]->FaceViewer(viewer);
  }
}

int TPapi::GetZone(const SbVec3f& viewer) const {
  const SbVec3f p = m_pHiddenLight->GetPosition();
  const SbVec3f n = m_pHiddenLight->GetNormal();
  const double vx = double(viewer[0]) - double(p[0]);
  const double vy = double(viewer[1]) - double(p[1]);
  const double vz = double(viewer[2]) - double(p[2]);
  const double nx = n[0], ny = n[1], nz = n[2];
  const double lenN = std::sqrt(nx * nx + ny * ny + nz * nz);
  const double lenV = std::sqrt(vx * vx + vy * vy + vz * vz);
  double c = (vx * nx + vy * ny + vz * nz) / (lenN * lenV);
  // Rounding may push a viewer straight ahead or behind just past +-1; a NaN
  // (viewer on the reference light) is kept and fails both tests below.
  if (c > 1.0)
    c = 1.0;
  else if (c < -1.0)
    c = -1.0;
  const double a = std::acos(c) * 180.0 * (1.0 / kPi);
  const bool bShows = m_bSide ? a > 90.0 : a < 90.0;
  if (!bShows) return 0;
  const double e = std::atan2(vz, std::sqrt(vx * vx + vy * vy)) * 180.0 * (1.0 / kPi);
  int zone = 1;
  for (double bound : kZoneBounds) {
    if (e < bound) break;
    ++zone;
  }
  return zone;
}

void TPapi::UpdateXfCache(const SbViewportRegion& viewport, SoNode* root) {
  for (TStaticLight* pLight : m_pWhiteLights) pLight->UpdateXfCache(viewport, root);
  for (TStaticLight* pLight : m_pRedLights) pLight->UpdateXfCache(viewport, root);
  m_pHiddenLight->UpdateXfCache(viewport, root);
}
