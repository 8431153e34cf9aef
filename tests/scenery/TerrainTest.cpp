/*
 * Tests the terrain generator and its cells against small palettised height maps from the terrain
 * fixture, plus one run over the built archive. TTerrainGen turns each map pixel's red into a
 * height factor and lays out a grid of 5x5-vertex cells a fixed spacing apart. It fills the cells
 * with noise scaled by that factor and optional bumps, flattens a centre block and shares each
 * edge between neighbours. Each cell gets the next texture from a rising picker. Tests reach the
 * map sampler and the picker through TTerrainProbe; because the noise is random, it is checked
 * against bounds rather than exact values.
 */
#include <gtest/gtest.h>

#include <Inventor/nodekits/SoWrapperKit.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShapeHints.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTexture2.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "Sceneries/TerrainGen/Terrains.h"
#include "TerrainFixture.h"
#include "archive/DataBanker.h"
#include "platform/CoinSystem.h"
#include "platform/Graphics.h"
#include "scenery/ATZ.h"
#include "scenery/Balloons.h"
#include "scenery/WindTurbines.h"

#include <filesystem>

// Reaches the generator's map sampling and texture picker.
struct TTerrainProbe {
  static float MapHeight(TTerrainGen& gen, TBitmap* map, int row, int col, SbVec2s grid) {
    return gen.GetMapHeight(map, row, col, grid);
  }
  static SoTexture2* NextTexture(TTerrainGen& gen) { return gen.NextTexture(); }
  // Resets the picker's static counter so a test's first pick is known; otherwise the sequence
  // carries on from earlier generators.
  static void ResetPicker() { TTerrainGen::s_nNextTexture = 0; }
};

namespace {

const int N = 5;  // vertices per cell side

// An 8 x 8 map of red 0 (factor 1) but for two marked pixels.
const int kQuietX = 7, kQuietY = 0;  // red 127: factor 0
const int kWildX = 0, kWildY = 7;    // red 128: factor 2.008
// 64 reds, all 0 (factor 1, amplitude 200 at scale 200), except the quiet and the wild pixels.
std::vector<uint8_t> RoughReds() {
  std::vector<uint8_t> reds(64, 0);
  reds[kQuietY * 8 + kQuietX] = 127;
  reds[kWildY * 8 + kWildX] = 128;
  return reds;
}

class TerrainTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitCoinSystem(); }
  void SetUp() override {
    // This archive's own height map only backs the global banker; the map each generator reads is
    // built in Make.
    m_pArchive.reset(new TSceneryArchive(MakePaletteBmp(8, 8, RoughReds())));
    ASSERT_TRUE(m_pArchive->Ok());
    m_pRoot = new SoSeparator;
    m_pRoot->ref();
  }
  void TearDown() override {
    m_pRoot->unref();
    m_pArchive.reset();
  }

  TTerrainGen* Make(SbVec2s grid, SbVec2f size, const std::vector<uint8_t>& reds, bool bumps) {
    // The decoded map stays in m_pMap for the rest of the test; the generator uses scale 200 and
    // the given bump flag.
    m_pMap = DecodePicture(MakePaletteBmp(8, 8, reds));
    EXPECT_TRUE(m_pMap);
    m_pGen.reset(new TTerrainGen(m_pRoot, SbVec3f(0, 0, 0), size, grid, m_pMap.get(), 200.0, bumps));
    return m_pGen.get();
  }
  TTerrainGen* MakeShellTerrain(const std::vector<uint8_t>& reds, bool bumps) {
    // 8x8 cells over 40000 units, the layout the archive test also uses.
    return Make(SbVec2s(8, 8), SbVec2f(40000, 40000), reds, bumps);
  }

  std::unique_ptr<TSceneryArchive> m_pArchive;
  std::unique_ptr<TBitmap> m_pMap;
  std::unique_ptr<TTerrainGen> m_pGen;
  SoSeparator* m_pRoot = nullptr;
};

// Vertices are stored row by row, N to a row.
const SbVec3f& Vertex(const TTerrainCell* pCell, int row, int col) { return pCell->GetVertices()[row * N + col]; }

