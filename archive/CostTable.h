#pragma once
// What a model costs the program, as time: every kind of work it makes the
// scene library and the rasteriser do, counted by the archive's check, times
// what one of it costs on this machine (bench/bench_unit_costs measures and
// prints them, so a new machine can be checked against the table). The
// budgets are the outcome any accepted archive must meet: its first frame
// within 5 s of Start at every quality, and no frame longer than 0.5 s at the
// default quality on two cores (1 s at High); nothing tighter.
#include <string>

// The kinds of work; the fill kinds are layers over the whole view, as the
// camera that sees the most of the model's faces finds them (ViewFill.h).
enum TCostKind {
  ckVisit,             // a node visited, on every path it is drawn on
  ckSeparator,         // a separator visited: its render cache used or kept
  ckShape,             // an opaque shape drawn
  ckBlendedShape,      // a shape the transparency pass draws (transparent or textured)
  ckVertex,            // a vertex drawn
  ckBlendedTriangle,   // a triangle the transparency pass sorts each frame
  ckSkyBand,           // a sky node's band, drawn over the view on every path
  ckPointPixel,        // a pixel of a point drawn wider than one (DrawStyle POINTS)
  ckThinTriangle,      // a sliver: binned into every tile of the view it may cross
  ckFlatTriangle,      // a triangle of no area, its corners on one line
  ckLineWidth,         // a pixel of width of a line drawn across the view (DrawStyle LINES)
  ckFillOpaque,        // layers over the view: opaque, untextured
  ckFillTextured,      //   opaque, textured
  ckFillBlended,       //   blended, untextured
  ckFillBlendedTextured,  // blended, textured
  ckVertexFirst,       // first frame: a vertex put in its arrays and normals
  ckBlendedTriangleFirst,  // first frame: a transparent triangle
  ckNormalComparison,  // first frame: a pair of faces the library compares making normals
  ckCacheBuilt,        // first frame: a separator's render cache built
  ckPictureByte,       // first frame: a byte of a picture uploaded
  KX_COST_KINDS
};

// The qualities the budgets are set for: the default, and High (a frame of
// four times the pixels).
enum TCostQuality { cqDefault, cqHigh, KX_QUALITIES };

struct TagCostKind {
  TCostKind Kind;
  const char* pName;     // as messages and the benchmarks name it
  const char* pCounted;  // how the check counts it
  bool bFirstFrame;      // paid once, by the first frame that draws it
  double dUnit[KX_QUALITIES];  // microseconds each, two cores (LP_NUM_THREADS=2)
  double dShipped;       // the shipped world's count, every copy drawn
};

// The table, in the order of TCostKind.
extern const TagCostKind KX_COST_TABLE[KX_COST_KINDS];

// The longest frame and the latest first frame any accepted archive may draw,
// in milliseconds, and what the program's own scene (terrain, sky, clouds,
// lights, the aircraft's panel) takes of them: the rest is the models'.
const double KX_FRAME_BUDGET_MS[KX_QUALITIES] = {500, 1000};
const double KX_FIRST_FRAME_BUDGET_MS = 5000;
const double KX_PROGRAM_FRAME_MS[KX_QUALITIES] = {50, 100};
const double KX_PROGRAM_FIRST_FRAME_MS = 1500;
// The models' share: what every copy of every model may cost together.
double ModelFrameBudgetMs(int nQuality);
double ModelFirstFrameBudgetMs();

// What a frame of this work costs, and the first frame that draws it (the
// frame's own work and what is paid once), in milliseconds.
double FrameMs(const double (&count)[KX_COST_KINDS], int nQuality);
double FirstFrameMs(const double (&count)[KX_COST_KINDS], int nQuality);
// The weights ViewFill picks the worst camera by: a layer's cost at High.
void FillWeights(double (&dWeights)[4]);

// Why the work is over a budget, empty when it is not: the budget, the
// estimate, and the kind that costs the most. whose names the work ("dai
// modelli del mondo insieme", empty for one model).
std::string OverBudget(const double (&count)[KX_COST_KINDS], const std::string& whose);
// A kind's name and count as messages show them.
std::string CostText(const double (&count)[KX_COST_KINDS], int nQuality, bool bFirst);
