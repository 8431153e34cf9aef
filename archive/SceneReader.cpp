#include "archive/SceneReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <Inventor/SbDPMatrix.h>
#include <Inventor/SbMatrix.h>
#include <Inventor/SbString.h>
#include <Inventor/SoDB.h>
#include <Inventor/SbName.h>
#include <Inventor/SbRotation.h>
#include <Inventor/SbVec2f.h>
#include <Inventor/SbVec3d.h>
#include <Inventor/SbVec3f.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoGetMatrixAction.h>
#include <Inventor/elements/SoMaterialBindingElement.h>
#include <Inventor/elements/SoNormalBindingElement.h>
#include <Inventor/fields/SoMFColor.h>
#include <Inventor/fields/SoMFFloat.h>
#include <Inventor/fields/SoMFInt32.h>
#include <Inventor/fields/SoMFVec2f.h>
#include <Inventor/fields/SoMFVec3f.h>
#include <Inventor/fields/SoSFBitMask.h>
#include <Inventor/fields/SoSFColor.h>
#include <Inventor/fields/SoSFEnum.h>
#include <Inventor/fields/SoSFFloat.h>
#include <Inventor/fields/SoSFInt32.h>
#include <Inventor/fields/SoSFMatrix.h>
#include <Inventor/fields/SoSFName.h>
#include <Inventor/fields/SoSFRotation.h>
#include <Inventor/fields/SoSFString.h>
#include <Inventor/fields/SoSFVec2f.h>
#include <Inventor/fields/SoSFVec3f.h>
#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoCone.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoCube.h>
#include <Inventor/nodes/SoCylinder.h>
#include <Inventor/nodes/SoFaceSet.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoMaterialBinding.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoNormal.h>
#include <Inventor/nodes/SoNormalBinding.h>
#include <Inventor/nodes/SoResetTransform.h>
#include <Inventor/nodes/SoSphere.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTextureCoordinate2.h>

#include "archive/FillDepth.h"

namespace {

// ---------------------------------------------------------------------------
// The grammar: node types, their fields, each field's type and bounds.
// ---------------------------------------------------------------------------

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

const TagKindInfo kKinds[] = {
    {"SFFloat", 1, false, false},  {"SFInt32", 1, false, true},   {"SFEnum", 0, false, false},
    {"SFBitMask", 0, false, false}, {"SFVec2f", 2, false, false},  {"SFVec3f", 3, false, false},
    {"SFColor", 3, false, false},  {"SFRotation", 4, false, false}, {"SFMatrix", 16, false, false},
    {"SFString", 0, false, false}, {"SFName", 0, false, false},   {"MFFloat", 1, true, false},   {"MFInt32", 1, true, true},
    {"MFVec2f", 2, true, false},   {"MFVec3f", 3, true, false},   {"MFColor", 3, true, false},
};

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
};

TagNodeRule Plain(const char* pType, std::vector<TagFieldRule> fields) { return {pType, std::move(fields)}; }
TagNodeRule Group(const char* pType, TGroupKind kind, std::vector<TagFieldRule> fields) {
  return {pType, std::move(fields), kind};
}
TagNodeRule Property(const char* pType, std::vector<TagFieldRule> fields, TDrawRule pDraw) {
  return {pType, std::move(fields), gkNone, false, 0, pDraw};
}
TagNodeRule Shape(const char* pType, std::vector<TagFieldRule> fields, TDrawRule pCheck, uint64_t nOwnSize = 0,
                  TWorkRule pWork = nullptr) {
  return {pType, std::move(fields), gkNone, true, nOwnSize, pCheck, pWork};
}

std::string CheckIndexedFaceSet(const SoNode& node, TagDrawState& s);
std::string CheckFaceSet(const SoNode& node, TagDrawState& s);
TagShapeWork IndexedFaceSetWork(const SoNode& node, const TagDrawState& s);
TagShapeWork FaceSetWork(const SoNode& node, const TagDrawState& s);
// A solid of nParts parts (sides of a cube, parts of a cylinder or cone).
template <int nParts>
std::string CheckSolid(const SoNode& node, TagDrawState& s);
TagShapeWork SolidWork(const SoNode& node, const TagDrawState& s);
std::string Transformed(const SoNode& node, TagDrawState& s);
std::string Reset(const SoNode& node, TagDrawState& s);

// Metres: no model is a thousand kilometres across.
const double kFar = 1e6;
const double kIndexMax = 2147483647.0;
const uint64_t kCubeVertices = 24;
const TWords kCaching = {"ON", "OFF", "AUTO"};
const TWords kBindings = {"DEFAULT",  "OVERALL",          "PER_PART",   "PER_PART_INDEXED",
                          "PER_FACE", "PER_FACE_INDEXED", "PER_VERTEX", "PER_VERTEX_INDEXED"};

