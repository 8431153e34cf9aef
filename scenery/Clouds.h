#pragma once
// A layer of cloud billboards scattered at random in a box above a base point;
// every cloud turns toward the viewer on each rendered frame.
#include <Inventor/SbVec3f.h>

#include <vector>

class SbViewportRegion;
class SoGroup;
class SoNode;
class TBillboard;

typedef std::vector<TBillboard*> TVecPtrBillboards;

class TClouds {
 public:
  // Builds count clouds at once under root; the generator is seeded with the
  // calendar time, so layers built within one second share one pattern.
  TClouds(bool altTexture, SoGroup* root, SbVec3f base, int count, double scale);
  // Releases the list only: the billboards' nodes belong to the scene.
  ~TClouds();

  // Called once, in the start-up pass, while the layer is shown.
  void UpdateXfCache(const SbViewportRegion& viewport, SoNode* root);
  void FaceViewer(SbVec3f viewer, bool bUpright);

  const TVecPtrBillboards& GetBillboards() const { return m_Billboards; }
  bool IsAltTexture() const { return m_bAltTexture; }

 private:
  void Build(SoGroup* root, SbVec3f base, int count, double scale);

  bool m_bAltTexture;
  SoGroup* m_pRoot;
  TVecPtrBillboards m_Billboards;
};
