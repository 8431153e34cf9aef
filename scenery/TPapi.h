#pragma once
// A precision approach path indicator: four lamp positions across the
// approach that show red or white depending on the viewer's elevation.
#include <Inventor/SbVec2f.h>
#include <Inventor/SbVec3f.h>

class SbViewportRegion;
class SoEnvironment;
class SoGroup;
class SoNode;
class SoSeparator;
class SoSwitch;
class SoTransform;
class TStaticLight;

class TPapi {
 public:
  static constexpr int LIGHT_COUNT = 4;

  // side false: shows itself to viewers in front of its reference light,
  // true: to viewers behind it (and mirrors the row). Hidden and dark.
  TPapi(SoGroup* root, SbVec3f position, SbVec2f size, float angle, bool side);

  void SwitchOn(bool on);
  bool IsOn() const { return m_bOn; }

  // Relights the pattern for the viewer (a world position); idle while off.
  void Update(const SbVec3f& viewer);
  // 0: wrong side, 1: all red ... 5: all white.
  int GetZone(const SbVec3f& viewer) const;
  // Must run once, with the unit switched on, before the first Update.
  void UpdateXfCache(const SbViewportRegion& viewport, SoNode* root);

  TStaticLight* GetWhiteLight(int i) const { return m_pWhiteLights[i]; }
  TStaticLight* GetRedLight(int i) const { return m_pRedLights[i]; }
  TStaticLight* GetHiddenLight() const { return m_pHiddenLight; }
  SoSwitch* GetSwitch() const { return m_pSwitch; }
  SoSeparator* GetRoot() const { return m_pRoot; }

 private:
  void Build(SoGroup* root, SbVec3f position, SbVec2f size, float angle);

  bool m_bSide;
  bool m_bOn;
  SoTransform* m_pXf;
  SoSeparator* m_pRoot;
  TStaticLight* m_pWhiteLights[LIGHT_COUNT];
  TStaticLight* m_pRedLights[LIGHT_COUNT];
  TStaticLight* m_pHiddenLight;
  SoSwitch* m_pSwitch;
  SoEnvironment* m_pEnv;
};
