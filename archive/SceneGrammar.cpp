/*
 * Holds the grammar tables the reader checks scene text against. kKinds describes each field type,
 * and NodeTable lists every node type a model may hold, with its fields, bounds and enum words.
 * The small builders fill different parts of TagNodeRule: properties get a draw rule that updates
 * TagDrawState where they are drawn, and shapes get a check and a work rule. The table is built
 * once on first use and returned by reference, so the rule pointers that FindNodeRule and
 * FindFieldRule hand out stay valid for the rest of the program.
 */
#include "archive/SceneGrammar.h"

#include <cstring>

#include <Inventor/fields/SoMFVec3f.h>
#include <Inventor/fields/SoMFVec2f.h>
#include <Inventor/fields/SoMFColor.h>
#include <Inventor/fields/SoMFFloat.h>
#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoDrawStyle.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoMaterialBinding.h>
#include <Inventor/nodes/SoNormal.h>
#include <Inventor/nodes/SoNormalBinding.h>
#include <Inventor/nodes/SoTextureCoordinate2.h>

#include "archive/ModelCost.h"
#include "archive/SceneIndexRules.h"
#include "archive/SceneReader.h"

namespace scene_text {

// Entries follow TKind's order one for one, so kKinds[fkMFInt32] is the "MFInt32" entry; adding a
// kind means adding its entry at the same position. Enums, bit masks, strings and names hold 0
// numbers because they are read as words or text; a rotation holds 4 and a matrix 16.
const TagKindInfo kKinds[] = {
    {"SFFloat", 1, false, false},  {"SFInt32", 1, false, true},   {"SFEnum", 0, false, false},
    {"SFBitMask", 0, false, false}, {"SFVec2f", 2, false, false},  {"SFVec3f", 3, false, false},
    {"SFColor", 3, false, false},  {"SFRotation", 4, false, false}, {"SFMatrix", 16, false, false},
    {"SFString", 0, false, false}, {"SFName", 0, false, false},   {"MFFloat", 1, true, false},   {"MFInt32", 1, true, true},
    {"MFVec2f", 2, true, false},   {"MFVec3f", 3, true, false},   {"MFColor", 3, true, false},
};

namespace {

// Leaves every other member at its default: no group, not a shape, no draw rule, so the node is
// checked for its fields only and changes nothing the later checks follow.
TagNodeRule Plain(const char* pType, std::vector<TagFieldRule> fields) { return {pType, std::move(fields)}; }
// Like Plain, but marks the rule as the sky band so it is counted as drawn over the whole view.
TagNodeRule Sky(const char* pType, std::vector<TagFieldRule> fields) {
  TagNodeRule rule{pType, std::move(fields)};
  rule.bSky = true;
  return rule;
}
// Only the group kind is set; the children's handling is decided by that kind, not by any draw
// rule.
TagNodeRule Group(const char* pType, TGroupKind kind, std::vector<TagFieldRule> fields) {
  return {pType, std::move(fields), kind};
}
// The positional list follows TagNodeRule's member order (Group, bShape, nOwnSize, pDraw), so
// reordering those members would silently shift these values.
TagNodeRule Property(const char* pType, std::vector<TagFieldRule> fields, TDrawRule pDraw) {
  return {pType, std::move(fields), gkNone, false, 0, pDraw};
}
// Marks the rule as a shape so it counts towards the shapes drawn. pCheck lands in pDraw, so one
// rule both checks the shape against the state and is where a shape would change it.
TagNodeRule Shape(const char* pType, std::vector<TagFieldRule> fields, TDrawRule pCheck, uint64_t nOwnSize = 0,
                  TWorkRule pWork = nullptr) {
  return {pType, std::move(fields), gkNone, true, nOwnSize, pCheck, pWork};
}

// Metres: no model is a thousand kilometres across.
const double kFar = 1e6;
// The largest 32-bit signed integer, used as the upper bound on every index field so read values
// fit the library's int32 lists.
const double kIndexMax = 2147483647.0;
// The three caching words shared by the four Separator fields.
const TWords kCaching = {"ON", "OFF", "AUTO"};
// The eight binding names shared by MaterialBinding and NormalBinding.
const TWords kBindings = {"DEFAULT",  "OVERALL",          "PER_PART",   "PER_PART_INDEXED",
                          "PER_FACE", "PER_FACE_INDEXED", "PER_VERTEX", "PER_VERTEX_INDEXED"};

}  // namespace

// Everything a model may contain. Left out on purpose: whatever fetches a
// file or a URL (File, WWWInline, a texture's file name, VRML 2), a texture's
// inline image (the archive's image chunks fill textures), copies (Array,
// MultipleCopy: no model needs them, and the transparency pass walks a path
// per copy), scripts, engines, connections, node-valued fields, and shapes
// no model needs (strips, meshes, lines, points).
const std::vector<TagNodeRule>& NodeTable() {
  // A function-local static, so it is built once on the first call.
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
                 // A list written with no values leaves the count in force. Only diffuse colours
                 // and transparencies are tracked because Materials() is derived from these two.
                 if (m.diffuseColor.getNum() > 0) s.nDiffuse = m.diffuseColor.getNum();
                 if (m.transparency.getNum() > 0) {
                   s.nTransparency = m.transparency.getNum();
                   // bBlended is recomputed for the new list alone: [0, 0.5] sets it, and a later
                   // [0] clears it again even after a blended material.
                   s.bBlended = false;
                   for (int i = 0; i < m.transparency.getNum(); ++i) s.bBlended = s.bBlended || m.transparency[i] > 0;
                 }
                 // An empty string means no rule was broken.
                 return std::string();
               }),
      Property("BaseColor", {{"rgb", fkMFColor, 0, 1, {}}},
               [](const SoNode& n, TagDrawState& s) {
                 const SoBaseColor& c = static_cast<const SoBaseColor&>(n);
                 // Only the diffuse count changes; the transparency count stays. With 3
                 // transparencies in force and 5 base colours, Materials() gives min(5, 3) = 3.
                 if (c.rgb.getNum() > 0) s.nDiffuse = c.rgb.getNum();
                 return std::string();
               }),
      Property("MaterialBinding", {{"value", fkEnum, 0, 0, kBindings}},
               [](const SoNode& n, TagDrawState& s) {
                 // Stores the raw binding value; ClassOf later folds it into the five classes the
                 // checks use.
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
                 // Unlike Material, an empty list here sets the count to 0. That means no normals
                 // of the model's own, so the library makes them and a normalIndex is refused.
                 s.nNormals = static_cast<const SoNormal&>(n).vector.getNum();
                 return std::string();
               }),
      Property("Coordinate3", {{"point", fkMFVec3f, -kFar, kFar, {}}},
               [](const SoNode& n, TagDrawState& s) {
                 // An empty point list sets 0 as well, so any coordIndex entry other than -1 then
                 // fails InRange.
                 s.nCoords = static_cast<const SoCoordinate3&>(n).point.getNum();
                 // Points into the node's own field, so it is only usable while that node is
                 // alive.
                 s.pPoints = &static_cast<const SoCoordinate3&>(n).point;
                 return std::string();
               }),
      Property("TextureCoordinate2", {{"point", fkMFVec2f, -kFar, kFar, {}}},
               [](const SoNode& n, TagDrawState& s) {
                 s.nTexCoords = static_cast<const SoTextureCoordinate2&>(n).point.getNum();
                 return std::string();
               }),
      Property("Texture2",
               {{"wrapS", fkEnum, 0, 0, {"REPEAT", "CLAMP"}},
                {"wrapT", fkEnum, 0, 0, {"REPEAT", "CLAMP"}},
                {"model", fkEnum, 0, 0, {"MODULATE", "DECAL", "BLEND", "REPLACE"}},
                {"blendColor", fkColor, 0, 1, {}}},
               [](const SoNode&, TagDrawState& s) {
                 // Any Texture2 marks the shapes after it as textured, whatever its fields hold.
                 s.bTextured = true;
                 return std::string();
               }),
      Plain("ShapeHints",
            {{"vertexOrdering", fkEnum, 0, 0, {"UNKNOWN_ORDERING", "CLOCKWISE", "COUNTERCLOCKWISE"}},
             {"shapeType", fkEnum, 0, 0, {"UNKNOWN_SHAPE_TYPE", "SOLID"}},
             {"faceType", fkEnum, 0, 0, {"UNKNOWN_FACE_TYPE", "CONVEX"}},
             {"creaseAngle", fkFloat, 0, 3.2, {}}}),
      Property("DrawStyle",
               {{"style", fkEnum, 0, 0, {"FILLED", "LINES", "POINTS", "INVISIBLE"}},
                {"pointSize", fkFloat, 0, 256, {}},
                {"lineWidth", fkFloat, 0, 256, {}}},
               [](const SoNode& n, TagDrawState& s) {
                 // The style and both sizes are taken together, so a later DrawStyle replaces all
                 // three, even where it leaves a field at its default.
                 const SoDrawStyle& d = static_cast<const SoDrawStyle&>(n);
                 s.nStyle = d.style.getValue();
                 s.fPointSize = d.pointSize.getValue();
                 s.fLineWidth = d.lineWidth.getValue();
                 return std::string();
               }),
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
      Sky("SoSkyNode",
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
  // Returned by reference; callers never get a copy, so rule addresses compare and persist.
  return table;
}

// A linear scan in table order, returning the first match.
const TagNodeRule* FindNodeRule(const std::string& word) {
  for (const TagNodeRule& rule : NodeTable()) {
    if (word == rule.pType) return &rule;
    // Also takes the library's "So" prefix for types whose own name lacks it: "SoCube" finds Cube.
    // "SoSkyNode" matches only as written, since its rule already starts with "So". The size check
    // keeps a bare "So" from comparing against an empty remainder.
    if (strncmp(rule.pType, "So", 2) != 0 && word.size() > 2 && word.compare(0, 2, "So") == 0 && word.substr(2) == rule.pType)
      return &rule;
  }
  // Unknown type words give null, and the reader treats that type as not allowed.
  return nullptr;
}

// An exact, case-sensitive match against this node's own fields only. Null means the field is not
// one the model may set on that node.
const TagFieldRule* FindFieldRule(const TagNodeRule& node, const std::string& word) {
  for (const TagFieldRule& f : node.Fields)
    if (word == f.pName) return &f;
  return nullptr;
}
}  // namespace scene_text
