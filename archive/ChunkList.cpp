#include "archive/ChunkList.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include <Inventor/SbName.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoFullPath.h>
#include <Inventor/SoInput.h>
#include <Inventor/VRMLnodes/SoVRMLImageTexture.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/fields/SoFieldData.h>
#include <Inventor/fields/SoMFEnum.h>
#include <Inventor/fields/SoMFNode.h>
#include <Inventor/fields/SoMFPath.h>
#include <Inventor/fields/SoSFEnum.h>
#include <Inventor/fields/SoSFImage.h>
#include <Inventor/fields/SoSFImage3.h>
#include <Inventor/fields/SoSFNode.h>
#include <Inventor/fields/SoSFPath.h>
#include <Inventor/lists/SoFieldList.h>
#include <Inventor/lists/SoPathList.h>
#include <Inventor/misc/SoChildList.h>
#include <Inventor/nodes/SoArray.h>
#include <Inventor/nodes/SoCone.h>
#include <Inventor/nodes/SoCylinder.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoIndexedShape.h>
#include <Inventor/nodes/SoMultipleCopy.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoNonIndexedShape.h>
#include <Inventor/fields/SoMFInt32.h>
#include <Inventor/nodes/SoPointSet.h>
#include <Inventor/nodes/SoQuadMesh.h>
#include <Inventor/nodes/SoShape.h>
#include <Inventor/nodes/SoSphere.h>
#include <Inventor/nodes/SoTexture2.h>

#include "platform/System.h"