// Largest |z| among the vertices a cell keeps after stitching (all but its first row and column).
float OwnPeak(const TTerrainCell* pCell) {
  float peak = 0;
  for (int i = 1; i < N; ++i)
    for (int j = 1; j < N; ++j) peak = std::max(peak, std::fabs(Vertex(pCell, i, j)[2]));
  return peak;
}

// GetBorder must report success; the points come in the order pinned down by
// BordersRunInRisingOrderAndSetBorderResendsTheCell.
TVecVec3f Border(TTerrainCell* pCell, int border) {
  TVecVec3f points;
  EXPECT_TRUE(pCell->GetBorder(border, points));
  return points;
}

// A textured cell keeps its SoTexture2 as the content root's first child; for an untextured cell
// this returns null.
SoTexture2* CellTexture(const TTerrainCell* pCell) {
  SoNode* pFirst = pCell->GetRoot()->getChild(0);
  return pFirst->isOfType(SoTexture2::getClassTypeId()) ? static_cast<SoTexture2*>(pFirst) : nullptr;
}

TEST_F(TerrainTest, MapRedIsReadAsASignedByteFromThePixelTheCellTruncatesTo) {
  const std::vector<uint8_t> reds = {0, 64, 127, 128, 255, 1, 126, 200};  // 4 x 2, top row first
  TTerrainGen* pGen = Make(SbVec2s(2, 2), SbVec2f(100, 100), std::vector<uint8_t>(64, 127), false);
  std::unique_ptr<TBitmap> pPic = DecodePicture(MakePaletteBmp(4, 2, reds));
  ASSERT_TRUE(pPic);
  struct {
    int row, col;
    SbVec2s grid;
    float want;
  } cases[] = {
      {0, 0, SbVec2s(2, 4), 1.0f},                 // red 0, top row
      {0, 1, SbVec2s(2, 4), 63.0f / 127.0f},       // red 64
      {0, 2, SbVec2s(2, 4), 0.0f},                 // red 127
      {0, 3, SbVec2s(2, 4), 255.0f / 127.0f},      // red 128 reads -128
      {1, 0, SbVec2s(2, 4), 128.0f / 127.0f},      // red 255 reads -1
      {1, 3, SbVec2s(2, 4), (127.0f + 56) / 127},  // red 200 reads -56
      {1, 5, SbVec2s(4, 8), 0.0f},                 // pixel (2, 0): more cells than pixels
      {3, 5, SbVec2s(4, 8), 1.0f / 127.0f},        // pixel (2, 1), red 126
  };
  // The factor is (127 - signed red) / 127, so red 200 reads -56 and gives 183/127. The pixel is
  // the cell index scaled by picture size over grid size, then truncated: column 5 of 8 on a
  // 4-wide picture gives 2.5, hence x 2, and row 3 of 4 on 2 rows gives y 1.
  for (const auto& c : cases)
    EXPECT_NEAR(TTerrainProbe::MapHeight(*pGen, pPic.get(), c.row, c.col, c.grid), c.want, 1e-6)
        << "cell " << c.row << "," << c.col;
  // Red 128 at scale 200: 255/127 * 200 = 401.57, the wild amplitude used below.
  EXPECT_NEAR(TTerrainProbe::MapHeight(*pGen, pPic.get(), 0, 3, SbVec2s(2, 4)) * 200.0, 401.6, 0.05);

  // An empty picture has no pixel to sample.
  TBitmap empty(0, 0, pf32bit);
  // A zero-sized picture samples as height 0 instead of reading a pixel.
  EXPECT_EQ(TTerrainProbe::MapHeight(*pGen, &empty, 1, 1, SbVec2s(8, 8)), 0.0f);
}

