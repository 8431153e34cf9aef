#pragma once
// Calvert approach lights: a 900 m white centre line with six widening
// crossbars, 138 omnidirectional lights switched as one.
#include <Inventor/SbVec2f.h>
#include <Inventor/SbVec3f.h>

#include <vector>

class SbViewportRegion;
class SoEnvironment;
class SoGroup;
class SoNode;
class SoSeparator;
class SoTransform;
class TFixedLight;

typedef std::vector<TFixedLight*> TVecPtrFixedLights;

class TCalvert {
 public:
  static constexpr int LIGHT_COUNT = 138;

  // Local +X runs away from the runway; heading in radians about +Z. Hidden until switched on.
  TCalvert(SoGroup* root, SbVec3f position, SbVec2f size, float heading);

  void SwitchOn(bool on);
  bool IsOn() const { return m_bOn; }
  // The lights never turn: nothing to cache or update.
  void UpdateXfCache(const SbViewportRegion& viewport, SoNode* root);
  void Update(const SbVec3f& viewer);

  const TVecPtrFixedLights& GetLights() const { return m_Lights; }
  SoSeparator* GetRoot() const { return m_pRoot; }
  SoTransform* GetTransform() const { return m_pXf; }

 private:
  void Build(SoGroup* root, SbVec3f position, SbVec2f size, float heading);
  void AddLight(const SbVec3f& at, const SbVec2f& size);

  bool m_bOn;
  SoSeparator* m_pRoot;
  SoTransform* m_pXf;
  SoEnvironment* m_pEnv;
  TVecPtrFixedLights m_Lights;
};
