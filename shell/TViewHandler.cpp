#include "shell/TViewHandler.h"

#include <Inventor/nodes/SoPerspectiveCamera.h>

#include <cmath>

#include "aircraft/Aircrafts.h"
#include "platform/System.h"
#include "shell/TSceneManager.h"

namespace {
// The outside eye stands this far out and one metre up, a little off the axes.
const float kViewRadius = 5.0f;
const float kViewAngle = 0.06283186f;  // 3.6 degrees
// The pilot's eye from the aircraft's reference point: aft, toward the left wing, up.
const float kEyeAft = 0.35f;
const float kEyeLeft = 0.25f;
const float kEyeUp = 0.25f;
}  // namespace

TViewHandler::TViewHandler(TSceneManager* pSM) : m_pSM(pSM) {
  KX_ASSERT(m_pSM);
  InitViews();
}

void TViewHandler::InitViews() {
  const float rc = kViewRadius * std::cos(kViewAngle);
  const float rs = kViewRadius * std::sin(kViewAngle);
  m_Views = {
      {SbVec3f(rc, rs, 1.0f)},
      {SbVec3f(-rc, rs, 1.0f)},
      {SbVec3f(-rc, -rs, 1.0f)},
      {SbVec3f(rc, -rs, 1.0f)},
      // The view key shows the last point twice before wrapping to the first.
      {SbVec3f(rc, -rs, 1.0f)},
  };
}

void TViewHandler::NextView(float distance) {
  m_bTracking = true;
  m_fDistance = distance;
  m_nView++;
  if (m_nView >= int(m_Views.size())) m_nView = 0;
}

void TViewHandler::SetView(int index, float distance) {
  if (index < 0 || index >= int(m_Views.size())) return;
  m_bTracking = true;
  m_fDistance = distance;
  m_nView = index;
}

void TViewHandler::UpdateCamera(SoPerspectiveCamera* camera, TAirplane* aircraft) {
  if (m_bTracking) PlaceCamera(camera, aircraft);
}

void TViewHandler::PlaceCamera(SoPerspectiveCamera* camera, TAirplane* aircraft) {
  KX_ASSERT(camera);
  KX_ASSERT(aircraft);
  const SbVec3f p = aircraft->GetPosition();
  SbVec3f nose, rightWing, up;
  aircraft->GetAxes(nose, rightWing, up);

  if (m_pSM->IsInside()) {
    const SbVec3f eye = p - kEyeAft * nose - kEyeLeft * rightWing + kEyeUp * up;
    camera->position.setValue(eye);
    camera->pointAt(eye + nose, up);
  } else {
    const SbVec3f offset = m_Views[m_nView].Offset * m_fDistance;
    camera->position.setValue(p + offset);
    camera->pointAt(p, SbVec3f(0.0f, 0.0f, 1.0f));
  }
}