// Everything a model may contain. Left out on purpose: whatever fetches a
// file or a URL (File, WWWInline, a texture's file name, VRML 2), a texture's
// inline image (the archive's image chunks fill textures), copies (Array,
// MultipleCopy: no model needs them, and the transparency pass walks a path
// per copy), scripts, engines, connections, node-valued fields, and shapes
// no model needs (strips, meshes, lines, points).
const std::vector<TagNodeRule>& NodeTable() {
  static const std::vector<TagNodeRule> table = {
      // Groups
      Group("Separator", gkSeparator,
            {{"renderCaching", fkEnum, 0, 0, kCaching},
             {"boundingBoxCaching", fkEnum, 0, 0, kCaching},
             {"renderCulling", fkEnum, 0, 0, kCaching},
             {"pickCulling", fkEnum, 0, 0, kCaching}}),
      Group("Group", gkGroup, {}),
      Group("TransformSeparator", gkTransformSeparator, {}),
      // -1 none, -3 all, or one child; never -2 (inherit): what it shows
      // would depend on whatever encloses the model.
      Group("Switch", gkSwitch, {{"whichChild", fkInt32, -3, KX_MAX_MODEL_NODES, {}}}),
      // Transforms
      Property("Transform",
               {{"translation", fkVec3f, -kFar, kFar, {}},
                {"rotation", fkRotation, -kFar, kFar, {}},
                {"scaleFactor", fkVec3f, -kFar, kFar, {}},
                {"scaleOrientation", fkRotation, -kFar, kFar, {}},
                {"center", fkVec3f, -kFar, kFar, {}}},
               Transformed),
      Property("Translation", {{"translation", fkVec3f, -kFar, kFar, {}}}, Transformed),
      Property("Rotation", {{"rotation", fkRotation, -kFar, kFar, {}}}, Transformed),
      Property("RotationXYZ", {{"axis", fkEnum, 0, 0, {"X", "Y", "Z"}}, {"angle", fkFloat, -kFar, kFar, {}}},
               Transformed),
      Property("Scale", {{"scaleFactor", fkVec3f, -kFar, kFar, {}}}, Transformed),
      Property("MatrixTransform", {{"matrix", fkMatrix, -kFar, kFar, {}}}, Transformed),
      // Properties
      Property("Material",
               {{"ambientColor", fkMFColor, 0, 1, {}},
                {"diffuseColor", fkMFColor, 0, 1, {}},
                {"specularColor", fkMFColor, 0, 1, {}},
                {"emissiveColor", fkMFColor, 0, 1, {}},
                {"shininess", fkMFFloat, 0, 1, {}},
                {"transparency", fkMFFloat, 0, 1, {}}},
               [](const SoNode& n, TagDrawState& s) {
                 // The library passes over a list written empty: the one in force stays.
                 const SoMaterial& m = static_cast<const SoMaterial&>(n);
                 if (m.diffuseColor.getNum() > 0) s.nDiffuse = m.diffuseColor.getNum();
                 if (m.transparency.getNum() > 0) s.nTransparency = m.transparency.getNum();
                 return std::string();
               }),
      Property("BaseColor", {{"rgb", fkMFColor, 0, 1, {}}},
               [](const SoNode& n, TagDrawState& s) {
                 const SoBaseColor& c = static_cast<const SoBaseColor&>(n);
                 if (c.rgb.getNum() > 0) s.nDiffuse = c.rgb.getNum();
                 return std::string();
               }),
      Property("MaterialBinding", {{"value", fkEnum, 0, 0, kBindings}},
               [](const SoNode& n, TagDrawState& s) {
                 s.nMaterialBinding = static_cast<const SoMaterialBinding&>(n).value.getValue();
                 return std::string();
               }),
      Property("NormalBinding", {{"value", fkEnum, 0, 0, kBindings}},
               [](const SoNode& n, TagDrawState& s) {
                 s.nNormalBinding = static_cast<const SoNormalBinding&>(n).value.getValue();
                 return std::string();
               }),
      Property("Normal", {{"vector", fkMFVec3f, -kFar, kFar, {}}},
               [](const SoNode& n, TagDrawState& s) {
                 s.nNormals = static_cast<const SoNormal&>(n).vector.getNum();
                 return std::string();
               }),
      Property("Coordinate3", {{"point", fkMFVec3f, -kFar, kFar, {}}},
               [](const SoNode& n, TagDrawState& s) {
                 s.nCoords = static_cast<const SoCoordinate3&>(n).point.getNum();
                 s.pPoints = &static_cast<const SoCoordinate3&>(n).point;
                 return std::string();
               }),
      Property("TextureCoordinate2", {{"point", fkMFVec2f, -kFar, kFar, {}}},
               [](const SoNode& n, TagDrawState& s) {
                 s.nTexCoords = static_cast<const SoTextureCoordinate2&>(n).point.getNum();
                 return std::string();
               }),
      Plain("Texture2",
            {{"wrapS", fkEnum, 0, 0, {"REPEAT", "CLAMP"}},
             {"wrapT", fkEnum, 0, 0, {"REPEAT", "CLAMP"}},
             {"model", fkEnum, 0, 0, {"MODULATE", "DECAL", "BLEND", "REPLACE"}},
             {"blendColor", fkColor, 0, 1, {}}}),
      Plain("ShapeHints",
            {{"vertexOrdering", fkEnum, 0, 0, {"UNKNOWN_ORDERING", "CLOCKWISE", "COUNTERCLOCKWISE"}},
             {"shapeType", fkEnum, 0, 0, {"UNKNOWN_SHAPE_TYPE", "SOLID"}},
             {"faceType", fkEnum, 0, 0, {"UNKNOWN_FACE_TYPE", "CONVEX"}},
             {"creaseAngle", fkFloat, 0, 3.2, {}}}),
      Plain("DrawStyle",
            {{"style", fkEnum, 0, 0, {"FILLED", "LINES", "POINTS", "INVISIBLE"}},
             {"pointSize", fkFloat, 0, 256, {}},
             {"lineWidth", fkFloat, 0, 256, {}}}),
      Plain("LightModel", {{"model", fkEnum, 0, 0, {"BASE_COLOR", "PHONG"}}}),
      Plain("Complexity",
            {{"type", fkEnum, 0, 0, {"OBJECT_SPACE", "BOUNDING_BOX"}},
             {"value", fkFloat, 0, KX_MAX_MODEL_COMPLEXITY, {}},
             {"textureQuality", fkFloat, 0, 1, {}}}),
      Plain("Texture2Transform",
            {{"translation", fkVec2f, -kFar, kFar, {}},
             {"rotation", fkFloat, -kFar, kFar, {}},
             {"scaleFactor", fkVec2f, -kFar, kFar, {}},
             {"center", fkVec2f, -kFar, kFar, {}}}),
      Property("ResetTransform", {{"whatToReset", fkBitMask, 0, 0, {"TRANSFORM", "BBOX"}}}, Reset),
      Plain("Info", {{"string", fkString, 0, 0, {}}}),
      Plain("Label", {{"label", fkName, 0, 0, {}}}),
      // The sky band; registered by the start-up, read only once it is.
      Plain("SoSkyNode",
            {{"horizonColor", fkColor, 0, 1, {}},
             {"horizonHeight", fkFloat, -kFar, kFar, {}},
             {"skyBottomColor", fkColor, 0, 1, {}},
             {"skyTopColor", fkColor, 0, 1, {}}}),
      // Shapes
      Shape("IndexedFaceSet",
            {{"coordIndex", fkMFInt32, -1, kIndexMax, {}},
             {"materialIndex", fkMFInt32, -1, kIndexMax, {}},
             {"normalIndex", fkMFInt32, -1, kIndexMax, {}},
             {"textureCoordIndex", fkMFInt32, -1, kIndexMax, {}}},
            CheckIndexedFaceSet, 0, IndexedFaceSetWork),
      Shape("FaceSet", {{"startIndex", fkInt32, 0, kIndexMax, {}}, {"numVertices", fkMFInt32, -1, kIndexMax, {}}},
            CheckFaceSet, 0, FaceSetWork),
      // The library draws a cube as six quadrilaterals.
      Shape("Cube", {{"width", fkFloat, 0, kFar, {}}, {"height", fkFloat, 0, kFar, {}}, {"depth", fkFloat, 0, kFar, {}}},
            CheckSolid<6>, kCubeVertices, SolidWork),
      Shape("Sphere", {{"radius", fkFloat, 0, kFar, {}}}, CheckSolid<1>, KX_ROUND_SOLID_SIZE, SolidWork),
      Shape("Cone",
            {{"parts", fkBitMask, 0, 0, {"SIDES", "BOTTOM", "ALL"}},
             {"bottomRadius", fkFloat, 0, kFar, {}},
             {"height", fkFloat, 0, kFar, {}}},
            CheckSolid<2>, KX_ROUND_SOLID_SIZE, SolidWork),
      Shape("Cylinder",
            {{"parts", fkBitMask, 0, 0, {"SIDES", "TOP", "BOTTOM", "ALL"}},
             {"radius", fkFloat, 0, kFar, {}},
             {"height", fkFloat, 0, kFar, {}}},
            CheckSolid<3>, KX_ROUND_SOLID_SIZE, SolidWork),
  };
  return table;
}

