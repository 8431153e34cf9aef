/*
 * Tests the grid, tile and vector shapes by building each one under the fixture's root, or under a
 * fresh referenced separator, and then inspecting the node graph that its constructor leaves
 * behind. The tests check switch and kit parts, coordinate and texture-coordinate lists, material
 * colours, cylinder and cone sizes, and the kit's transform. The vector cases check shaft and head
 * lengths for many lengths and directions, and use a bounding-box action to check that the arrow
 * really spans from its base to its tip in the world. Precondition tests are death tests that
 * match the assertion text, including its "file Shapes" suffix.
 */
#include <gtest/gtest.h>

#include <Inventor/SbBox3f.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/nodekits/SoAppearanceKit.h>
#include <Inventor/nodekits/SoWrapperKit.h>
#include <Inventor/nodes/SoCone.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoCylinder.h>
#include <Inventor/nodes/SoFaceSet.h>
#include <Inventor/nodes/SoLineSet.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTexture2.h>
#include <Inventor/nodes/SoTextureCoordinate2.h>
#include <Inventor/nodes/SoTransform.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "SceneFixture.h"
#include "scenery/Shapes.h"

namespace {

class ShapesTest : public TSceneTest {};

// Checks each axis on its own, so a failure names the component that is off; the 1e-4 default
// suits coordinates of a few tens of units.
void ExpectVec(const SbVec3f& got, const SbVec3f& want, float tol = 1e-4f) {
  EXPECT_NEAR(got[0], want[0], tol);
  EXPECT_NEAR(got[1], want[1], tol);
  EXPECT_NEAR(got[2], want[2], tol);
}

// The line separators of a grid, in the order they were added.
SoSeparator* GridLines(TKXGrid& grid) {
  // FALSE stops the kit from creating the part on demand, so a null result means the grid built no
  // contents; callers assert on that before going on.
  return static_cast<SoSeparator*>(grid.GetGrid()->getPart("contents", FALSE));
}

// The grid hangs one switch under the given root and puts its kit as the switch's only child; the
// kit starts hidden, and SetVisible flips whichChild between NONE and ALL.
TEST_F(ShapesTest, GridIsHiddenUntilShown) {
  TKXGrid grid(10.0, 10.0, 3, 3, SbColor(1, 1, 1), -0.1, m_pRoot);
  ASSERT_EQ(m_pRoot->getNumChildren(), 1);
  ASSERT_EQ(m_pRoot->getChild(0), grid.GetSwitch());
  EXPECT_EQ(grid.GetSwitch()->whichChild.getValue(), SO_SWITCH_NONE);
  ASSERT_EQ(grid.GetSwitch()->getNumChildren(), 1);
  EXPECT_EQ(grid.GetSwitch()->getChild(0), grid.GetGrid());

  grid.SetVisible(true);
  EXPECT_EQ(grid.GetSwitch()->whichChild.getValue(), SO_SWITCH_ALL);
  grid.SetVisible(false);
  EXPECT_EQ(grid.GetSwitch()->whichChild.getValue(), SO_SWITCH_NONE);
}

struct GridCase {
  int nRows, nCols;
  std::vector<float> rowsY, colsX;
};

TEST_F(ShapesTest, GridLinesRowsThenColumns) {
  // The expected positions for a 10 x 10 grid centred on the origin spread n lines evenly from -5
  // to 5, in steps of 10/(n-1). For example, 4 columns give a step of 3.333, so the lines sit at
  // -5, -1.667, 1.667 and 5.
  const std::vector<GridCase> cases = {
      {3, 3, {-5, 0, 5}, {-5, 0, 5}},
      {2, 4, {-5, 5}, {-5, -1.6666667f, 1.6666667f, 5}},
  };
  const SbColor colour(0.25f, 0.5f, 0.75f);
  for (const GridCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nRows << " x " << c.nCols);
    // Each case gets its own referenced root so that its lines are the only ones inspected; the
    // unref at the end frees the grid's whole graph with it.
    SoSeparator* pRoot = new SoSeparator;
    pRoot->ref();
    TKXGrid grid(10.0, 10.0, c.nRows, c.nCols, colour, -0.1, pRoot);
    SoSeparator* pLines = GridLines(grid);
    ASSERT_NE(pLines, nullptr);
    // There is one separator per line, holding a material, two coordinates and a line set.
    ASSERT_EQ(pLines->getNumChildren(), c.nRows + c.nCols);

    for (int i = 0; i < pLines->getNumChildren(); i++) {
      SoSeparator* pLine = static_cast<SoSeparator*>(pLines->getChild(i));
      ASSERT_EQ(pLine->getNumChildren(), 3);
      ASSERT_TRUE(pLine->getChild(0)->isOfType(SoMaterial::getClassTypeId()));
      ASSERT_TRUE(pLine->getChild(1)->isOfType(SoCoordinate3::getClassTypeId()));
      ASSERT_TRUE(pLine->getChild(2)->isOfType(SoLineSet::getClassTypeId()));
      SoMaterial* pMat = static_cast<SoMaterial*>(pLine->getChild(0));
      EXPECT_EQ(pMat->diffuseColor[0], colour);
      SoCoordinate3* pCoords = static_cast<SoCoordinate3*>(pLine->getChild(1));
      ASSERT_EQ(pCoords->point.getNum(), 2);
      // The first nRows children are the rows, spanning x from -5 to 5 at a fixed y; the columns
      // follow in the same order, spanning y at a fixed x, all at z 0 in the kit's own
      // coordinates.
      if (i < c.nRows) {
        const float y = c.rowsY[i];
        ExpectVec(pCoords->point[0], SbVec3f(-5, y, 0));
        ExpectVec(pCoords->point[1], SbVec3f(5, y, 0));
      } else {
        const float x = c.colsX[i - c.nRows];
        ExpectVec(pCoords->point[0], SbVec3f(x, -5, 0));
        ExpectVec(pCoords->point[1], SbVec3f(x, 5, 0));
      }
    }
    pRoot->unref();
  }
}

