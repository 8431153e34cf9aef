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
// Most shapes one model draws, each shared one counted as often as it is
// drawn. The transparency pass keeps a path to each transparent one, and its
// time grows with the square of their number (1,024 transparent cubes take
// 0.6 s a frame on the software renderer, 4,096 ten seconds); each covers
// what it covers of the view again (499 transparent layers under the view
// took 0.67 s a frame at the default quality on two cores, 100 take 0.19 s).
// The shipped models draw at most 11.
const int KX_MAX_MODEL_SHAPES = 100;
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
// Most nodes one frame visits in a model, each shared one counted on every
// path it is drawn on, groups and properties as much as shapes: each visit
// costs the renderer microseconds (a sky band 20, a separator that keeps no
// cache 10, a material 2 to 3). The shipped models visit at most 46.
const int KX_MAX_MODEL_VISITS = 5000;
// Most vertices one frame draws in a model, each shared shape counted on
// every path it is drawn on, a round solid as its size: a face set of
// numVertices -1 draws every coordinate after its start however few values
// it holds. The shipped models draw at most 22,100 (the parked aircraft);
// the model at every bound at once draws 670,000 at 0.04 s a frame.
const int KX_MAX_MODEL_VERTICES = 1000000;
// Most faces of one shape meeting at one vertex position where the library
// makes the normals: it compares every pair of faces at each position (it
// matches positions, not indices), 2.5 ns a pair (20,000 faces at one point
// take a second); at this bound a model within the size bound costs it at
// most 0.25 s. The shipped models meet at most 36 (the airship's nose).
const int KX_MAX_FACES_AT_ONE_POINT = 128;
// Most layers of faces one model may lay over the view, as FillDepth counts
// them: the rasteriser fills every pixel of every layer.
const double KX_MAX_MODEL_FILL_DEPTH = 24;
// Most pieces FillDepth sums for one model, which bounds the check's time.
const size_t KX_FILL_DEPTH_PIECES = 1000000;
// Longest token: a word, a number, a name or the inside of a string.
const int KX_MAX_SCENE_TOKEN = 255;

// Why a text was refused: the rule it breaks, and where (line and column
// from 1, the column in bytes), for the model's author.
struct TagSceneRefusal {
  std::string Rule;
  int nLine = 0, nColumn = 0;
};

// The work a model's text makes, each shared node counted on every path it is
// drawn on; as far as the reader got when it refused the text.
struct TagModelWork {
  uint64_t nNodes = 0;            // nodes made
  uint64_t nSize = 0;             // nodes, values and the vertices solids make
  uint64_t nShapes = 0;           // shapes drawn
  uint64_t nPathSteps = 0;        // steps the transparency pass takes to them
  uint64_t nVisits = 0;           // nodes one frame visits
  uint64_t nVertices = 0;         // vertices one frame draws
  uint64_t nFacesAtOnePoint = 0;  // most faces of one shape at one vertex position, normals made
  double dFillDepth = 0;          // layers of faces over the view (FillDepth)
};

// One node read from Inventor 2 or VRML 1.0 scene text, reference count 0;
// null when the text breaks the grammar or a bound, names a node type or field
// the table does not hold, or has a shape whose indices or counts reach past
// the lists they index where it is drawn (then pWhy, if given, says which rule
// and where). Needs the scene library initialised (and the sky node
// registered, for text that names it). The work it counted goes to pWork when
// given.
SoNode* ReadSceneText(const uint8_t* pText, size_t nLen, TagSceneRefusal* pWhy = nullptr, TagModelWork* pWork = nullptr);