const TagNodeRule* FindNodeRule(const std::string& word) {
  for (const TagNodeRule& rule : NodeTable()) {
    if (word == rule.pType) return &rule;
    if (strncmp(rule.pType, "So", 2) != 0 && word.size() > 2 && word.compare(0, 2, "So") == 0 && word.substr(2) == rule.pType)
      return &rule;
  }
  return nullptr;
}

const TagFieldRule* FindFieldRule(const TagNodeRule& node, const std::string& word) {
  for (const TagFieldRule& f : node.Fields)
    if (word == f.pName) return &f;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Tokens
// ---------------------------------------------------------------------------

enum TTokenType { ttEnd, ttWord, ttNumber, ttString, ttPunct };

struct TagToken {
  TTokenType Type = ttEnd;
  std::string Text;  // a punctuation mark is its one character
};

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsPunct(uint8_t c) { return strchr("{}[](),|", c) != nullptr && c != 0; }

// The first rule a text breaks, and the byte where it does.
struct TagWhy {
  std::string Rule;
  size_t nAt = 0;
  // Keeps the first reason given; false, for the refusal to return.
  bool Refuse(size_t at, std::string rule) {
    if (Rule.empty()) {
      Rule = std::move(rule);
      nAt = at;
    }
    return false;
  }
};

// A token or word as standard error may show it: short, and printable.
std::string Shown(const std::string& text) {
  std::string s;
  for (size_t i = 0; i < text.size() && i < 40; ++i) s += text[i] >= 0x20 && text[i] < 0x7f ? text[i] : '?';
  return "\"" + s + (text.size() > 40 ? "...\"" : "\"");
}

std::string Number(double v) {
  char text[32];
  snprintf(text, sizeof text, "%g", v);
  return text;
}

// Cuts the text into words, numbers, strings and punctuation, each token at
// most KX_MAX_SCENE_TOKEN bytes; comments run from # to the end of the line.
class TTokenizer {
 public:
  TTokenizer(const uint8_t* p, size_t n, TagWhy& why) : m_p(p), m_n(n), m_i(0), m_Why(why) {}

  // Where the token last read starts (the end of the text after the last).
  size_t At() const { return m_nStart; }

  // The library takes the first line for a header only when the text starts
  // with '#', and it names a format when it begins with one of the library's
  // header words; any other such line is a comment. The text must then be
  // Inventor 2 or VRML 1.0 text: VRML 2, binary and older Inventor are not read.
  bool Header() {
    if (m_n == 0 || m_p[0] != '#') return true;
    size_t nLine = 0;
    while (nLine < m_n && m_p[nLine] != '\n' && m_p[nLine] != '\r') ++nLine;
    auto begins = [&](const char* pHeader, size_t nHeader) {
      return nLine >= nHeader && memcmp(m_p, pHeader, nHeader) == 0;
    };
    for (const char* pHeader : {"#Inventor V2.1 ascii", "#Inventor V2.0 ascii", "#VRML V1.0 ascii"})
      if (begins(pHeader, strlen(pHeader))) return true;
    for (int i = 0; i < SoDB::getNumHeaders(); ++i) {
      const SbString header = SoDB::getHeaderString(i);
      size_t nHeader = size_t(header.getLength());
      while (nHeader > 0 && header[int(nHeader - 1)] == ' ') --nHeader;
      if (nHeader > 0 && begins(header.getString(), nHeader))
        return m_Why.Refuse(0, "formato non letto: " + Shown(std::string(header.getString(), nHeader)));
    }
    return true;
  }

  // Whether a blank follows the token just read.
  bool BlankNext() const { return m_i < m_n && IsBlank(m_p[m_i]); }

  // The next token; false when the text holds something no token is.
  bool Next(TagToken& t) {
    t.Text.clear();
    for (;;) {
      while (m_i < m_n && IsBlank(m_p[m_i])) ++m_i;
      if (m_i < m_n && m_p[m_i] == '#') {
        while (m_i < m_n && m_p[m_i] != '\n' && m_p[m_i] != '\r') ++m_i;
        continue;
      }
      break;
    }
    m_nStart = m_i;
    if (m_i == m_n) {
      t.Type = ttEnd;
      return true;
    }
    const uint8_t c = m_p[m_i];
    if (IsPunct(c)) {
      t.Type = ttPunct;
      t.Text = char(c);
      ++m_i;
      return true;
    }
    if (c == '"') {
      t.Type = ttString;
      for (++m_i; m_i < m_n && m_p[m_i] != '"'; ++m_i) {
        uint8_t ch = m_p[m_i];
        // As the library reads a string: a backslash escapes a quote and
        // stands for itself before anything else.
        if (ch == '\\' && m_i + 1 < m_n && m_p[m_i + 1] == '"') ch = m_p[++m_i];
        else if (ch < 0x20 || ch == 0x7f) return m_Why.Refuse(m_i, "carattere di controllo in una stringa");
        if (t.Text.size() == size_t(KX_MAX_SCENE_TOKEN))
          return m_Why.Refuse(m_nStart, "stringa oltre " + std::to_string(KX_MAX_SCENE_TOKEN) + " byte");
        t.Text += char(ch);
      }
      if (m_i == m_n) return m_Why.Refuse(m_nStart, "stringa non chiusa");
      ++m_i;
      return true;
    }
    bool (*pPart)(uint8_t) = nullptr;
    if (IsLetter(c)) {
      t.Type = ttWord;
      // The library's names may hold '-'; no word of the table does.
      pPart = [](uint8_t ch) { return IsLetter(ch) || IsDigit(ch) || ch == '-'; };
    } else if (IsDigit(c) || c == '+' || c == '-' || c == '.') {
      t.Type = ttNumber;
      pPart = [](uint8_t ch) { return IsLetter(ch) || IsDigit(ch) || ch == '.' || ch == '+' || ch == '-'; };
    } else {
      return Unexpected();
    }
    const size_t nStart = m_i;
    while (m_i < m_n && pPart(m_p[m_i])) {
      if (m_i - nStart == size_t(KX_MAX_SCENE_TOKEN))
        return m_Why.Refuse(nStart, "parola o numero oltre " + std::to_string(KX_MAX_SCENE_TOKEN) + " byte");
      ++m_i;
    }
    // A token ends at a blank, a punctuation mark, a comment or the end.
    if (m_i < m_n && !IsBlank(m_p[m_i]) && !IsPunct(m_p[m_i]) && m_p[m_i] != '#') return Unexpected();
    t.Text.assign(reinterpret_cast<const char*>(m_p + nStart), m_i - nStart);
    return true;
  }

 private:
  bool Unexpected() {
    const uint8_t c = m_p[m_i];
    char text[48];
    if (c > 0x20 && c < 0x7f) snprintf(text, sizeof text, "carattere non ammesso: '%c'", c);
    else snprintf(text, sizeof text, "carattere non ammesso: byte 0x%02x", c);
    return m_Why.Refuse(m_i, text);
  }

  const uint8_t* m_p;
  size_t m_n;
  size_t m_i;
  size_t m_nStart = 0;
  TagWhy& m_Why;
};

// A decimal number, as a float: digits with an optional point and exponent.
bool ParseFloat(const std::string& s, double& v) {
  size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
  size_t nDigits = 0;
  for (; i < s.size() && IsDigit(uint8_t(s[i])); ++i) ++nDigits;
  if (i < s.size() && s[i] == '.')
    for (++i; i < s.size() && IsDigit(uint8_t(s[i])); ++i) ++nDigits;
  if (nDigits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    const bool bNegative = ++i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const size_t nStart = i;
    int nExponent = 0;
    for (; i < s.size() && IsDigit(uint8_t(s[i])); ++i) nExponent = std::min(1000, nExponent * 10 + (s[i] - '0'));
    if (i == nStart) return false;
    // The library scales the digits by a power of ten in double precision,
    // and reads anything past 10^308 as 0, even -0e309.
    if (!bNegative && nExponent > 308) return false;
  }
  if (i != s.size()) return false;
  // Not strtod: its decimal point follows the locale.
  const char* pBegin = s.data() + (s[0] == '+' ? 1 : 0);
  float f = 0;
  const auto r = std::from_chars(pBegin, s.data() + s.size(), f);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(f)) return false;
  v = f;
  return true;
}

