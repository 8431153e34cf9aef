/*
 * Builds the scene sub-graphs of three shapes, each hung under the group its TKXShape base was
 * given: a line grid under its own switch, a textured quad and an arrow made of a shaft and a
 * cone. Each constructor builds the whole sub-graph at once. Only the arrow changes later, through
 * the transform part of its wrapper kit and through the sizes and offsets of its two primitives,
 * which it keeps as members.
 */
#include "scenery/Shapes.h"

#include <Inventor/SbRotation.h>
#include <Inventor/nodekits/SoAppearanceKit.h>
#include <Inventor/nodekits/SoWrapperKit.h>
#include <Inventor/nodes/SoCone.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoCylinder.h>
#include <Inventor/nodes/SoFaceSet.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoLineSet.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTexture2.h>
#include <Inventor/nodes/SoTextureCoordinate2.h>
#include <Inventor/nodes/SoTransform.h>

#include "platform/System.h"

namespace {
// Shorter vectors are drawn at this length so the arrow's nodes never get a zero height.
const double kMinVectorLength = 1e-6;
}  // namespace

// Every shape needs a parent; the assert stops a null one before any node is made.
TKXShape::TKXShape(SoGroup* root) : m_pRoot(root) { KX_ASSERT(m_pRoot); }

TKXGrid::TKXGrid(double width, double height, int nRows, int nCols, SbColor colour, double z, SoGroup* root)
    : TKXShape(root),
      m_pGrid(nullptr),
      m_pSwitch(nullptr),
      m_nRows(nRows),
      m_nCols(nCols),
      m_Width(width),
      m_Height(height),
      m_Z(z) {
  Build(colour);
}

void TKXGrid::SetVisible(bool show) {
  KX_ASSERT(m_pSwitch);
  m_pSwitch->whichChild = show ? SO_SWITCH_ALL : SO_SWITCH_NONE;
}

void TKXGrid::Build(const SbColor& colour) {
  // One line would leave no spacing to divide the extent by.
  KX_ASSERT(m_nRows > 1);
  KX_ASSERT(m_nCols > 1);

  // Left at the switch's default choice, which shows no child, until SetVisible is called.
  m_pSwitch = new SoSwitch;
  KX_ASSERT(m_pSwitch);
  m_pRoot->addChild(m_pSwitch);

  SoSeparator* pSep = new SoSeparator;
  KX_ASSERT(pSep);
  m_pGrid = new SoWrapperKit;
  KX_ASSERT(m_pGrid);

  const double x0 = -m_Width * 0.5;
  const double y0 = -m_Height * 0.5;
  // Spacing divides by the count less one so both outer lines land on the edges: width 100 with 11
  // columns gives dx 10 and lines at x -50, -40 and so on up to 50.
  const double dx = m_Width / (m_nCols - 1);
  const double dy = m_Height / (m_nRows - 1);

  // The lines lie at z 0: the grid is only a reference for the ground plane.
  for (int i = 0; i < m_nRows; i++) {
    const double y = y0 + i * dy;
    AddLine(pSep, SbVec3f(float(x0), float(y), 0.0f), SbVec3f(float(x0 + m_Width), float(y), 0.0f), colour);
  }
  for (int j = 0; j < m_nCols; j++) {
    const double x = x0 + j * dx;
    AddLine(pSep, SbVec3f(float(x), float(y0), 0.0f), SbVec3f(float(x), float(y0 + m_Height), 0.0f), colour);
  }

  m_pGrid->setPart("contents", pSep);
  m_pSwitch->addChild(m_pGrid);
}

