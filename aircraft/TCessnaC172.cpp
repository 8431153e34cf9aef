/*
 * The Cessna 172 built on the base aircraft: its constructor assembles a body and separately
 * hinged kits for ailerons, flaps, elevator, rudder and propeller from archive shapes, adds
 * navigation and anti-collision lights, a wind-rose ring and a force-arrow display, and starts
 * four looping engine sounds. Each surface setter sends the command to the flight model, then
 * turns its part by the clamped command the model kept. Update, once per step, copies the
 * library's attitude, moves the scene position by the library's velocity and carries the audible
 * sound with it, while FeedInstruments passes the library's readings to the cockpit gauges. The
 * two displays hang beside the aircraft under the shared root and follow it only while shown.
 */
#include "aircraft/TCessnaC172.h"

#include <FGFDMExec.h>
#include <models/FGAircraft.h>
#include <models/FGAuxiliary.h>
#include <models/FGPropagate.h>

#include <Inventor/SbRotation.h>
#include <Inventor/SbTime.h>
#include <Inventor/nodekits/SoWrapperKit.h>
#include <Inventor/nodes/SoEnvironment.h>
#include <Inventor/nodes/SoFont.h>
#include <Inventor/nodes/SoLightModel.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoPointLight.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSphere.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoText3.h>
#include <Inventor/nodes/SoTransform.h>
#include <Inventor/nodes/SoTransparencyType.h>
#include <Inventor/sensors/SoTimerSensor.h>

#include <cmath>

#include "CommonCode/FModSoundManager.h"
#include "archive/DataBanker.h"
#include "instruments/TCockpitC172.h"
#include "instruments/TGaugeAirSpeed.h"
#include "instruments/TGaugeAltimeter.h"
#include "instruments/TGaugeAttitude.h"
#include "instruments/TGaugeCompass.h"
#include "instruments/TGaugeDG.h"
#include "instruments/TGaugeTurnSlip.h"
#include "instruments/TGaugeVSpeed.h"
#include "platform/System.h"
#include "scenery/Lights.h"
#include "scenery/Shapes.h"
#include "shell/Utils.h"

// The texts run N, 330, 300 and on, so that, placed at increasing angles from +Y, the bearings
// read clockwise from above; offsets and font sizes start at zero and are set by the first
// CreateWindRose.
TagWindRoseLabel g_WindRoseLabels[WIND_ROSE_LABELS] = {
    {"N", SbVec3f(0, 0, 0), 0},   {"330", SbVec3f(0, 0, 0), 0}, {"300", SbVec3f(0, 0, 0), 0},
    {"W", SbVec3f(0, 0, 0), 0},   {"240", SbVec3f(0, 0, 0), 0}, {"210", SbVec3f(0, 0, 0), 0},
    {"S", SbVec3f(0, 0, 0), 0},   {"150", SbVec3f(0, 0, 0), 0}, {"120", SbVec3f(0, 0, 0), 0},
    {"E", SbVec3f(0, 0, 0), 0},   {"60", SbVec3f(0, 0, 0), 0},  {"30", SbVec3f(0, 0, 0), 0},
};

// One wave per throttle band, indexed by EngineSoundIndex: 0 for the lowest band, 3 for the
// highest.
const int g_EngineWaveIds[ENGINE_SOUNDS] = {2210, 2220, 2230, 2240};

// Shared by every instance and advanced by every propeller timer; it only grows.
double g_PropellerAngle = 0.0;

