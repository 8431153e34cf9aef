#pragma once
// What the approach light assemblies share: omnidirectional white lights under
// one separator with its own bright environment, placed and switched as one by
// a switch above it, so an assembly that is off costs a frame nothing.
#include <Inventor/SbVec2f.h>
#include <Inventor/SbVec3f.h>

#include <vector>

class SbViewportRegion;
class SoEnvironment;
class SoGroup;
class SoNode;
class SoSeparator;
class SoSwitch;
class SoTransform;
class TFixedLight;

typedef std::vector<TFixedLight*> TVecPtrFixedLights;

class TApproachLights {
 public:
  void SwitchOn(bool on);
  bool IsOn() const { return m_bOn; }
  // The lights never turn: nothing to cache or update.
  void UpdateXfCache(const SbViewportRegion& viewport, SoNode* root);
  void Update(const SbVec3f& viewer);

  const TVecPtrFixedLights& GetLights() const { return m_Lights; }
  SoSwitch* GetSwitch() const { return m_pSwitch; }
  SoSeparator* GetRoot() const { return m_pRoot; }
  SoTransform* GetTransform() const { return m_pXf; }

 protected:
  TApproachLights();

  // Local +X runs away from the runway; heading in radians about +Z.
  void BuildFrame(SoGroup* pRoot, SbVec3f position, float heading);
  // Lit: the assembly's switch shows or hides it.
  void AddLight(SoGroup* parent, const SbVec3f& at, const SbVec2f& size);

  bool m_bOn;
  SoSwitch* m_pSwitch;
  SoSeparator* m_pRoot;
  SoTransform* m_pXf;
  SoEnvironment* m_pEnv;
  TVecPtrFixedLights m_Lights;
};
