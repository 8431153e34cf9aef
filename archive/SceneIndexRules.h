#pragma once
// Indices, by the library's rules, with the lists in force where each shape
// is drawn: every index a face set holds names a value of the list it indexes.
#include <string>

#include "archive/SceneGrammar.h"

class SoMFInt32;

namespace scene_text {

enum TBindingClass { bcOverall, bcFace, bcFaceIndexed, bcVertex, bcVertexIndexed };

TBindingClass ClassOf(int nBinding);
// A binding as standard error names it.
std::string BindingText(int nBinding);

// Faces of at least three vertices, each index below the coordinates, one
// -1 after each face (the last may go without); texture coordinates, normals
// and materials as their bindings and index lists take them.
std::string CheckIndexedFaceSet(const SoNode& node, TagDrawState& s);

// Faces of at least three vertices taken in turn from startIndex on; -1,
// the rest of the coordinates, only as the last count and for at least three.
// Every list a binding takes per face or per vertex holds one for each.
std::string CheckFaceSet(const SoNode& node, TagDrawState& s);

// The solids make their own vertices; a material per part binds one to each
// of their sides (six), parts (three of a cylinder, two of a cone) or the
// sphere. Bound per vertex they take the first, as bound overall.
template <int nParts>
std::string CheckSolid(const SoNode&, TagDrawState& s) {
  const TBindingClass c = ClassOf(s.nMaterialBinding);
  if ((c == bcFace || c == bcFaceIndexed) && s.Materials() < nParts)
    return "materiali insufficienti per " + std::to_string(nParts) + " parti (" + std::to_string(s.Materials()) +
           " in vigore), legati " + BindingText(s.nMaterialBinding);
  return std::string();
}

}  // namespace scene_text
