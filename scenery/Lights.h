#pragma once
// Light sprites: every point light of the world is a textured quad near the
// viewer and a small unlit outline square far away, switched on, off or
// blinking through its own switch. The six textures are shared by type.
#include <Inventor/SbColor.h>
#include <Inventor/SbVec2f.h>
#include <Inventor/SbVec3f.h>

#include <vector>

class SbViewportRegion;
class SoBlinker;
class SoGroup;
class SoLevelOfDetail;
class SoNode;
class SoSeparator;
class SoSwitch;
class SoTexture2;
class TBillboard;

enum TLightType : int { ltWhite, ltRed, ltGreen, ltBlue, ltYellow, ltWarmWhite };
const int LIGHT_TYPE_COUNT = 6;

// One texture node per light type, null until InitLightTextures.
extern SoTexture2* g_pLightTextures[LIGHT_TYPE_COUNT];

// Loads the six light textures from the data banker (list 5700, user id 5710 + 10 x type).
void InitLightTextures();

class TLight {
 public:
  // The light switch's children: the sprites steady, or through the blinker.
  enum { STEADY = 0, BLINKING = 1 };

  // Shown and steady once built; a type outside 0..5 is a fatal assertion.
  TLight(SoGroup* root, SbVec3f position, SbVec2f size, int type);

  // Stops blinking, then shows or hides the light. Takes effect in the next
  // frame: a steady light is switched by a plain switch, never by the blinker.
  void SwitchOn(bool on);
  // Starts or stops the cycling; follow a stop with SwitchOn.
  void SetBlink(bool blink);
  // Full on/off cycles per second.
  void SetBlinkSpeed(float speed);

  SbVec3f GetPosition() const;
  SbVec3f GetNormal() const;
  void UpdateXfCache(const SbViewportRegion& viewport, SoNode* root);
  // The sprite turns freely, the outline about the vertical only.
  void FaceViewer(const SbVec3f& viewer);

  int GetType() const { return m_nType; }
  // -1 hidden, STEADY or BLINKING.
  SoSwitch* GetSwitch() const { return m_pSwitch; }
  // Made only for a light that is ever to blink: null until then.
  SoBlinker* GetBlinker() const { return m_pBlinker; }
  SoLevelOfDetail* GetLOD() const { return m_pLOD; }
  TBillboard* GetSprite() const { return m_pBBhi; }
  TBillboard* GetOutline() const { return m_pBBlo; }

 private:
  void Build(SoGroup* root, SbVec3f position, SbVec2f size, int type);
  static SbColor LightColor(int type);
  SoBlinker* Blinker();
  void Show(int which);

  int m_nType;
  SoSwitch* m_pSwitch;
  SoBlinker* m_pBlinker;
  SoLevelOfDetail* m_pLOD;
  TBillboard* m_pBBhi;
  TBillboard* m_pBBlo;
};

// A light whose owner turns it toward the viewer on every frame.
class TStaticLight : public TLight {
 public:
  TStaticLight(SoGroup* root, SbVec3f position, SbVec2f size, int type);
};

// Two back-to-back lights of which only the side facing the viewer is shown.
class TStaticTwinLight {
 public:
  TStaticTwinLight(SoGroup* root, SbVec3f position, SbVec2f size, int type0, int type1);

  void SwitchOn(bool on);
  // Shows the side that faces viewer and turns it toward viewer.
  void Update(const SbVec3f& viewer);
  void UpdateXfCache(const SbViewportRegion& viewport, SoNode* root);

  SoSwitch* GetSwitch() const { return m_pSwitch; }
  SoSeparator* GetRoot() const { return m_pRoot; }
  TStaticLight* GetLight(int side) const { return m_pLights[side]; }

 private:
  void Build(SoGroup* root, SbVec3f position, SbVec2f size, int type0, int type1);

  SoSwitch* m_pSwitch;
  SoSeparator* m_pRoot;
  TStaticLight* m_pLights[2];
};

typedef std::vector<TLight*> TVecPtrLights;

// Three perpendicular sprites that show a lit quad from every direction and never turn.
class TFixedLight {
 public:
  // Hidden until switched on.
  TFixedLight(SoGroup* pRootParent, SbVec3f position, SbVec2f size, int type);

  void SwitchOn(bool on);
  void SetBlink(bool blink);
  void SetBlinkSpeed(float speed);

  const TVecPtrLights& GetLights() const { return m_Lights; }

 private:
  TVecPtrLights m_Lights;
};