TEST_F(ShapesTest, GridRefusesFewerThanTwoLines) {
  // Each call must abort: 1 row and 0 columns both fail the "more than one line" checks, and a
  // null root fails the root check. The expected text is a regular expression, matched against the
  // assertion message.
  EXPECT_DEATH(TKXGrid(10.0, 10.0, 1, 3, SbColor(1, 1, 1), 0.0, m_pRoot), "m_nRows > 1, file Shapes");
  EXPECT_DEATH(TKXGrid(10.0, 10.0, 3, 0, SbColor(1, 1, 1), 0.0, m_pRoot), "m_nCols > 1, file Shapes");
  EXPECT_DEATH(TKXGrid(10.0, 10.0, 3, 3, SbColor(1, 1, 1), 0.0, nullptr), "m_pRoot, file Shapes");
}

TEST_F(ShapesTest, TileCornersAndTextureCoordinates) {
  SoTexture2* pTex = new SoTexture2;
  // The tile is centred at (100, 0, 0.05) and sized 60 x 30, so its corners are the centre plus or
  // minus the half sizes: x from 70 to 130, y from -15 to 15, all at z 0.05.
  TKXTile tile(m_pRoot, SbVec3f(100, 0, 0.05f), SbVec2f(60, 30), pTex);
  ASSERT_EQ(m_pRoot->getNumChildren(), 1);
  ASSERT_EQ(m_pRoot->getChild(0), tile.GetTile());

  SoSeparator* pSep = static_cast<SoSeparator*>(tile.GetTile()->getPart("contents", FALSE));
  ASSERT_NE(pSep, nullptr);
  ASSERT_EQ(pSep->getNumChildren(), 4);
  ASSERT_TRUE(pSep->getChild(0)->isOfType(SoTextureCoordinate2::getClassTypeId()));
  // The same texture pointer that was passed in appears as the second child.
  EXPECT_EQ(pSep->getChild(1), pTex);
  ASSERT_TRUE(pSep->getChild(2)->isOfType(SoCoordinate3::getClassTypeId()));
  ASSERT_TRUE(pSep->getChild(3)->isOfType(SoFaceSet::getClassTypeId()));

  const SoCoordinate3* pCoords = static_cast<SoCoordinate3*>(pSep->getChild(2));
  const SoTextureCoordinate2* pTexCoords = static_cast<SoTextureCoordinate2*>(pSep->getChild(0));
  const SbVec3f corners[4] = {{70, -15, 0.05f}, {130, -15, 0.05f}, {130, 15, 0.05f}, {70, 15, 0.05f}};
  // The corner at (70, -15) takes (1, 0) and the corner at (130, -15) takes (1, 1), so s falls as
  // y rises and t rises with x: the image is laid a quarter turn from the quad's axes.
  const SbVec2f texCoords[4] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
  ASSERT_EQ(pCoords->point.getNum(), 4);
  ASSERT_EQ(pTexCoords->point.getNum(), 4);
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    ExpectVec(pCoords->point[i], corners[i]);
    EXPECT_EQ(pTexCoords->point[i], texCoords[i]);
  }
}

TEST_F(ShapesTest, TileNeedsATexture) {
  EXPECT_DEATH(TKXTile(m_pRoot, SbVec3f(0, 0, 0), SbVec2f(1, 1), nullptr), "pTex, file Shapes");
}

