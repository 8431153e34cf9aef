/*
 * Tests TBillboard, a textured or plain quad under its own switch that can turn to face a point.
 * Building one adds its switch to the given parent; UpdateXfCache finds the path from a root to
 * the billboard's transform, also through switches that show nothing, and caches its world
 * position, direction and rotations, and FaceTo sets the transform's rotation from that cache.
 * BeginXfCacheBatch and EndXfCacheBatch bracket several updates over one root, whose results must
 * equal those found one by one. The helpers find the same values the plain way, with search and
 * matrix actions, to compare against.
 */
#include <gtest/gtest.h>

#include <Inventor/SbBox3f.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/actions/SoGetMatrixAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodekits/SoShapeKit.h>
#include <Inventor/nodes/SoBlinker.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoFaceSet.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTexture2.h>
#include <Inventor/nodes/SoTextureCoordinate2.h>
#include <Inventor/nodes/SoTransform.h>

#include <cmath>
#include <vector>

#include "CommonCode/Billboards.h"
#include "SceneFixture.h"

namespace {

// π/2 as a float, used for quarter turns.
const float kHalfPi = 1.5707964f;
const SbViewportRegion kViewport(640, 480);

class BillboardTest : public TSceneTest {};

void ExpectVec(const SbVec3f& got, const SbVec3f& want, float tol = 1e-4f) {
  EXPECT_NEAR(got[0], want[0], tol) << "x";
  EXPECT_NEAR(got[1], want[1], tol) << "y";
  EXPECT_NEAR(got[2], want[2], tol) << "z";
}

SoTransform* XfOf(const TBillboard& bb) {
  return bb.GetTransform();
}

// The world matrix down to the billboard's transform, found the plain way
// (valid when every switch above it shows its children).
SbMatrix WorldMatrix(const TBillboard& bb, SoNode* pRoot) {
  // Lets the search enter node kits' children, so a transform inside a kit can still be found; the
  // setting is global and stays on.
  SoBaseKit::setSearchingChildren(TRUE);
  SoSearchAction search;
  search.setNode(XfOf(bb));
  search.apply(pRoot);
  // A missing path fails the test and gives the identity, so the caller can go on.
  EXPECT_NE(search.getPath(), nullptr);
  if (!search.getPath()) return SbMatrix::identity();
  SoGetMatrixAction action(kViewport);
  action.apply(search.getPath());
  return action.getMatrix();
}

// Where the front face looks, and where the quad's top points, in the world.
void WorldFacing(const TBillboard& bb, SoNode* pRoot, SbVec3f& normal, SbVec3f& up) {
  const SbMatrix m = WorldMatrix(bb, pRoot);
  // In its own frame the quad's front looks along -Y and its top along +Z; multDirMatrix maps
  // directions and ignores translation.
  m.multDirMatrix(SbVec3f(0, -1, 0), normal);
  m.multDirMatrix(SbVec3f(0, 0, 1), up);
  normal.normalize();
  up.normalize();
}

SoTransform* AddTransform(SoGroup* pParent, SbVec3f translation, SbVec3f axis, float angle) {
  SoTransform* pXf = new SoTransform;
  pXf->translation = translation;
  pXf->rotation.setValue(axis, angle);
  pParent->addChild(pXf);
  return pXf;
}

TEST_F(BillboardTest, BuildsAShownQuadStandingInTheXZPlane) {
  SoTexture2* pShared = new SoTexture2;
  pShared->ref();
  // The textured billboard gets the shared texture node; the plain one makes a texture node of its
  // own.
  TBillboard textured(m_pRoot, SbVec3f(100, 0, 0), SbVec2f(4, 2), 0.0f, pShared);
  TBillboard plain(m_pRoot, SbVec3f(0, 50, 0), SbVec2f(1, 3), 0.0f);

  ASSERT_EQ(m_pRoot->getNumChildren(), 2);
  EXPECT_EQ(m_pRoot->getChild(0), textured.GetSwitch());
  EXPECT_EQ(textured.GetSwitch()->whichChild.getValue(), SO_SWITCH_ALL);
  EXPECT_EQ(textured.GetTexture(), pShared) << "the texture node is shared, not copied";
  auto* pPlainTex = plain.GetTexture();
  ASSERT_NE(pPlainTex, nullptr);
  EXPECT_NE(pPlainTex, pShared);
  SbVec2s size;
  int nComponents = -1;
  pPlainTex->image.getValue(size, nComponents);
  EXPECT_EQ(nComponents, 0) << "the plain quad's texture has no image";
  EXPECT_EQ(plain.GetMaterial()->diffuseColor[0], SbColor(1, 1, 1));
  // Plain nodes in a shape kit's order: appearance, transform, local transform, shape.
  SoSeparator* pShape = plain.GetShape();
  // Seven children: material, texture, transform, a second local transform, texture coordinates,
  // coordinates and face set.
  ASSERT_EQ(pShape->getNumChildren(), 7);
  EXPECT_EQ(pShape->getChild(0), plain.GetMaterial());
  EXPECT_EQ(pShape->getChild(1), plain.GetTexture());
  EXPECT_EQ(pShape->getChild(2), plain.GetTransform());
  EXPECT_TRUE(pShape->getChild(3)->isOfType(SoTransform::getClassTypeId()));
  EXPECT_TRUE(pShape->getChild(4)->isOfType(SoTextureCoordinate2::getClassTypeId()));
  EXPECT_EQ(pShape->getChild(5), plain.GetCoordinates());
  EXPECT_EQ(pShape->getChild(6), plain.GetFaceSet());

  struct {
    const TBillboard* pBB;
    SbVec3f min, max;
  } cases[] = {{&textured, SbVec3f(98, 0, -1), SbVec3f(102, 0, 1)}, {&plain, SbVec3f(-0.5f, 50, -1.5f), SbVec3f(0.5f, 50, 1.5f)}};
  for (const auto& c : cases) {
    SoGetBoundingBoxAction bbox(kViewport);
    bbox.apply(c.pBB->GetSwitch());
    ExpectVec(bbox.getBoundingBox().getMin(), c.min);
    ExpectVec(bbox.getBoundingBox().getMax(), c.max);
  }

  // The front face (corners counter-clockwise) looks toward -Y.
  auto* pCoords = textured.GetCoordinates();
  ASSERT_EQ(pCoords->point.getNum(), 4);
  SbVec3f a, b, c;
  SbMatrix rot;
  // The corners are turned a quarter turn about X before the normal is taken; the cross product of
  // two successive edges of counter-clockwise corners points out of the front face.
  rot.setRotate(SbRotation(SbVec3f(1, 0, 0), kHalfPi));
  rot.multVecMatrix(pCoords->point[0], a);
  rot.multVecMatrix(pCoords->point[1], b);
  rot.multVecMatrix(pCoords->point[2], c);
  SbVec3f n = (b - a).cross(c - b);
  n.normalize();
  ExpectVec(n, SbVec3f(0, -1, 0));

  textured.SetVisible(false);
  EXPECT_EQ(textured.GetSwitch()->whichChild.getValue(), SO_SWITCH_NONE);
  textured.SetVisible(true);
  EXPECT_EQ(textured.GetSwitch()->whichChild.getValue(), SO_SWITCH_ALL);
  pShared->unref();
}

TEST_F(BillboardTest, CacheStartsAtTheOriginFacingMinusY) {
  TBillboard bb(m_pRoot, SbVec3f(7, 8, 9), SbVec2f(1, 1), 0.0f);
  ExpectVec(bb.GetPosition(), SbVec3f(0, 0, 0));
  ExpectVec(bb.GetDirection(), SbVec3f(0, -1, 0));
  // No transform is cached until UpdateXfCache runs.
  EXPECT_EQ(bb.GetXfCache().pXf, nullptr);
}

TEST_F(BillboardTest, CacheUnderHiddenSwitchesHoldsTheWorldTransform) {
  // root - A (10,20,30), quarter turn about Z
  //      - switch showing nothing
  //          - group: B (0,0,5), switch showing child 0
  //                                 - C (1000,0,0), not on the way
  //                                 - blinker showing nothing - hidden billboard at (1,0,0)
  AddTransform(m_pRoot, SbVec3f(10, 20, 30), SbVec3f(0, 0, 1), kHalfPi);
  SoSwitch* pHidden = new SoSwitch;
  m_pRoot->addChild(pHidden);
  SoGroup* pGroup = new SoGroup;
  pHidden->addChild(pGroup);
  AddTransform(pGroup, SbVec3f(0, 0, 5), SbVec3f(0, 0, 1), 0.0f);
  SoSwitch* pOther = new SoSwitch;
  pOther->whichChild = 0;
  pGroup->addChild(pOther);
  AddTransform(pOther, SbVec3f(1000, 0, 0), SbVec3f(0, 0, 1), 0.0f);
  SoBlinker* pBlinker = new SoBlinker;
  pBlinker->whichChild = SO_SWITCH_NONE;
  pOther->addChild(pBlinker);
  TBillboard bb(pBlinker, SbVec3f(1, 0, 0), SbVec2f(2, 2), 0.0f);
  bb.SetVisible(false);

  // The path runs through a switch and a blinker that both show nothing, yet the cache must still
  // hold the world transform.
  bb.UpdateXfCache(kViewport, m_pRoot);

  const TagXfCache& cache = bb.GetXfCache();
  EXPECT_EQ(cache.pXf, XfOf(bb));
  // Worked: the billboard at (1, 0, 0) under B's (0, 0, 5) is at (1, 0, 5); C lies on a sibling
  // branch and is left out; A's quarter turn about Z maps that to (0, 1, 5), and its translation
  // gives (10, 21, 35).
  ExpectVec(bb.GetPosition(), SbVec3f(10, 21, 35));
  // (10, 20, 35) is where the parent frame's origin lands: B's (0, 0, 5) carried through A.
  ExpectVec(cache.T2, SbVec3f(10, 20, 35));
  // The direction starts as -Y; the quarter turn about Z maps (0, -1, 0) to (1, 0, 0).
  ExpectVec(bb.GetDirection(), SbVec3f(1, 0, 0));
  EXPECT_TRUE(cache.R1.equals(SbRotation(SbVec3f(0, 0, 1), kHalfPi), 1e-5f));
  EXPECT_TRUE(cache.R2.equals(SbRotation(SbVec3f(0, 0, 1), kHalfPi), 1e-5f));
  EXPECT_TRUE((cache.R2 * cache.R2inv).equals(SbRotation::identity(), 1e-5f));
  ExpectVec(cache.S1, SbVec3f(1, 1, 1));
  // The scene's switches are left as they were.
  EXPECT_EQ(pHidden->whichChild.getValue(), SO_SWITCH_NONE);
  EXPECT_EQ(pOther->whichChild.getValue(), 0);
  EXPECT_EQ(pBlinker->whichChild.getValue(), SO_SWITCH_NONE);
}

TEST_F(BillboardTest, CacheAgreesWithThePlainMatrixWhenEverythingIsShown) {
  AddTransform(m_pRoot, SbVec3f(-3, 4, 2), SbVec3f(1, 2, 3), 0.7f);
  SoSeparator* pSep = new SoSeparator;
  m_pRoot->addChild(pSep);
  AddTransform(pSep, SbVec3f(0, 0, 9), SbVec3f(0, 1, 0), 0.3f);
  TBillboard bb(pSep, SbVec3f(5, -2, 1), SbVec2f(1, 1), 0.4f);
  bb.UpdateXfCache(kViewport, m_pRoot);

  SbVec3f t, s;
  SbRotation r, so;
  // getTransform splits the plain matrix into translation, rotation, scale and scale orientation;
  // the translation and rotation must match the cache.
  WorldMatrix(bb, m_pRoot).getTransform(t, r, s, so);
  ExpectVec(bb.GetPosition(), t);
  EXPECT_TRUE(bb.GetXfCache().R1.equals(r, 1e-5f));
}

TEST_F(BillboardTest, BatchedCachesEqualTheOnesFoundOneByOne) {
  // Two billboards, one under a hidden switch and a transform shared by both.
  AddTransform(m_pRoot, SbVec3f(10, 20, 30), SbVec3f(0, 0, 1), kHalfPi);
  SoSwitch* pHidden = new SoSwitch;
  m_pRoot->addChild(pHidden);
  SoGroup* pGroup = new SoGroup;
  pHidden->addChild(pGroup);
  AddTransform(pGroup, SbVec3f(0, 0, 5), SbVec3f(1, 0, 0), 0.3f);
  TBillboard a(pGroup, SbVec3f(1, 0, 0), SbVec2f(2, 2), 0.2f);
  TBillboard b(m_pRoot, SbVec3f(-4, 2, 0), SbVec2f(2, 2), 1.1f);
  a.UpdateXfCache(kViewport, m_pRoot);
  b.UpdateXfCache(kViewport, m_pRoot);
  // Copies taken before the batch, so that both sets can be compared after it.
  const TagXfCache oneByOne[] = {a.GetXfCache(), b.GetXfCache()};

  // Updates between BeginXfCacheBatch and EndXfCacheBatch over the same root must give the results
  // found without a batch.
  TBillboard::BeginXfCacheBatch(m_pRoot);
  a.UpdateXfCache(kViewport, m_pRoot);
  b.UpdateXfCache(kViewport, m_pRoot);
  TBillboard::EndXfCacheBatch();
  const TagXfCache batched[] = {a.GetXfCache(), b.GetXfCache()};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    ExpectVec(batched[i].T1, oneByOne[i].T1);
    ExpectVec(batched[i].T2, oneByOne[i].T2);
    ExpectVec(batched[i].dir, oneByOne[i].dir);
    EXPECT_TRUE(batched[i].R1.equals(oneByOne[i].R1, 1e-6f));
    EXPECT_TRUE(batched[i].R2.equals(oneByOne[i].R2, 1e-6f));
  }
  // A batch over another root is not used for this one.
  SoSeparator* pOther = new SoSeparator;
  pOther->ref();
  // A batch begun on another root must not change b's result: its position stays the one found
  // alone.
  TBillboard::BeginXfCacheBatch(pOther);
  b.UpdateXfCache(kViewport, m_pRoot);
  TBillboard::EndXfCacheBatch();
  ExpectVec(b.GetPosition(), oneByOne[1].T1);
  pOther->unref();
}

