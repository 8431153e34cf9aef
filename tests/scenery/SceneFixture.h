#pragma once
// The scenery tests' common frame: the scene library for the suite and a
// referenced empty root for each test.
#include <gtest/gtest.h>

#include <Inventor/SbVec3f.h>

#include <unordered_set>
#include <vector>

class SoNode;
class SoSeparator;

class TSceneTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  SoSeparator* m_pRoot = nullptr;
};

struct TagPixel {
  int r, g, b;
};

// One frame of scene as the renderer draws it, seen from eye toward target
// (Z up) through a narrow lens, unlit (base colour). Nothing of the scene
// library's queues runs before the render: what a switch shows here is what
// the next frame of the running program shows.
class TSnapshot {
 public:
  TSnapshot(SoNode* pScene, const SbVec3f& eye, const SbVec3f& target, float heightAngle = 0.04f);
  bool IsOk() const { return !m_Pixels.empty(); }
  // The pixel onto which a world point projects; black outside the frame.
  TagPixel At(const SbVec3f& world) const;

  static const int WIDTH = 256;
  static const int HEIGHT = 128;

 private:
  std::vector<unsigned char> m_Pixels;
  SbVec3f m_Eye, m_Target;
  float m_fHeightAngle;
};

// Whether a pixel is the colour (r, g, b) within a small tolerance.
bool IsColour(const TagPixel& p, int r, int g, int b);

// Every node on the way to a shape that a traversal of root reaches with the
// switches, blinkers and level-of-detail nodes as they stand, nothing of the
// scene library's queues run first: what the next frame will draw.
class TDrawnNodes {
 public:
  explicit TDrawnNodes(SoNode* pRoot);
  bool Has(const SoNode* pNode) const { return m_Nodes.count(pNode) != 0; }

 private:
  std::unordered_set<const SoNode*> m_Nodes;
};
