#pragma once
// The aircraft as the shell drives it: bound to the flight-model wrapper,
// holding the top of its scene sub-graph, its attitude and the pilot's
// commands. A concrete aircraft supplies the model and the per-tick update.
#include <Inventor/SbVec3f.h>

class JSBSimModel;
class TFModSoundManager;
class SoSeparator;
class SoSwitch;
class SoTransform;
class SoWrapperKit;

namespace JSBSim {
class FGFDMExec;
class FGFCS;
class FGPropagate;
class FGAircraft;
class FGAuxiliary;
}  // namespace JSBSim

class TAirplane {
 public:
  TAirplane(JSBSimModel* pSimEngine, SoSeparator* pRoot, TFModSoundManager* pSM);
  virtual ~TAirplane();
  TAirplane(const TAirplane&) = delete;
  TAirplane& operator=(const TAirplane&) = delete;

  // The base has no wind rose, force vectors or blinking lights: these do nothing.
  virtual void ShowWindRose(bool bShow);
  virtual bool IsWindRoseVisible();
  virtual void ShowForces(bool bShow);
  virtual bool IsForcesVisible();
  virtual void SetAcLightsBlinkSpeed(double factor);
  // Follows the flight model after a step.
  virtual void Update() = 0;
  virtual void ResetPosition();
  virtual void SetVisible(bool bShown);
  virtual void UpdateInstruments() = 0;
  virtual void SetLights(bool bOn);
  virtual bool GetLights();
  virtual void SetEngineVolume(double volume) = 0;
  virtual SbVec3f GetPosition();
  // Also writes p's height, unscaled, as the library's height above ground.
  virtual void SetPosition(SbVec3f p);
  virtual void SetAileron(double value);
  virtual void SetElevator(double value);
  virtual void SetRudder(double value);
  virtual void SetFlaps(double value);
  virtual void SetThrottle(double value);
  // The same value for the left and the right brake.
  virtual void SetBrakes(double value);
  // Overrides call this first, once, from their constructor.
  virtual void BuildModel();

  // Binds the aircraft to a (new) wrapper and caches the library's models.
  void SetSimEngine(JSBSimModel* pSimEngine);
  // Turns the moving parts to the commands the flight model holds, as after a
  // new one (the parts turn only when commanded); the base has none.
  virtual void FollowCommands();
  void GetAttitude(double& phi, double& theta, double& psi) const;
  void SetAttitude(double phi, double theta, double psi);
  // Unit vectors of the nose, the right wing and the top in the scene.
  void GetAxes(SbVec3f& nose, SbVec3f& rightWing, SbVec3f& up) const;
  double GetAileron() const;
  double GetElevator() const;
  double GetRudder() const;
  double GetFlaps() const;

 protected:
  JSBSimModel* m_pSimEngine;
  JSBSim::FGFCS* m_pFCS;
  // The flight library keeps the time step (GetDeltaT) in its executive; the
  // per-tick update reads it here to move the aircraft.
  JSBSim::FGFDMExec* m_pState;
  JSBSim::FGPropagate* m_pPropagate;
  JSBSim::FGAircraft* m_pAircraft;
  JSBSim::FGAuxiliary* m_pAuxiliary;
  TFModSoundManager* m_pSM;
  SoTransform* m_pXf;
  SoSwitch* m_pSwitch;
  SoWrapperKit* m_pShape;
  SoSeparator* m_pRoot;
  SoSeparator* m_pRootPlane;
  double m_Phi;
  double m_Theta;
  double m_Psi;
  bool m_bLights;
};