namespace {

// Shape ids in the data archive, one per separately moving part; kListEngineSounds is the list
// that holds the engine waves.
const int kListBody = 3310;
const int kListLAileron = 3320;
const int kListRAileron = 3330;
const int kListFlaps = 3340;
const int kListElevator = 3350;
const int kListRudder = 3360;
const int kListPropeller = 3370;
const int kListEngineSounds = 2000;

// Each part is modelled with its hinge at its own origin.
const SbVec3f kHingeLAileron(0.759811f, -3.28543f, 0.49931f);
const SbVec3f kHingeRAileron(0.758184f, 3.29555f, 0.49931f);
const SbVec3f kHingeFlaps(0.74292f, 0.00935137f, 0.407307f);
const SbVec3f kHingeElevator(4.83758f, 0.00193543f, -0.0936941f);
const SbVec3f kHingeRudder(5.01381f, 0.00193532f, 0.468751f);

// Hinge lines, inboard to outboard for the ailerons, bottom to top for the rudder.
const SbVec3f kAxisLAileron = SbVec3f(0.514823f, -4.61044f, 0.564789f) - SbVec3f(1.0048f, -1.96043f, 0.433831f);
const SbVec3f kAxisRAileron = SbVec3f(0.512757f, 4.62038f, 0.564789f) - SbVec3f(1.00361f, 1.97072f, 0.433831f);
const SbVec3f kAxisRudder = SbVec3f(5.19236f, 0.00193529f, 1.0102f) - SbVec3f(4.83527f, 0.00193534f, -0.0727021f);
const SbVec3f kAxisElevator(0.0f, 1.0f, 0.0f);
const SbVec3f kAxisFlaps(0.0f, 1.0f, 0.0f);

// Full travel at a command of 1 in size (flaps 0 to 1): 15 degrees for ailerons and rudder, 30
// degrees for elevator and flaps.
const double kAileronTravel = M_PI / 12;
const double kElevatorTravel = M_PI / 6;
const double kRudderTravel = M_PI / 12;
const double kFlapsTravel = M_PI / 6;

// The propeller turns 0.1 rad per event, whatever the engine does.
const float kPropellerInterval = 0.1f;
const double kPropellerStep = 0.1;

// Lights stand a little off their anchors so that they clear the skin.
const float kLightOffset = 0.05f;
const SbVec3f kAnchorLeftNav(-0.134386f, -4.81018f, 0.579198f);
const SbVec3f kAnchorRightNav(-0.134387f, 4.8216f, 0.579198f);
const SbVec3f kAnchorTail(5.68549f, 0.00193539f, 1.16829f);
const SbVec3f kAnchorAntiCollision(5.03638f, 0.00193531f, 1.28067f);
const double kBlinkLarge = 1.05;
const double kBlinkSmall = 1.55;

// The scene moves four times the library's distance per step.
const float kPositionScale = 4.0f;

// Metres per pound of force: the lift is ten times larger than the rest.
const double kForceScaleXY = 0.005;
const double kForceScaleZ = 0.0005;
const float kMinForce = 1e-6f;
const float kArrowBodyRadius = 0.05f;
const float kArrowLength = 0.3f;
const SbVec3f kArrowBase(1.0f, 0.0f, 1.0f);

// Ring radius and marker-sphere radius of the wind rose; the labels' size and height are derived
// from the sphere radius.
const float kWindRoseRadius = 500.0f;
const float kWindRoseSphere = 5.0f;
const float kHalfPi = 1.5707964f;

const double kRadToDeg = 180.0 * (1.0 / M_PI);

void SetPartShape(SoWrapperKit* pKit, int nListId) {
  KX_ASSERT(g_pDataBanker);
  // A model the archive lacks leaves the kit empty.
  SoSeparator* pShape = g_pDataBanker->GetShape(nListId, true);
  if (pShape) pKit->setPart("contents", pShape);
}

}  // namespace

// Only the base binds the wrapper here; calling BuildModel from this constructor runs this class's
// version, which builds the base nodes first.
TCessnaC172::TCessnaC172(TCockpitC172* pCockpit, JSBSimModel* pSimEngine, SoSeparator* pRoot,
                         TFModSoundManager* pSM)
    : TAirplane(pSimEngine, pRoot, pSM),
      m_pVectors{},
      m_pCockpit(pCockpit),
      m_EngineVolume(0.0),
      m_pSndEngines{},
      m_pSndEngine(nullptr),
      m_pLAileron(nullptr),
      m_pRAileron(nullptr),
      m_pFlaps(nullptr),
      m_pElevator(nullptr),
      m_pRudder(nullptr),
      m_pPropeller(nullptr),
      m_pWindRose(nullptr),
      m_pForces(nullptr),
      m_pXfLAileron(nullptr),
      m_pXfRAileron(nullptr),
      m_pXfFlaps(nullptr),
      m_pXfElevator(nullptr),
      m_pXfRudder(nullptr),
      m_pXfPropeller(nullptr),
      m_pXfWindRose(nullptr),
      m_pXfForces(nullptr),
      m_pSwitchWRose(nullptr),
      m_pSwitchForces(nullptr),
      m_pPropellerTimer(nullptr),
      m_pEngineWaves{} {
  KX_ASSERT(m_pCockpit);
  BuildModel();
}

// The timer is unscheduled before it is deleted so that no further event calls SpinPropeller on
// this object; each engine source and its wave buffer are freed together.
TCessnaC172::~TCessnaC172() {
  if (m_pPropellerTimer) {
    m_pPropellerTimer->unschedule();
    delete m_pPropellerTimer;
  }
  for (int i = 0; i < ENGINE_SOUNDS; ++i) {
    delete m_pSndEngines[i];
    delete[] m_pEngineWaves[i];
  }
  for (TFixedLight* pLight : m_NavLights) delete pLight;
  for (TFixedLight* pLight : m_AcLights) delete pLight;
  for (TKXVector* pVec : m_pVectors) delete pVec;
}