// A decimal or hexadecimal integer of 32 bits; no leading zeros (which
// another reader could take for octal), and 0x as the library writes it (it
// reads no 0X).
bool ParseInt(const std::string& s, double& v) {
  size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
  int nBase = 10;
  if (s.size() > i + 2 && s[i] == '0' && s[i + 1] == 'x') {
    nBase = 16;
    i += 2;
  } else if (s.size() > i + 1 && s[i] == '0') {
    return false;
  }
  if (i == s.size() || !isxdigit(uint8_t(s[i]))) return false;
  int64_t n = 0;
  const auto r = std::from_chars(s.data() + i, s.data() + s.size(), n, nBase);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  if (s[0] == '-') n = -n;
  if (n < INT32_MIN || n > INT32_MAX) return false;
  v = double(n);
  return true;
}

// ---------------------------------------------------------------------------
// The tree read
// ---------------------------------------------------------------------------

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

class TSceneParser {
 public:
  TSceneParser(const uint8_t* p, size_t n, TagWhy& why) : m_Tokens(p, n, why), m_Why(why) {}

  // The one node the text holds, or null.
  TagSceneNode* Parse() {
    if (!m_Tokens.Header() || !Advance()) return nullptr;
    TagSceneNode* pRoot = nullptr;
    if (!ParseNode(1, pRoot)) return nullptr;
    if (m_Token.Type != ttEnd) {
      Fail("testo dopo il nodo del modello: " + Found());
      return nullptr;
    }
    return pRoot;
  }
  // Nodes in the order their text ended: children before the groups that hold them.
  const std::vector<TagSceneNode*>& Completed() const { return m_Completed; }

 private:
  bool Advance() { return m_Tokens.Next(m_Token); }
  bool IsPunct(char c) const { return m_Token.Type == ttPunct && m_Token.Text[0] == c; }
  bool IsWord(const char* p) const { return m_Token.Type == ttWord && m_Token.Text == p; }
  bool Fail(std::string rule) { return m_Why.Refuse(m_Tokens.At(), std::move(rule)); }
  std::string Found() const { return m_Token.Type == ttEnd ? "il testo finisce" : "trovato " + Shown(m_Token.Text); }

  bool ParseNode(int nDepth, TagSceneNode*& pOut) {
    if (nDepth > KX_MAX_SCENE_NESTING)
      return Fail("annidamento oltre " + std::to_string(KX_MAX_SCENE_NESTING) + " livelli");
    if (m_Token.Type != ttWord) return Fail("atteso un nodo, " + Found());
    if (IsWord("USE")) {
      if (!Advance() || m_Token.Type != ttWord) return Fail("atteso un nome dopo USE, " + Found());
      // The library's reference runs to the next blank: "USE a}" names "a}".
      if (!m_Tokens.BlankNext()) return Fail("dopo il nome usato " + Shown(m_Token.Text) + " manca uno spazio");
      auto it = m_Names.find(m_Token.Text);
      if (it == m_Names.end()) return Fail("nome non definito prima: " + Shown(m_Token.Text));
      // A node still open would hold itself.
      if (it->second->bOpen) return Fail("nodo usato dentro se stesso: " + Shown(m_Token.Text));
      pOut = it->second;
      return Advance();
    }
    std::string name;
    if (IsWord("DEF")) {
      if (!Advance() || m_Token.Type != ttWord) return Fail("atteso un nome dopo DEF, " + Found());
      // The library's name runs on over '#', ',' and brackets: "DEF a#b" names "a#b".
      if (!m_Tokens.BlankNext()) return Fail("dopo il nome " + Shown(m_Token.Text) + " manca uno spazio");
      name = m_Token.Text;
      if (!Advance() || m_Token.Type != ttWord) return Fail("atteso un nodo dopo DEF " + Shown(name) + ", " + Found());
    }
    const TagNodeRule* pRule = FindNodeRule(m_Token.Text);
    if (!pRule) return Fail("tipo di nodo non ammesso: " + Shown(m_Token.Text));
    if (m_Nodes.size() >= size_t(KX_MAX_MODEL_NODES))
      return Fail("oltre " + std::to_string(KX_MAX_MODEL_NODES) + " nodi");
    const size_t nAt = m_Tokens.At();
    if (!Advance() || !IsPunct('{')) return Fail(std::string("atteso '{' dopo ") + pRule->pType + ", " + Found());
    if (!Advance()) return false;
    m_Nodes.emplace_back(new TagSceneNode);
    TagSceneNode* pNode = m_Nodes.back().get();
    pOut = pNode;
    pNode->pRule = pRule;
    pNode->nAt = nAt;
    pNode->Name = name;
    if (!name.empty()) m_Names[name] = pNode;
    if (IsWord("fields") && !ParseDeclarations(*pRule)) return false;
    while (!IsPunct('}')) {
      if (m_Token.Type != ttWord)
        return Fail(std::string("atteso un campo") + (pRule->Group != gkNone ? " o un nodo" : "") + " in " + pRule->pType +
                    ", " + Found());
      const TagFieldRule* pField = FindFieldRule(*pRule, m_Token.Text);
      if (pField) {
        // Fields come before children.
        if (!pNode->Children.empty())
          return Fail(std::string("il campo ") + pField->pName + " viene dopo i nodi figli di " + pRule->pType);
        if (!Advance()) return false;
        TagFieldValue value;
        value.pRule = pField;
        if (!ParseValue(value)) return false;
        auto it = std::find_if(pNode->Fields.begin(), pNode->Fields.end(),
                               [pField](const TagFieldValue& f) { return f.pRule == pField; });
        if (it != pNode->Fields.end()) *it = std::move(value);  // the last one written counts
        else pNode->Fields.push_back(std::move(value));
        continue;
      }
      if (pRule->Group == gkNone) return Fail(std::string(pRule->pType) + " non ha il campo " + Shown(m_Token.Text));
      TagSceneNode* pChild = nullptr;
      if (!ParseNode(nDepth + 1, pChild)) return false;
      pNode->Children.push_back(pChild);
    }
    pNode->bOpen = false;
    m_Completed.push_back(pNode);
    return Advance();
  }

