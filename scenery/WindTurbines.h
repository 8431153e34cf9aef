#pragma once
// A landmark shown on demand: wind turbines in groups (WindFarm.h), each a
// tower with blades turning at a random speed of its own. Rotor nodes move the
// blades from real time; nothing updates the farm after it is built.
#include <Inventor/SbVec3f.h>

#include <vector>

class SoGroup;
class SoRotor;
class SoSwitch;
class SoTransform;

class TWindTurbine {
 public:
  // factor scales the random part of the blade speed.
  TWindTurbine(SoGroup* root, SbVec3f position, double factor);
  TWindTurbine(const TWindTurbine&) = delete;
  TWindTurbine& operator=(const TWindTurbine&) = delete;

  void SetVisible(bool show);
  bool IsVisible() const;

  SoTransform* GetTransform() const { return m_pXf; }
  SoSwitch* GetSwitch() const { return m_pSwitch; }

 private:
  void Build(SoGroup* root, SbVec3f position, double factor);

  SoTransform* m_pXf;
  SoSwitch* m_pSwitch;
};

typedef std::vector<TWindTurbine*> TVecPtrTurbines;

class TWindPowerPlant {
 public:
  // The farm's nodes go straight into root: give it a separator of its own.
  TWindPowerPlant(SoGroup* root, SbVec3f position, double factor);
  TWindPowerPlant(const TWindPowerPlant&) = delete;
  TWindPowerPlant& operator=(const TWindPowerPlant&) = delete;

  void SetVisible(bool show);
  bool IsVisible() const;
  SbVec3f GetPosition() const;

  int GetNumTurbines() const { return int(m_Turbines.size()); }
  TWindTurbine* GetTurbine(int nIndex) const { return m_Turbines.at(size_t(nIndex)); }

 private:
  void AddGroup(SoGroup* root, SbVec3f origin, double factor);

  SoTransform* m_pXf;
  TVecPtrTurbines m_Turbines;
};