// Order matters: the base builds the kit whose contents are filled here, and SetPosition asserts
// the two display transforms, so it must not run before both displays exist. The new switches keep
// their default of showing nothing, so both displays start hidden.
void TCessnaC172::BuildModel() {
  TAirplane::BuildModel();
  KX_ASSERT(m_pRoot);

  SoSeparator* pSep = CreateModelNode();
  KX_ASSERT(pSep);
  m_pShape->setPart("contents", pSep);

  // The displays are siblings of the aircraft: SetPosition moves them, its transform does not.
  m_pSwitchWRose = new SoSwitch;
  KX_ASSERT(m_pSwitchWRose);
  m_pRoot->addChild(m_pSwitchWRose);
  m_pSwitchWRose->addChild(CreateWindRose());

  m_pSwitchForces = new SoSwitch;
  KX_ASSERT(m_pSwitchForces);
  m_pRoot->addChild(m_pSwitchForces);
  m_pSwitchForces->addChild(CreateForces());

  LoadEngineSounds();
}

// The body and the moving parts are siblings in one separator; each moving kit carries its own
// transform, so turning one part moves no other.
SoSeparator* TCessnaC172::CreateModelNode() {
  SoSeparator* pRoot = new SoSeparator;
  KX_ASSERT(pRoot);
  AddBody(pRoot);
  AddAilerons(pRoot);
  AddFlaps(pRoot);
  AddElevator(pRoot);
  AddRudder(pRoot);
  AddPropeller(pRoot);
  AddLights(pRoot);
  return pRoot;
}

// An absent body shape leaves the aircraft with only its moving parts.
void TCessnaC172::AddBody(SoSeparator* pRoot) {
  KX_ASSERT(pRoot);
  KX_ASSERT(g_pDataBanker);
  SoSeparator* pShape = g_pDataBanker->GetShape(kListBody, true);
  if (pShape) pRoot->addChild(pShape);
}

void TCessnaC172::AddAilerons(SoSeparator* pRoot) {
  KX_ASSERT(pRoot);
  m_pLAileron = new SoWrapperKit;
  KX_ASSERT(m_pLAileron);
  pRoot->addChild(m_pLAileron);
  SetPartShape(m_pLAileron, kListLAileron);
  // The translation stays fixed at the hinge; only the rotation of this same transform changes
  // afterwards, so the part pivots on its hinge.
  m_pXfLAileron = SO_GET_PART(m_pLAileron, "transform", SoTransform);
  KX_ASSERT(m_pXfLAileron);
  m_pXfLAileron->translation = kHingeLAileron;

  m_pRAileron = new SoWrapperKit;
  KX_ASSERT(m_pRAileron);
  pRoot->addChild(m_pRAileron);
  SetPartShape(m_pRAileron, kListRAileron);
  m_pXfRAileron = SO_GET_PART(m_pRAileron, "transform", SoTransform);
  KX_ASSERT(m_pXfRAileron);
  m_pXfRAileron->translation = kHingeRAileron;
}

void TCessnaC172::AddFlaps(SoSeparator* pRoot) {
  KX_ASSERT(pRoot);
  m_pFlaps = new SoWrapperKit;
  KX_ASSERT(m_pFlaps);
  pRoot->addChild(m_pFlaps);
  SetPartShape(m_pFlaps, kListFlaps);
  m_pXfFlaps = SO_GET_PART(m_pFlaps, "transform", SoTransform);
  KX_ASSERT(m_pXfFlaps);
  m_pXfFlaps->translation = kHingeFlaps;
}

void TCessnaC172::AddElevator(SoSeparator* pRoot) {
  KX_ASSERT(pRoot);
  m_pElevator = new SoWrapperKit;
  KX_ASSERT(m_pElevator);
  pRoot->addChild(m_pElevator);
  SetPartShape(m_pElevator, kListElevator);
  m_pXfElevator = SO_GET_PART(m_pElevator, "transform", SoTransform);
  KX_ASSERT(m_pXfElevator);
  m_pXfElevator->translation = kHingeElevator;
}

void TCessnaC172::AddRudder(SoSeparator* pRoot) {
  KX_ASSERT(pRoot);
  m_pRudder = new SoWrapperKit;
  KX_ASSERT(m_pRudder);
  pRoot->addChild(m_pRudder);
  SetPartShape(m_pRudder, kListRudder);
  m_pXfRudder = SO_GET_PART(m_pRudder, "transform", SoTransform);
  KX_ASSERT(m_pXfRudder);
  m_pXfRudder->translation = kHingeRudder;
}

void TCessnaC172::AddPropeller(SoSeparator* pRoot) {
  KX_ASSERT(pRoot);
  m_pPropeller = new SoWrapperKit;
  KX_ASSERT(m_pPropeller);
  pRoot->addChild(m_pPropeller);
  SetPartShape(m_pPropeller, kListPropeller);
  m_pXfPropeller = SO_GET_PART(m_pPropeller, "transform", SoTransform);
  KX_ASSERT(m_pXfPropeller);

  // Each event advances the angle 0.1 rad every 0.1 s, a steady 1 rad, about 57 degrees, per
  // second.
  SoTimerSensor* pTimer = new SoTimerSensor(PropellerTimerCB, this);
  KX_ASSERT(pTimer);
  pTimer->setInterval(SbTime(kPropellerInterval));
  pTimer->schedule();
  m_pPropellerTimer = pTimer;
}

