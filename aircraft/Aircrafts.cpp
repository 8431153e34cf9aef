/*
 * Base aircraft behaviour: the constructor binds the flight-model wrapper and caches the executive
 * and its control, motion, aircraft and auxiliary models, while BuildModel later hangs a switch, a
 * separator and a wrapper kit under the given root. The kit's transform is the one place the scene
 * keeps the aircraft's position and attitude, so SetPosition, GetPosition and SetAttitude all need
 * BuildModel to have run. Pilot commands pass straight to the wrapper, which clamps and stores
 * them, and the getters read those stored commands back.
 */
#include "aircraft/Aircrafts.h"

#include <FGFDMExec.h>
#include <models/FGAircraft.h>
#include <models/FGAuxiliary.h>
#include <models/FGFCS.h>
#include <models/FGPropagate.h>

#include <Inventor/SbRotation.h>
#include <Inventor/nodekits/SoWrapperKit.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTransform.h>

#include "aircraft/JSBSimModel.h"
#include "platform/System.h"

namespace {

// Roll about X first, then pitch about Y, then yaw about Z.
SbRotation AttitudeRotation(double phi, double theta, double psi) {
  return SbRotation(SbVec3f(1, 0, 0), static_cast<float>(phi)) *
         SbRotation(SbVec3f(0, 1, 0), static_cast<float>(theta)) *
         SbRotation(SbVec3f(0, 0, 1), static_cast<float>(psi));
}

}  // namespace

// The sound manager and root are kept as given; the scene nodes stay null until BuildModel, which
// this constructor does not call.
TAirplane::TAirplane(JSBSimModel* pSimEngine, SoSeparator* pRoot, TFModSoundManager* pSM)
    : m_pSimEngine(nullptr),
      m_pFCS(nullptr),
      m_pState(nullptr),
      m_pPropagate(nullptr),
      m_pAircraft(nullptr),
      m_pAuxiliary(nullptr),
      m_pSM(pSM),
      m_pXf(nullptr),
      m_pSwitch(nullptr),
      m_pShape(nullptr),
      m_pRoot(pRoot),
      m_pRootPlane(nullptr),
      m_Phi(0),
      m_Theta(0),
      m_Psi(0),
      m_bLights(false) {
  KX_ASSERT(m_pSM);
  KX_ASSERT(m_pRoot);
  SetSimEngine(pSimEngine);
}

TAirplane::~TAirplane() = default;

// May be called again to rebind: every cached model pointer is replaced from the new wrapper's
// executive, while the scene graph and the stored attitude are left as they were.
void TAirplane::SetSimEngine(JSBSimModel* pSimEngine) {
  m_pSimEngine = pSimEngine;
  KX_ASSERT(m_pSimEngine);
  JSBSim::FGFDMExec* pExec = m_pSimEngine->GetExec();
  KX_ASSERT(pExec);
  m_pFCS = pExec->GetFCS().get();
  KX_ASSERT(m_pFCS);
  m_pState = pExec;
  KX_ASSERT(m_pState);
  m_pPropagate = pExec->GetPropagate().get();
  KX_ASSERT(m_pPropagate);
  m_pAircraft = pExec->GetAircraft().get();
  KX_ASSERT(m_pAircraft);
  m_pAuxiliary = pExec->GetAuxiliary().get();
  KX_ASSERT(m_pAuxiliary);
}

// Builds root, switch, separator, kit; m_pXf is the kit's own transform part, the same one
// SetAttitude turns. A second call adds another switch under the root and points the members at
// the new nodes.
void TAirplane::BuildModel() {
  m_pSwitch = new SoSwitch;
  KX_ASSERT(m_pSwitch);
  m_pRoot->addChild(m_pSwitch);
  m_pRootPlane = new SoSeparator;
  KX_ASSERT(m_pRootPlane);
  m_pShape = new SoWrapperKit;
  KX_ASSERT(m_pShape);
  m_pRootPlane->addChild(m_pShape);
  m_pSwitch->addChild(m_pRootPlane);
  m_pXf = SO_GET_PART(m_pShape, "transform", SoTransform);
  KX_ASSERT(m_pXf);
}

