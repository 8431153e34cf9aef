#pragma once
// The world's sky: a coloured dome, a textured cloud ceiling and the cloud
// layers, each under its own switch (hidden when built). The dome and the
// ceiling follow the viewer horizontally; the clouds stay put and turn.
#include <Inventor/SbVec3f.h>

#include <vector>

class SbViewportRegion;
class SoGroup;
class SoNode;
class SoSeparator;
class SoSwitch;
class SoTransform;
class TClouds;

typedef std::vector<TClouds*> TVecPtrClouds;

class TSkyDome {
 public:
  TSkyDome(SoGroup* root, SbVec3f centre, double radius);

  double GetRadius() const { return m_Radius; }
  void SetTranslation(SbVec3f t);
  void SetVisible(bool visible);

  SoSwitch* GetSwitch() const { return m_pSwitch; }
  SoTransform* GetTransform() const { return m_pXf; }
  SoSeparator* GetRoot() const { return m_pRoot; }

 private:
  void Build(SoGroup* root, SbVec3f centre, double radius);

  double m_Radius;
  SoTransform* m_pXf;
  SoSwitch* m_pSwitch;
  SoSeparator* m_pRoot;
};

class TSkyCeiling {
 public:
  // A square of half-side size at height elev; type 3 takes the second texture.
  TSkyCeiling(SoGroup* root, double size, double elev, int type);

  void SetVisible(bool visible);
  void SetTranslation(SbVec3f t);

  SoSwitch* GetSwitch() const { return m_pSwitch; }
  SoTransform* GetTransform() const { return m_pXf; }
  SoSeparator* GetRoot() const { return m_pRoot; }

 private:
  void Build(SoGroup* root, double size, double elev, int type);

  SoTransform* m_pXf;
  SoSwitch* m_pSwitch;
  SoSeparator* m_pRoot;
};

class TSkyClouds {
 public:
  explicit TSkyClouds(SoGroup* root);
  // Releases the list only; the layers live for the run.
  ~TSkyClouds();

  // Kind 0 takes the first cloud texture, any other kind the second.
  void AddClouds(int kind, int count, SbVec3f base, double scale);
  void SetVisible(bool visible);
  // Called once, in the start-up pass, while the layers are shown.
  void UpdateXfCache(const SbViewportRegion& viewport, SoNode* root);
  void FaceViewer(const SbVec3f& viewer);

  const TVecPtrClouds& GetLayers() const { return m_Clouds; }
  SoSwitch* GetSwitch() const { return m_pSwitch; }
  SoSeparator* GetRoot() const { return m_pRoot; }

 private:
  void Build(SoGroup* root);

  SoSwitch* m_pSwitch;
  SoSeparator* m_pRoot;
  TVecPtrClouds m_Clouds;
};

class TSky {
 public:
  // A dome of radius radius, a ceiling 4 x radius wide at 0.3 x height.
  TSky(SoGroup* root, double radius, double height, int ceilingType);

  TSkyDome* GetDome() const { return m_pDome; }
  TSkyCeiling* GetCeiling() const { return m_pCeiling; }
  TSkyClouds* GetClouds() const { return m_pClouds; }
  SoSeparator* GetRoot() const { return m_pRoot; }

  void UpdateXfCache(const SbViewportRegion& viewport, SoNode* root);
  // Per frame: the clouds turn toward the viewer, ceiling and dome follow it.
  void Update(const SbVec3f& viewer);

 private:
  double m_Radius;
  SoSeparator* m_pRoot;
  TSkyDome* m_pDome;
  TSkyClouds* m_pClouds;
  TSkyCeiling* m_pCeiling;
};