void TCessnaC172::PropellerTimerCB(void* pData, SoSensor* pSensor) {
  if (pData) static_cast<TCessnaC172*>(pData)->SpinPropeller();
}

void TCessnaC172::SpinPropeller() {
  KX_ASSERT(m_pXfPropeller);
  // Sets the current angle, then advances it for the next event; the turn is about model X, the
  // line of the nose.
  m_pXfPropeller->rotation.setValue(SbVec3f(1.0f, 0.0f, 0.0f), float(g_PropellerAngle));
  g_PropellerAngle += kPropellerStep;
}

void TCessnaC172::AddLights(SoSeparator* pRoot) {
  KX_ASSERT(pRoot);
  // Each anchor is offset by kLightOffset: the left and right navigation lights along X and
  // upward, the tail and anti-collision lights straight up.
  const float d = kLightOffset;
  const SbVec3f posLeft = kAnchorLeftNav + SbVec3f(-d, 0.0f, d);
  const SbVec3f posRight = kAnchorRightNav + SbVec3f(d, 0.0f, d);
  const SbVec3f posTail = kAnchorTail + SbVec3f(0.0f, 0.0f, d);
  const SbVec3f posAntiCollision = kAnchorAntiCollision + SbVec3f(0.0f, 0.0f, d);

  // The lights get their own separator so that the overriding bright environment reaches only
  // them.
  SoSeparator* pSep = new SoSeparator;
  KX_ASSERT(pSep);
  pRoot->addChild(pSep);
  SoEnvironment* pEnv = new SoEnvironment;
  KX_ASSERT(pEnv);
  pEnv->ambientColor.setValue(1.0f, 1.0f, 1.0f);
  pEnv->ambientIntensity = 5.0f;
  pEnv->setOverride(TRUE);
  pSep->addChild(pEnv);

  // Both anti-collision lights share one anchor, a large and a small one; their order in
  // m_AcLights is what SetAcLightsBlinkSpeed relies on.
  struct {
    SbVec3f Position;
    SbVec2f Size;
    TLightType Type;
    TVecPtrFixedLights* pList;
  } lights[] = {
      {posLeft, SbVec2f(0.5f, 0.5f), ltRed, &m_NavLights},
      {posRight, SbVec2f(0.5f, 0.5f), ltGreen, &m_NavLights},
      {posTail, SbVec2f(0.5f, 0.5f), ltWhite, &m_NavLights},
      {posAntiCollision, SbVec2f(1.0f, 1.0f), ltWhite, &m_AcLights},
      {posAntiCollision, SbVec2f(0.5f, 0.5f), ltWhite, &m_AcLights},
  };
  for (auto& l : lights) {
    TFixedLight* pLight = new TFixedLight(pSep, l.Position, l.Size, l.Type);
    KX_ASSERT(pLight);
    l.pList->push_back(pLight);
  }
  // Runs only after both anti-collision lights exist, as its assertion requires.
  SetAcLightsBlinkSpeed(1.0);
}

// Index 0 is the large light, index 1 the small one; with factor 2 they get 2.1 and 3.1.
void TCessnaC172::SetAcLightsBlinkSpeed(double factor) {
  KX_ASSERT(m_AcLights.size()==2);
  m_AcLights[0]->SetBlinkSpeed(float(kBlinkLarge * factor));
  m_AcLights[1]->SetBlinkSpeed(float(kBlinkSmall * factor));
}

// Blinking is stopped on both anti-collision lights before they switch and restarted only when
// turning on, in a second pass after both are lit; switching off leaves them dark and not
// blinking.
void TCessnaC172::SetLights(bool bOn) {
  TAirplane::SetLights(bOn);
  for (TFixedLight* pLight : m_NavLights) pLight->SwitchOn(bOn);
  for (TFixedLight* pLight : m_AcLights) {
    pLight->SetBlink(false);
    pLight->SwitchOn(bOn);
  }
  if (bOn)
    for (TFixedLight* pLight : m_AcLights) pLight->SetBlink(true);
}

// Each surface turns by the command the flight model kept, after its clamping.
void TCessnaC172::SetAileron(double value) {
  // SetAileron(2) is clamped to 1 by the wrapper, so the angle is pi/12, about 0.262 rad.
  TAirplane::SetAileron(value);
  const float angle = float(GetAileron() * kAileronTravel);
  KX_ASSERT(m_pXfLAileron);
  KX_ASSERT(m_pXfRAileron);
  // The two hinge lines mirror each other across the XZ plane, so the same angle deflects the
  // ailerons in opposite senses.
  m_pXfLAileron->rotation.setValue(kAxisLAileron, angle);
  m_pXfRAileron->rotation.setValue(kAxisRAileron, angle);
}

