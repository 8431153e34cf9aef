#pragma once
// The day and night sky objects: the sun and the moon, textured discs that
// turn toward the viewer under a strong white ambient light, and the stars,
// grey points on a band far out around the group's origin.
#include <Inventor/SbVec2f.h>
#include <Inventor/SbVec3f.h>

class SbViewportRegion;
class SoEnvironment;
class SoGroup;
class SoNode;
class SoSeparator;
class SoSwitch;
class TBillboard;

// The sun and the moon differ in their texture alone.
class TSkyDisc {
 public:
  // Turns freely: from right below, the disc faces straight down.
  void FaceViewer(const SbVec3f& viewer);
  // Called once, in the start-up pass, while everything is shown.
  void UpdateXfCache(const SbViewportRegion& viewport, SoNode* root);
  void SetVisible(bool show);

  SoSeparator* GetRoot() const { return m_pRoot; }
  TBillboard* GetBillboard() const { return m_pBB; }
  SoEnvironment* GetEnvironment() const { return m_pEnv; }

 protected:
  TSkyDisc(SoGroup* root, SbVec3f position, SbVec2f size, int nTexture);

 private:
  void Build(SoGroup* root, SbVec3f position, SbVec2f size, int nTexture);

  SoSeparator* m_pRoot;
  TBillboard* m_pBB;
  SoEnvironment* m_pEnv;
};

class TSun : public TSkyDisc {
 public:
  TSun(SoGroup* root, SbVec3f position, SbVec2f size);
};

class TMoon : public TSkyDisc {
 public:
  TMoon(SoGroup* root, SbVec3f position, SbVec2f size);
};

class TStarSky {
 public:
  // Hidden when built. The generator is seeded with the tick count, so every
  // run shows another sky.
  TStarSky(SoGroup* root, SbVec3f centre, float radius);

  void SetVisible(bool show);

  SoSwitch* GetSwitch() const { return m_pSwitch; }
  SoSeparator* GetRoot() const { return m_pRoot; }

 private:
  void Build(SoGroup* root, SbVec3f centre, float radius);
  // Stars at horizontal distance radius from the vertical through centre, up to radius high.
  void MakeStars(SoGroup* root, int count, float radius, int pointSize, SbVec3f centre);

  SoSwitch* m_pSwitch;
  SoSeparator* m_pRoot;
};
