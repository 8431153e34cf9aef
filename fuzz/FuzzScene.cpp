// Scene text (Inventor or VRML) read as models are read from the archive.
#include <cstdint>

#include <Inventor/SoDB.h>
#include <Inventor/SoInteraction.h>
#include <Inventor/errors/SoReadError.h>
#include <Inventor/nodekits/SoNodeKit.h>
#include <Inventor/nodes/SoNode.h>

#include "FuzzSupport.h"
#include "archive/ChunkList.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallFuzzSink();
  SoDB::init();
  SoNodeKit::init();
  SoInteraction::init();
  // Read errors are the expected answer to most inputs.
  SoReadError::setHandlerCallback([](const SoError*, void*) {}, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SoNode* pNode = ReadSceneText(data, size);
  if (pNode) {
    pNode->ref();
    pNode->unref();
  }
  return 0;
}