void TCessnaC172::SetElevator(double value) {
  TAirplane::SetElevator(value);
  KX_ASSERT(m_pXfElevator);
  m_pXfElevator->rotation.setValue(kAxisElevator, float(GetElevator() * kElevatorTravel));
}

void TCessnaC172::SetRudder(double value) {
  TAirplane::SetRudder(value);
  KX_ASSERT(m_pXfRudder);
  m_pXfRudder->rotation.setValue(kAxisRudder, float(GetRudder() * kRudderTravel));
}

void TCessnaC172::SetFlaps(double value) {
  TAirplane::SetFlaps(value);
  KX_ASSERT(m_pXfFlaps);
  // The wrapper keeps flaps between 0 and 1, so they turn one way only, up to pi/6.
  m_pXfFlaps->rotation.setValue(kAxisFlaps, float(GetFlaps() * kFlapsTravel));
}

// Writing back what the flight model holds changes nothing there and turns the part.
void TCessnaC172::FollowCommands() {
  SetAileron(GetAileron());
  SetElevator(GetElevator());
  SetRudder(GetRudder());
  SetFlaps(GetFlaps());
}

// The attitude is copied first so that SetPosition, which turns the force display by yaw, uses
// this step's heading.
void TCessnaC172::Update() {
  KX_ASSERT(m_pFCS);
  KX_ASSERT(m_pState);
  KX_ASSERT(m_pPropagate);
  SetAttitude(m_pPropagate->GetEuler(1), m_pPropagate->GetEuler(2), m_pPropagate->GetEuler(3));

  // North, east, down in metres per second; the scene's +X is south and +Y west.
  const SbVec3f v(float(m_pPropagate->GetVel(1) * FT2M), float(m_pPropagate->GetVel(2) * FT2M),
                  float(m_pPropagate->GetVel(3) * FT2M));
  const float dt = float(m_pState->GetDeltaT());
  SbVec3f p = GetPosition();
  // Subtracting maps north onto -X and east onto -Y and lowers the height when descending; 50 m/s
  // north with dt 0.01 s moves -0.5 x 4 = -2 along X.
  p = p - (v * dt) * kPositionScale;
  // The virtual SetPosition also writes the new height as the library's height above ground and
  // moves any shown display.
  SetPosition(p);

  KX_ASSERT(m_pSndEngine);
  // Only the audible source follows the aircraft; a source made audible by SetThrottle is placed
  // at the next Update. The velocity is negated to match the scene's motion, which runs along -v.
  m_pSndEngine->SetPosition(p[0], p[1], p[2]);
  m_pSndEngine->SetVelocity(-v[0], -v[1], -v[2]);

  // The arrows are recomputed only while shown; shown again, they keep their old values until the
  // next Update.
  if (IsForcesVisible()) UpdateForceVectors();
}

void TCessnaC172::SetVisible(bool bShown) {
  TAirplane::SetVisible(bShown);
  // Showing the aircraft again does not show the forces; the wind rose is left as it was.
  if (!bShown) ShowForces(false);
}

// Bands of a quarter each, so 0.3 gives 1; anything outside 0 to 0.75, negatives included, gives
// 3.
int TCessnaC172::EngineSoundIndex(double throttle) {
  if (throttle >= 0.0 && throttle < 0.25) return 0;
  if (throttle >= 0.25 && throttle < 0.5) return 1;
  if (throttle >= 0.5 && throttle < 0.75) return 2;
  return 3;
}

void TCessnaC172::LoadEngineSounds() {
  KX_ASSERT(g_pDataBanker);
  for (int i = 0; i < ENGINE_SOUNDS; ++i) {
    // Each wave buffer is kept in m_pEngineWaves and freed by the destructor along with its
    // source; a zero size fails the assertion.
    m_pSndEngines[i] = m_pSM->CreateSoundSource();
    KX_ASSERT(m_pSndEngines[i]);
    int nSize = 0;
    unsigned char* pBuf = g_pDataBanker->GetWave(kListEngineSounds, g_EngineWaveIds[i], nSize);
    KX_ASSERT(pBuf);
    KX_ASSERT(nSize);
    m_pEngineWaves[i] = pBuf;
    // All four loop for the whole run; only the audible one has a volume.
    m_pSndEngines[i]->Load(pBuf, nSize, true, true);
    m_pSndEngines[i]->SetVolume(0.0f);
    m_pSndEngines[i]->Play(true);
  }
  // Until the first SetThrottle the audible source is the lowest band, at volume zero.
  m_pSndEngine = m_pSndEngines[0];
}

void TCessnaC172::SetThrottle(double value) {
  TAirplane::SetThrottle(value);
  m_EngineVolume = value;
  for (TFModSoundSource* pSnd : m_pSndEngines) pSnd->SetVolume(0.0f);
  m_pSndEngine = m_pSndEngines[EngineSoundIndex(value)];
  m_pSndEngine->SetVolume(float(m_EngineVolume));
}

