#pragma once
// Straight rows of equally spaced lights, built, switched and updated as one.
// A row starts on its position and runs along its local +X.
#include <Inventor/SbVec2f.h>
#include <Inventor/SbVec3f.h>

#include <vector>

class SbViewportRegion;
class SoGroup;
class SoNode;
class SoSeparator;
class SoSwitch;
class SoTransform;
class TFixedLight;
class TStaticTwinLight;

typedef std::vector<TFixedLight*> TVecPtrFixedLights;
typedef std::vector<TStaticTwinLight*> TVecPtrStaticTwinLights;

// Omnidirectional lights: nothing to do per frame. Each row hangs under its
// own switch, so a row that is off costs a frame nothing.
class TLightBar {
 public:
  // heading in radians about +Z; spacing in metres; hidden until switched on.
  TLightBar(SoGroup* root, SbVec3f position, float heading, SbVec2f size, int count,
            float spacing, int type);

  void SwitchOn(bool on);
  void UpdateXfCache(const SbViewportRegion& viewport, SoNode* root);
  void Update(const SbVec3f& viewer);

  const TVecPtrFixedLights& GetLights() const { return m_Lights; }
  // Shows the whole row or nothing; the lights themselves stay on.
  SoSwitch* GetSwitch() const { return m_pSwitch; }
  SoSeparator* GetRoot() const { return m_pRoot; }
  SoTransform* GetTransform() const { return m_pXf; }

 private:
  void Build(SoGroup* root, SbVec3f position, float heading, SbVec2f size, int count,
             float spacing, int type);

  bool m_bOn;
  SoSwitch* m_pSwitch;
  SoTransform* m_pXf;
  SoSeparator* m_pRoot;
  TVecPtrFixedLights m_Lights;
};

// Two-sided lights: side 0 faces the row's local -Y, side 1 its local +Y.
class TTwinLightBar {
 public:
  TTwinLightBar(SoGroup* root, SbVec3f position, float heading, SbVec2f size, int count,
                float spacing, int type0, int type1);

  void SwitchOn(bool on);
  void UpdateXfCache(const SbViewportRegion& viewport, SoNode* root);
  // Selects each light's side for the viewer (camera world position); idle while off.
  void Update(const SbVec3f& viewer);
  bool IsOn() const { return m_bOn; }

  const TVecPtrStaticTwinLights& GetLights() const { return m_Lights; }
  // Shows the whole row or nothing; the lights themselves stay on.
  SoSwitch* GetSwitch() const { return m_pSwitch; }
  SoSeparator* GetRoot() const { return m_pRoot; }
  SoTransform* GetTransform() const { return m_pXf; }

 private:
  void Build(SoGroup* root, SbVec3f position, float heading, SbVec2f size, int count,
             float spacing, int type0, int type1);

  bool m_bOn;
  SoSwitch* m_pSwitch;
  SoTransform* m_pXf;
  SoSeparator* m_pRoot;
  TVecPtrStaticTwinLights m_Lights;
};
