#pragma once
// Shared by the fuzz targets that read or draw scene text: the scene library
// set up as the program sets it up, and the small view models are drawn in.
#include <chrono>
#include <cstdlib>

#include <Inventor/SoDB.h>
#include <Inventor/SoInteraction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/nodekits/SoNodeKit.h>
#include <Inventor/nodes/SoDirectionalLight.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>

#include "platform/CoinSystem.h"
#include "platform/OffscreenView.h"
#include "scenery/SoSkyNode.h"

// The library without a window, with the sky node that model text may name.
inline void InitSceneLibrary() {
  SoDB::init();
  SoNodeKit::init();
  SoInteraction::init();
  SoSkyNode::initClass();
}

// The library with an off-screen context, and a view (small unless sized)
// that sorts transparency as the program's does; no context is a broken
// set-up, not a finding.
inline TOffscreenView* NewModelView(int nWidth = 64, int nHeight = 48) {
  if (!InitCoinSystem()) std::abort();
  SoSkyNode::initClass();
  TOffscreenView* pView = new TOffscreenView(nWidth, nHeight);
  if (!pView->Ok()) std::abort();
  pView->GetGLRenderAction()->setTransparencyType(SoGLRenderAction::SORTED_OBJECT_SORTED_TRIANGLE_BLEND);
  return pView;
}

// Draws nCopies of a model nFrames times and reads each frame back, as the
// program draws a model: under the aerodrome's show-everything switch, each
// copy under a separator of its own; the camera sees the whole model, or
// stands at pEye looking along look, as the program's camera may. Returns
// the last frame's time in milliseconds.
inline double DrawModelFrames(TOffscreenView* pView, SoNode* pModel, int nCopies, int nFrames, const SbVec3f* pEye,
                              const SbVec3f& look) {
  SoSeparator* pRoot = new SoSeparator;
  pRoot->ref();
  SoPerspectiveCamera* pCamera = new SoPerspectiveCamera;
  pRoot->addChild(pCamera);
  pRoot->addChild(new SoDirectionalLight);
  SoSwitch* pAll = new SoSwitch;
  pAll->whichChild = SO_SWITCH_ALL;
  for (int i = 0; i < nCopies; ++i) {
    SoSeparator* pCopy = new SoSeparator;
    pCopy->addChild(pModel);
    pAll->addChild(pCopy);
  }
  pRoot->addChild(pAll);
  if (pEye) {
    // The program's camera: 0.1 m to 10 km.
    pCamera->nearDistance = 0.1f;
    pCamera->farDistance = 10000.0f;
    pCamera->position = *pEye;
    pCamera->pointAt(*pEye + look);
  } else {
    pCamera->viewAll(pAll, pView->GetViewportRegion());
  }
  double dMs = 0;
  for (int i = 0; i < nFrames; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    if (pView->Start(pRoot)) pView->ReadPixels();
    dMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  pRoot->unref();
  return dMs;
}

inline void DrawModelOnce(TOffscreenView* pView, SoNode* pModel, int nCopies) {
  DrawModelFrames(pView, pModel, nCopies, 1, nullptr, SbVec3f(0, 0, -1));
}