// Changes only the audible source; the next SetThrottle replaces this volume with the throttle
// value.
void TCessnaC172::SetEngineVolume(double volume) {
  KX_ASSERT(m_pSndEngine);
  m_EngineVolume = volume;
  m_pSndEngine->SetVolume(float(volume));
}

void TCessnaC172::ShowForces(bool bShow) {
  KX_ASSERT(m_pSwitchForces);
  m_pSwitchForces->whichChild = bShow ? SO_SWITCH_ALL : SO_SWITCH_NONE;
}

bool TCessnaC172::IsForcesVisible() {
  KX_ASSERT(m_pSwitchForces);
  return m_pSwitchForces->whichChild.getValue() != SO_SWITCH_NONE;
}

void TCessnaC172::ShowWindRose(bool bShow) {
  KX_ASSERT(m_pSwitchWRose);
  m_pSwitchWRose->whichChild = bShow ? SO_SWITCH_ALL : SO_SWITCH_NONE;
}

bool TCessnaC172::IsWindRoseVisible() {
  KX_ASSERT(m_pSwitchWRose);
  return m_pSwitchWRose->whichChild.getValue() != SO_SWITCH_NONE;
}

void TCessnaC172::SetPosition(SbVec3f p) {
  KX_ASSERT(m_pXfWindRose);
  KX_ASSERT(m_pXfForces);
  TAirplane::SetPosition(p);
  // A hidden display stays where it was until it is shown and moved again.
  if (IsWindRoseVisible()) m_pXfWindRose->translation = p;
  if (IsForcesVisible()) {
    double phi, theta, psi;
    GetAttitude(phi, theta, psi);
    m_pXfForces->translation = p;
    // The force display turns with yaw only, so its arrows follow the heading but not bank or
    // pitch; the wind rose is never turned and keeps north on +Y.
    m_pXfForces->rotation.setValue(SbVec3f(0.0f, 0.0f, 1.0f), float(psi));
  }
}

SoWrapperKit* TCessnaC172::CreateForces() {
  // The display carries its own lighting, an overriding ambient level, Phong shading and two point
  // lights, all scoped by this separator so the rest of the scene is unaffected.
  SoSeparator* pRoot = new SoSeparator;
  KX_ASSERT(pRoot);

  SoEnvironment* pEnv = new SoEnvironment;
  KX_ASSERT(pEnv);
  pEnv->ambientIntensity = 0.75f;
  pEnv->setOverride(TRUE);
  pRoot->addChild(pEnv);

  SoLightModel* pLM = new SoLightModel;
  KX_ASSERT(pLM);
  pLM->model = SoLightModel::PHONG;
  pLM->setOverride(TRUE);
  pRoot->addChild(pLM);

  for (const SbVec3f& at : {SbVec3f(5.0f, 5.0f, 5.0f), SbVec3f(-5.0f, -5.0f, 5.0f)}) {
    SoPointLight* pLight = new SoPointLight;
    KX_ASSERT(pLight);
    pLight->intensity = 0.75f;
    pLight->on = TRUE;
    pLight->location = at;
    pRoot->addChild(pLight);
  }

  SoSeparator* pSphereSep = new SoSeparator;
  KX_ASSERT(pSphereSep);
  SoMaterial* pSphereMat = new SoMaterial;
  KX_ASSERT(pSphereMat);
  pSphereMat->diffuseColor.setValue(0.95f, 0.95f, 0.0f);
  pSphereMat->shininess = 1.0f;
  pSphereMat->specularColor.setValue(1.0f, 1.0f, 1.0f);
  pSphereSep->addChild(pSphereMat);
  SoTransform* pSphereXf = new SoTransform;
  KX_ASSERT(pSphereXf);
  // A yellow sphere of radius 2.5 x 0.05 = 0.125 marks the common base of the four arrows.
  pSphereXf->translation = kArrowBase;
  pSphereSep->addChild(pSphereXf);
  SoSphere* pSphere = new SoSphere;
  KX_ASSERT(pSphere);
  pSphere->radius = 2.5f * kArrowBodyRadius;
  pSphereSep->addChild(pSphere);
  pRoot->addChild(pSphereSep);

  const struct {
    SbVec3f Vector;
    SbColor Colour;
  } arrows[4] = {
      {SbVec3f(1, 0, 0), SbColor(1, 0, 0)},
      {SbVec3f(0, 1, 0), SbColor(0, 1, 0)},
      {SbVec3f(0, 0, 1), SbColor(0, 0, 1)},
      {SbVec3f(1, 1, 1), SbColor(0.95f, 0.25f, 0.95f)},
  };
  // Red, green and blue arrows carry the X, Y and Z components and the magenta one their sum; the
  // starting vectors are replaced by the first UpdateForceVectors.
  for (int i = 0; i < 4; ++i) {
    TKXVector* pVec = new TKXVector(pRoot, arrows[i].Vector, arrows[i].Colour, false, kArrowBodyRadius, kArrowLength);
    KX_ASSERT(pVec);
    pVec->SetPosition(kArrowBase);
    m_pVectors[i] = pVec;
  }

  m_pForces = new SoWrapperKit;
  KX_ASSERT(m_pForces);
  m_pForces->setPart("contents", pRoot);
  m_pXfForces = SO_GET_PART(m_pForces, "transform", SoTransform);
  KX_ASSERT(m_pXfForces);
  return m_pForces;
}

