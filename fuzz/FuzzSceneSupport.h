#pragma once
// Shared by the fuzz targets that read or draw scene text: the scene library
// set up as the program sets it up, and the small view models are drawn in.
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

// The library with an off-screen context, and a small view that sorts
// transparency as the program's does; no context is a broken set-up, not a finding.
inline TOffscreenView* NewModelView() {
  if (!InitCoinSystem()) std::abort();
  SoSkyNode::initClass();
  TOffscreenView* pView = new TOffscreenView(64, 48);
  if (!pView->Ok()) std::abort();
  pView->GetGLRenderAction()->setTransparencyType(SoGLRenderAction::SORTED_OBJECT_SORTED_TRIANGLE_BLEND);
  return pView;
}

// Draws nCopies of a model once and reads the frame back, as the program draws
// a model: under the aerodrome's show-everything switch, each copy under a
// separator of its own.
inline void DrawModelOnce(TOffscreenView* pView, SoNode* pModel, int nCopies) {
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
  pCamera->viewAll(pAll, pView->GetViewportRegion());
  if (pView->Start(pRoot)) pView->ReadPixels();
  pRoot->unref();
}
