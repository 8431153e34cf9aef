// Scene text read as models are read from the archive and, when it reads,
// drawn once off-screen as the program draws a model (under a switch showing
// everything, its textures filled, transparency sorted), so that what the
// library's renderer would do with a model that passed the reader is tried too.
#include <cstdint>
#include <cstdlib>

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/lists/SoPathList.h>
#include <Inventor/nodes/SoTexture2.h>
#include <Inventor/SoFullPath.h>

#include "FuzzSupport.h"
#include "FuzzSceneSupport.h"
#include "archive/SceneReader.h"
#include "platform/CoinSystem.h"
#include "platform/OffscreenView.h"
#include "scenery/SoSkyNode.h"

namespace {
TOffscreenView* s_pView = nullptr;

// Every texture of the model gets a picture, as the archive's images fill them.
void FillTextures(SoNode* pModel) {
  static const unsigned char kTexels[] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 255, 255, 255, 0};
  SoSearchAction search;
  search.setType(SoTexture2::getClassTypeId());
  search.setInterest(SoSearchAction::ALL);
  search.setSearchingAll(TRUE);
  search.apply(pModel);
  const SoPathList& paths = search.getPaths();
  for (int i = 0; i < paths.getLength(); ++i)
    static_cast<SoTexture2*>(static_cast<SoFullPath*>(paths[i])->getTail())->image.setValue(SbVec2s(2, 2), 4, kTexels);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallFuzzSink();
  s_pView = NewModelView();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SoNode* pModel = ReadSceneText(data, size);
  if (!pModel) return 0;
  pModel->ref();
  FillTextures(pModel);
  DrawModelOnce(s_pView, pModel, 1);
  pModel->unref();
  return 0;
}