// Extent of the arrow along its own axis, measured in the world through the kit's transform.
SbBox3f WorldBox(SoNode* pNode) {
  // The action gathers every transform on its way down, so the box is in world coordinates; the
  // viewport size plays no part for plain geometry.
  SoGetBoundingBoxAction bba(SbViewportRegion(100, 100));
  bba.apply(pNode);
  return bba.getBoundingBox();
}

struct VectorCase {
  const char* name;
  SbVec3f v;
  bool proportional;
  float shaft, head;
};

TEST_F(ShapesTest, VectorShaftAndHeadFollowLength) {
  // The expected values fit a head of 0.3 for lengths of 1 or more and 0.3 x length below that,
  // with the shaft taking the rest. For example, length 13 gives 12.7 + 0.3, and length 0.5 gives
  // 0.35 + 0.15. The proportional cases always split 70/30.
  const std::vector<VectorCase> cases = {
      {"long", {2, 0, 0}, false, 1.7f, 0.3f},
      {"unit", {0, 0, 1}, false, 0.7f, 0.3f},
      {"short", {0.5f, 0, 0}, false, 0.35f, 0.15f},
      {"long proportional", {0, 0, 10}, true, 7.0f, 3.0f},
      {"short proportional", {0, 0.2f, 0}, true, 0.14f, 0.06f},
      {"backward", {0, -3, 0}, false, 2.7f, 0.3f},
      {"oblique", {3, 4, 12}, false, 12.7f, 0.3f},
  };
  for (const VectorCase& c : cases) {
    SCOPED_TRACE(c.name);
    SoSeparator* pRoot = new SoSeparator;
    pRoot->ref();
    // The vector is built pointing along +Y and then redirected to the case's vector. No position
    // is set, so the base stays at the origin.
    TKXVector vec(pRoot, SbVec3f(0, 1, 0), SbColor(1, 0, 0), c.proportional, 0.05, 0.3);
    vec.SetVector(c.v);

    EXPECT_NEAR(vec.GetBody()->height.getValue(), c.shaft, 1e-5);
    EXPECT_NEAR(vec.GetArrow()->height.getValue(), c.head, 1e-5);
    // Both shapes are centred on their own origin. The shaft is lifted by half its height, and the
    // head by a further half shaft plus half head. For "long" that is 0.85, then 0.85 + 0.15 =
    // 1.0, which puts the head's centre at 1.85 and its tip at 2.0 once the two offsets add, as
    // the world-box check confirms.
    ExpectVec(vec.GetXfBody()->translation.getValue(), SbVec3f(0, c.shaft * 0.5f, 0), 1e-5f);
    ExpectVec(vec.GetXfArrow()->translation.getValue(), SbVec3f(0, c.shaft * 0.5f + c.head * 0.5f, 0), 1e-5f);
    EXPECT_NEAR(vec.GetBody()->radius.getValue(), 0.05f, 1e-7);
    EXPECT_NEAR(vec.GetArrow()->bottomRadius.getValue(), 0.1f, 1e-7);

    // Seen from the world, the arrow starts at its base and ends at the vector's tip.
    SoTransform* pXf = static_cast<SoTransform*>(vec.GetShape()->getPart("transform", FALSE));
    // The kit's rotation must carry the local +Y axis, along which the arrow is built, onto the
    // vector's direction.
    ASSERT_NE(pXf, nullptr);
    SbVec3f axis;
    pXf->rotation.getValue().multVec(SbVec3f(0, 1, 0), axis);
    SbVec3f dir = c.v;
    dir.normalize();
    ExpectVec(axis, dir);
    // Along an axis the world box runs from the base (origin) to the tip.
    for (int k = 0; k < 3; k++) {
      // Only an axis-aligned vector is boxed: along its axis the extent is exactly base to tip,
      // whereas an oblique arrow's radii would widen the box on every axis.
      if (std::fabs(dir[k]) < 0.999f) continue;
      const SbBox3f box = WorldBox(pRoot);
      const float tip = c.v[k];
      EXPECT_NEAR(box.getMin()[k], std::min(0.0f, tip), 1e-4);
      EXPECT_NEAR(box.getMax()[k], std::max(0.0f, tip), 1e-4);
    }
    pRoot->unref();
  }
}

TEST_F(ShapesTest, ProportionalArrowKeepsItsRatio) {
  TKXVector vec(m_pRoot, SbVec3f(0, 1, 0), SbColor(1, 0, 0), true, 0.05, 0.3);
  for (float len : {0.01f, 0.5f, 1.0f, 4.0f, 250.0f}) {
    SCOPED_TRACE(len);
    vec.SetVector(SbVec3f(len, 0, 0));
    const float s = vec.GetBody()->height.getValue(), h = vec.GetArrow()->height.getValue();
    // Across lengths from 0.01 to 250, the shaft and head together must equal the length, and the
    // head must keep 30% of it.
    EXPECT_NEAR(s + h, len, len * 1e-5);
    EXPECT_NEAR(h / (s + h), 0.3f, 1e-5);
  }
}