  // The library writes `fields [ SFColor horizonColor, ... ]` before the
  // values of a node type it does not know: each must be a field of the type.
  bool ParseDeclarations(const TagNodeRule& rule) {
    if (!Advance() || !IsPunct('[')) return Fail("atteso '[' dopo fields, " + Found());
    if (!Advance()) return false;
    while (!IsPunct(']')) {
      if (m_Token.Type != ttWord) return Fail("atteso il tipo di un campo in fields, " + Found());
      const std::string type = m_Token.Text;
      if (!Advance() || m_Token.Type != ttWord) return Fail("atteso il nome di un campo in fields, " + Found());
      const TagFieldRule* pField = FindFieldRule(rule, m_Token.Text);
      if (!pField) return Fail(std::string(rule.pType) + " non ha il campo " + Shown(m_Token.Text));
      if (type != kKinds[pField->Kind].pType)
        return Fail(std::string("il campo ") + pField->pName + " è " + kKinds[pField->Kind].pType + ", non " + Shown(type));
      if (!Advance()) return false;
      if (IsPunct(',') && !Advance()) return false;
    }
    return Advance();
  }

  bool ParseNumber(const TagFieldRule& rule, std::vector<double>& out) {
    double v = 0;
    if (m_Token.Type != ttNumber) return Fail(std::string("atteso un numero per ") + rule.pName + ", " + Found());
    const bool bInteger = kKinds[rule.Kind].bInteger;
    if (!(bInteger ? ParseInt(m_Token.Text, v) : ParseFloat(m_Token.Text, v)))
      return Fail(std::string(bInteger ? "intero" : "numero") + " non valido per " + rule.pName + ": " + Shown(m_Token.Text));
    if (!(v >= rule.dMin && v <= rule.dMax))
      return Fail(std::string(rule.pName) + " fuori da " + Number(rule.dMin) + " ... " + Number(rule.dMax) + ": " +
                  Shown(m_Token.Text));
    out.push_back(v);
    return Advance();
  }

  bool ParseOneValue(TagFieldValue& value) {
    const TagFieldRule& rule = *value.pRule;
    const TagKindInfo& kind = kKinds[rule.Kind];
    ++value.nValues;
    if (rule.Kind == fkString) {
      if (m_Token.Type != ttString) return Fail(std::string("attesa una stringa fra virgolette per ") + rule.pName + ", " + Found());
      value.Text = m_Token.Text;
      return Advance();
    }
    // A name is written as a word or in quotes; the library's word runs to
    // the next blank, as a name after DEF does.
    if (rule.Kind == fkName) {
      if (m_Token.Type != ttString && m_Token.Type != ttWord)
        return Fail(std::string("atteso un nome per ") + rule.pName + ", " + Found());
      if (m_Token.Type == ttWord && !m_Tokens.BlankNext()) return Fail("dopo il nome " + Shown(m_Token.Text) + " manca uno spazio");
      value.Text = m_Token.Text;
      return Advance();
    }
    if (rule.Kind == fkEnum || rule.Kind == fkBitMask) {
      auto known = [&rule](const std::string& w) {
        return std::any_of(rule.Words.begin(), rule.Words.end(), [&w](const char* p) { return w == p; });
      };
      auto unknown = [&]() {
        return Fail(std::string("valore non ammesso per ") + rule.pName + ": " +
                    (m_Token.Type == ttEnd ? "il testo finisce" : Shown(m_Token.Text)));
      };
      if (rule.Kind == fkBitMask && IsPunct('(')) {
        do {
          if (!Advance() || m_Token.Type != ttWord || !known(m_Token.Text)) return unknown();
          value.Words.push_back(m_Token.Text);
          if (!Advance()) return false;
        } while (IsPunct('|'));
        if (!IsPunct(')')) return Fail(std::string("atteso ')' o '|' in ") + rule.pName + ", " + Found());
        return Advance();
      }
      if (m_Token.Type != ttWord || !known(m_Token.Text)) return unknown();
      value.Words.push_back(m_Token.Text);
      return Advance();
    }
    const size_t nAt = m_Tokens.At();
    for (int i = 0; i < kind.nNumbers; ++i)
      if (!ParseNumber(rule, value.Numbers)) return false;
    // A rotation about no axis has no meaning.
    if (rule.Kind == fkRotation) {
      const double* p = &value.Numbers[value.Numbers.size() - 4];
      if (p[0] == 0 && p[1] == 0 && p[2] == 0) return m_Why.Refuse(nAt, std::string("rotazione senza asse in ") + rule.pName);
    }
    return true;
  }

  bool ParseValue(TagFieldValue& value) {
    if (!kKinds[value.pRule->Kind].bMulti || !IsPunct('[')) return ParseOneValue(value);
    if (!Advance()) return false;
    while (!IsPunct(']')) {
      if (!ParseOneValue(value)) return false;
      if (IsPunct(',') && !Advance()) return false;
    }
    return Advance();
  }

  TTokenizer m_Tokens;
  TagWhy& m_Why;
  TagToken m_Token;
  std::vector<std::unique_ptr<TagSceneNode>> m_Nodes;
  std::vector<TagSceneNode*> m_Completed;
  std::unordered_map<std::string, TagSceneNode*> m_Names;
};

// ---------------------------------------------------------------------------
// Making the library's nodes from the checked tree
// ---------------------------------------------------------------------------

// The value of an enum or bit mask word by the library's own table.
bool EnumValue(const SoSFEnum* pField, const std::vector<std::string>& words, int& nValue) {
  nValue = 0;
  for (const std::string& w : words) {
    bool bFound = false;
    for (int i = 0; i < pField->getNumEnums() && !bFound; ++i) {
      SbName name;
      const int v = pField->getEnum(i, name);
      if (w == name.getString()) {
        nValue |= v;
        bFound = true;
      }
    }
    if (!bFound) return false;
  }
  return true;
}

