// Scene text our reader takes must make the graph the library's own reader
// makes of it: both are written by the library's writer, with the order in
// which each meets its nodes, and any difference aborts. The library's reader
// sees only text ours took, here and nowhere in the program.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoInteraction.h>
#include <Inventor/nodekits/SoNodeKit.h>
#include <Inventor/nodes/SoSeparator.h>

#include "FuzzSupport.h"
#include "FuzzSceneSupport.h"
#include "archive/SceneReader.h"
#include "scenery/SoSkyNode.h"
#include "tests/common/GraphText.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallFuzzSink();
  InitSceneLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SoNode* pNode = ReadSceneText(data, size);
  if (!pNode) return 0;
  pNode->ref();
  SoInput in;
  in.setBuffer(data, size);
  SoSeparator* pRoot = SoDB::readAll(&in);
  if (!pRoot) {
    std::fprintf(stderr, "our reader took the text, the library's did not\n");
    std::abort();
  }
  pRoot->ref();
  // One separator read is the root itself; any other node comes under one.
  SoNode* pRead = pRoot;
  if (!pNode->isOfType(SoSeparator::getClassTypeId())) pRead = pRoot->getNumChildren() == 1 ? pRoot->getChild(0) : nullptr;
  const std::string ours = ComparableGraph(pNode), library = pRead ? ComparableGraph(pRead) : "";
  if (ours != library) {
    std::fprintf(stderr, "our reader's graph:\n%s\nthe library's:\n%s\n", ours.c_str(), library.c_str());
    std::abort();
  }
  pRoot->unref();
  pNode->unref();
  return 0;
}
