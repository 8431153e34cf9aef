#pragma once
// Small scene objects that hang ready-made sub-graphs under a group node:
// the reference grid, the textured tile of the runway surface and the
// pointable arrow of the force vectors.
#include <Inventor/SbColor.h>
#include <Inventor/SbVec2f.h>
#include <Inventor/SbVec3f.h>

class SoGroup;
class SoSwitch;
class SoWrapperKit;
class SoTexture2;
class SoCone;
class SoCylinder;
class SoTransform;

class TKXShape {
 public:
  explicit TKXShape(SoGroup* root);

  SoGroup* GetRoot() const { return m_pRoot; }

 protected:
  SoGroup* m_pRoot;
};

// Lines parallel to X (rows) and Y (columns) centred on the origin, hidden until shown.
class TKXGrid : public TKXShape {
 public:
  TKXGrid(double width, double height, int nRows, int nCols, SbColor colour, double z, SoGroup* root);

  void SetVisible(bool show);
  SoSwitch* GetSwitch() const { return m_pSwitch; }
  SoWrapperKit* GetGrid() const { return m_pGrid; }

 private:
  void Build(const SbColor& colour);
  void AddLine(SoGroup* parent, SbVec3f from, SbVec3f to, SbColor colour);

  SoWrapperKit* m_pGrid;
  SoSwitch* m_pSwitch;
  int m_nRows;
  int m_nCols;
  double m_Width;
  double m_Height;
  double m_Z;
};

// A textured rectangle in a horizontal plane; the texture's up runs along +X.
class TKXTile : public TKXShape {
 public:
  TKXTile(SoGroup* root, SbVec3f centre, SbVec2f size, SoTexture2* texture);

  SoWrapperKit* GetTile() const { return m_pTile; }

 private:
  void Build(const SbVec3f& centre, const SbVec2f& size, SoTexture2* texture);

  SoWrapperKit* m_pTile;
};

// An arrow from its base along a vector: a shaft and a cone-shaped head.
class TKXVector : public TKXShape {
 public:
  TKXVector(SoGroup* root, SbVec3f vector, SbColor colour, bool proportional, double bodyRadius,
            double arrowLen);

  void SetPosition(SbVec3f position);
  void SetVector(SbVec3f v);

  SoWrapperKit* GetShape() const { return m_pShape; }
  SoCone* GetArrow() const { return m_pArrow; }
  SoCylinder* GetBody() const { return m_pBody; }
  SoTransform* GetXfBody() const { return m_pXfBody; }
  SoTransform* GetXfArrow() const { return m_pXfArrow; }

 private:
  void Build(const SbColor& colour, const SbVec3f& vector);

  SoWrapperKit* m_pShape = nullptr;
  SoCone* m_pArrow = nullptr;
  SoCylinder* m_pBody = nullptr;
  SoTransform* m_pXfBody = nullptr;
  SoTransform* m_pXfArrow = nullptr;
  double m_BodyRadius = 0.0;
  double m_ArrowLen = 0.0;
  bool m_bProportional = false;
};