TEST_F(ShapesTest, ZeroVectorGivesATinyArrowWithAStableDirection) {
  // The zero vector is built without SetVector. The expected heights are 0.7 and 0.3 of a length
  // of 1e-6, and the rotation axis must come out finite and of unit length rather than NaN from
  // normalising zero.
  TKXVector vec(m_pRoot, SbVec3f(0, 0, 0), SbColor(1, 0, 0), false, 0.05, 0.3);
  EXPECT_NEAR(vec.GetBody()->height.getValue(), 0.7e-6f, 1e-9);
  EXPECT_NEAR(vec.GetArrow()->height.getValue(), 0.3e-6f, 1e-9);
  SoTransform* pXf = static_cast<SoTransform*>(vec.GetShape()->getPart("transform", FALSE));
  ASSERT_NE(pXf, nullptr);
  SbVec3f axis;
  pXf->rotation.getValue().multVec(SbVec3f(0, 1, 0), axis);
  for (int k = 0; k < 3; k++) EXPECT_TRUE(std::isfinite(axis[k]));
  EXPECT_NEAR(axis.length(), 1.0f, 1e-5);
}

TEST_F(ShapesTest, HeadLongerThanAShortArrowLeavesNoNegativeShaft) {
  // With a head parameter of 1.5 and a length of 0.5, the head becomes 1.5 x 0.5 = 0.75, longer
  // than the arrow, and the shaft is held at 0 rather than going negative. At length 4 the head is
  // the full 1.5 and the shaft is 4 - 1.5 = 2.5.
  TKXVector vec(m_pRoot, SbVec3f(0, 1, 0), SbColor(1, 0, 0), false, 0.05, 1.5);
  vec.SetVector(SbVec3f(0, 0.5f, 0));
  EXPECT_FLOAT_EQ(vec.GetBody()->height.getValue(), 0.0f);
  EXPECT_FLOAT_EQ(vec.GetArrow()->height.getValue(), 0.75f);
  vec.SetVector(SbVec3f(0, 4, 0));
  EXPECT_FLOAT_EQ(vec.GetBody()->height.getValue(), 2.5f);
  EXPECT_FLOAT_EQ(vec.GetArrow()->height.getValue(), 1.5f);
}

TEST_F(ShapesTest, VectorTurnsAboutItsBase) {
  TKXVector vec(m_pRoot, SbVec3f(1, 0, 0), SbColor(0, 0, 1), false, 0.05, 0.3);
  // The position becomes the kit transform's translation, and the rotation turns about it. The box
  // along z therefore runs from the base at 30 to 30 + 4 = 34.
  vec.SetPosition(SbVec3f(10, 20, 30));
  vec.SetVector(SbVec3f(0, 0, 4));
  SoTransform* pXf = static_cast<SoTransform*>(vec.GetShape()->getPart("transform", FALSE));
  ASSERT_NE(pXf, nullptr);
  ExpectVec(pXf->translation.getValue(), SbVec3f(10, 20, 30));
  const SbBox3f box = WorldBox(m_pRoot);
  EXPECT_NEAR(box.getMin()[2], 30.0f, 1e-4);
  EXPECT_NEAR(box.getMax()[2], 34.0f, 1e-4);
}

TEST_F(ShapesTest, VectorMaterialAndPreconditions) {
  TKXVector vec(m_pRoot, SbVec3f(1, 0, 0), SbColor(0, 1, 0), false, 0.05, 0.3);
  SoAppearanceKit* pApp = static_cast<SoAppearanceKit*>(vec.GetShape()->getPart("appearance", FALSE));
  ASSERT_NE(pApp, nullptr);
  SoMaterial* pMat = static_cast<SoMaterial*>(pApp->getPart("material", FALSE));
  ASSERT_NE(pMat, nullptr);
  EXPECT_EQ(pMat->diffuseColor[0], SbColor(0, 1, 0));
  // Besides its own diffuse colour, the vector's material carries a white specular colour and full
  // shininess.
  EXPECT_EQ(pMat->specularColor[0], SbColor(1, 1, 1));
  EXPECT_FLOAT_EQ(pMat->shininess[0], 1.0f);
  EXPECT_EQ(m_pRoot->getChild(0), vec.GetShape());

  // An arrow length of zero and a negative body radius are each refused by an assertion.
  EXPECT_DEATH(TKXVector(m_pRoot, SbVec3f(1, 0, 0), SbColor(), false, 0.05, 0.0), "m_ArrowLen>0, file Shapes");
  EXPECT_DEATH(TKXVector(m_pRoot, SbVec3f(1, 0, 0), SbColor(), false, -1.0, 0.3), "m_BodyRadius>0, file Shapes");
}

}  // namespace
