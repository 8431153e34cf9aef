/*
 * Builds a terrain as a grid of square cells, each a mesh of kCellRowCols by kCellRowCols vertices
 * with random heights whose spread comes from a bitmap's red channel. The generator loads its
 * textures, creates the cells row by row (cell at row*nCols+col), flattens a block around the
 * centre, then copies each cell's right and upper neighbour edges from it so adjacent meshes meet.
 * Each cell keeps its own vertex array and copies it whole into its coordinate node whenever
 * heights change, so edits must go through SetHeight or SetBorder. Cells are built hidden under a
 * switch until SetVisible(true).
 */
#include "Sceneries/TerrainGen/Terrains.h"

#include <Inventor/nodekits/SoWrapperKit.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShapeHints.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTexture2.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <new>

#include "archive/DataBanker.h"
#include "platform/Graphics.h"
#include "platform/System.h"

namespace {
// Resource list and the inclusive id range read from it, 22 textures in all.
const int kTextureList = 5400;
const int kFirstTexture = 5421;
const int kLastTexture = 5442;
// Vertices per side of every cell.
const int kCellRowCols = 5;
// Most raised patches one cell gets.
const int kMaxBumps = 10;
}  // namespace

// Shared by every generator, so a second terrain carries on the texture sequence where the first
// stopped.
int TTerrainGen::s_nNextTexture = 0;

TTerrainCell::TTerrainCell(SoGroup* parent, SbVec3f origin, double size, int n, double amplitude, bool bumps,
                           SoTexture2* texture)
    : m_pRoot(nullptr),
      m_pSwitch(nullptr),
      m_nRowCols(n),
      m_pVertices(nullptr),
      m_pShape(nullptr),
      m_pCoords(nullptr) {
  // Build reads m_nRowCols, so it must already be set by the initialiser list.
  Build(parent, origin, size, amplitude, bumps, texture);
}

TTerrainCell::~TTerrainCell() {
  // The nodes belong to the scene graph; only the vertex array is the cell's.
  KX_ASSERT(m_pVertices);
  delete[] m_pVertices;
}

void TTerrainCell::SetVisible(bool show) {
  KX_ASSERT(m_pSwitch);
  // Build leaves the switch on none, so a new cell draws nothing until this is called with true.
  m_pSwitch->whichChild = show ? SO_SWITCH_ALL : SO_SWITCH_NONE;
}

void TTerrainCell::SetHeight(double z) {
  KX_ASSERT(m_pVertices);
  for (int i = 0; i < m_nRowCols * m_nRowCols; i++) m_pVertices[i][2] = float(z);
  SendVertices();
}

// Vertices are row-major with x growing with the column and y with the row, so the first row is
// the low-y edge and the last column the high-x edge. k is not range-checked; callers keep it
// below m_nRowCols, and an unknown border gives null.
SbVec3f* TTerrainCell::BorderVertex(int border, int k) const {
  const SbVec2s size{short(m_nRowCols), short(m_nRowCols)};
  const int last = m_nRowCols - 1;
  switch (border) {
    case bdFirstRow: return GetVertex(0, k, size, m_pVertices);
    case bdLastCol: return GetVertex(k, last, size, m_pVertices);
    case bdLastRow: return GetVertex(last, k, size, m_pVertices);
    case bdFirstCol: return GetVertex(k, 0, size, m_pVertices);
    default: return nullptr;
  }
}

bool TTerrainCell::GetBorder(int border, TVecVec3f& points) {
  KX_ASSERT(m_pVertices);
  KX_ASSERT(m_nRowCols);
  points.clear();
  for (int k = 0; k < m_nRowCols; k++) {
    const SbVec3f* pV = BorderVertex(border, k);
    if (!pV) break;
    points.push_back(*pV);
  }
  // False only for an unknown border.
  return !points.empty();
}

