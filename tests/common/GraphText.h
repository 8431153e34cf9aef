#pragma once
// A graph as text, for comparing two graphs: shared by the tests and the fuzz
// target that compares our reader with the library's.
#include <Inventor/SoOutput.h>
#include <Inventor/actions/SoWriteAction.h>
#include <Inventor/misc/SoChildList.h>
#include <Inventor/nodes/SoNode.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <string>

// A graph as the scene library writes it: node types, names, sharing and every
// field set; two graphs are alike when their texts are.
inline std::string WrittenScene(SoNode* pNode) {
  SoOutput out;
  out.setBuffer(malloc(1024), 1024, realloc);
  SoWriteAction write(&out);
  write.apply(pNode);
  void* pBuf = nullptr;
  size_t nSize = 0;
  out.getBuffer(pBuf, nSize);
  const std::string text(static_cast<const char*>(pBuf), nSize);
  free(pBuf);
  return text;
}

namespace graph_text {

// The order a walk meets the nodes in, each numbered when first met.
inline void Sharing(SoNode* pNode, std::map<SoNode*, int>& seen, std::string& out) {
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
inline std::string WithoutNameSuffixes(const std::string& text) {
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

}  // namespace graph_text

// A graph written out, with its sharing after it (after a name defined twice
// the written text does not say which node a USE means): two graphs read from
// one text are the same when these are.
inline std::string ComparableGraph(SoNode* pNode) {
  std::map<SoNode*, int> seen;
  std::string sharing;
  graph_text::Sharing(pNode, seen, sharing);
  return graph_text::WithoutNameSuffixes(WrittenScene(pNode)) + "\nsharing" + sharing + "\n";
}
