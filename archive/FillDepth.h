#pragma once
// How many times over a model's faces may fill the view, from wherever the
// camera is. The rasteriser's time grows with the pixels the faces cover, and
// a face near the camera covers the whole view: what bounds it is the depth
// of the faces, the layers a line of sight may cross, not their number or
// total area (one huge face beside a stack of small ones at one spot passes
// any average).
#include <cstddef>
#include <string>
#include <vector>

// One triangle drawn, in the model root's coordinates (metres); bReset when a
// ResetTransform put it in the world's coordinates instead.
struct TagFillTriangle {
  float P[3][3];
  bool bReset = false;
};

// The depth of the triangles: on each of the three axis planes, their
// projections summed into the cells of a grid of many levels, each piece of a
// triangle at the level whose cells are as wide as the triangle, as its area
// over the cell's area (a layer over the view counts from a quarter to one);
// a point's depth is the sum over the levels of the cells holding it, and the
// model's the most at any point of any plane. A stack along no axis shows on
// the planes all the same (within a factor of the square root of 3).
// Triangles narrower than the near plane's scale count as that wide. At most
// nMaxPieces pieces are summed, which bounds the time it takes: past them
// long thin triangles are cut coarser and count as covering their cells.
double FillDepth(const std::vector<TagFillTriangle>& triangles, size_t nMaxPieces);

// A figure of layers as messages show it: one decimal.
std::string LayersText(double dDepth);