// Whole vertices are copied, not just heights; neighbouring edges already share x and y, so in
// effect only z changes.
void TTerrainCell::SetBorder(int border, TVecVec3f& points) {
  KX_ASSERT(m_pVertices);
  KX_ASSERT(m_nRowCols);
  KX_ASSERT(m_pCoords);
  // A short border changes only the points it has rather than reading past it.
  const int count = std::min(m_nRowCols, int(points.size()));
  for (int k = 0; k < count; k++) {
    SbVec3f* pV = BorderVertex(border, k);
    if (!pV) break;
    *pV = points[size_t(k)];
  }
  SendVertices();
}

void TTerrainCell::SendVertices() {
  KX_ASSERT(m_pCoords);
  m_pCoords->point.setValues(0, m_nRowCols * m_nRowCols, m_pVertices);
}

// Row-major: with Size (5, 5), row 2 and column 3 is element 2*5+3 = 13. Only the row is checked.
SbVec3f* TTerrainCell::GetVertex(int nRow, int nCol, SbVec2s Size, SbVec3f* pArray) const {
  KX_ASSERT(pArray);
  KX_ASSERT(nRow < Size[0]);
  return pArray + nRow * Size[1] + nCol;
}

void TTerrainCell::Build(SoGroup* parent, SbVec3f origin, double size, double amplitude, bool bumps,
                         SoTexture2* texture) {
  SoGroup* pRoot = parent;
  KX_ASSERT(pRoot);
  const int nRowCols = m_nRowCols;
  KX_ASSERT(nRowCols >= 2);

  m_pRoot = new SoSeparator;
  KX_ASSERT(m_pRoot);
  const int n = m_nRowCols;
  m_pVertices = new (std::nothrow) SbVec3f[size_t(n) * size_t(n)];
  KX_ASSERT(m_pVertices);

  // One draw per vertex, row by row: heights stay within half the amplitude.
  const double d = size / (n - 1);
  for (int row = 0; row < n; row++) {
    for (int col = 0; col < n; col++) {
      const double r = RandomUnit();
      m_pVertices[row * n + col].setValue(float(origin[0] + col * d), float(origin[1] + row * d),
                                          float((0.5 - r) * amplitude));
    }
  }

  if (bumps) {
    // int() truncates, so a draw of 0.37 gives 3 bumps.
    const int count = int(RandomUnit() * kMaxBumps);
    const float amp2 = float(RandomUnit() * amplitude);
    AddBumps(n, n, count, amp2);
  }

  // Added before the face set so it applies to it; the same texture node may sit in many cells.
  if (texture) m_pRoot->addChild(texture);
  BuildFaceSet();

  m_pShape = new SoWrapperKit;
  KX_ASSERT(m_pShape);
  m_pShape->setPart("contents", m_pRoot);
  m_pSwitch = new SoSwitch;
  KX_ASSERT(m_pSwitch);
  m_pSwitch->whichChild = SO_SWITCH_NONE;
  m_pSwitch->addChild(m_pShape);
  parent->addChild(m_pSwitch);
}

// Each vertex in the block gets its own draw, so a bump is rough, not smooth. With 5 rows, r0 3
// and c0 1: spanA max(2, 1) = 2 and spanB max(4, 1) = 4, so rows 3 and 4 (capped at 5) and columns
// 1 and 2 are raised.
void TTerrainCell::AddBumps(int nRows, int nCols, int count, float amp2) {
  const SbVec2s size{short(nRows), short(nCols)};
  for (int b = 0; b < count; b++) {
    const int r0 = int(RandomUnit() * nRows);
    const int c0 = int(RandomUnit() * nCols);
    const int spanA = std::max(nRows - r0, nRows / 4);
    const int spanB = std::max(nCols - c0, nCols / 4);
    // The row range takes its length from the column start and the column
    // range from the row start, as the terrain was always generated.
    for (int i = r0; i < r0 + spanB && i < nRows; i++) {
      for (int j = c0; j < c0 + spanA && j < nCols; j++) {
        (*GetVertex(i, j, size, m_pVertices))[2] += float(RandomUnit() * amp2);
      }
    }
  }
}

