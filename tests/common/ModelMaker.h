#pragma once
// Model text made from a few numbers, far past what a hand-written fixture or
// a fuzzer's 64 KB reach: the costly shapes a model within the reader's
// bounds may take (faces meeting at one point, one node on many paths, many
// transparent shapes far down a flat group, filler nodes, faces one over
// another). Shared by the
// reader's tests, the generator fuzz target and the worst model's benchmark.
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "archive/SceneReader.h"

// A square face of side dSide around (x, y, z), across the direction (nx,
// ny, nz); dLength long in one direction when given.
struct TagSquare {
  double x, y, z, dSide;
  double nx = 0, ny = 0, nz = 1;
  double dLength = 0;
};

// n squares of side dSide one over another, dGap apart along (nx, ny, nz)
// from (x, y, z).
inline std::vector<TagSquare> Stack(int n, double dSide, double dGap, double nx, double ny, double nz, double x = 0,
                                    double y = 0, double z = 0, double dLength = 0) {
  const double l = std::sqrt(nx * nx + ny * ny + nz * nz);
  std::vector<TagSquare> v;
  for (int i = 0; i < n; ++i)
    v.push_back({x + i * dGap * nx / l, y + i * dGap * ny / l, z + i * dGap * nz / l, dSide, nx, ny, nz, dLength});
  return v;
}