namespace {

int32_t GetInt(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void PutInt(uint8_t* p, int32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(uint32_t(v) >> (8 * i));
}

void AppendF(std::string& out, const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  out += buf;
}

const char* KindText(int nType) {
  switch (nType) {
    case ctImageRawRgba: return "raw rgba";
    case ctVrmlShape: return "vrml shape";
    case ctBmp: return "bmp image";
    case ctWav: return "wav sound";
    case ctCamera: return "camera";
    default: return nullptr;
  }
}

// Deepest nesting of braces and brackets, outside comments and strings, up to
// the first level past nLimit.
int NestingDepth(const uint8_t* p, size_t n, int nLimit) {
  int nDepth = 0, nMax = 0;
  for (size_t i = 0; i < n && nMax <= nLimit; ++i) {
    const uint8_t c = p[i];
    if (c == '#') {
      while (i < n && p[i] != '\n' && p[i] != '\r') ++i;
    } else if (c == '"') {
      for (++i; i < n && p[i] != '"'; ++i)
        if (p[i] == '\\') ++i;
    } else if (c == '{' || c == '[') {
      nMax = std::max(nMax, ++nDepth);
    } else if ((c == '}' || c == ']') && nDepth > 0) {
      --nDepth;
    }
  }
  return nMax;
}

bool StartsWith(const uint8_t* p, size_t n, const char* pText) {
  const size_t nText = strlen(pText);
  return n >= nText && memcmp(p, pText, nText) == 0;
}

// Scene text comes from outside: only node types that draw what the text itself
// holds are read. None of them fetches a file, a URL or a library, and of their
// fields only those holding plain values may be written: not a texture's file
// name, nor its inline image, whose size is allocated before its pixels are read.
// Without normal nodes, bindings or level-of-detail groups, every colour is
// bound overall, normals are made by the library and every vertex a shape
// names can be checked against what it draws with (see VerticesInRange).
const char* const kSceneTypes[] = {
    "Separator",      "Group",          "Switch",          "TransformSeparator",
    "Array",          "MultipleCopy",   "Transform",       "Translation",
    "Rotation",       "RotationXYZ",    "Scale",           "MatrixTransform",
    "ResetTransform", "Material",       "ShapeHints",      "DrawStyle",
    "LightModel",     "Complexity",     "Coordinate3",     "TextureCoordinate2",
    "Texture2",       "Texture2Transform", "Info",         "Label",
    "Cube",           "Sphere",         "Cone",            "Cylinder",
    "FaceSet",        "IndexedFaceSet", "LineSet",         "IndexedLineSet",
    "PointSet",       "TriangleStripSet", "IndexedTriangleStripSet", "QuadMesh",
    "SoSkyNode",
};
const char* const kRefusedFields[] = {"filename", "image"};

struct TagSceneVocabulary {
  std::unordered_set<int16_t> Types;  // SoType keys
  std::unordered_set<std::string> TypeNames;
  std::unordered_set<std::string> Words;  // type names included
};

bool IsFieldOf(const SoField* pField, std::initializer_list<SoType> types) {
  for (const SoType& t : types)
    if (pField->isOfType(t)) return true;
  return false;
}

// Fields that hold other nodes, paths or pictures: never written in scene text.
bool IsRefusedField(const SoField* pField) {
  return IsFieldOf(pField, {SoSFNode::getClassTypeId(), SoMFNode::getClassTypeId(), SoSFPath::getClassTypeId(),
                            SoMFPath::getClassTypeId(), SoSFImage::getClassTypeId(), SoSFImage3::getClassTypeId()});
}

// The allowed types (those the library knows: the sky node only once it is
// registered) and every word their text may use.
TagSceneVocabulary SceneVocabulary() {
  TagSceneVocabulary v;
  v.Words = {"DEF", "USE", "TRUE", "FALSE"};
  for (const char* pName : kSceneTypes) {
    const SoType type = SoType::fromName(SbName(pName));
    if (type.isBad() || !type.canCreateInstance() || !type.isDerivedFrom(SoNode::getClassTypeId())) continue;
    v.Types.insert(type.getKey());
    const std::string name = type.getName().getString();
    v.TypeNames.insert(name);
    if (name.compare(0, 2, "So") != 0) v.TypeNames.insert("So" + name);
    SoNode* pNode = static_cast<SoNode*>(type.createInstance());
    pNode->ref();
    const SoFieldData* pData = pNode->getFieldData();
    for (int i = 0; pData && i < pData->getNumFields(); ++i) {
      const SoField* pField = pData->getField(pNode, i);
      const std::string field = pData->getFieldName(i).getString();
      if (IsRefusedField(pField) ||
          std::find(std::begin(kRefusedFields), std::end(kRefusedFields), field) != std::end(kRefusedFields))
        continue;
      v.Words.insert(field);
      SbName value;
      if (pField->isOfType(SoSFEnum::getClassTypeId()))
        for (int k = 0; k < static_cast<const SoSFEnum*>(pField)->getNumEnums(); ++k) {
          static_cast<const SoSFEnum*>(pField)->getEnum(k, value);
          v.Words.insert(value.getString());
        }
      if (pField->isOfType(SoMFEnum::getClassTypeId()))
        for (int k = 0; k < static_cast<const SoMFEnum*>(pField)->getNumEnums(); ++k) {
          static_cast<const SoMFEnum*>(pField)->getEnum(k, value);
          v.Words.insert(value.getString());
        }
    }
    pNode->unref();
  }
  for (const char* pField : kRefusedFields) v.Words.erase(pField);
  v.Words.insert(v.TypeNames.begin(), v.TypeNames.end());
  return v;
}

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsIdentStart(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

// An integer (decimal or hexadecimal) or a decimal floating-point number, whole.
bool IsNumber(const std::string& w) {
  size_t i = (w[0] == '+' || w[0] == '-') ? 1 : 0;
  if (w.size() > i + 2 && w[i] == '0' && (w[i + 1] == 'x' || w[i + 1] == 'X'))
    return std::all_of(w.begin() + long(i) + 2, w.end(), [](char c) { return isxdigit(uint8_t(c)); });
  size_t nDigits = 0;
  for (; i < w.size() && IsDigit(w[i]); ++i) ++nDigits;
  if (i < w.size() && w[i] == '.')
    for (++i; i < w.size() && IsDigit(w[i]); ++i) ++nDigits;
  if (nDigits == 0) return false;
  if (i < w.size() && (w[i] == 'e' || w[i] == 'E')) {
    if (++i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
    const size_t nStart = i;
    while (i < w.size() && IsDigit(w[i])) ++i;
    if (i == nStart) return false;
  }
  return i == w.size();
}

// Whether every word of the text is one the vocabulary holds, a number, or the
// name after DEF or USE, and the text creates at most KX_MAX_MODEL_NODES nodes. The text is cut into tokens the way the library's
// reader could cut it in any of its modes, and whatever two readings could
// tell apart (a quote or a comment sign inside a token, a lone carriage
// return in a comment, control characters, a header other than Inventor
// 2.x ascii) is refused: no word can hide from the scan inside what the
// scan takes for a string or a comment.
bool WordsAllowed(const uint8_t* p, size_t n, const TagSceneVocabulary& v) {
  if (n > 0 && p[0] == '#' && !StartsWith(p, n, "#Inventor V2.1 ascii") && !StartsWith(p, n, "#Inventor V2.0 ascii") &&
      !StartsWith(p, n, "#VRML V1.0 ascii"))
    return false;
  bool bName = false;  // the next word names a node (after DEF or USE)
  int nNodes = 0;
  size_t i = 0;
  while (i < n) {
    const uint8_t c = p[i];
    if (IsBlank(c)) {
      ++i;
    } else if (c == '#') {
      for (; i < n && p[i] != '\n'; ++i)
        if (p[i] == '\r' && (i + 1 == n || p[i + 1] != '\n')) return false;
    } else if (c == '"') {
      if (bName) return false;
      for (++i; i < n && p[i] != '"'; ++i)
        if (p[i] == '\\' && (++i == n || p[i] != '"')) return false;
      if (i == n) return false;
      ++i;
      if (i < n && !IsBlank(p[i]) && p[i] != ',' && p[i] != ']' && p[i] != '}') return false;
    } else {
      // One token up to a blank, cut into words at punctuation.
      size_t nEnd = i;
      while (nEnd < n && !IsBlank(p[nEnd])) {
        if (p[nEnd] == '"' || p[nEnd] == '#' || p[nEnd] < 0x20 || p[nEnd] == 0x7f) return false;
        ++nEnd;
      }
      while (i < nEnd) {
        if (strchr("{}[],", p[i])) {
          if (bName) return false;
          ++i;
          continue;
        }
        size_t nWord = i;
        while (nWord < nEnd && !strchr("{}[],", p[nWord])) ++nWord;
        const std::string word(reinterpret_cast<const char*>(p + i), nWord - i);
        i = nWord;
        if (bName) {
          if (!IsIdentStart(uint8_t(word[0])) ||
              !std::all_of(word.begin(), word.end(), [](char ch) { return IsIdentStart(uint8_t(ch)) || IsDigit(uint8_t(ch)); }))
            return false;
          bName = false;
        } else if (IsDigit(uint8_t(word[0])) || word[0] == '+' || word[0] == '-' || word[0] == '.') {
          if (!IsNumber(word)) return false;
        } else if (v.Words.count(word)) {
          bName = word == "DEF" || word == "USE";
          if (v.TypeNames.count(word) && ++nNodes > KX_MAX_MODEL_NODES) return false;
        } else {
          return false;
        }
      }
    }
  }
  return !bName;
}

// Sums and products that stop one past the model bound instead of overflowing.
const uint64_t kSizeCap = uint64_t(KX_MAX_MODEL_SIZE) + 1;
uint64_t CapAdd(uint64_t a, uint64_t b) { return std::min(kSizeCap, a + b); }
uint64_t CapMul(uint64_t a, uint64_t b) { return (a == 0 || b <= kSizeCap / a) ? std::min(kSizeCap, a * b) : kSizeCap; }
uint64_t Count(int32_t n) { return n > 0 ? uint64_t(n) : 0; }

// What one node draws or holds by itself: one for the node, one per value of
// its fields, the vertices its counts ask for (a count of -1 takes up to the
// largest list of values in the model) and a tessellation for round solids.
uint64_t OwnSize(SoNode* pNode, uint64_t nLargest) {
  uint64_t nSize = 1;
  SoFieldList fields;
  const int nFields = pNode->getFields(fields);
  for (int i = 0; i < nFields; ++i) {
    SoField* pField = fields[i];
    nSize = CapAdd(nSize, pField->isOfType(SoMField::getClassTypeId()) ? uint64_t(static_cast<SoMField*>(pField)->getNum()) : 1);
  }
  if (pNode->isOfType(SoQuadMesh::getClassTypeId())) {
    SoQuadMesh* pMesh = static_cast<SoQuadMesh*>(pNode);
    nSize = CapAdd(nSize, CapMul(Count(pMesh->verticesPerColumn.getValue()), Count(pMesh->verticesPerRow.getValue())));
  } else if (pNode->isOfType(SoPointSet::getClassTypeId())) {
    const int32_t nPoints = static_cast<SoPointSet*>(pNode)->numPoints.getValue();
    nSize = CapAdd(nSize, nPoints < 0 ? nLargest : uint64_t(nPoints));
  } else if (SoField* pCounts = pNode->getField("numVertices")) {
    if (pCounts->isOfType(SoMFInt32::getClassTypeId())) {
      const SoMFInt32* pNum = static_cast<SoMFInt32*>(pCounts);
      for (int i = 0; i < pNum->getNum(); ++i) nSize = CapAdd(nSize, (*pNum)[i] < 0 ? nLargest : uint64_t((*pNum)[i]));
    }
  } else if (pNode->isOfType(SoSphere::getClassTypeId()) || pNode->isOfType(SoCone::getClassTypeId()) ||
             pNode->isOfType(SoCylinder::getClassTypeId())) {
    nSize = CapAdd(nSize, 2000);
  }
  return nSize;
}

// How many times a node draws its children.
uint64_t Copies(SoNode* pNode) {
  if (pNode->isOfType(SoArray::getClassTypeId())) {
    SoArray* pArray = static_cast<SoArray*>(pNode);
    return CapMul(CapMul(Count(pArray->numElements1.getValue()), Count(pArray->numElements2.getValue())),
                  Count(pArray->numElements3.getValue()));
  }
  if (pNode->isOfType(SoMultipleCopy::getClassTypeId()))
    return uint64_t(static_cast<SoMultipleCopy*>(pNode)->matrix.getNum());
  return 1;
}

// Whether the graph read from scene text is one the program may draw: every
// node of an allowed type with no node in its fields, no cycle, no deeper than
// KX_MAX_SCENE_NESTING and, with every shared sub-graph and every copy counted
// as often as it is drawn, no larger than KX_MAX_MODEL_SIZE. Walks without
// recursion and visits each node once.
bool GraphAllowed(SoNode* pRoot, const TagSceneVocabulary& v) {
  enum TState { stOpen, stDone };
  std::unordered_map<SoNode*, TState> state;
  std::vector<SoNode*> order;  // children before their parents
  std::vector<std::pair<SoNode*, int>> stack;
  uint64_t nLargest = 0;
  auto enter = [&](SoNode* pNode) {
    if (!v.Types.count(pNode->getTypeId().getKey())) return false;
    SoFieldList fields;
    const int nFields = pNode->getFields(fields);
    for (int i = 0; i < nFields; ++i) {
      SoField* pField = fields[i];
      if (IsRefusedField(pField) && !pField->isDefault()) return false;
      if (pField->isOfType(SoMField::getClassTypeId()))
        nLargest = std::max(nLargest, uint64_t(static_cast<SoMField*>(pField)->getNum()));
    }
    state[pNode] = stOpen;
    stack.emplace_back(pNode, 0);
    return true;
  };
  if (!enter(pRoot)) return false;
  while (!stack.empty()) {
    SoNode* pNode = stack.back().first;
    SoChildList* pChildren = pNode->getChildren();
    if (!pChildren || stack.back().second >= pChildren->getLength()) {
      state[pNode] = stDone;
      order.push_back(pNode);
      stack.pop_back();
      continue;
    }
    SoNode* pChild = (*pChildren)[stack.back().second++];
    auto it = state.find(pChild);
    if (it != state.end()) {
      if (it->second == stOpen) return false;  // a node under itself
      continue;
    }
    if (!enter(pChild)) return false;
  }
  struct TagMeasure {
    uint64_t nSize;
    int nDepth;
  };
  std::unordered_map<SoNode*, TagMeasure> measure;
  for (SoNode* pNode : order) {
    uint64_t nChildren = 0;
    int nDepth = 0;
    if (SoChildList* pChildren = pNode->getChildren())
      for (int i = 0; i < pChildren->getLength(); ++i) {
        const TagMeasure& m = measure.at((*pChildren)[i]);
        nChildren = CapAdd(nChildren, m.nSize);
        nDepth = std::max(nDepth, m.nDepth);
      }
    // An array or multiple copy takes a step for each copy, children or none.
    const uint64_t nCopies = Copies(pNode);
    const bool bCopies = pNode->isOfType(SoArray::getClassTypeId()) || pNode->isOfType(SoMultipleCopy::getClassTypeId());
    const uint64_t nDrawn = CapAdd(CapMul(nCopies, nChildren), bCopies ? nCopies : 0);
    const TagMeasure m = {CapAdd(OwnSize(pNode, nLargest), nDrawn), nDepth + 1};
    if (m.nSize > uint64_t(KX_MAX_MODEL_SIZE) || m.nDepth > KX_MAX_SCENE_NESTING) return false;
    measure[pNode] = m;
  }
  return true;
}

int64_t Largest(const SoMFInt32& indices) {
  int64_t nMax = -1;
  for (int i = 0; i < indices.getNum(); ++i) nMax = std::max<int64_t>(nMax, indices[i]);
  return nMax;
}

// Checks each shape where it is drawn, with the coordinates and texture
// coordinates then in force: the library reads them by the shape's indices or
// counts without a bound.
SoCallbackAction::Response CheckShape(void* pOk, SoCallbackAction* pAction, const SoNode* pNode) {
  const int64_t nCoords = pAction->getNumCoordinates();
  const int64_t nTexCoords = pAction->getNumTextureCoordinates();
  bool bOk = true;
  if (pNode->isOfType(SoIndexedShape::getClassTypeId())) {
    const SoIndexedShape* pShape = static_cast<const SoIndexedShape*>(pNode);
    const int64_t nCoordMax = Largest(pShape->coordIndex);
    const int64_t nTexMax = pShape->textureCoordIndex.getNum() > 0 ? Largest(pShape->textureCoordIndex) : nCoordMax;
    bOk = nCoordMax < nCoords && (nTexCoords == 0 || nTexMax < nTexCoords);
  } else {
    // Shapes that take their vertices in turn from startIndex on.
    int64_t nUsed = -1;
    if (pNode->isOfType(SoQuadMesh::getClassTypeId())) {
      const SoQuadMesh* pMesh = static_cast<const SoQuadMesh*>(pNode);
      nUsed = int64_t(Count(pMesh->verticesPerColumn.getValue())) * Count(pMesh->verticesPerRow.getValue());
    } else if (pNode->isOfType(SoPointSet::getClassTypeId())) {
      nUsed = std::max<int64_t>(0, static_cast<const SoPointSet*>(pNode)->numPoints.getValue());
    } else if (SoField* pCounts = pNode->getField("numVertices")) {
      if (!pCounts->isOfType(SoMFInt32::getClassTypeId())) return SoCallbackAction::CONTINUE;
      nUsed = 0;
      const SoMFInt32* pNum = static_cast<SoMFInt32*>(pCounts);
      for (int i = 0; i < pNum->getNum(); ++i) nUsed += std::max<int32_t>(0, (*pNum)[i]);
    }
    if (nUsed >= 0 && pNode->isOfType(SoNonIndexedShape::getClassTypeId())) {
      const int64_t nEnd = int64_t(std::max<int32_t>(0, static_cast<const SoNonIndexedShape*>(pNode)->startIndex.getValue())) + nUsed;
      bOk = nEnd <= nCoords && (nTexCoords == 0 || nEnd <= nTexCoords);
    }
  }
  if (!bOk) *static_cast<bool*>(pOk) = false;
  return bOk ? SoCallbackAction::CONTINUE : SoCallbackAction::ABORT;
}

// Whether every shape of a graph (within the model bound) names only
// vertices that exist where it is drawn.
bool VerticesInRange(SoNode* pRoot) {
  bool bOk = true;
  SoCallbackAction action;
  action.addPreCallback(SoShape::getClassTypeId(), CheckShape, &bOk);
  pRoot->ref();
  action.apply(pRoot);
  pRoot->unrefNoDelete();
  return bOk;
}

// Releases a graph that is not handed over, cycles included: every link
// between its groups is cut before the last reference goes.
void DiscardGraph(SoNode* pRoot) {
  std::unordered_set<SoNode*> seen = {pRoot};
  std::vector<SoNode*> nodes = {pRoot};
  for (size_t i = 0; i < nodes.size(); ++i)
    if (SoChildList* pChildren = nodes[i]->getChildren())
      for (int k = 0; k < pChildren->getLength(); ++k)
        if (seen.insert((*pChildren)[k]).second) nodes.push_back((*pChildren)[k]);
  for (SoNode* pNode : nodes) pNode->ref();
  for (SoNode* pNode : nodes)
    if (pNode->isOfType(SoGroup::getClassTypeId())) static_cast<SoGroup*>(pNode)->removeAllChildren();
  for (SoNode* pNode : nodes) pNode->unref();
}

}  // namespace

SoNode* ReadSceneText(const uint8_t* pText, size_t nLen) {
  if (!pText || nLen == 0) return nullptr;
  // Only plain text: the reader also takes binary and compressed files, whose
  // nesting cannot be seen here.
  const uint8_t* pEol = static_cast<const uint8_t*>(memchr(pText, '\n', nLen));
  const size_t nFirstLine = pEol ? size_t(pEol - pText) : nLen;
  if (StartsWith(pText, nLen, "#Inventor") && memmem(pText, nFirstLine, "binary", 6)) return nullptr;
  if (StartsWith(pText, nLen, "\x1f\x8b") || StartsWith(pText, nLen, "BZh")) return nullptr;
  // The reader recurses once per level and would run out of stack long before
  // the text runs out.
  if (NestingDepth(pText, nLen, KX_MAX_SCENE_NESTING) > KX_MAX_SCENE_NESTING) return nullptr;
  // The archive is the only data the program reads: a word that could make the
  // reader open a file is refused before the reader sees the text.
  // Made again only when a node type has been registered since (the sky node).
  static TagSceneVocabulary s_Vocabulary;
  static int s_nTypes = -1;
  if (s_nTypes != SoType::getNumTypes()) {
    s_Vocabulary = SceneVocabulary();
    s_nTypes = SoType::getNumTypes();
  }
  const TagSceneVocabulary& vocabulary = s_Vocabulary;
  if (!WordsAllowed(pText, nLen, vocabulary)) return nullptr;
  // Image textures named by URL are never fetched: the archive holds every picture.
  SoVRMLImageTexture::setDelayFetchURL(TRUE);
  SoInput in;
  in.setBuffer(pText, nLen);
  SoNode* pNode = nullptr;
  if (!SoDB::read(&in, pNode) || !pNode) return nullptr;
  if (!GraphAllowed(pNode, vocabulary) || !VerticesInRange(pNode)) {
    DiscardGraph(pNode);
    return nullptr;
  }
  return pNode;
}

TKXChunkList::TKXChunkList() : m_nType(0) {
  memset(&m_Header, 0, sizeof m_Header);
  strcpy(m_Header.szMagic, "CHUNKLIST");
  m_Header.nId = -1;
}

TKXChunkList::~TKXChunkList() { Clear(); }

int TKXChunkList::ReadFromMemory(const uint8_t* pSource, int nBufLen) {
  KX_ASSERT(pSource);
  KX_ASSERT(nBufLen > 0);
  // A block shorter than its own header holds nothing to trust.
  if (nBufLen < KX_LIST_HEADER_SIZE) return 0;
  memcpy(m_Header.szMagic, pSource, sizeof m_Header.szMagic);
  memcpy(m_Header.szName, pSource + 64, sizeof m_Header.szName);
  m_Header.szName[sizeof m_Header.szName - 1] = 0;
  m_Header.nId = GetInt(pSource + 320);
  m_Header.nUserId = GetInt(pSource + 324);
  m_Header.nType = GetInt(pSource + 328);
  m_Header.nChunks = GetInt(pSource + 332);
  memcpy(m_Header.Unused, pSource + 336, sizeof m_Header.Unused);
  m_nType = m_Header.nType;

  const int nCount = m_Header.nChunks;
  int nPos = KX_LIST_HEADER_SIZE;
  for (int i = 0; i < nCount; ++i) {
    if (nPos >= nBufLen || nBufLen - nPos < KX_CHUNK_HEADER_SIZE) return 0;
    TKXChunkHeader header;
    // Without its magic or with an unknown type code a chunk cannot be
    // stepped over: the list ends there.
    if (TKXChunk::CheckHeader(pSource + nPos, header) == 0) return 0;
    TKXChunk* pChunk = CreateChunk(header.nType);
    if (!pChunk) return 0;
    nPos += KX_CHUNK_HEADER_SIZE;
    int nRead = pChunk->ReadFromMemory(pSource + nPos, nBufLen - nPos);
    if (nRead == 0) {
      delete pChunk;
      return 0;
    }
    nPos += nRead;
    m_Chunks.push_back(pChunk);
  }
  return nPos;
}

TKXChunk* TKXChunkList::GetChunk(int nIndex) const {
  if (nIndex < 0 || nIndex >= GetNumChunks()) return nullptr;
  return m_Chunks[nIndex];
}

TKXChunk* TKXChunkList::FindChunk(int nType, int nId) const {
  for (TKXChunk* pChunk : m_Chunks)
    if (pChunk->GetType() == nType && pChunk->Common().nId == nId) return pChunk;
  return nullptr;
}

void TKXChunkList::Dump(std::string& out) const {
  out += "\n\nChunk List:";
  AppendF(out, "\n    Name: '%s'\n    Id: %d\n    UserId: %d\n    Type: %d\n    Total chunks: %d",
          m_Header.szName, m_Header.nId, m_Header.nUserId, m_nType, GetNumChunks());
  for (int i = 0; i < GetNumChunks(); ++i) {
    const TKXChunk* pChunk = m_Chunks[i];
    const char* pKind = KindText(pChunk->GetType());
    if (!pKind) continue;
    const TagKXChunkCommon& r = pChunk->Common();
    AppendF(out, "\n\n      Chunk : [ %d ]", i);
    AppendF(out, "\n      Type: %d  [ %s ]", pChunk->GetType(), pKind);
    AppendF(out, "\n      Size: %d", pChunk->GetSize());
    AppendF(out, "\n      Name: %s", r.szName);
    AppendF(out, "\n      Id: %d", r.nId);
    AppendF(out, "\n      UserId: %d", r.nUserId);
    if (pChunk->GetType() == ctCamera) {
      const double* d = static_cast<const TKXChunkCamera*>(pChunk)->m_Data.dPos;
      AppendF(out, "\n      Pos: %6.3f, %6.3f, %6.3f", d[0], d[1], d[2]);
    }
  }
}

void TKXChunkList::Clear() {
  m_nType = 0;
  for (TKXChunk* pChunk : m_Chunks) delete pChunk;
  m_Chunks.clear();
}

SoNode* TKXChunkList::ReadModel() const {
  // The last scene text is the model: one that cannot be read leaves none.
  const TKXChunk* pLast = nullptr;
  for (const TKXChunk* pChunk : m_Chunks)
    if (pChunk->GetType() == ctVrmlShape) pLast = pChunk;
  if (!pLast || !pLast->Common().pData || pLast->Common().nSize < 1) return nullptr;
  return ReadSceneText(pLast->Common().pData, size_t(pLast->Common().nSize));
}

namespace {
// Pixels that do not fill the stated size are left out rather than over-read.
bool ImageFits(const TagKXChunkImage& img) {
  return img.nWidth >= 1 && img.nWidth <= 32767 && img.nHeight >= 1 && img.nHeight <= 32767 &&
         img.nComponents >= 1 && img.nComponents <= 4 && img.pData &&
         int64_t(img.nWidth) * img.nHeight * img.nComponents <= img.nSize;
}
}  // namespace

bool TKXChunkList::ApplyImages(SoNode* pModel, size_t& nBudget) const {
  KX_ASSERT(pModel);
  bool bFits = true;
  pModel->ref();
  for (const TKXChunk* pChunk : m_Chunks) {
    if (!bFits) break;
    if (pChunk->GetType() != ctImageRawRgba) continue;
    const TagKXChunkImage& img = static_cast<const TKXChunkImageRawRgba*>(pChunk)->m_Data;
    if (!ImageFits(img)) continue;
    const size_t nBytes = size_t(img.nWidth) * img.nHeight * img.nComponents;
    SoSearchAction search;
    search.setSearchingAll(TRUE);
    search.setInterest(SoSearchAction::ALL);
    search.setFind(SoSearchAction::NAME);
    search.setName(SbName(img.szName));
    search.apply(pModel);
    const SoPathList& paths = search.getPaths();
    for (int i = 0; i < paths.getLength(); ++i) {
      SoNode* pTail = static_cast<SoFullPath*>(paths[i])->getTail();
      if (!pTail->isOfType(SoTexture2::getClassTypeId())) continue;
      if (nBytes > nBudget) {
        bFits = false;
        break;
      }
      nBudget -= nBytes;
      static_cast<SoTexture2*>(pTail)->image.setValue(SbVec2s(short(img.nWidth), short(img.nHeight)),
                                                       img.nComponents, img.pData, SoSFImage::COPY);
    }
  }
  pModel->unrefNoDelete();
  return bFits;
}

SoNode* TKXChunkList::BuildScene() const {
  SoNode* pShape = ReadModel();
  KX_ASSERT(pShape);
  size_t nUnbounded = SIZE_MAX;
  ApplyImages(pShape, nUnbounded);
  return pShape;
}

void TKXChunkList::SetHeader(const char* pName, int nId, int nUserId, int nType) {
  memset(m_Header.szName, 0, sizeof m_Header.szName);
  if (pName) strncpy(m_Header.szName, pName, sizeof m_Header.szName - 1);
  m_Header.nId = nId;
  m_Header.nUserId = nUserId;
  m_Header.nType = nType;
  m_nType = nType;
}

void TKXChunkList::AddChunk(TKXChunk* pChunk) {
  KX_ASSERT(pChunk);
  m_Chunks.push_back(pChunk);
}

int TKXChunkList::GetBlockSize() const {
  int nSize = KX_LIST_HEADER_SIZE;
  for (const TKXChunk* pChunk : m_Chunks)
    if (pChunk->GetType() == ctCamera || (pChunk->Common().pData && pChunk->Common().nSize > 0)) nSize += pChunk->GetSize();
  return nSize;
}

int TKXChunkList::WriteToMemory(uint8_t* pTarget) const {
  KX_ASSERT(pTarget);
  memset(pTarget, 0, KX_LIST_HEADER_SIZE);
  memcpy(pTarget, m_Header.szMagic, sizeof m_Header.szMagic);
  memcpy(pTarget + 64, m_Header.szName, sizeof m_Header.szName);
  PutInt(pTarget + 320, m_Header.nId);
  PutInt(pTarget + 324, m_Header.nUserId);
  PutInt(pTarget + 328, m_nType);
  int nPos = KX_LIST_HEADER_SIZE;
  int nChunks = 0;
  for (const TKXChunk* pChunk : m_Chunks) {
    int nWritten = pChunk->WriteToMemory(pTarget + nPos);
    if (nWritten == 0) continue;
    nPos += nWritten;
    ++nChunks;
  }
  PutInt(pTarget + 332, nChunks);
  return nPos;
}