int TTerrainCell::GetNumIndices() const {
  const int nRows = m_nRowCols;
  const int nCols = m_nRowCols;
  KX_ASSERT(nRows);
  KX_ASSERT(nCols);
  KX_ASSERT(nRows == nCols);
  // Two triangles per quad, each three indices and a -1 end: n 5 gives 4*4*8 = 128.
  return 8 * (nRows - 1) * (nCols - 1);
}

void TTerrainCell::BuildFaceSet() {
  SoSeparator* pRoot = m_pRoot;
  const SbVec3f* pVertices = m_pVertices;
  KX_ASSERT(pRoot);
  KX_ASSERT(pVertices);

  const int n = m_nRowCols;
  const int nIndices = GetNumIndices();
  int32_t* pIndices = new (std::nothrow) int32_t[size_t(nIndices)];
  KX_ASSERT(pIndices);
  // The loops below write every slot, k ending at nIndices.
  std::fill(pIndices, pIndices + nIndices, -1);

  // Two counter-clockwise triangles per quad, seen from above.
  int k = 0;
  for (int row = 1; row < n; row++) {
    for (int col = 1; col < n; col++) {
      const int a = (row - 1) * n + (col - 1);
      const int b = (row - 1) * n + col;
      const int c = row * n + col;
      const int d = row * n + (col - 1);
      const int32_t quad[8] = {a, b, c, -1, a, c, d, -1};
      std::copy(quad, quad + 8, pIndices + k);
      k += 8;
    }
  }

  SoShapeHints* pHints = new SoShapeHints;
  KX_ASSERT(pHints);
  pRoot->addChild(pHints);

  m_pCoords = new SoCoordinate3;
  KX_ASSERT(m_pCoords);
  // setValues copies the vertices and, below, the indices, so the index array can be freed at the
  // end and later height edits must be sent again.
  m_pCoords->point.setValues(0, n * n, pVertices);
  pRoot->addChild(m_pCoords);

  SoIndexedFaceSet* pFaceSet = new SoIndexedFaceSet;
  KX_ASSERT(pFaceSet);
  pFaceSet->coordIndex.setValues(0, nIndices, pIndices);
  pRoot->addChild(pFaceSet);

  delete[] pIndices;
}

TTerrainGen::TTerrainGen(SoGroup* root, SbVec3f origin, SbVec2f size, SbVec2s gridSize, TBitmap* map,
                         double heightScale, bool bumps) {
  SoGroup* pRoot = root;
  TBitmap* pMap = map;
  KX_ASSERT(pRoot);
  KX_ASSERT(pMap);
  m_Origin = origin;
  m_Size = size;
  m_GridSize = gridSize;

  LoadTextures();

  const int nRows = m_GridSize[0];
  const int nCols = m_GridSize[1];
  KX_ASSERT(nRows>=2);
  KX_ASSERT(nCols>=2);

  // The divisor is the count less one: the cells reach one spacing past the size.
  const float cellW = m_Size[0] / float(nCols - 1);
  const float cellH = m_Size[1] / float(nRows - 1);

  SeedRandom15(unsigned(time(nullptr)));

  const int hr = nRows / 2;
  const int hc = nCols / 2;
  for (int row = 0; row < nRows; row++) {
    for (int col = 0; col < nCols; col++) {
      // The bitmap value, from 0 to about 2.01, times heightScale is the spread of this cell's
      // random heights.
      const double amplitude = GetMapHeight(pMap, row, col, m_GridSize) * heightScale;
      SoTexture2* pTexture = NextTexture();
      // The origin offsets the cells; the shell passes (0, 0, 0) and places the terrain by a transform.
      const SbVec3f cellOrigin(m_Origin[0] + col * cellW, m_Origin[1] + row * cellH, 0.0f);
      TTerrainCell* pCell = new (std::nothrow) TTerrainCell(pRoot, cellOrigin, cellW, kCellRowCols, amplitude, bumps,
                                                            pTexture);
      KX_ASSERT(pCell);
      // The airfield's block around the centre is flat.
      const int dr = row - hr + 1;
      const int dc = col - hc + 1;
      // This runs before StitchCells, so a flat cell's left and lower edges are then overwritten
      // by its neighbours' heights, while its right and upper edges carry the flat height outward.
      if (dr * dr + dc * dc < 4) pCell->SetHeight(0.0);
      m_Cells.push_back(pCell);
    }
  }

  StitchCells();
}

