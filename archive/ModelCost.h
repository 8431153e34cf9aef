#pragma once
// What a model costs to draw, walked as it is drawn: each shared node counted
// on every path it is drawn on, with the work each shape makes there.
#include <cstdint>
#include <string>

#include "archive/SceneGrammar.h"
#include "archive/SceneReader.h"
#include "archive/SceneTokens.h"

namespace scene_text {

// Vertices the library draws a cube with: six quadrilaterals.
const uint64_t kCubeVertices = 24;

// What a face set or a solid costs where it is drawn (the vertices of a
// solid are its size); its triangles go to the faces the state collects.
TagShapeWork IndexedFaceSetWork(const SoNode& node, const TagDrawState& s);
TagShapeWork FaceSetWork(const SoNode& node, const TagDrawState& s);
TagShapeWork SolidWork(const SoNode& node, const TagDrawState& s);
// A transform places what comes after it within what places it.
std::string Transformed(const SoNode& node, TagDrawState& s);
// What comes after a reset is placed in the world's coordinates, wherever the model is.
std::string Reset(const SoNode& node, TagDrawState& s);

// Walks the graph as it is drawn (each shared part once per path, within the
// size and visit bounds), with the lists each shape indexes at that point.
// nSteps is what the transparency pass takes to come back to the node from
// the root (it steps past every child before the one on its path); the work
// sums it over the shapes drawn, counts every node visited and vertex drawn
// and keeps the most faces met at one point.
bool Walk(const TagSceneNode& node, TagDrawState& s, uint64_t nSteps, TagModelWork& work, TagWhy& why);

}  // namespace scene_text