bool SetField(SoField* pField, const TagFieldValue& v) {
  const TKind kind = v.pRule->Kind;
  if (!pField || !pField->isOfType(SoType::fromName(kKinds[kind].pType))) return false;
  const std::vector<double>& d = v.Numbers;
  const int n = v.nValues;
  auto f = [&d](size_t i) { return float(d[i]); };
  switch (kind) {
    case fkFloat: static_cast<SoSFFloat*>(pField)->setValue(f(0)); break;
    case fkInt32: static_cast<SoSFInt32*>(pField)->setValue(int32_t(d[0])); break;
    case fkEnum:
    case fkBitMask: {
      int nValue = 0;
      if (!EnumValue(static_cast<SoSFEnum*>(pField), v.Words, nValue)) return false;
      static_cast<SoSFEnum*>(pField)->setValue(nValue);
      break;
    }
    case fkVec2f: static_cast<SoSFVec2f*>(pField)->setValue(f(0), f(1)); break;
    case fkVec3f: static_cast<SoSFVec3f*>(pField)->setValue(f(0), f(1), f(2)); break;
    case fkColor: static_cast<SoSFColor*>(pField)->setValue(f(0), f(1), f(2)); break;
    case fkRotation: static_cast<SoSFRotation*>(pField)->setValue(SbVec3f(f(0), f(1), f(2)), f(3)); break;
    case fkMatrix:
      static_cast<SoSFMatrix*>(pField)->setValue(SbMatrix(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7), f(8), f(9),
                                                          f(10), f(11), f(12), f(13), f(14), f(15)));
      break;
    case fkString: static_cast<SoSFString*>(pField)->setValue(v.Text.c_str()); break;
    case fkName: static_cast<SoSFName*>(pField)->setValue(SbName(v.Text.c_str())); break;
    case fkMFFloat: {
      std::vector<float> a(d.begin(), d.end());
      static_cast<SoMFFloat*>(pField)->setValues(0, n, a.data());
      break;
    }
    case fkMFInt32: {
      std::vector<int32_t> a(d.begin(), d.end());
      static_cast<SoMFInt32*>(pField)->setValues(0, n, a.data());
      break;
    }
    case fkMFVec2f: {
      std::vector<SbVec2f> a(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) a[i].setValue(f(2 * i), f(2 * i + 1));
      static_cast<SoMFVec2f*>(pField)->setValues(0, n, a.data());
      break;
    }
    case fkMFVec3f:
    case fkMFColor: {
      std::vector<SbVec3f> a(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) a[i].setValue(f(3 * i), f(3 * i + 1), f(3 * i + 2));
      if (kind == fkMFVec3f) static_cast<SoMFVec3f*>(pField)->setValues(0, n, a.data());
      else static_cast<SoMFColor*>(pField)->setValues(0, n, reinterpret_cast<const SbColor*>(a.data()));
      break;
    }
  }
  if (kKinds[kind].bMulti) {
    // A list written empty is empty, not the default.
    static_cast<SoMField*>(pField)->setNum(n);
    pField->setDefault(FALSE);
  }
  return true;
}

// The library's node for one node read (its children made before it), referenced.
SoNode* MakeNode(const TagSceneNode& node) {
  const std::string type = node.pRule->pType;
  const SoType t = SoType::fromName(SbName(type.c_str()));
  if (t.isBad() || !t.canCreateInstance() || !t.isDerivedFrom(SoNode::getClassTypeId())) return nullptr;
  SoNode* pNode = static_cast<SoNode*>(t.createInstance());
  if (!pNode) return nullptr;
  pNode->ref();
  bool bOk = true;
  for (const TagFieldValue& v : node.Fields)
    bOk = bOk && SetField(pNode->getField(SbName(v.pRule->pName)), v);
  if (node.pRule->Group != gkNone) {
    bOk = bOk && pNode->isOfType(SoGroup::getClassTypeId());
    for (size_t i = 0; bOk && i < node.Children.size(); ++i) static_cast<SoGroup*>(pNode)->addChild(node.Children[i]->pBuilt);
  }
  if (!node.Name.empty()) pNode->setName(SbName(node.Name.c_str()));
  if (!bOk) {
    pNode->unref();
    return nullptr;
  }
  return pNode;
}

// ---------------------------------------------------------------------------
// Bounds on the graph, each shared part counted as often as it is drawn
// ---------------------------------------------------------------------------

const uint64_t kSizeCap = uint64_t(KX_MAX_MODEL_SIZE) + 1;
uint64_t CapAdd(uint64_t a, uint64_t b) { return std::min(kSizeCap, a + b); }

// What the node holds by itself: one for the node, one per value, and the
// vertices it makes.
uint64_t OwnSize(const TagSceneNode& node) {
  uint64_t n = 1 + node.pRule->nOwnSize;
  for (const TagFieldValue& v : node.Fields) n += uint64_t(v.nValues);
  return n;
}

// Size, shapes drawn and depth of the graph under a node reached nLevel
// levels down; false past a bound. Each node is measured once; recursion
// stops at the nesting bound.
bool Measure(TagSceneNode& node, int nLevel, TagWhy& why) {
  auto levels = [] { return "annidamento oltre " + std::to_string(KX_MAX_SCENE_NESTING) + " livelli"; };
  if (nLevel > KX_MAX_SCENE_NESTING) return why.Refuse(node.nAt, levels());
  if (!node.bMeasured) {
    uint64_t nSize = OwnSize(node), nShapes = node.pRule->bShape ? 1 : 0;
    int nDepth = 0;
    for (TagSceneNode* pChild : node.Children) {
      if (!Measure(*pChild, nLevel + 1, why)) return false;
      nSize = CapAdd(nSize, pChild->nSize);
      nShapes = CapAdd(nShapes, pChild->nShapes);
      nDepth = std::max(nDepth, pChild->nDepth);
    }
    node.nSize = nSize;
    node.nShapes = nShapes;
    node.nDepth = nDepth + 1;
    node.bMeasured = true;
  }
  if (node.nSize > uint64_t(KX_MAX_MODEL_SIZE))
    return why.Refuse(node.nAt, "dimensione oltre " + std::to_string(KX_MAX_MODEL_SIZE) +
                                    " (nodi, valori e vertici, ogni parte condivisa contata per ogni via)");
  if (node.nShapes > uint64_t(KX_MAX_MODEL_SHAPES))
    return why.Refuse(node.nAt, "oltre " + std::to_string(KX_MAX_MODEL_SHAPES) +
                                    " forme disegnate (ogni parte condivisa contata per ogni via)");
  if (nLevel - 1 + node.nDepth > KX_MAX_SCENE_NESTING) return why.Refuse(node.nAt, levels());
  return true;
}

// ---------------------------------------------------------------------------
// Indices, by the library's rules, with the lists in force where each shape is drawn
// ---------------------------------------------------------------------------

enum TBindingClass { bcOverall, bcFace, bcFaceIndexed, bcVertex, bcVertexIndexed };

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

// A binding as standard error names it.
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

