#include "archive/SceneIndexRules.h"

#include <Inventor/fields/SoMFInt32.h>
#include <Inventor/nodes/SoFaceSet.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>

namespace scene_text {

TBindingClass ClassOf(int nBinding) {
  switch (nBinding) {
    case SoMaterialBindingElement::PER_PART:
    case SoMaterialBindingElement::PER_FACE: return bcFace;
    case SoMaterialBindingElement::PER_PART_INDEXED:
    case SoMaterialBindingElement::PER_FACE_INDEXED: return bcFaceIndexed;
    case SoMaterialBindingElement::PER_VERTEX: return bcVertex;
    case SoMaterialBindingElement::PER_VERTEX_INDEXED: return bcVertexIndexed;
    default: return bcOverall;
  }
}

// The library takes an index list whose first entry is negative for none:
// its default, [ -1 ], stands for an empty list; any other list starting so
// is refused rather than guessed at.
bool Unused(const SoMFInt32& list) { return list.getNum() == 0 || (list.getNum() == 1 && list[0] == SO_END_FACE_INDEX); }
bool UnusedOrStartsWithAnIndex(const SoMFInt32& list) { return Unused(list) || list[0] >= 0; }

// An index list of an indexed face set against the coordinate index list:
// empty, or as long, with -1 exactly where the coordinate list has it and
// every other entry below nCount.
bool ParallelIndices(const SoMFInt32& list, const SoMFInt32& coords, int64_t nCount) {
  if (Unused(list)) return true;
  if (list.getNum() != coords.getNum()) return false;
  for (int i = 0; i < list.getNum(); ++i) {
    const bool bSeparator = coords[i] == SO_END_FACE_INDEX;
    if (bSeparator ? list[i] != SO_END_FACE_INDEX : (list[i] < 0 || list[i] >= nCount)) return false;
  }
  return true;
}

// Every entry -1 or below nCount (an index list a binding leaves unused is checked all the same).
bool InRange(const SoMFInt32& list, int64_t nCount) {
  for (int i = 0; i < list.getNum(); ++i)
    if (list[i] != SO_END_FACE_INDEX && (list[i] < 0 || list[i] >= nCount)) return false;
  return true;
}

std::string BindingText(int nBinding) {
  switch (ClassOf(nBinding)) {
    case bcOverall: return "per tutto";
    case bcFace: return "per faccia o parte";
    case bcFaceIndexed: return "per faccia o parte, con indici";
    case bcVertex: return "per vertice";
    case bcVertexIndexed: return "per vertice, con indici";
  }
  return "";
}

// What a binding needs of nCount values (materials or normals) for an indexed
// face set of nFaces faces: one per face, or per entry of the coordinate
// index list, in turn or through the shape's own index list (the coordinate
// list itself when that is empty and the binding is per vertex).
bool BindingFits(int nBinding, int64_t nCount, const SoMFInt32& indices, const SoMFInt32& coords, int64_t nFaces) {
  if (!UnusedOrStartsWithAnIndex(indices) || !InRange(indices, nCount)) return false;
  switch (ClassOf(nBinding)) {
    case bcOverall: return nCount >= 1;
    case bcFace: return nCount >= nFaces;
    case bcFaceIndexed:
      if (Unused(indices) ? nFaces > 0 : indices.getNum() < nFaces) return false;
      for (int64_t i = 0; i < nFaces; ++i)
        if (indices[int(i)] < 0) return false;
      return true;
    case bcVertex: return nCount >= coords.getNum();
    case bcVertexIndexed:
      return !Unused(indices) ? ParallelIndices(indices, coords, nCount) : ParallelIndices(coords, coords, nCount);
  }
  return false;
}

// Faces of at least three vertices, each index below the coordinates, one
// -1 after each face (the last may go without); texture coordinates, normals
// and materials as their bindings and index lists take them.
std::string CheckIndexedFaceSet(const SoNode& node, TagDrawState& s) {
  const SoIndexedFaceSet& set = static_cast<const SoIndexedFaceSet&>(node);
  const SoMFInt32& coords = set.coordIndex;
  if (!InRange(coords, s.nCoords))
    return "coordIndex fuori dalle " + std::to_string(s.nCoords) + " coordinate in vigore";
  int64_t nFaces = 0, nRun = 0;
  for (int i = 0; i < coords.getNum(); ++i) {
    if (coords[i] != SO_END_FACE_INDEX) {
      ++nRun;
      continue;
    }
    if (nRun < 3) return "una faccia di meno di tre vertici";
    ++nFaces;
    nRun = 0;
  }
  if (nRun > 0) {
    if (nRun < 3) return "una faccia di meno di tre vertici";
    ++nFaces;
  }
  // Without texture coordinates of the model's own the library makes them.
  const SoMFInt32& tex = set.textureCoordIndex;
  if (!UnusedOrStartsWithAnIndex(tex)) return "textureCoordIndex comincia con un indice negativo";
  if (s.nTexCoords == 0 && !Unused(tex)) return "textureCoordIndex senza coordinate di texture in vigore";
  if (s.nTexCoords > 0 && !ParallelIndices(Unused(tex) ? coords : tex, coords, s.nTexCoords))
    return "indici di texture non paralleli a coordIndex o fuori dalle " + std::to_string(s.nTexCoords) +
           " coordinate di texture in vigore";
  // Without normals of the model's own the library makes them.
  if (s.nNormals == 0 && !Unused(set.normalIndex)) return "normalIndex senza normali in vigore";
  if (s.nNormals > 0 && !BindingFits(s.nNormalBinding, s.nNormals, set.normalIndex, coords, nFaces))
    return "normali insufficienti o indici fuori dalle " + std::to_string(s.nNormals) + " in vigore, legate " +
           BindingText(s.nNormalBinding);
  if (!BindingFits(s.nMaterialBinding, s.Materials(), set.materialIndex, coords, nFaces))
    return "materiali insufficienti o indici fuori dai " + std::to_string(s.Materials()) + " in vigore, legati " +
           BindingText(s.nMaterialBinding);
  return std::string();
}

// Faces of at least three vertices taken in turn from startIndex on; -1,
// the rest of the coordinates, only as the last count and for at least three.
// Every list a binding takes per face or per vertex holds one for each.
std::string CheckFaceSet(const SoNode& node, TagDrawState& s) {
  const SoFaceSet& set = static_cast<const SoFaceSet&>(node);
  const int64_t nStart = set.startIndex.getValue();
  const SoMFInt32& counts = set.numVertices;
  auto coords = [&s] { return " le " + std::to_string(s.nCoords) + " coordinate in vigore"; };
  if (nStart < 0 || nStart > s.nCoords) return "startIndex oltre" + coords();
  int64_t nUsed = 0;
  for (int i = 0; i < counts.getNum(); ++i) {
    int64_t n = counts[i];
    if (n == SO_END_FACE_INDEX && i == counts.getNum() - 1) n = s.nCoords - nStart - nUsed;
    if (n < 3) return "una faccia di meno di tre vertici";
    nUsed += n;
    if (nStart + nUsed > s.nCoords) return "numVertices oltre" + coords();
  }
  // Values per face or per vertex, counted from startIndex on to be safe.
  auto needed = [&](int nBinding) {
    const TBindingClass c = ClassOf(nBinding);
    return c == bcOverall ? 1 : nStart + (c == bcFace || c == bcFaceIndexed ? int64_t(counts.getNum()) : nUsed);
  };
  if (s.nTexCoords > 0 && s.nTexCoords < nStart + nUsed)
    return "meno coordinate di texture (" + std::to_string(s.nTexCoords) + ") che vertici";
  if (s.nNormals > 0 && s.nNormals < needed(s.nNormalBinding))
    return "normali insufficienti (" + std::to_string(s.nNormals) + " in vigore), legate " + BindingText(s.nNormalBinding);
  if (s.Materials() < needed(s.nMaterialBinding))
    return "materiali insufficienti (" + std::to_string(s.Materials()) + " in vigore), legati " +
           BindingText(s.nMaterialBinding);
  return std::string();
}

}  // namespace scene_text