TEST_F(BillboardTest, TheBatchWalkEndsOnGraphsThatShareLoopOrNestDeeply) {
  // Each graph under a separator of its own, which finding a matrix along
  // another path steps over.
  SoSeparator* pShared = new SoSeparator;
  SoSeparator* pLooped = new SoSeparator;
  SoSeparator* pDeep = new SoSeparator;
  for (SoSeparator* p : {pShared, pLooped, pDeep}) m_pRoot->addChild(p);
  // 2^64 paths through 64 groups, a billboard at the bottom.
  SoGroup* pLevel = new SoGroup;
  pShared->addChild(pLevel);
  // Each group holds its child twice, so the number of paths doubles at every level; the walk can
  // only end if it does not follow each path separately.
  for (int i = 0; i < 63; ++i) {
    SoGroup* pNext = new SoGroup;
    pLevel->addChild(pNext);
    pLevel->addChild(pNext);
    pLevel = pNext;
  }
  AddTransform(pLevel, SbVec3f(1, 0, 0), SbVec3f(0, 0, 1), 0.0f);
  // The transform (1, 0, 0) ahead of the billboard at (7, 8, 9) gives the expected (8, 8, 9).
  TBillboard shared(pLevel, SbVec3f(7, 8, 9), SbVec2f(1, 1), 0.0f);
  // A group that holds a billboard and itself.
  SoGroup* pLoop = new SoGroup;
  pLooped->addChild(pLoop);
  TBillboard looped(pLoop, SbVec3f(-1, -2, -3), SbVec2f(1, 1), 0.0f);
  // Added after the billboard, so the group's last child is itself and the graph has a cycle.
  pLoop->addChild(pLoop);
  // 200,000 groups, each inside the next: built from the inside out, so that
  // no change is passed up a long chain of parents.
  std::vector<SoGroup*> chain = {new SoGroup};
  // The vector holds a reference to every group, so each stays alive while the chain is taken
  // apart below.
  chain[0]->ref();
  for (int i = 0; i < 200000; ++i) {
    chain.push_back(new SoGroup);
    chain.back()->ref();
    chain.back()->addChild(chain[chain.size() - 2]);
  }
  pDeep->addChild(chain.back());

  TBillboard::BeginXfCacheBatch(m_pRoot);
  shared.UpdateXfCache(kViewport, m_pRoot);
  looped.UpdateXfCache(kViewport, m_pRoot);
  TBillboard::EndXfCacheBatch();
  ExpectVec(shared.GetPosition(), SbVec3f(8, 8, 9));
  ExpectVec(looped.GetPosition(), SbVec3f(-1, -2, -3));

  // Taken apart from the outside in: the library would release the chain one level per call.
  pLoop->removeChild(pLoop);
  pDeep->removeChild(chain.back());
  // Children are removed from the outermost group inward, each call releasing one child the vector
  // still holds; then the vector's own references are dropped.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->removeAllChildren();
  for (SoGroup* pGroup : chain) pGroup->unref();
}