// The library makes the normals a model does not give by comparing, at each
// vertex position, every pair of faces that meet there (it matches positions,
// not indices): the work grows with the square of the faces at one position.
// The most vertices of the listed ones at one position, -0 taken as 0.
uint64_t MostAtOnePosition(const SoMFVec3f& points, const int32_t* pIndices, int nIndices) {
  struct TKey {
    float x, y, z;
    bool operator==(const TKey& o) const { return x == o.x && y == o.y && z == o.z; }
  };
  struct THash {
    size_t operator()(const TKey& k) const {
      uint32_t b[3];
      memcpy(b, &k, sizeof b);
      return (size_t(b[0]) * 0x9E3779B97F4A7C15ull) ^ (size_t(b[1]) * 0xC2B2AE3D27D4EB4Full) ^ b[2];
    }
  };
  std::unordered_map<TKey, uint64_t, THash> counts;
  uint64_t nMost = 0;
  for (int i = 0; i < nIndices; ++i) {
    if (pIndices[i] < 0 || pIndices[i] >= points.getNum()) continue;
    const SbVec3f& p = points[pIndices[i]];
    nMost = std::max(nMost, ++counts[TKey{p[0] + 0.0f, p[1] + 0.0f, p[2] + 0.0f}]);
  }
  return nMost;
}

// Where the transforms in force place a point.
void Placed(const TagDrawState& s, const SbVec3f& p, float out[3]) {
  SbVec3d d;
  s.Xf.multVecMatrix(SbVec3d(p[0], p[1], p[2]), d);
  for (int i = 0; i < 3; ++i) out[i] = float(d[i]);
}

// The triangles a face draws, as the library draws a convex one (a concave
// one's pieces lie within them): a fan from its first vertex.
void AddFace(const TagDrawState& s, const SoMFVec3f& points, const int32_t* pIndices, int nIndices) {
  if (!s.pFaces || nIndices < 3) return;
  TagFillTriangle t;
  t.bReset = s.bReset;
  Placed(s, points[pIndices[0]], t.P[0]);
  Placed(s, points[pIndices[1]], t.P[2]);
  for (int i = 2; i < nIndices; ++i) {
    memcpy(t.P[1], t.P[2], sizeof t.P[1]);
    Placed(s, points[pIndices[i]], t.P[2]);
    s.pFaces->push_back(t);
  }
}

// Checked where drawn: every index names a coordinate.
TagShapeWork IndexedFaceSetWork(const SoNode& node, const TagDrawState& s) {
  const SoMFInt32& coords = static_cast<const SoIndexedFaceSet&>(node).coordIndex;
  TagShapeWork w;
  for (int i = 0; i < coords.getNum(); ++i) w.nVertices += coords[i] >= 0 ? 1 : 0;
  if (s.pPoints)
    for (int i = 0, nStart = 0; i <= coords.getNum(); ++i)
      if (i == coords.getNum() || coords[i] < 0) {
        AddFace(s, *s.pPoints, coords.getValues(0) + nStart, i - nStart);
        nStart = i + 1;
      }
  if (s.nNormals == 0 && s.pPoints) w.nFacesAtOnePoint = MostAtOnePosition(*s.pPoints, coords.getValues(0), coords.getNum());
  return w;
}

// Checked where drawn: the counts take coordinates from startIndex on, a last
// -1 the rest of them.
TagShapeWork FaceSetWork(const SoNode& node, const TagDrawState& s) {
  const SoFaceSet& set = static_cast<const SoFaceSet&>(node);
  const int64_t nStart = set.startIndex.getValue();
  const SoMFInt32& counts = set.numVertices;
  TagShapeWork w;
  std::vector<uint64_t> faces;
  for (int i = 0; i < counts.getNum(); ++i) {
    faces.push_back(counts[i] == SO_END_FACE_INDEX ? uint64_t(s.nCoords - nStart) - w.nVertices : uint64_t(counts[i]));
    w.nVertices += faces.back();
  }
  if (!s.pPoints) return w;
  std::vector<int32_t> indices(size_t(w.nVertices));
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = int32_t(nStart + int64_t(i));
  if (s.nNormals == 0) w.nFacesAtOnePoint = MostAtOnePosition(*s.pPoints, indices.data(), int(indices.size()));
  size_t nAt = 0;
  for (uint64_t n : faces) {
    AddFace(s, *s.pPoints, indices.data() + nAt, int(n));
    nAt += size_t(n);
  }
  return w;
}