// The points of a square, as a Coordinate3's list.
inline std::string SquarePoints(const TagSquare& q) {
  const double l = std::sqrt(q.nx * q.nx + q.ny * q.ny + q.nz * q.nz);
  const double n[3] = {q.nx / l, q.ny / l, q.nz / l};
  // Two directions across the normal.
  double u[3] = {n[1], -n[0], 0};
  if (std::fabs(n[2]) > 0.9) u[0] = 1, u[1] = 0, u[2] = 0;
  const double ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  for (double& c : u) c /= ul;
  const double v[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
  std::string t;
  char buf[128];
  for (const auto& k : {std::make_pair(-1, -1), std::make_pair(1, -1), std::make_pair(1, 1), std::make_pair(-1, 1)}) {
    const double a = k.first * (q.dLength > 0 ? q.dLength : q.dSide) / 2, b = k.second * q.dSide / 2;
    std::snprintf(buf, sizeof buf, " %.4f %.4f %.4f,", q.x + a * u[0] + b * v[0], q.y + a * u[1] + b * v[1],
                  q.z + a * u[2] + b * v[2]);
    t += buf;
  }
  return t;
}

// The squares as the faces of one face set, and in a model of their own.
inline std::string SquaresFaceSet(const std::vector<TagSquare>& squares) {
  std::string t = "Coordinate3 { point [";
  for (const TagSquare& q : squares) t += SquarePoints(q);
  t += " ] } FaceSet { numVertices [";
  for (size_t i = 0; i < squares.size(); ++i) t += " 4,";
  return t + " ] }";
}
inline std::string SquaresText(const std::vector<TagSquare>& squares) {
  return "#Inventor V2.1 ascii\nSeparator { " + SquaresFaceSet(squares) + " }\n";
}

struct TagModelRecipe {
  float fCreaseAngle = 3.0f;  // every shipped model sets one
  // A disc drawn as a fan of this many triangles sharing its centre.
  int nFanTriangles = 0;
  // Shapes, each the same strip of nStripTriangles, in groups of
  // nShapesPerGroup after nFillerBeforeShapes filler nodes.
  int nShapes = 0;
  int nShapesPerGroup = 1;
  int nStripTriangles = 2;
  float fStripLength = 1000, fStripWidth = 1;  // metres: 10,000 by 10,000 lays a layer over the view
  int nFillerBeforeShapes = 0;
  bool bTransparent = false;
  // One node reached through nShareWidth ^ nShareDepth paths: a group of
  // nShareWidth uses of the level below, nShareDepth levels deep.
  const char* pSharedNode = nullptr;  // its text, e.g. "Material { }"
  int nShareWidth = 0, nShareDepth = 0;
  // Nodes that draw nothing, after everything else, and nodes under a
  // switch that shows none of them.
  int nFiller = 0;
  int nHidden = 0;
  // Round solids under the highest complexity a model may set.
  int nSpheres = 0;
  // Cubes of this side, one on another: 10,000 m wide they hold the camera
  // wherever it is near the model, and each lays a layer over the whole view.
  int nCubes = 0;
  float fCubeSide = 10000;
  // Squares of this side one over another, this far apart along the direction.
  int nStack = 0;
  float fStackSide = 10, fStackGap = 0.1f;
  float fStackDirection[3] = {0, 0, 1};
};

inline std::string ModelText(const TagModelRecipe& r) {
  std::string t = "#Inventor V2.1 ascii\n\nSeparator {\n";
  char buf[160];
  std::snprintf(buf, sizeof buf, "ShapeHints { vertexOrdering COUNTERCLOCKWISE creaseAngle %g }\n", r.fCreaseAngle);
  t += buf;
  if (r.bTransparent) t += "Material { diffuseColor 0.8 0.5 0.2 transparency 0.5 }\n";
  if (r.nFanTriangles > 0) {
    t += "Separator { Coordinate3 { point [ 0 0 0";
    for (int i = 0; i <= r.nFanTriangles; ++i) {
      const double a = 6.283185307179586 * i / r.nFanTriangles;
      std::snprintf(buf, sizeof buf, ", %.4f %.4f 0", 10 * std::cos(a), 10 * std::sin(a));
      t += buf;
    }
    t += " ] } IndexedFaceSet { coordIndex [";
    for (int i = 1; i <= r.nFanTriangles; ++i) {
      std::snprintf(buf, sizeof buf, " 0, %d, %d, -1,", i, i + 1);
      t += buf;
    }
    t += " ] } }\n";
  }
  if (r.nShapes > 0) {
    t += "Separator {\n";
    for (int i = 0; i < r.nFillerBeforeShapes; ++i) t += "Info { }\n";
    // One strip of two rows of points, each shape drawn over all of it.
    const int nColumns = r.nStripTriangles / 2 + 1;
    t += "Coordinate3 { point [";
    for (int c = 0; c < nColumns; ++c) {
      const double x = r.fStripLength * c / (nColumns - 1);
      std::snprintf(buf, sizeof buf, " %.2f 0 0, %.2f %.2f 0,", x, x, r.fStripWidth);
      t += buf;
    }
    t += " ] }\n";
    for (int s = 0; s < r.nShapes; ++s) {
      if (s % r.nShapesPerGroup == 0) t += s == 0 ? "Group {\n" : "}\nGroup {\n";
      t += "IndexedFaceSet { coordIndex [";
      for (int k = 0; k + 1 < nColumns; ++k) {
        const int a = 2 * k;
        std::snprintf(buf, sizeof buf, " %d, %d, %d, -1, %d, %d, %d, -1,", a, a + 2, a + 1, a + 1, a + 2, a + 3);
        t += buf;
      }
      t += " ] }\n";
    }
    t += "}\n}\n";
  }
  if (r.pSharedNode && r.nShareDepth > 0) {
    t += "Separator {\nDEF L0 Group { ";
    t += r.pSharedNode;
    t += " }\n";
    for (int d = 1; d <= r.nShareDepth; ++d) {
      std::snprintf(buf, sizeof buf, "DEF L%d Group {", d);
      t += buf;
      for (int w = 0; w < r.nShareWidth; ++w) {
        std::snprintf(buf, sizeof buf, " USE L%d", d - 1);
        t += buf;
      }
      t += " }\n";
    }
    t += "}\n";
  }
  if (r.nSpheres > 0) {
    t += "Separator { Complexity { value 1 }\n";
    for (int i = 0; i < r.nSpheres; ++i) t += "Translation { translation 1 0 0 } Sphere { }\n";
    t += "}\n";
  }
  if (r.nCubes > 0) {
    std::snprintf(buf, sizeof buf, "Separator { DEF c Cube { width %g height %g depth %g }", r.fCubeSide, r.fCubeSide,
                  r.fCubeSide);
    t += buf;
    for (int i = 1; i < r.nCubes; ++i) t += " USE c";
    t += " }\n";
  }
  if (r.nStack > 0) {
    const float* d = r.fStackDirection;
    t += "Separator { " + SquaresFaceSet(Stack(r.nStack, r.fStackSide, r.fStackGap, d[0], d[1], d[2])) + " }\n";
  }
  for (int i = 0; i < r.nFiller; ++i) t += "Info { }\n";
  if (r.nHidden > 0) {
    t += "Switch { whichChild -1\n";
    for (int i = 0; i < r.nHidden; ++i) t += "Info { }\n";
    t += "}\n";
  }
  return t + "}\n";
}

// A model at the reader's own bounds at once (nodes, size, the transparency
// pass's steps), with many transparent shapes each drawn after stepping past
// many, faces meeting at one point and strips laid one on another: costly in
// every way the check weighs, within its budgets.
inline TagModelRecipe WorstModelRecipe() {
  TagModelRecipe r;
  r.bTransparent = true;
  r.nFanTriangles = 128;
  r.nShapes = 98;
  r.nShapesPerGroup = 100;
  r.nFillerBeforeShapes = 960;
  r.nStripTriangles = 2250;
  r.pSharedNode = "Material { diffuseColor 0.5 0.5 0.5 transparency 0.5 }";
  r.nShareWidth = 2;
  r.nShareDepth = 9;
  r.nFiller = 871;
  r.nHidden = KX_MAX_MODEL_NODES - 1965;
  // The strips one on another, 8 cm wide: as many layers of faces as a model may lay.
  r.fStripWidth = 0.08f;
  return r;
}

// Transparent cubes around the camera, each a layer over the whole view.
inline TagModelRecipe FillModelRecipe() {
  TagModelRecipe r;
  r.bTransparent = true;
  r.nCubes = 47;
  r.fCubeSide = 8200;
  return r;
}

// Squares of 10 m drawn through shared groups that each move the next one by
// (dx, dy, dz): 2^(n + 1) squares.
inline std::string SharedStack(int n, double dx, double dy, double dz) {
  char move[96];
  std::snprintf(move, sizeof move, "Translation { translation %g %g %g }", dx, dy, dz);
  std::string text = "#Inventor V2.1 ascii\nSeparator { DEF s Separator { Coordinate3 { point [" +
                     SquarePoints({0, 0, 0, 10}) + " ] } FaceSet { numVertices 4 } }\n";
  text += "DEF L0 Group { " + std::string(move) + " USE s }\n";
  for (int i = 1; i <= n; ++i)
    text += "DEF L" + std::to_string(i) + " Group { USE L" + std::to_string(i - 1) + " USE L" + std::to_string(i - 1) + " }\n";
  return text + "}\n";
}

// 99 transparent layers over the view, each a shape: about 0.5 s a frame
// before the layers of faces were bounded.
inline TagModelRecipe LayersRecipe() {
  TagModelRecipe r;
  r.bTransparent = true;
  r.nShapes = 99;
  r.fStripLength = r.fStripWidth = 10000;
  return r;
}
