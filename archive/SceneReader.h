#pragma once
// The reader of the archive's model text. The text comes from outside: it is
// cut into tokens of bounded length and read by a grammar of its own (the
// node table in SceneReader.cpp), every value typed and bounded and every
// index checked against the list it indexes where the shape is drawn. The
// scene library's own parser never sees the text: the nodes are made through
// its API from the checked values.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/CostTable.h"
#include "archive/ViewFill.h"

class SoNode;

// Deepest nesting of scene text read, and of the graph it makes; every model
// needs a few dozen levels.
const int KX_MAX_SCENE_NESTING = 1000;
// Most nodes one scene text may create (the shipped models have a few dozen);
// it bounds the reader's memory as well.
const int KX_MAX_MODEL_NODES = 20000;
// Largest model read: nodes, field values and vertices, each shared sub-graph
// counted as often as it is drawn. The largest shipped model (the parked
// aircraft) measures about 50,000: twentyfold headroom.
const int KX_MAX_MODEL_SIZE = 1000000;
// Most steps the transparency pass may take through one model: it walks
// again from the root to each shape it draws, stepping past every child
// before the one on its path; summed over the shapes drawn. The shipped
// models take at most 110; a flat group of 300 shapes takes 45,000.
const int KX_MAX_MODEL_PATH_STEPS = 100000;
// What each round solid (sphere, cone, cylinder) counts towards the size
// bound: at the highest complexity a model may set, the library cuts a sphere
// into at most 1,740 triangles, a cylinder into 156 and a cone into 78.
const int KX_ROUND_SOLID_SIZE = 2000;
// Highest complexity a model may set, in object space; so the size bound
// counts every solid at no less than it draws. Above it the library cuts them
// ever finer (a sphere at 10: 76,000 triangles), and a complexity in screen
// space grows with the pixels a solid covers (a sphere filling the view at 1:
// 107,000 triangles): neither is read.
const float KX_MAX_MODEL_COMPLEXITY = 1.0f;
// Most faces ViewFill weighs for one model, cameras times faces, which bounds
// the check's time.
const size_t KX_VIEW_FILL_STEPS = 4000000;
// Longest token: a word, a number, a name or the inside of a string.
const int KX_MAX_SCENE_TOKEN = 255;

// Why a text was refused: the rule it breaks, and where (line and column
// from 1, the column in bytes), for the model's author.
struct TagSceneRefusal {
  std::string Rule;
  int nLine = 0, nColumn = 0;
};

// The work a model's text makes, each shared node counted on every path it is
// drawn on; as far as the reader got when it refused the text. Count holds
// what ModelCost.h's table counts of each kind, for one copy of the model.
struct TagModelWork {
  uint64_t nNodes = 0;            // nodes made
  uint64_t nSize = 0;             // nodes, values and the vertices solids make
  uint64_t nShapes = 0;           // shapes drawn
  uint64_t nPathSteps = 0;        // steps the transparency pass takes to them
  uint64_t nVisits = 0;           // nodes one frame visits
  uint64_t nVertices = 0;         // vertices one frame draws
  uint64_t nFacesAtOnePoint = 0;  // most faces of one shape at one vertex position, normals made
  double dLayers = 0;             // layers of faces over the view of the camera that sees the most
  double Count[KX_COST_KINDS] = {};
  double dFrameMs[KX_QUALITIES] = {};  // what a frame costs, and the first frame, at each quality
  double dFirstFrameMs[KX_QUALITIES] = {};
  std::vector<TagFillTriangle> Faces;  // the triangles drawn, when bKeepFaces
  bool bKeepFaces = false;
};

// One node read from Inventor 2 or VRML 1.0 scene text, reference count 0;
// null when the text breaks the grammar or a bound, names a node type or field
// the table does not hold, or has a shape whose indices or counts reach past
// the lists they index where it is drawn (then pWhy, if given, says which rule
// and where). Needs the scene library initialised (and the sky node
// registered, for text that names it). The work it counted goes to pWork when
// given.
SoNode* ReadSceneText(const uint8_t* pText, size_t nLen, TagSceneRefusal* pWhy = nullptr, TagModelWork* pWork = nullptr);