TEST_F(TerrainTest, EachCellsRoughnessComesFromItsMapPixel) {
  TTerrainGen* pGen = MakeShellTerrain(RoughReds(), false);
  ASSERT_EQ(pGen->GetNumCells(), 64);
  for (int row = 0; row < 8; ++row) {
    for (int col = 0; col < 8; ++col) {
      const TTerrainCell* pCell = pGen->GetCell(row * 8 + col);
      // The centre block, rows and columns 2 to 4, stays flat whatever the map says.
      const bool centre = row >= 2 && row <= 4 && col >= 2 && col <= 4;
      // Terrain row 0 samples the picture's top row.
      float amplitude = 200.0f;
      // The 8x8 map and the 8x8 grid match one to one, so pixel (x, y) drives cell (row y, column
      // x).
      if (row == kQuietY && col == kQuietX) amplitude = 0.0f;
      if (row == kWildY && col == kWildX) amplitude = 401.6f;
      if (centre || amplitude == 0.0f) {
        EXPECT_EQ(OwnPeak(pCell), 0.0f) << row << "," << col;
      } else {
        // Noise alone stays within half the amplitude; sixteen draws all below a quarter would be a fault.
        EXPECT_LE(OwnPeak(pCell), amplitude * 0.5f + 1e-3f) << row << "," << col;
        // Sixteen vertices per cell are checked, since the first row and column are excluded.
        EXPECT_GT(OwnPeak(pCell), amplitude * 0.25f) << row << "," << col;
      }
    }
  }
}

TEST_F(TerrainTest, ShellGridLaysSquareCellsAFractionOfTheSizeApartAndStartsHidden) {
  TTerrainGen* pGen = MakeShellTerrain(RoughReds(), true);
  const float cell = 40000.0f / 7.0f;  // the divisor is the count less one
  for (int row = 0; row < 8; ++row) {
    for (int col = 0; col < 8; ++col) {
      const TTerrainCell* pCell = pGen->GetCell(row * 8 + col);
      ASSERT_EQ(pCell->GetRowCols(), N);
      for (int i = 0; i < N; ++i) {
        for (int j = 0; j < N; ++j) {
          // For example, cell 63 (row 7, column 7) at vertex (4,4) gives 7*5714.29 + 5714.29 =
          // 45714.29, past the 40000 size, as checked below.
          EXPECT_NEAR(Vertex(pCell, i, j)[0], col * cell + j * cell / 4, 0.01) << row << "," << col;
          EXPECT_NEAR(Vertex(pCell, i, j)[1], row * cell + i * cell / 4, 0.01) << row << "," << col;
          // The coordinates node always holds the current vertices.
          EXPECT_EQ(pCell->GetCoords()->point[i * N + j], Vertex(pCell, i, j));
        }
      }
      EXPECT_EQ(pCell->GetSwitch()->whichChild.getValue(), SO_SWITCH_NONE);
    }
  }
  EXPECT_NEAR(Vertex(pGen->GetCell(63), 4, 4)[0], 45714.29f, 0.05);

  // SetVisible switches every cell at once.
  pGen->SetVisible(true);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(pGen->GetCell(i)->GetSwitch()->whichChild.getValue(), SO_SWITCH_ALL);
  pGen->SetVisible(false);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(pGen->GetCell(i)->GetSwitch()->whichChild.getValue(), SO_SWITCH_NONE);
}

