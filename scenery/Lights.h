#pragma once
// Light sprites: every point light of the world is a textured quad near the
// viewer and a small unlit outline square far away, switched on, off or
// blinking. The lights built one after another under a group are drawn by one
// batch node there (LightBatch.h); the six textures are shared by type.
#include <Inventor/SbColor.h>
#include <Inventor/SbMatrix.h>
#include <Inventor/SbVec2f.h>
#include <Inventor/SbVec3f.h>

#include <vector>

#include "CommonCode/Billboards.h"

class SbViewportRegion;
class SoGroup;
class SoNode;
class SoTexture2;
class TLightBatch;

enum TLightType : int { ltWhite, ltRed, ltGreen, ltBlue, ltYellow, ltWarmWhite };
const int LIGHT_TYPE_COUNT = 6;

// One texture node per light type, null until InitLightTextures.
extern SoTexture2* g_pLightTextures[LIGHT_TYPE_COUNT];

// The unlit colour of a light type's outline.
SbColor LightColor(int type);

// Loads the six light textures from the data banker (list 5700, user id 5710 + 10 x type).
void InitLightTextures();

class TLight {
 public:
  // Shown and steady once built, in the batch at the end of root; a type
  // outside 0..5 is a fatal assertion.
  TLight(SoGroup* root, SbVec3f position, SbVec2f size, int type);
  // The same in batch, in a frame placed by frame in the batch's own.
  TLight(TLightBatch* batch, const SbMatrix& frame, SbVec3f position, SbVec2f size, int type);

  // Stops blinking, then shows or hides the light from the next frame on.
  void SwitchOn(bool on);
  // Starts the cycling, on a hidden light too; a stop leaves it shown.
  void SetBlink(bool blink);
  // Full on/off cycles per second.
  void SetBlinkSpeed(float speed);
  // Shown only on that step of the batch's sequencer (-1: on every step).
  void SetStep(int step);
  // What the light's owner shows of it, whatever its switch says.
  void Select(bool selected);

  SbVec3f GetPosition() const { return m_XfCache.T1; }
  SbVec3f GetNormal() const { return m_XfCache.dir; }
  // Caches the light's world transform under root, as if every switch on the
  // way showed it. Called once, in the start-up pass.
  void UpdateXfCache(const SbViewportRegion& viewport, SoNode* root);
  // The sprite turns freely, the outline about the vertical only.
  void FaceViewer(const SbVec3f& viewer);

  int GetType() const { return m_nType; }
  bool IsOn() const;
  bool IsBlinking() const;
  TLightBatch* GetBatch() const { return m_pBatch; }
  int GetIndex() const { return m_nIndex; }

 private:
  void Build(TLightBatch* batch, const SbMatrix& frame, SbVec3f position, SbVec2f size, int type);

  int m_nType;
  TLightBatch* m_pBatch;
  int m_nIndex;
  TagXfCache m_XfCache;
  // The world turn of the outline's transform; the sprite's is the cache's R1.
  SbRotation m_OutlineR1;
};

// A light whose owner turns it toward the viewer on every frame.
class TStaticLight : public TLight {
 public:
  TStaticLight(SoGroup* root, SbVec3f position, SbVec2f size, int type);
  TStaticLight(TLightBatch* batch, const SbMatrix& frame, SbVec3f position, SbVec2f size, int type);
};

// Two back-to-back lights of which only the side facing the viewer is shown.
class TStaticTwinLight {
 public:
  TStaticTwinLight(SoGroup* root, SbVec3f position, SbVec2f size, int type0, int type1);

  void SwitchOn(bool on);
  // Shows the side that faces viewer and turns it toward viewer.
  void Update(const SbVec3f& viewer);
  void UpdateXfCache(const SbViewportRegion& viewport, SoNode* root);

  // -1 until the first Update.
  int GetSide() const { return m_nSide; }
  TStaticLight* GetLight(int side) const { return m_pLights[side]; }

 private:
  void Build(SoGroup* root, SbVec3f position, SbVec2f size, int type0, int type1);

  int m_nSide;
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
  void SetStep(int step);

  const TVecPtrLights& GetLights() const { return m_Lights; }

 private:
  TVecPtrLights m_Lights;
};
