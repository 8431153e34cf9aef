// Scene text read as models are read from the archive.
#include <cstdint>

#include <Inventor/SoDB.h>
#include <Inventor/SoInteraction.h>
#include <Inventor/nodekits/SoNodeKit.h>
#include <Inventor/nodes/SoNode.h>

#include "FuzzSupport.h"
#include "FuzzSceneSupport.h"
#include "archive/SceneReader.h"
#include "scenery/SoSkyNode.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallFuzzSink();
  // The library is set up once per process, with the sky node registered, so that text naming it
  // can be read.
  InitSceneLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SoNode* pNode = ReadSceneText(data, size);
  if (pNode) {
    // Taking one reference and then dropping it deletes the graph, so each input's nodes are freed
    // before the next input.
    pNode->ref();
    pNode->unref();
  }
  return 0;
}