TEST_F(TerrainTest, NeighboursShareTheirEdgesAndTheCentreBlockIsFlat) {
  TTerrainGen* pGen = MakeShellTerrain(RoughReds(), true);
  auto cellAt = [&](int r, int c) { return pGen->GetCell(r * 8 + c); };
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      if (c + 1 < 8) {
        const TVecVec3f right = Border(cellAt(r, c), TTerrainCell::bdLastCol);
        const TVecVec3f left = Border(cellAt(r, c + 1), TTerrainCell::bdFirstCol);
        // A cell's last column must equal the next column's first, and its last row the next row's
        // first, point for point.
        EXPECT_TRUE(right == left) << "cells " << r << "," << c << " and the next column";
      }
      if (r + 1 < 8) {
        const TVecVec3f top = Border(cellAt(r, c), TTerrainCell::bdLastRow);
        const TVecVec3f bottom = Border(cellAt(r + 1, c), TTerrainCell::bdFirstRow);
        EXPECT_TRUE(top == bottom) << "cells " << r << "," << c << " and the next row";
      }
    }
  }

  // Rows 2..4 x columns 2..4 are flat but for the edges taken from their left and lower neighbours.
  float leftEdge = 0, lowerEdge = 0;
  for (int r = 2; r <= 4; ++r) {
    for (int c = 2; c <= 4; ++c) {
      EXPECT_EQ(OwnPeak(cellAt(r, c)), 0.0f) << r << "," << c;
      for (int k = 0; k < N; ++k) {
        // The block's first column and row come from noisy neighbours outside it; a nonzero
        // maximum shows they were copied in.
        if (c == 2) leftEdge = std::max(leftEdge, std::fabs(Vertex(cellAt(r, c), k, 0)[2]));
        if (r == 2) lowerEdge = std::max(lowerEdge, std::fabs(Vertex(cellAt(r, c), 0, k)[2]));
      }
    }
    // The neighbour to the right takes the block's flat edge.
    for (int k = 1; k < N; ++k) EXPECT_EQ(Vertex(cellAt(r, 5), k, 0)[2], 0.0f) << r;
  }
  for (int c = 2; c <= 4; ++c)
    for (int k = 1; k < N; ++k) EXPECT_EQ(Vertex(cellAt(5, c), 0, k)[2], 0.0f) << c;
  EXPECT_GT(leftEdge, 0.0f);
  EXPECT_GT(lowerEdge, 0.0f);

  // The four cells round a corner all end with the lower-left cell's corner.
  const SbVec3f corner = Vertex(cellAt(0, 0), 4, 4);
  EXPECT_NE(corner[2], 0.0f);
  EXPECT_EQ(Vertex(cellAt(1, 1), 0, 0), corner);
  EXPECT_EQ(Vertex(cellAt(1, 0), 0, 4), corner);
  EXPECT_EQ(Vertex(cellAt(0, 1), 4, 0), corner);
}

TEST_F(TerrainTest, FlatMapGivesFlatTerrainBumpsIncluded) {
  // Red 127 everywhere gives factor 0, so neither noise nor bumps lift any vertex.
  TTerrainGen* pGen = MakeShellTerrain(std::vector<uint8_t>(64, 127), true);
  for (int i = 0; i < pGen->GetNumCells(); ++i)
    for (int k = 0; k < N * N; ++k) ASSERT_EQ(pGen->GetCell(i)->GetVertices()[k][2], 0.0f) << "cell " << i;
}

TEST_F(TerrainTest, TwoByTwoGridIsAllFlattenedCellsOfTheFullSize) {
  // With 2 cells per side the spacing divisor is 1, so each cell spans the full 100 units and
  // neighbours start 100 apart.
  TTerrainGen* pGen = Make(SbVec2s(2, 2), SbVec2f(100, 100), RoughReds(), true);
  ASSERT_EQ(pGen->GetNumCells(), 4);
  const SbVec3f origins[] = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {100, 100, 0}};
  for (int i = 0; i < 4; ++i) {
    const TTerrainCell* pCell = pGen->GetCell(i);
    EXPECT_EQ(Vertex(pCell, 0, 0), origins[i]) << i;
    EXPECT_EQ(Vertex(pCell, 4, 4), origins[i] + SbVec3f(100, 100, 0)) << i;
    for (int k = 0; k < N * N; ++k) EXPECT_EQ(pCell->GetVertices()[k][2], 0.0f) << i;
  }
}