// Each line gets its own separator so its material and coordinates do not carry over to the next
// line.
void TKXGrid::AddLine(SoGroup* parent, SbVec3f from, SbVec3f to, SbColor colour) {
  SoSeparator* pSep = new SoSeparator;
  KX_ASSERT(pSep);
  SoMaterial* pMat = new SoMaterial;
  KX_ASSERT(pMat);
  pMat->diffuseColor.setValue(colour);
  SoCoordinate3* pCoords = new SoCoordinate3;
  KX_ASSERT(pCoords);
  pCoords->point.set1Value(0, from);
  pCoords->point.set1Value(1, to);
  SoLineSet* pLineSet = new SoLineSet;
  KX_ASSERT(pLineSet);

  pSep->addChild(pMat);
  pSep->addChild(pCoords);
  pSep->addChild(pLineSet);
  parent->addChild(pSep);
}

TKXTile::TKXTile(SoGroup* root, SbVec3f centre, SbVec2f size, SoTexture2* texture)
    : TKXShape(root), m_pTile(nullptr) {
  Build(centre, size, texture);
}

void TKXTile::Build(const SbVec3f& centre, const SbVec2f& size, SoTexture2* pTex) {
  KX_ASSERT(pTex);
  SoSeparator* pSep = new SoSeparator;
  KX_ASSERT(pSep);

  const float cx = centre[0], cy = centre[1], cz = centre[2];
  const float hx = size[0] * 0.5f, hy = size[1] * 0.5f;
  SoCoordinate3* pCoords = new SoCoordinate3;
  KX_ASSERT(pCoords);
  // Corners run counter-clockwise seen from +Z, so the face's front looks up.
  pCoords->point.set1Value(0, SbVec3f(cx - hx, cy - hy, cz));
  pCoords->point.set1Value(1, SbVec3f(cx + hx, cy - hy, cz));
  pCoords->point.set1Value(2, SbVec3f(cx + hx, cy + hy, cz));
  pCoords->point.set1Value(3, SbVec3f(cx - hx, cy + hy, cz));

  // The image's up runs along +X: a runway texture reads along the runway.
  SoTextureCoordinate2* pTexCoords = new SoTextureCoordinate2;
  KX_ASSERT(pTexCoords);
  pTexCoords->point.set1Value(0, SbVec2f(1, 0));
  pTexCoords->point.set1Value(1, SbVec2f(1, 1));
  pTexCoords->point.set1Value(2, SbVec2f(0, 1));
  pTexCoords->point.set1Value(3, SbVec2f(0, 0));

  // With no vertex counts set, the face set takes all four coordinates as one quad.
  SoFaceSet* pSet = new SoFaceSet;
  KX_ASSERT(pSet);

  pSep->addChild(pTexCoords);
  // The texture node is added by reference, so tiles given the same node share one image.
  pSep->addChild(pTex);
  pSep->addChild(pCoords);
  pSep->addChild(pSet);

  m_pTile = new SoWrapperKit;
  KX_ASSERT(m_pTile);
  m_pTile->setPart("contents", pSep);
  m_pRoot->addChild(m_pTile);
}

TKXVector::TKXVector(SoGroup* root, SbVec3f vector, SbColor colour, bool proportional, double bodyRadius,
                     double arrowLen)
    : TKXShape(root) {
  SoGroup* pRoot = root;
  KX_ASSERT(pRoot);
  m_pArrow = nullptr;
  m_pBody = nullptr;
  m_bProportional = proportional;
  m_ArrowLen = arrowLen;
  KX_ASSERT(m_ArrowLen>0);
  m_BodyRadius = bodyRadius;
  KX_ASSERT(m_BodyRadius>0);
  Build(colour, vector);
}

