#pragma once
// Scene text of whole models, in metres, Y up, as a modeller writes them
// (a fence, hangars, a mast, tanks, a town, trees, a turbine tower) and as an
// attacker crafts them to cost far more than they seem to (the sky node
// through many paths, a projective matrix, squares stacked along a line of
// sight, faces piled at every point, transparent triangles by the hundred
// thousand, several models each laying many layers over the view). Only the
// node types and fields the archive's reader takes. Shared by the cost table
// test, the model generator fuzz target and the loop benchmark's model rows.
#include <string>
#include <vector>

// What a crafted model really makes the renderer do, counted as the camera
// sees it at its worst place; the cost table test weighs it by the unit costs.
struct TagTrueWork {
  double dSkyPaths = 0;             // sky bands drawn, each over the whole view
  double dLayers = 0;               // layers of faces over the whole view
  bool bTextured = false;           // those layers textured
  double dTransparentTriangles = 0;  // sorted every frame
  double dComparisons = 0;          // face-corner by face pairs the library's normals make, first frame
  double dFirstFrameVertices = 0;   // vertices the first frame builds
  bool bProjective = false;         // a matrix whose w changes sign: GL fills the plane
  double dPointPixels = 0;          // pixels of wide points, the same at every quality
  double dLineWidths = 0;           // pixels of width of lines across the view
  double dThinTriangles = 0;        // slivers across the view, binned into every tile they span
  double dFlatTriangles = 0;        // triangles of no area along a line across the view
};

// One row of a table: the text, the list of the shipped archive it stands in
// for (the wind farm's 3230 and 3235 are drawn by each of 27 turbines), and
// more lists taking the same text; the pictures its Texture2 nodes name.
struct TagModelRow {
  std::string Name;
  std::string Text;
  std::vector<int> Lists = {3110};
  std::vector<std::string> Pictures;
  TagTrueWork Work;
};

// Ordinary models, each as its author would build it: none is damage.
std::vector<TagModelRow> OrdinaryModels();
// Crafted models that cost far more than their counts suggest.
std::vector<TagModelRow> HostileModels();

// The parts the tables are built from, for generators of other sizes.
namespace ModelTexts {
// n posts of 0.12 x 1.2 m, gap apart, each a cube after a translation.
std::string FenceOfCubes(int n, double dGap);
// n posts and two rails as one face set.
std::string FenceFaceSet(int n, double dGap);
// n posts drawn through one `DEF post Cube`.
std::string FenceSharedPost(int n, double dGap);
// n hangars of 30 x 40 m in a row, gap apart (centre to centre); open ones
// lack their front wall.
std::string Hangars(int n, double dGap, bool bOpen);
// A lattice mast of that height with nLevels levels of braces, beams as thin boxes.
std::string LatticeMast(double dHeight, int nLevels);
// A tower of n floor slabs of 20 x 20 m on four columns.
std::string SlabTower(int n);
// A round tank of n wall segments, its roof a fan meeting at the crown.
std::string RoundTank(int n);
// A conical roof of n segments on a short wall.
std::string ConicalRoof(int n);
// A wind-turbine tower of 4 or 6 shapes.
std::string TurbineTower(int nShapes);
// A UV sphere of nAround x nUp quads as one face set.
std::string UvSphere(int nAround, int nUp);
// A closed cylinder of n segments, each cap one polygon.
std::string Cylinder(int n);
// A ground mesh of n x n quads, 5 m each, gently rolling.
std::string GroundMesh(int n);
// A town of n houses (a box and a gable roof, one shared house) in a grid.
std::string Town(int n);
// n trees of two crossed quads, textured with the picture "tree".
std::string Trees(int n);
// Rows, grids, rings and fans for the generator: n boxes of the given size
// in a row (gap apart), a k x k grid of them, a ring of n wall quads of that
// radius, and a fan of n triangles meeting at a crown.
std::string BoxRow(int n, double dGap, double dSize);
std::string BoxGrid(int k, double dGap, double dSize);
std::string Ring(int n, double dRadius, double dHeight);
std::string CrownFan(int n, double dRadius, double dRise);

// The sky node reached through n paths, its band over the view.
std::string SkyPaths(int n);
// n triangles under a matrix transform whose last column is projective.
std::string ProjectiveTriangles(int n);
// n squares of that side stacked dGap apart along (dx, dy, dz); with the
// layers a camera on that line sees over the whole view.
std::string StackedSquares(int n, double dSide, double dGap, double dx, double dy, double dz, double* pLayers);
// nTriangles distinct triangles, each drawn nFaces times in one face set
// whose normals the library makes: nFaces faces at every vertex position.
std::string PiledFaces(int nTriangles, int nFaces);
// n transparent triangles in one face set (sorted every frame).
std::string TransparentTriangles(int n);
// n tiny triangles within a 2 m cube drawn as points of that size (pixels):
// 3n squares of the view's pixels, near or far.
std::string WidePoints(int n, double dSize);
// n triangles 200 m long and 1 cm wide, bundled within 1 m, filled or, when
// dLineWidth > 0, drawn as lines that wide (pixels): two long edges each.
std::string Slivers(int n, double dLineWidth);
// One polygon of n corners a metre apart on one line, drawn nUses times:
// triangles of no area, a fan along the line.
std::string PolygonOnALine(int n, int nUses);
// n transparent cubes of that side about the camera, textured with "tree"
// when bTextured: each a layer over the whole view.
std::string CubesAboutCamera(int n, double dSide, bool bTextured);
}  // namespace ModelTexts
