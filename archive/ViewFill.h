#pragma once
// How much of the view a model's faces fill, seen by the camera that sees the
// most of them. The rasteriser's time grows with the pixels the faces cover:
// a face near the camera covers the whole view, the same face farther away a
// part that shrinks with the square of the distance (perspective), so what
// costs is the faces a line of sight meets within their own size of one
// another, along whatever direction they are stacked.
#include <cstddef>
#include <string>
#include <vector>

// What a pixel costs the rasteriser: blended over what lies behind it or not,
// a texture sampled or not.
enum TFillClass { fcOpaque, fcTextured, fcBlended, fcBlendedTextured, KX_FILL_CLASSES };

// One triangle drawn, in the model root's coordinates (metres); bReset when a
// ResetTransform put it in the world's coordinates instead.
struct TagFillTriangle {
  float P[3][3];
  bool bReset = false;
  unsigned char nClass = fcOpaque;
};

// The layers of each class the worst camera found sees over its view (a layer
// is the whole view's pixels once), and how many cameras were tried.
struct TagViewFill {
  double Layers[KX_FILL_CLASSES] = {};
  size_t nCameras = 0;
  // The camera: where it stands, where it looks and which way is up.
  double Eye[3] = {}, Direction[3] = {0, 0, -1}, Up[3] = {0, 1, 0};
  double Total() const;
};

// The program's camera: 45 degrees high, 4:3, near plane at 0.1 m.
const double KX_VIEW_TAN_HALF_HEIGHT = 0.41421356;
const double KX_VIEW_TAN_HALF_WIDTH = KX_VIEW_TAN_HALF_HEIGHT * 4 / 3;
const double KX_VIEW_NEAR = 0.1;

// The most a camera sees of the triangles: cameras are placed in and around
// the places where the faces are densest for their size, and at each the
// directions that see the most are found from the solid angle each face
// covers (so stacks along any direction show), then their faces are clipped
// to the view as the rasteriser clips them and summed by area, each face at
// most the whole view. The camera kept is the one whose layers cost the most
// by dWeights (the cost of a layer of each class). Faces a ResetTransform put
// elsewhere are summed apart and added. At most nMaxSteps faces are weighed
// in all (cameras times faces), which bounds the time it takes: fewer
// cameras for a model of many faces.
TagViewFill ViewFill(const std::vector<TagFillTriangle>& triangles, const double (&dWeights)[KX_FILL_CLASSES],
                     size_t nMaxSteps);

// The layers of one camera at eye looking along dir (any length), the view
// rolled so that its width lies across up: for tests and benchmarks.
TagViewFill ViewFillFrom(const std::vector<TagFillTriangle>& triangles, const double eye[3], const double dir[3],
                         const double up[3]);

// A figure of layers as messages show it: one decimal.
std::string LayersText(double dDepth);