void TAirplane::ShowWindRose(bool bShow) {}
bool TAirplane::IsWindRoseVisible() { return false; }
void TAirplane::ShowForces(bool bShow) {}
bool TAirplane::IsForcesVisible() { return false; }
void TAirplane::SetAcLightsBlinkSpeed(double factor) {}

void TAirplane::FollowCommands() {}

// Goes through the virtual SetPosition, so an override's extra work and the height written to the
// library happen too.
void TAirplane::ResetPosition() { SetPosition(SbVec3f(0, 0, 0)); }

void TAirplane::SetVisible(bool bShown) {
  KX_ASSERT(m_pSwitch);
  m_pSwitch->whichChild = bShown ? SO_SWITCH_ALL : SO_SWITCH_NONE;
}

void TAirplane::SetLights(bool bOn) { m_bLights = bOn; }
bool TAirplane::GetLights() { return m_bLights; }

// The scene position is whatever SetPosition last wrote, not a value read from the library.
SbVec3f TAirplane::GetPosition() {
  KX_ASSERT(m_pXf);
  return m_pXf->translation.getValue();
}

void TAirplane::SetPosition(SbVec3f p) {
  KX_ASSERT(m_pPropagate);
  // Feet in the library, metres in the scene, the same number in both.
  m_pPropagate->SetDistanceAGL(p[2]);
  KX_ASSERT(m_pXf);
  m_pXf->translation = p;
}

void TAirplane::GetAttitude(double& phi, double& theta, double& psi) const {
  phi = m_Phi;
  theta = m_Theta;
  psi = m_Psi;
}

void TAirplane::SetAttitude(double phi, double theta, double psi) {
  m_Phi = phi;
  m_Theta = theta;
  m_Psi = psi;
  // Looks the transform part up again instead of using m_pXf; it is the same part of the same kit,
  // so position and attitude share one transform.
  SoTransform* pXf = m_pShape ? SO_GET_PART(m_pShape, "transform", SoTransform) : nullptr;
  KX_ASSERT(pXf);
  pXf->rotation = AttitudeRotation(phi, theta, psi);
}

// Turns the model axes, nose -X, right wing +Y and top +Z, by the stored attitude; with all three
// angles zero the nose comes back as (-1, 0, 0).
void TAirplane::GetAxes(SbVec3f& nose, SbVec3f& rightWing, SbVec3f& up) const {
  SbRotation r = AttitudeRotation(m_Phi, m_Theta, m_Psi);
  r.multVec(SbVec3f(-1, 0, 0), nose);
  r.multVec(SbVec3f(0, 1, 0), rightWing);
  r.multVec(SbVec3f(0, 0, 1), up);
  nose.normalize();
  rightWing.normalize();
  up.normalize();
}

void TAirplane::SetAileron(double value) {
  KX_ASSERT(m_pSimEngine);
  m_pSimEngine->SetAileron(value);
}

void TAirplane::SetElevator(double value) {
  KX_ASSERT(m_pSimEngine);
  m_pSimEngine->SetElevator(value);
}

void TAirplane::SetRudder(double value) {
  KX_ASSERT(m_pSimEngine);
  m_pSimEngine->SetRudder(value);
}

void TAirplane::SetFlaps(double value) {
  KX_ASSERT(m_pSimEngine);
  m_pSimEngine->SetFlaps(value);
}

void TAirplane::SetThrottle(double value) {
  KX_ASSERT(m_pSimEngine);
  m_pSimEngine->SetThrottle(value);
}

void TAirplane::SetBrakes(double value) {
  KX_ASSERT(m_pSimEngine);
  m_pSimEngine->SetBrakes(value, value);
}

double TAirplane::GetAileron() const {
  KX_ASSERT(m_pSimEngine);
  return m_pSimEngine->GetAileron();
}

double TAirplane::GetElevator() const {
  KX_ASSERT(m_pSimEngine);
  return m_pSimEngine->GetElevator();
}

double TAirplane::GetRudder() const {
  KX_ASSERT(m_pSimEngine);
  return m_pSimEngine->GetRudder();
}

double TAirplane::GetFlaps() const {
  KX_ASSERT(m_pSimEngine);
  return m_pSimEngine->GetFlaps();
}
