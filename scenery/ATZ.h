#pragma once
// The buildings and objects around the airfield in four model groups, added
// in steps of a complexity level: apron, power installations, water, parked
// aircraft.
#include <Inventor/SbVec3f.h>

class SoGroup;
class SoSwitch;
class SoTransform;

class TATZ {
 public:
  TATZ(SoGroup* root, SbVec3f position);
  TATZ(const TATZ&) = delete;
  TATZ& operator=(const TATZ&) = delete;

  // Showing always brings the apron; hiding leaves the groups as they are.
  void SetVisible(bool show);
  // Steps the level 0 -> 1 -> 2 -> 3 -> 0 and shows its groups, shown or not.
  void NextLevel();

  int GetLevel() const { return m_nLevel; }
  SoSwitch* GetSwitch() const { return m_pSwitch; }
  SoSwitch* GetApron() const { return m_pSwApron; }
  SoSwitch* GetPower() const { return m_pSwPower; }
  SoSwitch* GetWater() const { return m_pSwWater; }
  SoSwitch* GetAircrafts() const { return m_pSwAircrafts; }

 private:
  void Build(SoGroup* root, SbVec3f position);

  int m_nLevel;
  SoTransform* m_pXf;
  SoSwitch* m_pSwitch;
  SoSwitch* m_pSwApron;
  SoSwitch* m_pSwPower;
  SoSwitch* m_pSwWater;
  SoSwitch* m_pSwAircrafts;
};