// A solid's triangles are those of the box that holds it: from outside it
// covers what the solid covers, twice at most, as the box does.
TagShapeWork SolidWork(const SoNode& node, const TagDrawState& s) {
  SbVec3f half;
  uint64_t nVertices = KX_ROUND_SOLID_SIZE;
  if (node.isOfType(SoCube::getClassTypeId())) {
    const SoCube& c = static_cast<const SoCube&>(node);
    half.setValue(c.width.getValue() / 2, c.height.getValue() / 2, c.depth.getValue() / 2);
    nVertices = kCubeVertices;
  } else if (node.isOfType(SoSphere::getClassTypeId())) {
    const float r = static_cast<const SoSphere&>(node).radius.getValue();
    half.setValue(r, r, r);
  } else if (node.isOfType(SoCone::getClassTypeId())) {
    const SoCone& c = static_cast<const SoCone&>(node);
    half.setValue(c.bottomRadius.getValue(), c.height.getValue() / 2, c.bottomRadius.getValue());
  } else {
    const SoCylinder& c = static_cast<const SoCylinder&>(node);
    half.setValue(c.radius.getValue(), c.height.getValue() / 2, c.radius.getValue());
  }
  SoMFVec3f corners;
  corners.setNum(8);
  for (int i = 0; i < 8; ++i)
    corners.set1Value(i, SbVec3f(i & 1 ? half[0] : -half[0], i & 2 ? half[1] : -half[1], i & 4 ? half[2] : -half[2]));
  static const int32_t kSides[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  for (const auto& side : kSides) AddFace(s, corners, side, 4);
  return {nVertices, 0};
}

// A transform places what comes after it within what places it.
std::string Transformed(const SoNode& node, TagDrawState& s) {
  SoGetMatrixAction action{SbViewportRegion()};
  action.apply(const_cast<SoNode*>(&node));
  s.Xf.multLeft(SbDPMatrix(action.getMatrix()));
  return std::string();
}

// What comes after a reset is placed in the world's coordinates, wherever the model is.
std::string Reset(const SoNode& node, TagDrawState& s) {
  if (static_cast<const SoResetTransform&>(node).whatToReset.getValue() & SoResetTransform::TRANSFORM) {
    s.Xf.makeIdentity();
    s.bReset = true;
  }
  return std::string();
}

// Walks the graph as it is drawn (each shared part once per path, within the
// size and visit bounds), with the lists each shape indexes at that point.
// nSteps is what the transparency pass takes to come back to the node from
// the root (it steps past every child before the one on its path); the work
// sums it over the shapes drawn, counts every node visited and vertex drawn
// and keeps the most faces met at one point.
bool Walk(const TagSceneNode& node, TagDrawState& s, uint64_t nSteps, TagModelWork& work, TagWhy& why) {
  const TagNodeRule& rule = *node.pRule;
  auto children = [&](TagDrawState& state) {
    for (size_t i = 0; i < node.Children.size(); ++i)
      if (!Walk(*node.Children[i], state, nSteps + i + 1, work, why)) return false;
    return true;
  };
  if (++work.nVisits > uint64_t(KX_MAX_MODEL_VISITS))
    return why.Refuse(node.nAt, "oltre " + std::to_string(KX_MAX_MODEL_VISITS) +
                                    " nodi visitati per disegnare il modello (ogni nodo condiviso contato per ogni percorso)");
  if (rule.bShape) {
    work.nPathSteps += nSteps;
    if (work.nPathSteps > uint64_t(KX_MAX_MODEL_PATH_STEPS))
      return why.Refuse(node.nAt, "oltre " + std::to_string(KX_MAX_MODEL_PATH_STEPS) +
                                      " passi per tornare alle forme dalla radice (passaggio della trasparenza)");
  }
  if (rule.pDraw) {
    std::string broken = rule.pDraw(*node.pBuilt, s);
    if (!broken.empty()) return why.Refuse(node.nAt, std::move(broken));
  }
  if (rule.bShape) {
    const TagShapeWork w = rule.pWork ? rule.pWork(*node.pBuilt, s) : TagShapeWork{rule.nOwnSize, 0};
    work.nVertices += w.nVertices;
    if (work.nVertices > uint64_t(KX_MAX_MODEL_VERTICES))
      return why.Refuse(node.nAt, "oltre " + std::to_string(KX_MAX_MODEL_VERTICES) + " vertici disegnati");
    work.nFacesAtOnePoint = std::max(work.nFacesAtOnePoint, w.nFacesAtOnePoint);
    if (work.nFacesAtOnePoint > uint64_t(KX_MAX_FACES_AT_ONE_POINT))
      return why.Refuse(node.nAt, std::to_string(w.nFacesAtOnePoint) + " facce in un punto, oltre " +
                                      std::to_string(KX_MAX_FACES_AT_ONE_POINT) + " (normali fatte dalla libreria)");
  }
  switch (rule.Group) {
    case gkNone: return true;
    case gkSeparator: {
      TagDrawState inside = s;
      return children(inside);
    }
    case gkGroup: return children(s);
    case gkTransformSeparator: {
      const SbDPMatrix xf = s.Xf;
      const bool bReset = s.bReset;
      if (!children(s)) return false;
      s.Xf = xf;
      s.bReset = bReset;
      return true;
    }
    case gkSwitch: {
      const int n = static_cast<const SoSwitch*>(node.pBuilt)->whichChild.getValue();
      if (n == SO_SWITCH_NONE) return true;
      if (n == SO_SWITCH_ALL) return children(s);
      if (n < 0 || size_t(n) >= node.Children.size())
        return why.Refuse(node.nAt, "Switch mostra il figlio " + std::to_string(n) + ", che non ha");
      return Walk(*node.Children[size_t(n)], s, nSteps + size_t(n) + 1, work, why);
    }
  }
  return false;
}

// The line and column (from 1, in bytes) of a place in the text; a line ends
// at a line feed, a carriage return, or both together.
void Place(const uint8_t* pText, size_t nAt, int& nLine, int& nColumn) {
  nLine = 1;
  size_t nLineStart = 0;
  for (size_t i = 0; i < nAt; ++i) {
    if (pText[i] == '\r' && i + 1 < nAt && pText[i + 1] == '\n') ++i;
    if (pText[i] == '\n' || pText[i] == '\r') {
      ++nLine;
      nLineStart = i + 1;
    }
  }
  nColumn = int(nAt - nLineStart) + 1;
}

SoNode* ReadChecked(const uint8_t* pText, size_t nLen, TagWhy& why, TagModelWork& work) {
  if (!pText || nLen == 0) return nullptr;
  // No text holds a NUL byte; in a first line that is no header the library
  // reads on past it into the model ("#In\0ventor ..." reads "ventor" as a node).
  if (const void* pNul = memchr(pText, 0, nLen)) {
    why.Refuse(size_t(static_cast<const uint8_t*>(pNul) - pText), "byte nullo nel testo");
    return nullptr;
  }
  TSceneParser parser(pText, nLen, why);
  TagSceneNode* pRoot = parser.Parse();
  if (!pRoot) return nullptr;
  // Measured before anything is made: a node shared a million times is refused unmade.
  const bool bMeasured = Measure(*pRoot, 1, why);
  const std::vector<TagSceneNode*>& nodes = parser.Completed();
  work.nNodes = nodes.size();
  work.nSize = pRoot->nSize;
  work.nShapes = pRoot->nShapes;
  if (!bMeasured) return nullptr;
  bool bOk = true;
  for (size_t i = 0; bOk && i < nodes.size(); ++i)
    if (!(nodes[i]->pBuilt = MakeNode(*nodes[i]))) {
      const char* pType = nodes[i]->pRule->pType;
      bOk = why.Refuse(nodes[i]->nAt, SoType::fromName(pType).isBad()
                                          ? std::string("tipo non registrato nella libreria: ") + pType
                                          : std::string("la libreria non crea ") + pType + " con questi campi");
    }
  std::vector<TagFillTriangle> faces;
  TagDrawState state;
  state.pFaces = &faces;
  if (bOk) bOk = Walk(*pRoot, state, 0, work, why);
  if (bOk) {
    work.dFillDepth = FillDepth(faces, KX_FILL_DEPTH_PIECES);
    if (work.dFillDepth > KX_MAX_MODEL_FILL_DEPTH) {
      bOk = why.Refuse(pRoot->nAt, "oltre " + Number(KX_MAX_MODEL_FILL_DEPTH) + " strati di facce sulla vista (" +
                                       LayersText(work.dFillDepth) + ": facce che una linea di vista attraversa)");
    }
  }
  // The reader's references go; a graph handed over keeps its root alive.
  SoNode* pNode = bOk ? pRoot->pBuilt : nullptr;
  if (pNode) pNode->ref();
  for (TagSceneNode* p : nodes)
    if (p->pBuilt) p->pBuilt->unref();
  if (pNode) pNode->unrefNoDelete();
  return pNode;
}

}  // namespace

SoNode* ReadSceneText(const uint8_t* pText, size_t nLen, TagSceneRefusal* pWhy, TagModelWork* pWork) {
  TagWhy why;
  TagModelWork work;
  SoNode* pNode = ReadChecked(pText, nLen, why, work);
  if (pWork) *pWork = work;
  if (!pNode && pWhy) {
    pWhy->Rule = why.Rule.empty() ? "testo vuoto" : why.Rule;
    if (pText) Place(pText, std::min(why.nAt, nLen), pWhy->nLine, pWhy->nColumn);
  }
  return pNode;
}