void TKXVector::Build(const SbColor& colour, const SbVec3f& vector) {
  // The first layout is for a unit length, with a shaft of 1 - arrowLen; SetVector then resizes it
  // to the real vector.
  const float b = float(1.0 - m_ArrowLen);

  SoSeparator* pSep = new SoSeparator;
  KX_ASSERT(pSep);

  m_pXfBody = new SoTransform;
  KX_ASSERT(m_pXfBody);
  // Cylinder and cone are centred on their own origin along +Y, so each moves by half its height
  // to start where the previous part ends.
  m_pXfBody->translation.setValue(0.0f, b * 0.5f, 0.0f);
  pSep->addChild(m_pXfBody);

  m_pBody = new SoCylinder;
  KX_ASSERT(m_pBody);
  m_pBody->radius = float(m_BodyRadius);
  m_pBody->height = b;
  pSep->addChild(m_pBody);

  // Relative to the shaft's transform: the two accumulate in one separator.
  m_pXfArrow = new SoTransform;
  KX_ASSERT(m_pXfArrow);
  m_pXfArrow->translation.setValue(0.0f, b * 0.5f + float(m_ArrowLen) * 0.5f, 0.0f);
  pSep->addChild(m_pXfArrow);

  m_pArrow = new SoCone;
  KX_ASSERT(m_pArrow);
  m_pArrow->height = float(m_ArrowLen);
  m_pArrow->bottomRadius = float(2.0 * m_BodyRadius);
  pSep->addChild(m_pArrow);

  m_pShape = new SoWrapperKit;
  KX_ASSERT(m_pShape);
  m_pShape->setPart("contents", pSep);

  // Asking with TRUE adds the appearance and material parts if the kit has none yet.
  SoAppearanceKit* pApp = static_cast<SoAppearanceKit*>(m_pShape->getPart("appearance", TRUE));
  KX_ASSERT(pApp);
  SoMaterial* pMat = static_cast<SoMaterial*>(pApp->getPart("material", TRUE));
  KX_ASSERT(pMat);
  pMat->diffuseColor.setValue(colour);
  pMat->shininess.setValue(1.0f);
  pMat->specularColor.setValue(1.0f, 1.0f, 1.0f);

  m_pRoot->addChild(m_pShape);
  SetVector(vector);
}

void TKXVector::SetPosition(SbVec3f position) {
  KX_ASSERT(m_pShape);
  // Moves the whole arrow through the kit's transform part, which places its base; SetVector uses
  // the same part only for the arrow's direction.
  SoTransform* pXf = static_cast<SoTransform*>(m_pShape->getPart("transform", TRUE));
  KX_ASSERT(pXf);
  pXf->translation.setValue(position);
}

void TKXVector::SetVector(SbVec3f v) {
  KX_ASSERT(m_pShape);
  SoTransform* pXf = static_cast<SoTransform*>(m_pShape->getPart("transform", TRUE));
  KX_ASSERT(pXf);

  double len = v.length();
  if (len < kMinVectorLength) len = kMinVectorLength;

  double s, h;
  // Short or proportional vectors split the length by the head's fraction, and the others keep a
  // fixed head. With arrowLen 0.2, length 0.5 gives shaft 0.4 and head 0.1; length 3 gives shaft
  // 2.8 and head 0.2, or 2.4 and 0.6 when proportional.
  if (len < 1.0 || m_bProportional) {
    s = (1.0 - m_ArrowLen) * len;
    h = m_ArrowLen * len;
  } else {
    s = len - m_ArrowLen;
    h = m_ArrowLen;
  }
  // A head of unit length or more would leave a negative shaft.
  if (s < 0.0) s = 0.0;

  m_pBody->height = float(s);
  m_pXfBody->translation.setValue(0.0f, float(s * 0.5), 0.0f);
  m_pArrow->height = float(h);
  // Relative to the shaft's offset, so the cone's centre sits at s + h/2 and its tip at s + h, the
  // drawn length.
  m_pXfArrow->translation.setValue(0.0f, float(s * 0.5 + h * 0.5), 0.0f);

  // A vector too short to have a direction keeps the arrow's own (+Y).
  if (v.length() < kMinVectorLength)
    pXf->rotation.setValue(SbRotation::identity());
  else
    pXf->rotation.setValue(SbRotation(SbVec3f(0.0f, 1.0f, 0.0f), v));
}
