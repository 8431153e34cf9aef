#pragma once
// The Cessna 172: its model with moving control surfaces, a spinning
// propeller and lights, the per-tick following of the flight model, the
// engine loops, the force arrows and wind rose, and the cockpit gauge feed.
#include <Inventor/SbVec3f.h>

#include <vector>

#include "aircraft/Aircrafts.h"

class SoSensor;
class SoTimerSensor;
class TCockpitC172;
class TFixedLight;
class TFModSoundSource;
class TKXVector;

struct TagWindRoseLabel {
  const char* pszText;
  SbVec3f Offset;
  double FontSize;
};

const int WIND_ROSE_LABELS = 12;
extern TagWindRoseLabel g_WindRoseLabels[WIND_ROSE_LABELS];

const int ENGINE_SOUNDS = 4;
// Wave ids of archive list 2000, by throttle band.
extern const int g_EngineWaveIds[ENGINE_SOUNDS];

// Radians; shared by every aircraft and never wrapped.
extern double g_PropellerAngle;

typedef std::vector<TFixedLight*> TVecPtrFixedLights;

class TCessnaC172 : public TAirplane {
 public:
  TCessnaC172(TCockpitC172* pCockpit, JSBSimModel* pSimEngine, SoSeparator* pRoot, TFModSoundManager* pSM);
  ~TCessnaC172() override;

  void ShowWindRose(bool bShow) override;
  bool IsWindRoseVisible() override;
  void ShowForces(bool bShow) override;
  bool IsForcesVisible() override;
  void SetAcLightsBlinkSpeed(double factor) override;
  void Update() override;
  void SetVisible(bool bShown) override;
  void UpdateInstruments() override;
  void SetLights(bool bOn) override;
  void SetEngineVolume(double volume) override;
  void SetPosition(SbVec3f p) override;
  void SetAileron(double value) override;
  void SetElevator(double value) override;
  void SetRudder(double value) override;
  void SetFlaps(double value) override;
  void SetThrottle(double value) override;
  void FollowCommands() override;
  void BuildModel() override;
  // One propeller step of 0.1 rad.
  virtual void SpinPropeller();

  // Sets and redraws seven cockpit gauges; the VOR and ADF keep their fixed state.
  void FeedInstruments();
  void UpdateForceVectors();

  // The sound of m_pSndEngines a throttle value makes audible.
  static int EngineSoundIndex(double throttle);
  // The four arrows (longitudinal, lateral, vertical, sum) of a body-axis force in pounds.
  static void ForceArrows(double f1, double f2, double f3, SbVec3f arrows[4]);

  // Parts of the model and its displays, for inspection.
  SoTransform* GetXfLAileron() const { return m_pXfLAileron; }
  SoTransform* GetXfRAileron() const { return m_pXfRAileron; }
  SoTransform* GetXfFlaps() const { return m_pXfFlaps; }
  SoTransform* GetXfElevator() const { return m_pXfElevator; }
  SoTransform* GetXfRudder() const { return m_pXfRudder; }
  SoTransform* GetXfPropeller() const { return m_pXfPropeller; }
  SoTransform* GetXfWindRose() const { return m_pXfWindRose; }
  SoTransform* GetXfForces() const { return m_pXfForces; }
  SoWrapperKit* GetWindRose() const { return m_pWindRose; }
  SoWrapperKit* GetForces() const { return m_pForces; }
  SoSwitch* GetSwitch() const { return m_pSwitch; }
  SoSwitch* GetSwitchWRose() const { return m_pSwitchWRose; }
  SoSwitch* GetSwitchForces() const { return m_pSwitchForces; }
  TKXVector* GetVector(int i) const { return m_pVectors[i]; }
  const TVecPtrFixedLights& GetNavLights() const { return m_NavLights; }
  const TVecPtrFixedLights& GetAcLights() const { return m_AcLights; }
  TFModSoundSource* GetEngineSound(int i) const { return m_pSndEngines[i]; }
  TFModSoundSource* GetAudibleEngine() const { return m_pSndEngine; }
  double GetEngineVolume() const { return m_EngineVolume; }
  SoTimerSensor* GetPropellerTimer() const { return m_pPropellerTimer; }

 protected:
  SoSeparator* CreateModelNode();
  void AddBody(SoSeparator* pRoot);
  void AddAilerons(SoSeparator* pRoot);
  void AddFlaps(SoSeparator* pRoot);
  void AddElevator(SoSeparator* pRoot);
  void AddRudder(SoSeparator* pRoot);
  void AddPropeller(SoSeparator* pRoot);
  void AddLights(SoSeparator* pRoot);
  SoWrapperKit* CreateForces();
  SoWrapperKit* CreateWindRose();
  void LoadEngineSounds();
  static void PropellerTimerCB(void* pData, SoSensor* pSensor);

  TVecPtrFixedLights m_NavLights;
  TVecPtrFixedLights m_AcLights;
  TKXVector* m_pVectors[4];
  TCockpitC172* m_pCockpit;
  double m_EngineVolume;
  TFModSoundSource* m_pSndEngines[ENGINE_SOUNDS];
  TFModSoundSource* m_pSndEngine;
  SoWrapperKit* m_pLAileron;
  SoWrapperKit* m_pRAileron;
  SoWrapperKit* m_pFlaps;
  SoWrapperKit* m_pElevator;
  SoWrapperKit* m_pRudder;
  SoWrapperKit* m_pPropeller;
  SoWrapperKit* m_pWindRose;
  SoWrapperKit* m_pForces;
  SoTransform* m_pXfLAileron;
  SoTransform* m_pXfRAileron;
  SoTransform* m_pXfFlaps;
  SoTransform* m_pXfElevator;
  SoTransform* m_pXfRudder;
  SoTransform* m_pXfPropeller;
  SoTransform* m_pXfWindRose;
  SoTransform* m_pXfForces;
  SoSwitch* m_pSwitchWRose;
  SoSwitch* m_pSwitchForces;
  // Kept so that a released aircraft is never called back.
  SoTimerSensor* m_pPropellerTimer;
  // The wave images the engine sounds were made from, held for the run.
  unsigned char* m_pEngineWaves[ENGINE_SOUNDS];
};
