// Scene text our reader takes must make the graph the library's own reader
// makes of it: both are written by the library's writer, with the order in
// which each meets its nodes, and any difference aborts. The library's reader
// sees only text ours took, here and nowhere in the program.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoInteraction.h>
#include <Inventor/SoOutput.h>
#include <Inventor/actions/SoWriteAction.h>
#include <Inventor/misc/SoChildList.h>
#include <Inventor/nodekits/SoNodeKit.h>
#include <Inventor/nodes/SoSeparator.h>

#include "FuzzSupport.h"
#include "archive/SceneReader.h"
#include "scenery/SoSkyNode.h"

namespace {

void Sharing(SoNode* pNode, std::map<SoNode*, int>& seen, std::string& out) {
  const auto it = seen.find(pNode);
  if (it != seen.end()) {
    out += " " + std::to_string(it->second);
    return;
  }
  const int n = int(seen.size());
  seen[pNode] = n;
  out += " " + std::to_string(n) + " " + pNode->getName().getString() + " {";
  if (SoChildList* pChildren = pNode->getChildren())
    for (int i = 0; i < pChildren->getLength(); ++i) Sharing((*pChildren)[i], seen, out);
  out += " }";
}

// The writer tells nodes of one name apart by a suffix "+n" where it sees
// fit (not after the library read the names from VRML 1.0 text); the names
// and the sharing, compared on their own, say which node is which.
std::string WithoutNameSuffixes(const std::string& text) {
  std::string out;
  size_t nLine = 0;
  while (nLine < text.size()) {
    size_t nEnd = text.find('\n', nLine);
    if (nEnd == std::string::npos) nEnd = text.size();
    std::string line = text.substr(nLine, nEnd - nLine);
    const size_t nWord = line.find_first_not_of(' ');
    if (nWord != std::string::npos && (line.compare(nWord, 4, "DEF ") == 0 || line.compare(nWord, 4, "USE ") == 0)) {
      const size_t nNameEnd = std::min(line.find(' ', nWord + 4), line.size());
      size_t nSuffix = nNameEnd;
      while (nSuffix > nWord + 4 && isdigit(static_cast<unsigned char>(line[nSuffix - 1]))) --nSuffix;
      if (nSuffix < nNameEnd && line[nSuffix - 1] == '+') line.erase(nSuffix - 1, nNameEnd - nSuffix + 1);
    }
    out += line + "\n";
    nLine = nEnd + 1;
  }
  return out;
}

std::string Graph(SoNode* pNode) {
  SoOutput out;
  out.setBuffer(malloc(1024), 1024, realloc);
  SoWriteAction write(&out);
  write.apply(pNode);
  void* pBuf = nullptr;
  size_t nSize = 0;
  out.getBuffer(pBuf, nSize);
  std::string text(static_cast<const char*>(pBuf), nSize);
  free(pBuf);
  std::map<SoNode*, int> seen;
  std::string sharing;
  Sharing(pNode, seen, sharing);
  return WithoutNameSuffixes(text) + "\nsharing" + sharing + "\n";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallFuzzSink();
  SoDB::init();
  SoNodeKit::init();
  SoInteraction::init();
  SoSkyNode::initClass();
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
  const std::string ours = Graph(pNode), library = pRead ? Graph(pRead) : "";
  if (ours != library) {
    std::fprintf(stderr, "our reader's graph:\n%s\nthe library's:\n%s\n", ours.c_str(), library.c_str());
    std::abort();
  }
  pRoot->unref();
  pNode->unref();
  return 0;
}