TEST_F(BillboardTest, MissingRootOrBillboardOutsideTheRootIsFatal) {
  // A null parent is fatal at construction, with the assertion naming pRoot.
  EXPECT_DEATH(TBillboard(nullptr, SbVec3f(0, 0, 0), SbVec2f(1, 1), 0.0f), "Assertion failed: pRoot, file Billboards");
  SoSeparator* pElsewhere = new SoSeparator;
  pElsewhere->ref();
  // Built under a separator outside m_pRoot, the billboard has no path from that root, which is
  // fatal once its cache is updated.
  TBillboard bb(pElsewhere, SbVec3f(0, 0, 0), SbVec2f(1, 1), 0.0f);
  EXPECT_DEATH(bb.UpdateXfCache(kViewport, m_pRoot), "Assertion failed: pPath!=NULL, file Billboards");
  pElsewhere->unref();
}

TEST_F(BillboardTest, FacesTheTargetFreelyOrAboutTheVertical) {
  const float s = std::sqrt(0.5f);
  // Worked: from (100, 0, 0) the target (150, 0, 50) lies along (50, 0, 50), that is (s, 0, s)
  // when free; upright keeps only the level part, (1, 0, 0). Behind and below, upright, (101, 30,
  // -20) gives (1, 30, 0) / √901 with the top still +Z.
  struct {
    const char* name;
    SbVec3f parentAxis;
    float parentAngle;
    float angle;
    SbVec3f target;
    bool bUpright;
    SbVec3f normal;  // world facing after the turn
    SbVec3f up;      // world image of the quad's top, or zero when not checked
  } cases[] = {
      {"to the side", SbVec3f(0, 0, 1), 0.0f, 0.0f, SbVec3f(150, 0, 0), false, SbVec3f(1, 0, 0), SbVec3f(0, 0, 1)},
      {"above and aside, free", SbVec3f(0, 0, 1), 0.0f, 0.0f, SbVec3f(150, 0, 50), false, SbVec3f(s, 0, s), SbVec3f(0, 0, 0)},
      {"above and aside, upright", SbVec3f(0, 0, 1), 0.0f, 0.0f, SbVec3f(150, 0, 50), true, SbVec3f(1, 0, 0), SbVec3f(0, 0, 1)},
      {"behind and below, upright", SbVec3f(0, 0, 1), 0.0f, 0.0f, SbVec3f(101, 30, -20), true,
       SbVec3f(1, 30, 0) / std::sqrt(901.0f), SbVec3f(0, 0, 1)},
      {"under a turned group", SbVec3f(0, 0, 1), 1.0f, 0.0f, SbVec3f(0, 0, 200), false, SbVec3f(0, 0, 0), SbVec3f(0, 0, 0)},
      {"under a tilted group", SbVec3f(1, 1, 0), 0.5f, 0.0f, SbVec3f(-500, 80, 20), false, SbVec3f(0, 0, 0), SbVec3f(0, 0, 0)},
      {"built turned, upright", SbVec3f(0, 0, 1), 0.0f, 0.5f, SbVec3f(150, 0, 0), true,
       SbVec3f(std::cos(0.5f), std::sin(0.5f), 0), SbVec3f(0, 0, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SoSeparator* pRoot = new SoSeparator;
    pRoot->ref();
    // Each case gets a fresh root with one transform ahead of the billboard, standing for the
    // parent group's turn or tilt.
    AddTransform(pRoot, SbVec3f(0, 0, 0), c.parentAxis, c.parentAngle);
    TBillboard bb(pRoot, SbVec3f(100, 0, 0), SbVec2f(2, 2), c.angle);
    bb.UpdateXfCache(kViewport, pRoot);
    const SbVec3f position = bb.GetPosition();
    bb.FaceTo(c.target, c.bUpright);
    const SbRotation first = XfOf(bb)->rotation.getValue();
    // A second FaceTo to the same target must leave the rotation as the first set it, and the
    // cached position must not move.
    bb.FaceTo(c.target, c.bUpright);
    EXPECT_TRUE(XfOf(bb)->rotation.getValue().equals(first, 1e-6f)) << "a repeated turn changes nothing";
    ExpectVec(bb.GetPosition(), position);

    SbVec3f normal, up;
    WorldFacing(bb, pRoot, normal, up);
    SbVec3f want = c.normal;
    // A zero expected normal means the quad must look straight at the target from its cached
    // position.
    if (want.length() == 0.0f) {
      want = c.target - position;
      want.normalize();
    }
    ExpectVec(normal, want);
    // The quad's top is checked only where a case gives it.
    if (c.up.length() > 0.0f) ExpectVec(up, c.up);
    pRoot->unref();
  }
}

TEST_F(BillboardTest, QuarterTurnTowardATargetAlongX) {
  TBillboard bb(m_pRoot, SbVec3f(100, 0, 0), SbVec2f(1, 1), 0.0f);
  bb.UpdateXfCache(kViewport, m_pRoot);
  ExpectVec(bb.GetPosition(), SbVec3f(100, 0, 0));
  ExpectVec(bb.GetDirection(), SbVec3f(0, -1, 0));
  // Facing +X from the starting direction -Y is a quarter turn about Z; the translation stays at
  // the built position.
  bb.FaceTo(SbVec3f(150, 0, 0), false);
  EXPECT_TRUE(XfOf(bb)->rotation.getValue().equals(SbRotation(SbVec3f(0, 0, 1), kHalfPi), 1e-6f));
  ExpectVec(XfOf(bb)->translation.getValue(), SbVec3f(100, 0, 0));

  // Hiding it afterwards leaves the cache and the turning as they were.
  bb.SetVisible(false);
  // Hidden, the target (100, -70, 0) lies straight along -Y from the cached position, the starting
  // direction, so the rotation goes back to identity.
  bb.FaceTo(SbVec3f(100, -70, 0), false);
  EXPECT_TRUE(XfOf(bb)->rotation.getValue().equals(SbRotation::identity(), 1e-6f));
  ExpectVec(bb.GetPosition(), SbVec3f(100, 0, 0));
}

}  // namespace
