#pragma once
// Sequenced flashing lights: 30 flashers on the approach centre line lit one
// after another toward the runway, over steady side rows and a crossbar.
#include <Inventor/SbVec2f.h>
#include <Inventor/SbVec3f.h>

#include <vector>

class SbViewportRegion;
class SoBlinker;
class SoEnvironment;
class SoGroup;
class SoNode;
class SoSeparator;
class SoTransform;
class TFixedLight;

typedef std::vector<TFixedLight*> TVecPtrFixedLights;

class TSFL {
 public:
  static constexpr int FLASHER_COUNT = 30;
  static constexpr int LIGHT_COUNT = 98;

  // Local +X runs away from the runway; heading in radians about +Z.
  // Hidden until switched on; the sequencer runs from construction on.
  TSFL(SoGroup* root, SbVec3f position, SbVec2f size, float heading);

  // Shows or hides all lights; the sequencer keeps running either way.
  void SwitchOn(bool on);
  bool IsOn() const { return m_bOn; }
  // 1.0 gives one pass of the flashers every 2 s.
  void SetFrequency(double factor);
  // The lights never turn: nothing to cache or update.
  void UpdateXfCache(const SbViewportRegion& viewport, SoNode* root);
  void Update(const SbVec3f& viewer);

  const TVecPtrFixedLights& GetLights() const { return m_Lights; }
  SoBlinker* GetBlinker() const { return m_pBlinker; }
  SoSeparator* GetRoot() const { return m_pRoot; }
  SoTransform* GetTransform() const { return m_pXf; }

 private:
  void Build(SoGroup* root, SbVec3f position, SbVec2f size, float heading);
  void AddLight(SoGroup* parent, const SbVec3f& at, const SbVec2f& size);

  bool m_bOn;
  SoSeparator* m_pRoot;
  SoTransform* m_pXf;
  SoEnvironment* m_pEnv;
  TVecPtrFixedLights m_Lights;
  SoBlinker* m_pBlinker;
};