TEST_F(TerrainTest, TexturesComeInIdOrderAndArePickedInRisingCycles) {
  TTerrainProbe::ResetPicker();
  TTerrainGen* pGen = MakeShellTerrain(RoughReds(), false);
  const TVecPtrTextures& textures = pGen->GetTextures();
  ASSERT_EQ(int(textures.size()), TERRAIN_TEXTURES);
  for (int i = 0; i < TERRAIN_TEXTURES; ++i) {
    SbVec2s size;
    int nc = 0;
    const unsigned char* pPixels = textures[size_t(i)]->image.getValue(size, nc);
    ASSERT_TRUE(pPixels);
    // Texture i must be the fixture's texture with red 10*i, proving id order.
    EXPECT_EQ(pPixels[0], 10 * i) << "texture " << i;  // the fixture's red marks the id
  }

  std::vector<int> picks;
  for (int i = 0; i < pGen->GetNumCells(); ++i) {
    auto it = std::find(textures.begin(), textures.end(), CellTexture(pGen->GetCell(i)));
    ASSERT_NE(it, textures.end()) << "cell " << i;
    picks.push_back(int(it - textures.begin()));
  }
  // 500 more picks beyond the 64 made for the cells, to see many wraps.
  for (int i = 0; i < 500; ++i) {
    auto it = std::find(textures.begin(), textures.end(), TTerrainProbe::NextTexture(*pGen));
    ASSERT_NE(it, textures.end());
    picks.push_back(int(it - textures.begin()));
  }
  int cycles = 0;
  // After the last texture the picker wraps around; every other step must rise.
  for (size_t i = 1; i < picks.size(); ++i) {
    if (picks[i - 1] == TERRAIN_TEXTURES - 1) {
      ++cycles;
    } else {
      EXPECT_GT(picks[i], picks[i - 1]) << "pick " << i;
    }
  }
  EXPECT_GT(cycles, 10);
}

TEST(TerrainCellTest, FaceSetHasTwoCounterClockwiseTrianglesPerQuad) {
  InitCoinSystem();
  for (int n : {2, 3, 5}) {
    SoSeparator* pRoot = new SoSeparator;
    pRoot->ref();
    // Side 8, with no noise and no texture, so the vertex positions are exact.
    TTerrainCell cell(pRoot, SbVec3f(10, 20, 99), 8.0, n, 0.0, false, nullptr);
    ASSERT_EQ(pRoot->getNumChildren(), 1);
    EXPECT_EQ(pRoot->getChild(0), cell.GetSwitch());
    EXPECT_EQ(cell.GetSwitch()->whichChild.getValue(), SO_SWITCH_NONE);
    EXPECT_EQ(cell.GetShape()->getPart("contents", FALSE), cell.GetRoot());

    // No texture: shape hints, coordinates, face set.
    SoSeparator* pContent = cell.GetRoot();
    ASSERT_EQ(pContent->getNumChildren(), 3) << n;
    EXPECT_TRUE(pContent->getChild(0)->isOfType(SoShapeHints::getClassTypeId()));
    EXPECT_EQ(pContent->getChild(1), cell.GetCoords());
    ASSERT_TRUE(pContent->getChild(2)->isOfType(SoIndexedFaceSet::getClassTypeId()));
    const SoMFInt32& index = static_cast<SoIndexedFaceSet*>(pContent->getChild(2))->coordIndex;
    // Two triangles per quad, each with three indices and a -1 terminator: n = 5 gives 8 * 16 =
    // 128.
    ASSERT_EQ(index.getNum(), 8 * (n - 1) * (n - 1)) << n;

    // The cell lies on the origin's x and y, ignoring its z.
    EXPECT_EQ(cell.GetVertices()[0], SbVec3f(10, 20, 0));
    EXPECT_EQ(cell.GetVertices()[n * n - 1], SbVec3f(18, 28, 0));

    int quad = 0;
    for (int row = 1; row < n; ++row) {
      for (int col = 1; col < n; ++col, ++quad) {
        // a is the quad's lower-left vertex, b lower-right, c upper-right and d upper-left.
        const int a = (row - 1) * n + col - 1, b = a + 1, c = row * n + col, d = c - 1;
        const int want[8] = {a, b, c, -1, a, c, d, -1};
        for (int k = 0; k < 8; ++k) EXPECT_EQ(index[quad * 8 + k], want[k]) << "n " << n << " quad " << quad;
        for (int t = 0; t < 2; ++t) {
          const SbVec3f& p0 = cell.GetVertices()[index[quad * 8 + 4 * t]];
          const SbVec3f& p1 = cell.GetVertices()[index[quad * 8 + 4 * t + 1]];
          const SbVec3f& p2 = cell.GetVertices()[index[quad * 8 + 4 * t + 2]];
          // A positive z in the cross product means the triangle winds counter-clockwise seen from
          // +z.
          EXPECT_GT((p1 - p0).cross(p2 - p0)[2], 0.0f) << "n " << n << " quad " << quad;
        }
      }
    }
    pRoot->unref();
  }
}