void TTerrainGen::SetVisible(bool show) {
  for (TTerrainCell* pCell : m_Cells) pCell->SetVisible(show);
}

void TTerrainGen::LoadTextures() {
  KX_ASSERT(g_pDataBanker);
  for (int id = kFirstTexture; id <= kLastTexture; id++) {
    SoTexture2* pTex = g_pDataBanker->GetTexture(kTextureList, id);
    KX_ASSERT(pTex);
    m_Textures.push_back(pTex);
  }
}

SoTexture2* TTerrainGen::NextTexture() {
  const int n = int(m_Textures.size());
  if (n < 1) return nullptr;
  if (s_nNextTexture >= n) s_nNextTexture = 0;
  // Indices rise with random gaps until the last one has been picked.
  int k;
  // Only picks at or above the last one plus one are taken: with 22 textures and s_nNextTexture
  // 20, k is 20 or 21, and after 21 the sequence restarts at 0.
  do {
    k = int(RandomUnit() * n);
  } while (k < s_nNextTexture || k >= n);
  s_nNextTexture = k + 1;
  if (s_nNextTexture >= n) s_nNextTexture = 0;
  return m_Textures[size_t(k)];
}

float TTerrainGen::GetMapHeight(TBitmap* map, int row, int col, SbVec2s gridSize) {
  TBitmap* pMap = map;
  KX_ASSERT(pMap);
  const int64_t height = pMap->Height();
  const int64_t width = pMap->Width();
  // Grid sizes of 0 only come from a grid the generator refuses; guard the division anyway.
  const int64_t Y = gridSize[0] ? row * height / gridSize[0] : -1;
  const int64_t X = gridSize[1] ? col * width / gridSize[1] : -1;
  // A palettised picture arrives as 32 bits per pixel with its colours kept.
  KX_ASSERT(pMap->PixelFormat() == pf32bit);
  // Out of the bitmap the height factor is 0, a flat cell.
  if (Y < 0 || Y >= height || X < 0 || X >= width) return 0.0f;
  // Red is read as a signed byte: 0 gives 1, 127 gives 0, 128 gives the most.
  const int8_t v = int8_t(uint8_t(GetRValue(pMap->Pixel(int(X), int(Y)))));
  return float(127 - v) / 127.0f;
}

void TTerrainGen::StitchCells() {
  const int nRows = m_GridSize[0];
  const int nCols = m_GridSize[1];
  KX_ASSERT(nRows);
  KX_ASSERT(nCols);

  // The right-hand and the upper cell take the edge of their neighbour.
  for (int r = 0; r < nRows; r++) {
    for (int c = 0; c + 1 < nCols; c++) {
      TVecVec3f points;
      TTerrainCell* pCell = m_Cells[size_t(r * nCols + c)];
      KX_ASSERT(pCell);
      pCell->GetBorder(TTerrainCell::bdLastCol, points);
      pCell = m_Cells[size_t(r * nCols + c + 1)];
      KX_ASSERT(pCell);
      pCell->SetBorder(TTerrainCell::bdFirstCol, points);
    }
  }
  // This pass runs second, so at each shared corner the lower cell's last row overrides what the
  // column pass set.
  for (int r = 0; r + 1 < nRows; r++) {
    for (int c = 0; c < nCols; c++) {
      TVecVec3f points;
      TTerrainCell* pCell = m_Cells[size_t(r * nCols + c)];
      KX_ASSERT(pCell);
      pCell->GetBorder(TTerrainCell::bdLastRow, points);
      pCell = m_Cells[size_t((r + 1) * nCols + c)];
      KX_ASSERT(pCell);
      pCell->SetBorder(TTerrainCell::bdFirstRow, points);
    }
  }
}
