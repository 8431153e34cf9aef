#include "archive/ModelCost.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <Inventor/SbVec3d.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoGetMatrixAction.h>
#include <Inventor/fields/SoMFInt32.h>
#include <Inventor/fields/SoMFVec3f.h>
#include <Inventor/nodes/SoCone.h>
#include <Inventor/nodes/SoCube.h>
#include <Inventor/nodes/SoCylinder.h>
#include <Inventor/nodes/SoDrawStyle.h>
#include <Inventor/nodes/SoFaceSet.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoMatrixTransform.h>
#include <Inventor/nodes/SoResetTransform.h>
#include <Inventor/nodes/SoSphere.h>
#include <Inventor/nodes/SoSwitch.h>

namespace scene_text {

namespace {

// The library makes the normals a model does not give by comparing, at each
// vertex position, every pair of faces that meet there (it matches positions,
// not indices): the work grows with the square of the faces at one position.
// The most vertices of the listed ones at one position, -0 taken as 0, and
// the sum over the positions of the square of their number.
uint64_t AtPositions(const SoMFVec3f& points, const int32_t* pIndices, int nIndices, double& dSquares) {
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
  dSquares = 0;
  for (int i = 0; i < nIndices; ++i) {
    if (pIndices[i] < 0 || pIndices[i] >= points.getNum()) continue;
    const SbVec3f& p = points[pIndices[i]];
    const uint64_t n = ++counts[TKey{p[0] + 0.0f, p[1] + 0.0f, p[2] + 0.0f}];
    // (n + 1)^2 - n^2 as each one more arrives.
    dSquares += double(2 * n - 1);
    nMost = std::max(nMost, n);
  }
  return nMost;
}

// Where the transforms in force place a point.
void Placed(const TagDrawState& s, const SbVec3f& p, float out[3]) {
  SbVec3d d;
  s.Xf.multVecMatrix(SbVec3d(p[0], p[1], p[2]), d);
  for (int i = 0; i < 3; ++i) out[i] = float(d[i]);
}

// The rasteriser bins a triangle into every tile of the box that holds it on
// screen: a sliver covers few pixels wherever it is, yet one across the view
// costs as much as a fiftieth of a layer over that box (bench_unit_costs,
// "triangle crossing"), as much as the fill of a triangle of 0.01 of its
// longest side squared: one thinner (a side more than 50 times its height)
// is counted as crossing the view. One of no area whose corners lie on one
// line is mostly dropped, but placed on the screen's grid its corners seldom
// stay on it (100,000 such, 200 m long, took 75 ms a frame, 252 at High; a
// polygon of 20,000 corners on a line drawn 200 times 0.6-1.3 s).
enum TSliver { slNone, slThin, slFlat };
TSliver Sliver(const TagFillTriangle& t) {
  const SbVec3d a(t.P[0][0], t.P[0][1], t.P[0][2]), b(t.P[1][0], t.P[1][1], t.P[1][2]),
      c(t.P[2][0], t.P[2][1], t.P[2][2]);
  const double dLong = std::max({(b - a).sqrLength(), (c - b).sqrLength(), (a - c).sqrLength()});
  const double dArea = (b - a).cross(c - a).length() / 2;
  if (!(dLong > 0) || dArea >= 0.01 * dLong) return slNone;
  return dArea > 0 ? slThin : slFlat;
}

// The triangles a face draws, as the library draws a convex one (a concave
// one's pieces lie within them): a fan from its first vertex. The slivers it
// draws are counted in w.
void AddFace(const TagDrawState& s, const SoMFVec3f& points, const int32_t* pIndices, int nIndices, TagShapeWork& w) {
  if (!s.pFaces || nIndices < 3) return;
  TagFillTriangle t;
  t.bReset = s.bReset;
  t.nClass = s.bBlended ? (s.bTextured ? fcBlendedTextured : fcBlended) : (s.bTextured ? fcTextured : fcOpaque);
  Placed(s, points[pIndices[0]], t.P[0]);
  Placed(s, points[pIndices[1]], t.P[2]);
  for (int i = 2; i < nIndices; ++i) {
    memcpy(t.P[1], t.P[2], sizeof t.P[1]);
    Placed(s, points[pIndices[i]], t.P[2]);
    s.pFaces->push_back(t);
    switch (Sliver(t)) {
      case slThin: ++w.nThinTriangles; break;
      case slFlat: ++w.nFlatTriangles; break;
      case slNone: break;
    }
  }
}

}  // namespace

// Checked where drawn: every index names a coordinate.
TagShapeWork IndexedFaceSetWork(const SoNode& node, const TagDrawState& s) {
  const SoMFInt32& coords = static_cast<const SoIndexedFaceSet&>(node).coordIndex;
  TagShapeWork w;
  for (int i = 0, nRun = 0; i <= coords.getNum(); ++i)
    if (i == coords.getNum() || coords[i] < 0) {
      w.nTriangles += nRun >= 3 ? uint64_t(nRun - 2) : 0;
      nRun = 0;
    } else {
      ++w.nVertices;
      ++nRun;
    }
  if (s.pPoints)
    for (int i = 0, nStart = 0; i <= coords.getNum(); ++i)
      if (i == coords.getNum() || coords[i] < 0) {
        AddFace(s, *s.pPoints, coords.getValues(0) + nStart, i - nStart, w);
        nStart = i + 1;
      }
  if (s.nNormals == 0 && s.pPoints)
    w.nFacesAtOnePoint = AtPositions(*s.pPoints, coords.getValues(0), coords.getNum(), w.dComparisons);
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
    w.nTriangles += faces.back() >= 3 ? faces.back() - 2 : 0;
  }
  if (!s.pPoints) return w;
  std::vector<int32_t> indices(size_t(w.nVertices));
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = int32_t(nStart + int64_t(i));
  if (s.nNormals == 0) w.nFacesAtOnePoint = AtPositions(*s.pPoints, indices.data(), int(indices.size()), w.dComparisons);
  size_t nAt = 0;
  for (uint64_t n : faces) {
    AddFace(s, *s.pPoints, indices.data() + nAt, int(n), w);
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
  // The library's triangles number no more than its vertices.
  TagShapeWork w;
  for (const auto& side : kSides) AddFace(s, corners, side, 4, w);
  w.nVertices = w.nTriangles = nVertices;
  return w;
}

std::string Transformed(const SoNode& node, TagDrawState& s) {
  // A matrix whose last column is not 0 0 0 1 divides by a w that may change
  // sign across a face: the rasteriser then fills the plane out to the far
  // plane, whatever the face's size.
  if (node.isOfType(SoMatrixTransform::getClassTypeId())) {
    const SbMatrix& m = static_cast<const SoMatrixTransform&>(node).matrix.getValue();
    if (m[0][3] != 0 || m[1][3] != 0 || m[2][3] != 0 || m[3][3] != 1)
      return "MatrixTransform non affine (ultima colonna diversa da 0 0 0 1: proietta le facce fino al piano lontano)";
  }
  SoGetMatrixAction action{SbViewportRegion()};
  action.apply(const_cast<SoNode*>(&node));
  s.Xf.multLeft(SbDPMatrix(action.getMatrix()));
  return std::string();
}

std::string Reset(const SoNode& node, TagDrawState& s) {
  if (static_cast<const SoResetTransform&>(node).whatToReset.getValue() & SoResetTransform::TRANSFORM) {
    s.Xf.makeIdentity();
    s.bReset = true;
  }
  return std::string();
}

bool Walk(const TagSceneNode& node, TagDrawState& s, uint64_t nSteps, TagModelWork& work, TagWhy& why) {
  const TagNodeRule& rule = *node.pRule;
  auto children = [&](TagDrawState& state) {
    for (size_t i = 0; i < node.Children.size(); ++i)
      if (!Walk(*node.Children[i], state, nSteps + i + 1, work, why)) return false;
    return true;
  };
  ++work.nVisits;
  work.Count[ckVisit] += 1;
  if (rule.Group == gkSeparator) {
    work.Count[ckSeparator] += 1;
    work.Count[ckCacheBuilt] += 1;
  }
  if (rule.bSky) work.Count[ckSkyBand] += 1;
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
    TagShapeWork w;
    if (rule.pWork) w = rule.pWork(*node.pBuilt, s);
    else w.nVertices = w.nTriangles = rule.nOwnSize;
    const bool bBlended = s.bBlended || s.bTextured;
    work.nVertices += w.nVertices;
    work.nFacesAtOnePoint = std::max(work.nFacesAtOnePoint, w.nFacesAtOnePoint);
    work.Count[bBlended ? ckBlendedShape : ckShape] += 1;
    work.Count[ckVertex] += double(w.nVertices);
    work.Count[ckVertexFirst] += double(w.nVertices);
    if (bBlended) {
      work.Count[ckBlendedTriangle] += double(w.nTriangles);
      work.Count[ckBlendedTriangleFirst] += double(w.nTriangles);
    }
    work.Count[ckNormalComparison] += w.dComparisons;
    work.Count[ckThinTriangle] += double(w.nThinTriangles);
    work.Count[ckFlatTriangle] += double(w.nFlatTriangles);
    // Each vertex a point; each face's edges lines, as many as its vertices.
    if (s.nStyle == SoDrawStyle::POINTS)
      work.Count[ckPointPixel] += double(w.nVertices) * std::max(1.0f, s.fPointSize) * std::max(1.0f, s.fPointSize);
    else if (s.nStyle == SoDrawStyle::LINES)
      work.Count[ckLineWidth] += double(w.nVertices) * std::max(4.0f, s.fLineWidth);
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
}  // namespace scene_text