TEST(TerrainCellTest, BordersRunInRisingOrderAndSetBorderResendsTheCell) {
  InitCoinSystem();
  SoSeparator* pRoot = new SoSeparator;
  pRoot->ref();
  SoTexture2* pTex = new SoTexture2;
  TTerrainCell cell(pRoot, SbVec3f(0, 0, 0), 4.0, N, 0.0, false, pTex);
  EXPECT_EQ(cell.GetRoot()->getChild(0), pTex);
  // With a texture the content has four children, with the texture first.
  EXPECT_EQ(cell.GetRoot()->getNumChildren(), 4);

  // Cell side 4, so a vertex (row, col) stands at x = col, y = row.
  struct {
    int border;
    int row0, col0, drow, dcol;
  } cases[] = {{0, 0, 0, 0, 1}, {1, 0, 4, 1, 0}, {2, 4, 0, 0, 1}, {3, 0, 0, 1, 0}};
  for (const auto& c : cases) {
    TVecVec3f points(3, SbVec3f(7, 7, 7));  // emptied first
    ASSERT_TRUE(cell.GetBorder(c.border, points));
    ASSERT_EQ(int(points.size()), N);
    for (int k = 0; k < N; ++k)
      EXPECT_EQ(points[size_t(k)], SbVec3f(float(c.col0 + k * c.dcol), float(c.row0 + k * c.drow), 0))
          << "border " << c.border << " point " << k;
  }

  TVecVec3f raised;
  for (int k = 0; k < N; ++k) raised.push_back(SbVec3f(float(k), 4, 1.5f + k));
  cell.SetBorder(TTerrainCell::bdLastRow, raised);
  EXPECT_TRUE(Border(&cell, TTerrainCell::bdLastRow) == raised);
  // SetBorder also rewrites the coordinates node: the last point takes z = 1.5 + 4.
  EXPECT_EQ(cell.GetCoords()->point[N * N - 1], SbVec3f(4, 4, 5.5f));

  // A short border changes only the points it holds.
  TVecVec3f shortBorder = {SbVec3f(0, 0, -2), SbVec3f(1, 0, -3)};
  cell.SetBorder(TTerrainCell::bdFirstRow, shortBorder);
  EXPECT_EQ(cell.GetCoords()->point[1], SbVec3f(1, 0, -3));
  // Point 2 lies beyond the short border, so it keeps z 0.
  EXPECT_EQ(cell.GetCoords()->point[2], SbVec3f(2, 0, 0));

  // SetHeight gives every vertex the same z.
  cell.SetHeight(-2.5);
  for (int k = 0; k < N * N; ++k) EXPECT_EQ(cell.GetCoords()->point[k][2], -2.5f);
  pRoot->unref();
}

TEST(TerrainCellTest, NoiseStaysWithinHalfTheAmplitudeAndBumpsOnlyRaise) {
  InitCoinSystem();
  SoSeparator* pRoot = new SoSeparator;
  pRoot->ref();
  float lowest = 0, highest = 0;
  bool raised = false;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SeedRandom15(seed);
    // Amplitude 80 bounds the noise to ±40; reseeding before each cell makes plain and bumpy draw
    // the same noise.
    TTerrainCell plain(pRoot, SbVec3f(0, 0, 0), 100.0, N, 80.0, false, nullptr);
    SeedRandom15(seed);
    TTerrainCell bumpy(pRoot, SbVec3f(0, 0, 0), 100.0, N, 80.0, true, nullptr);
    for (int k = 0; k < N * N; ++k) {
      const float z = plain.GetVertices()[k][2];
      lowest = std::min(lowest, z);
      highest = std::max(highest, z);
      // The same seed gives the same noise; the bumps come on top of it.
      EXPECT_GE(bumpy.GetVertices()[k][2], z) << "seed " << seed;
      raised = raised || bumpy.GetVertices()[k][2] > z;
    }
  }
  EXPECT_GE(lowest, -40.0f);
  EXPECT_LE(highest, 40.0f);
  // Extremes beyond ±30 over forty seeds show the range is actually used, not just bounded.
  EXPECT_LT(lowest, -30.0f);
  EXPECT_GT(highest, 30.0f);
  EXPECT_TRUE(raised);
  pRoot->unref();
}