// Forces of (200, -40, -2400) lb give arrows (-1.0, 0, 0), (0, -0.2, 0) and (0, 0, 1.2), summed to
// (-1.0, -0.2, 1.2).
void TCessnaC172::ForceArrows(double f1, double f2, double f3, SbVec3f arrows[4]) {
  // A vanishing component still leaves the arrow a direction.
  auto floor = [](double f) { return std::fabs(f) < kMinForce ? double(kMinForce) : f; };
  f1 = floor(f1);
  f2 = floor(f2);
  f3 = floor(f3);
  // The nose is model -X and the library's down is -Z.
  arrows[0] = SbVec3f(float(-f1 * kForceScaleXY), 0.0f, 0.0f);
  arrows[1] = SbVec3f(0.0f, float(f2 * kForceScaleXY), 0.0f);
  arrows[2] = SbVec3f(0.0f, 0.0f, float(-f3 * kForceScaleZ));
  arrows[3] = arrows[0] + arrows[1] + arrows[2];
}

void TCessnaC172::UpdateForceVectors() {
  KX_ASSERT(m_pVectors[0]);
  KX_ASSERT(m_pVectors[1]);
  KX_ASSERT(m_pVectors[2]);
  KX_ASSERT(m_pVectors[3]);
  // The aircraft model's total forces; FGColumnVector3 indexes from 1.
  const JSBSim::FGColumnVector3 F = m_pAircraft->GetForces();
  SbVec3f arrows[4];
  ForceArrows(F(1), F(2), F(3), arrows);
  for (int i = 0; i < 4; ++i) m_pVectors[i]->SetVector(arrows[i]);
}

SoWrapperKit* TCessnaC172::CreateWindRose() {
  const float R = kWindRoseRadius;
  const float r = kWindRoseSphere;
  // Twelve positions 30 degrees apart.
  const double step = M_PI / 6;

  SoSeparator* pRoot = new SoSeparator;
  KX_ASSERT(pRoot);

  SoEnvironment* pEnv = new SoEnvironment;
  KX_ASSERT(pEnv);
  pEnv->ambientColor.setValue(1.0f, 1.0f, 1.0f);
  pEnv->ambientIntensity = 1.0f;
  // No fog for the rose, so the ring 500 out stays clear.
  pEnv->fogType = SoEnvironment::NONE;
  pRoot->addChild(pEnv);

  // Blended as whole objects: sorting the triangles of transparent 3-D text
  // takes its glyphs apart into strokes across the sky.
  SoTransparencyType* pBlend = new SoTransparencyType;
  KX_ASSERT(pBlend);
  pBlend->value = SoTransparencyType::SORTED_OBJECT_BLEND;
  pRoot->addChild(pBlend);

  SoMaterial* pMat = new SoMaterial;
  KX_ASSERT(pMat);
  pMat->diffuseColor.setValue(0.75f, 1.0f, 0.75f);
  // The rose's own white ambient light shows its colour whatever the sun does.
  pMat->ambientColor.setValue(0.75f, 1.0f, 0.75f);
  pMat->transparency = 0.75f;
  pMat->shininess = 1.0f;
  pMat->specularColor.setValue(1.0f, 1.0f, 1.0f);
  pRoot->addChild(pMat);

  for (int i = 0; i < WIND_ROSE_LABELS; ++i) {
    SoSeparator* pSep = new SoSeparator;
    KX_ASSERT(pSep);
    pRoot->addChild(pSep);
    SoTransform* pXf = new SoTransform;
    KX_ASSERT(pXf);
    // Marker i sits at 30i degrees from +X; since the labels sit at 30i + 90 degrees, label i
    // lands above marker i + 3, modulo 12.
    pXf->translation.setValue(float(R * std::cos(i * step)), float(R * std::sin(i * step)), 0.0f);
    pSep->addChild(pXf);
    SoSphere* pSphere = new SoSphere;
    KX_ASSERT(pSphere);
    pSphere->radius = r;
    pSep->addChild(pSphere);
  }

  // The global table is filled once per program and a second rose reuses it; with r = 5, N, W, S
  // and E get size 60 and the others 20, each 7.5 above its marker.
  static bool bLabelsFilled = false;
  if (!bLabelsFilled) {
    bLabelsFilled = true;
    for (int i = 0; i < WIND_ROSE_LABELS; ++i) {
      g_WindRoseLabels[i].Offset.setValue(0.0f, 0.0f, 1.5f * r);
      // N, W, S and E are three times the size of the bearings between them.
      g_WindRoseLabels[i].FontSize = (i % 3 == 0) ? 12.0 * r : 12.0 * r / 3.0;
    }
  }

  for (int i = 0; i < WIND_ROSE_LABELS; ++i) {
    // North on +Y, the bearings running clockwise seen from above.
    const double a = i * step + M_PI / 2;
    SoSeparator* pSep = new SoSeparator;
    KX_ASSERT(pSep);
    pRoot->addChild(pSep);

    SoFont* pFont = new SoFont;
    KX_ASSERT(pFont);
    // Each label's font is scoped by its own separator, so a size does not carry over to the next
    // label.
    pFont->size = float(g_WindRoseLabels[i].FontSize);
    pSep->addChild(pFont);

    SoTransform* pXf = new SoTransform;
    KX_ASSERT(pXf);
    pXf->translation.setValue(float(R * std::cos(a)), float(R * std::sin(a)), 0.0f);
    pSep->addChild(pXf);

    // Stood upright, then turned to face the centre of the ring.
    pXf = new SoTransform;
    KX_ASSERT(pXf);
    pXf->translation = g_WindRoseLabels[i].Offset;
    // For N, a + 3pi/2 = 2pi, so only the upright turn applies and the text, readable from +Z
    // before it, now faces -Y, toward the centre.
    pXf->rotation = SbRotation(SbVec3f(1.0f, 0.0f, 0.0f), kHalfPi) *
                    SbRotation(SbVec3f(0.0f, 0.0f, 1.0f), float(a + M_PI / 2 + M_PI));
    pSep->addChild(pXf);

    SoText3* pText = new SoText3;
    KX_ASSERT(pText);
    pText->justification = SoText3::CENTER;
    pText->parts = SoText3::ALL;
    pText->string = g_WindRoseLabels[i].pszText;
    pSep->addChild(pText);
  }

  m_pWindRose = new SoWrapperKit;
  KX_ASSERT(m_pWindRose);
  m_pWindRose->setPart("contents", pRoot);
  m_pXfWindRose = SO_GET_PART(m_pWindRose, "transform", SoTransform);
  KX_ASSERT(m_pXfWindRose);
  return m_pWindRose;
}

