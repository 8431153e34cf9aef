#pragma once
// The landscape around the airfield: a grid of square cells, each a small
// height field with noise and raised patches whose roughness comes from one
// pixel of the map picture. Built once; visual only, with no height query.
#include <Inventor/SbVec2f.h>
#include <Inventor/SbVec2s.h>
#include <Inventor/SbVec3f.h>

#include <vector>

class SoCoordinate3;
class SoGroup;
class SoSeparator;
class SoSwitch;
class SoTexture2;
class SoWrapperKit;
class TBitmap;

typedef std::vector<SbVec3f> TVecVec3f;

class TTerrainCell {
 public:
  // Borders: 0 first row, 1 last column, 2 last row, 3 first column; each
  // runs in increasing column or row order.
  enum { bdFirstRow = 0, bdLastCol = 1, bdLastRow = 2, bdFirstCol = 3 };

  // A null texture leaves the cell untextured.
  TTerrainCell(SoGroup* parent, SbVec3f origin, double size, int n, double amplitude, bool bumps,
               SoTexture2* texture);
  ~TTerrainCell();
  TTerrainCell(const TTerrainCell&) = delete;
  TTerrainCell& operator=(const TTerrainCell&) = delete;

  void SetVisible(bool show);
  void SetHeight(double z);
  // The border's n points; true when there are any.
  bool GetBorder(int border, TVecVec3f& points);
  void SetBorder(int border, TVecVec3f& points);

  int GetRowCols() const { return m_nRowCols; }
  // Row-major, index row x n + col; rows run along +Y, columns along +X.
  const SbVec3f* GetVertices() const { return m_pVertices; }
  SoSeparator* GetRoot() const { return m_pRoot; }
  SoSwitch* GetSwitch() const { return m_pSwitch; }
  SoWrapperKit* GetShape() const { return m_pShape; }
  SoCoordinate3* GetCoords() const { return m_pCoords; }

 private:
  void Build(SoGroup* parent, SbVec3f origin, double size, double amplitude, bool bumps, SoTexture2* texture);
  void BuildFaceSet();
  void AddBumps(int nRows, int nCols, int count, float amp2);
  int GetNumIndices() const;
  SbVec3f* GetVertex(int nRow, int nCol, SbVec2s Size, SbVec3f* pArray) const;
  // The border's vertex k, k = 0 .. n - 1.
  SbVec3f* BorderVertex(int border, int k) const;
  void SendVertices();

  SoSeparator* m_pRoot;
  SoSwitch* m_pSwitch;
  int m_nRowCols;
  SbVec3f* m_pVertices;
  SoWrapperKit* m_pShape;
  SoCoordinate3* m_pCoords;
};

typedef std::vector<TTerrainCell*> TVecPtrCells;
typedef std::vector<SoTexture2*> TVecPtrTextures;

class TTerrainGen {
 public:
  // gridSize is rows (along Y), columns (along X). The map is the palettised
  // height map; the red of one pixel sets the roughness of each cell.
  TTerrainGen(SoGroup* root, SbVec3f origin, SbVec2f size, SbVec2s gridSize, TBitmap* map, double heightScale,
              bool bumps);
  TTerrainGen(const TTerrainGen&) = delete;
  TTerrainGen& operator=(const TTerrainGen&) = delete;

  void SetVisible(bool show);

  int GetNumCells() const { return int(m_Cells.size()); }
  // Row-major, index row x columns + col.
  TTerrainCell* GetCell(int nIndex) const { return m_Cells.at(size_t(nIndex)); }
  const TVecPtrTextures& GetTextures() const { return m_Textures; }

 private:
  friend struct TTerrainProbe;  // tests reach the map sampling and the texture picker

  void LoadTextures();
  SoTexture2* NextTexture();
  float GetMapHeight(TBitmap* map, int row, int col, SbVec2s gridSize);
  void StitchCells();

  SbVec3f m_Origin;
  SbVec2f m_Size;
  SbVec2s m_GridSize;
  TVecPtrCells m_Cells;
  TVecPtrTextures m_Textures;

  // The lowest texture index the picker may return next, for the whole program.
  static int s_nNextTexture;
};