TEST_F(TerrainTest, MapThatIsNotPalettisedIsFatal) {
  TBitmap map24(8, 8, pf24bit);
  EXPECT_DEATH({ TTerrainGen gen(m_pRoot, SbVec3f(0, 0, 0), SbVec2f(100, 100), SbVec2s(2, 2), &map24, 200.0, true); },
               "pMap->PixelFormat\\(\\) == pf32bit, file Terrains");
  m_pMap = DecodePicture(MakePaletteBmp(8, 8, RoughReds()));
  EXPECT_DEATH({ TTerrainGen gen(m_pRoot, SbVec3f(0, 0, 0), SbVec2f(100, 100), SbVec2s(1, 2), m_pMap.get(), 200.0, true); },
               "nRows>=2, file Terrains");
}

// The shell's terrain and landmarks from the archive the build writes.
TEST(TerrainArchiveTest, ShellSceneryBuildsFromTheBuiltArchive) {
  const std::string path = BuiltDataDir() + "/crv44.bin";
  // Skipped when the build has not written the archive.
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no built archive at " << path;
  InitCoinSystem();
  TDataBanker* pPrev = g_pDataBanker;
  std::unique_ptr<TDataBanker> pBanker(new TDataBanker(path));
  g_pDataBanker = pBanker.get();
  SoSeparator* pRoot = new SoSeparator;
  pRoot->ref();

  // List 5400 and chunk 5410 hold the height map, the same layout the fixture writes.
  std::unique_ptr<TBitmap> pPic(g_pDataBanker->GetPicture(5400, 5410));
  ASSERT_TRUE(pPic);
  EXPECT_EQ(pPic->PixelFormat(), pf32bit);
  EXPECT_GE(pPic->Width(), 8);
  EXPECT_GE(pPic->Height(), 8);
  TTerrainGen terrain(pRoot, SbVec3f(0, 0, 0), SbVec2f(40000, 40000), SbVec2s(8, 8), pPic.get(), 200.0, true);
  ASSERT_EQ(terrain.GetNumCells(), 64);
  for (int i = 0; i < 64; ++i) EXPECT_TRUE(CellTexture(terrain.GetCell(i))) << i;
  // Cell 27 is row 3, column 3, inside the flattened centre block.
  EXPECT_EQ(OwnPeak(terrain.GetCell(3 * 8 + 3)), 0.0f);

  TATZ zone(pRoot, SbVec3f(0, 0, 0));
  for (SoSwitch* pGroup : {zone.GetApron(), zone.GetPower(), zone.GetWater(), zone.GetAircrafts()})
    EXPECT_EQ(pGroup->getNumChildren(), 1);
  TBalloons balloons(pRoot, SbVec3f(4000, -1000, 300));
  auto* pGroup = static_cast<SoGroup*>(static_cast<SoGroup*>(balloons.GetSwitch()->getChild(0))->getChild(2));
  EXPECT_EQ(pGroup->getNumChildren(), 4);
  EXPECT_EQ(static_cast<SoGroup*>(pGroup->getChild(3))->getNumChildren(), 4);
  TWindPowerPlant farm(pRoot, SbVec3f(-4000, 1000, 0), 1.0);
  EXPECT_EQ(static_cast<SoGroup*>(farm.GetTurbine(26)->GetSwitch()->getChild(0))->getNumChildren(), 6);

  pRoot->unref();
  // Restores the banker that was global before this test.
  g_pDataBanker = pPrev;
}

}  // namespace