void TCessnaC172::UpdateInstruments() {
  KX_ASSERT(m_pCockpit);
  FeedInstruments();
}

void TCessnaC172::FeedInstruments() {
  KX_ASSERT(m_pCockpit);
  KX_ASSERT(m_pSimEngine);

  TDWGaugeAirSpeed* pAirSpeed = m_pCockpit->GetAirSpeed();
  KX_ASSERT(pAirSpeed);
  pAirSpeed->SetSpeed(m_pAuxiliary->GetVcalibratedKTS());
  pAirSpeed->Draw();

  // The scene shows the library's motion mirrored: bank and turn are negated to agree with it.
  TDWGaugeAttitude* pAttitude = m_pCockpit->GetAttitude();
  KX_ASSERT(pAttitude);
  pAttitude->SetRoll(-m_pPropagate->GetEuler(1) * kRadToDeg);
  pAttitude->SetPitch(m_pPropagate->GetEuler(2) * kRadToDeg);
  pAttitude->Draw();

  TDWGaugeAltimeter* pAlt = m_pCockpit->GetAltimeter();
  KX_ASSERT(pAlt);
  // Reads the scene height in metres and converts it to feet, so vertical motion, scaled by
  // kPositionScale in Update, reaches the altimeter scaled too.
  pAlt->SetAltitude(GetPosition()[2] * M2FT);
  pAlt->Draw();

  // Repainted by the cockpit's own refresh.
  TDWGaugeTurnSlip* pTSlip = m_pCockpit->GetTurnSlip();
  KX_ASSERT(pTSlip);
  // Roll rate in degrees per second, negated and quartered: 0.1 rad/s, about 5.73 degrees per
  // second, gives about -1.43.
  pTSlip->SetTurn(-0.25 * (m_pPropagate->GetPQR(1) * kRadToDeg));

  // The nose's bearing with north on +Y: 270 - psi, left for the compass to normalise.
  const double heading = 360.0 - m_pPropagate->GetEuler(3) * kRadToDeg - 90.0;
  TDWGaugeDG* pDG = m_pCockpit->GetDG();
  KX_ASSERT(pDG);
  pDG->SetHeading(heading);
  pDG->Draw();

  // Feet per minute, positive when descending.
  TDWGaugeVSpeed* pVSpeed = m_pCockpit->GetVSpeed();
  KX_ASSERT(pVSpeed);
  // Gethdot is in feet per second: a climb of 10 ft/s gives -600.
  pVSpeed->SetValue(-60.0 * m_pPropagate->Gethdot());
  pVSpeed->Draw();

  TDWGaugeCompass* pCompass = m_pCockpit->GetCompass();
  KX_ASSERT(pCompass);
  pCompass->SetHeading(heading);
  pCompass->Draw();
}
