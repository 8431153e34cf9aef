/*
 * Shared fixtures for scene tests. Each test gets its own referenced root separator, released at
 * teardown. TSnapshot renders a scene offscreen once, with lighting off, from an eye toward a
 * target, and At reads the pixel under a world point by projecting it through an identical camera.
 * TDrawnNodes lists every node on a path to a shape that a traversal reaches, so nodes under
 * hidden switches are absent. IsColour compares a pixel to a colour with a small tolerance.
 */
#include "SceneFixture.h"

#include <Inventor/SbViewVolume.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoFullPath.h>
#include <Inventor/SoOffscreenRenderer.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/nodes/SoShape.h>
#include <Inventor/nodes/SoLightModel.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <cstdlib>
#include <cstring>

#include "platform/CoinSystem.h"

void TSceneTest::SetUpTestSuite() { InitCoinSystem(); }

void TSceneTest::SetUp() {
  m_pRoot = new SoSeparator;
  m_pRoot->ref();
}

void TSceneTest::TearDown() {
  if (m_pRoot) m_pRoot->unref();
}

namespace {

SoPerspectiveCamera* MakeCamera(const SbVec3f& eye, const SbVec3f& target, float heightAngle) {
  SoPerspectiveCamera* pCamera = new SoPerspectiveCamera;
  pCamera->position.setValue(eye);
  pCamera->pointAt(target, SbVec3f(0, 0, 1));
  pCamera->heightAngle = heightAngle;
  pCamera->nearDistance = 1.0f;
  pCamera->farDistance = 10000.0f;
  pCamera->aspectRatio = float(TSnapshot::WIDTH) / float(TSnapshot::HEIGHT);
  return pCamera;
}

}  // namespace

TSnapshot::TSnapshot(SoNode* pScene, const SbVec3f& eye, const SbVec3f& target, float heightAngle)
    : m_Eye(eye), m_Target(target), m_fHeightAngle(heightAngle) {
  // If the scene library fails to start, m_Pixels stays empty and At returns black.
  if (!InitCoinSystem()) return;
  // One renderer for the run: the first render of a new one is slow.
  static SoOffscreenRenderer* s_pRenderer = new SoOffscreenRenderer(SbViewportRegion(WIDTH, HEIGHT));
  SoSeparator* pFrame = new SoSeparator;
  pFrame->ref();
  pFrame->addChild(MakeCamera(eye, target, heightAngle));
  SoLightModel* pModel = new SoLightModel;
  // With BASE_COLOR, pixels show the nodes' own colours, unaffected by lights.
  pModel->model = SoLightModel::BASE_COLOR;
  pFrame->addChild(pModel);
  pFrame->addChild(pScene);
  if (s_pRenderer->render(pFrame)) {
    const unsigned char* p = s_pRenderer->getBuffer();
    // The buffer holds three bytes (RGB) per pixel.
    m_Pixels.assign(p, p + WIDTH * HEIGHT * 3);
  }
  pFrame->unref();
}

TagPixel TSnapshot::At(const SbVec3f& world) const {
  // The camera is built from the same values as the render's, so projections land on the pixels
  // drawn.
  SoPerspectiveCamera* pCamera = MakeCamera(m_Eye, m_Target, m_fHeightAngle);
  pCamera->ref();
  SbVec3f screen;
  pCamera->getViewVolume(float(WIDTH) / float(HEIGHT)).projectToScreen(world, screen);
  pCamera->unref();
  // Screen coordinates run from 0 to 1, so 0.5 maps to column WIDTH / 2.
  const int x = int(screen[0] * WIDTH), y = int(screen[1] * HEIGHT);
  // Points off the image, or an empty snapshot, read as black.
  if (m_Pixels.empty() || x < 0 || x >= WIDTH || y < 0 || y >= HEIGHT) return {0, 0, 0};
  // Rows come bottom-up, as the screen's y.
  const unsigned char* p = &m_Pixels[(size_t(y) * WIDTH + x) * 3];
  return {p[0], p[1], p[2]};
}

bool IsColour(const TagPixel& p, int r, int g, int b) {
  // Each channel must lie within 7: {200, 10, 10} against (205, 0, 0) fails on green.
  return std::abs(p.r - r) < 8 && std::abs(p.g - g) < 8 && std::abs(p.b - b) < 8;
}

TDrawnNodes::TDrawnNodes(SoNode* pRoot) {
  SoCallbackAction action(SbViewportRegion(640, 480));
  action.addPreCallback(
      SoShape::getClassTypeId(),
      [](void* pData, SoCallbackAction* pAction, const SoNode*) {
        auto* pNodes = static_cast<std::unordered_set<const SoNode*>*>(pData);
        const SoFullPath* pPath = static_cast<const SoFullPath*>(pAction->getCurPath());
        // Every node on the path is recorded, so separators and switches above a drawn shape count
        // as drawn too.
        for (int i = 0; i < pPath->getLength(); ++i) pNodes->insert(pPath->getNode(i));
        return SoCallbackAction::CONTINUE;
      },
      &m_Nodes);
  action.apply(pRoot);
}
