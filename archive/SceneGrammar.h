#pragma once
// The grammar of the scene text: the node types a model may hold, their
// fields, each field's type and bounds, and what each node does where it is
// drawn; and the tree the reader makes of the text.
#include <cstdint>
#include <string>
#include <vector>

#include <Inventor/SbDPMatrix.h>
#include <Inventor/elements/SoMaterialBindingElement.h>
#include <Inventor/elements/SoNormalBindingElement.h>

#include "archive/ViewFill.h"

class SoMFVec3f;
class SoNode;

namespace scene_text {

enum TKind {
  fkFloat, fkInt32, fkEnum, fkBitMask, fkVec2f, fkVec3f, fkColor, fkRotation, fkMatrix, fkString, fkName,
  fkMFFloat, fkMFInt32, fkMFVec2f, fkMFVec3f, fkMFColor
};

struct TagKindInfo {
  const char* pType;  // the library's name of the field type, as `fields [...]` declares it
  int nNumbers;       // numbers in one value (0: a word or a string)
  bool bMulti;        // a list of values
  bool bInteger;
};

extern const TagKindInfo kKinds[];

typedef std::vector<const char*> TWords;

struct TagFieldRule {
  const char* pName;
  TKind Kind;
  double dMin, dMax;  // every number of every value
  TWords Words;       // the names an enum or bit mask takes
};

// What the shapes drawn next index. A model sits under a separator of its own
// in a world that keeps its own lists under separators: it starts with none.
struct TagDrawState {
  int64_t nCoords = 0, nNormals = 0, nTexCoords = 0;
  const SoMFVec3f* pPoints = nullptr;  // the coordinates, nCoords of them
  int64_t nDiffuse = 1, nTransparency = 1;  // the library always has one colour
  int nMaterialBinding = SoMaterialBindingElement::OVERALL;
  int nNormalBinding = SoNormalBindingElement::PER_VERTEX_INDEXED;
  // Where the shapes are drawn: from the model root's coordinates, or from
  // the world's after a ResetTransform; the triangles drawn go to pFaces.
  SbDPMatrix Xf = SbDPMatrix::identity();
  bool bReset = false;
  std::vector<TagFillTriangle>* pFaces = nullptr;
  // What the shapes drawn next cost the rasteriser: a transparency in the
  // material in force sends them through the transparency pass, blended; a
  // texture in force is sampled (and may hold transparent pixels too).
  bool bBlended = false, bTextured = false;
  // A DrawStyle's points and lines are squares and strips of pixels whatever
  // the distance: what they fill is counted apart from the faces.
  int nStyle = 0;  // SoDrawStyle::FILLED
  float fPointSize = 0, fLineWidth = 0;
  int64_t Materials() const { return nTransparency > 1 ? std::min(nDiffuse, nTransparency) : nDiffuse; }
};

// What a group does with its children as they are drawn.
enum TGroupKind {
  gkNone,       // no children
  gkSeparator,  // draws them all, and what they set stays inside
  gkGroup,      // draws them all, and what they set holds after it
  gkTransformSeparator,  // as a group, but where they place shapes stays inside
  gkSwitch      // draws one of them, none or all, as a group does
};

// Where the node is drawn: sets what the shapes after it index, or checks a
// shape against what they index there; the rule it breaks, empty when none.
typedef std::string (*TDrawRule)(const SoNode& node, TagDrawState& s);
// What a face set costs where it is drawn: the vertices it draws, and the
// most faces meeting at one vertex position when the library makes its
// normals (0 when the model gives them).
struct TagShapeWork {
  uint64_t nVertices = 0, nFacesAtOnePoint = 0;
  uint64_t nTriangles = 0;   // triangles drawn
  uint64_t nThinTriangles = 0;  // slivers, binned as if across the view
  uint64_t nFlatTriangles = 0;  // triangles of no area, corners on one line
  double dComparisons = 0;   // pairs of faces compared making its normals
};
typedef TagShapeWork (*TWorkRule)(const SoNode& node, const TagDrawState& s);

struct TagNodeRule {
  const char* pType;  // the name in the text; the library's own "So" form is taken too
  std::vector<TagFieldRule> Fields;
  TGroupKind Group = gkNone;
  bool bShape = false;        // counts towards the shapes drawn and the transparency pass's steps
  uint64_t nOwnSize = 0;      // vertices it makes by itself, towards the size bound
  TDrawRule pDraw = nullptr;  // none: it changes nothing the checks follow
  TWorkRule pWork = nullptr;  // none: its vertices are its own size
  bool bSky = false;          // draws a band over the view wherever it is
};

// Everything a model may contain, and the rule of a type by its name in the
// text (the library's own "So" form taken too); null when it holds none.
const std::vector<TagNodeRule>& NodeTable();
const TagNodeRule* FindNodeRule(const std::string& word);
const TagFieldRule* FindFieldRule(const TagNodeRule& node, const std::string& word);

// The tree read
struct TagFieldValue {
  const TagFieldRule* pRule = nullptr;
  std::vector<double> Numbers;
  std::vector<std::string> Words;
  std::string Text;
  int nValues = 0;
};

struct TagSceneNode {
  const TagNodeRule* pRule = nullptr;
  size_t nAt = 0;  // where its type is written
  std::string Name;
  std::vector<TagFieldValue> Fields;
  std::vector<TagSceneNode*> Children;
  SoNode* pBuilt = nullptr;  // referenced while the reader runs
  bool bOpen = true;         // its text is still being read
  bool bMeasured = false;
  uint64_t nSize = 0, nShapes = 0;
  int nDepth = 0;  // levels from it to its deepest leaf, itself included
};

}  // namespace scene_text
