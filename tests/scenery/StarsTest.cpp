/*
 * Tests the sky objects: the sun and moon discs and the random star field. Each is built under a
 * referenced root from the scene fixture, with the sky archive supplying textures. The disc tests
 * check the node layout (an environment node, then the billboard's switch), the texture id and
 * visibility toggling. They also check that UpdateXfCache followed by FaceViewer turns each quad
 * toward any viewer point. The star tests pin the tick count through SetTickCountSource so the
 * field's seed is known, then replay the same random draws to predict every point; death tests
 * cover a null root, a null data banker and a missing texture.
 */
#include <gtest/gtest.h>

#include <Inventor/SbViewportRegion.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoDrawStyle.h>
#include <Inventor/nodes/SoEnvironment.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoPointSet.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>

#include <cmath>
#include <vector>

#include "CommonCode/Billboards.h"
#include "SceneFixture.h"
#include "SkyFixture.h"
#include "archive/DataBanker.h"
#include "platform/System.h"
#include "scenery/Stars.h"

namespace {

const double kPi = 3.14159265358979323846;

// The tick count FixedTicks hands out; a test sets it before building a TStarSky so the star
// field's seed is fixed.
uint32_t s_nTicks = 0;
uint32_t FixedTicks() { return s_nTicks; }

class StarsTest : public TSceneTest {
 protected:
  void TearDown() override {
    // Puts the tick source back before the base tear-down, so a fixed source installed by one test
    // cannot reach the next.
    SetTickCountSource(nullptr);
    TSceneTest::TearDown();
  }

  // A member, so it lives for the whole test; the death test shows that a TSkyArchive holding only
  // id 5610 is enough for the sun but not for the moon.
  TSkyArchive m_Archive;
};

// The sun and the moon differ only in their texture.
template <class TDisc>
void ExpectDisc(SoSeparator* pRoot, SbVec3f position, SbVec2f size, int id) {
  // pRoot must start empty, because the first check expects the disc's root to be its only child.
  TDisc disc(pRoot, position, size);
  ASSERT_EQ(pRoot->getNumChildren(), 1);
  EXPECT_EQ(pRoot->getChild(0), disc.GetRoot());
  ASSERT_EQ(disc.GetRoot()->getNumChildren(), 2);
  EXPECT_EQ(disc.GetRoot()->getChild(0), disc.GetEnvironment());
  EXPECT_EQ(disc.GetRoot()->getChild(1), disc.GetBillboard()->GetSwitch());
  EXPECT_EQ(disc.GetEnvironment()->ambientColor.getValue(), SbColor(1, 1, 1));
  EXPECT_FLOAT_EQ(disc.GetEnvironment()->ambientIntensity.getValue(), 4.0f);
  EXPECT_FALSE(disc.GetEnvironment()->isOverride());

  const TBillboard& bb = *disc.GetBillboard();
  EXPECT_EQ(SkyTextureId(QuadTexture(bb)), id);
  // Tolerance 0: the quad must be centred exactly on the given position.
  ExpectVecNear(QuadCentre(bb), position, 0.0f);
  EXPECT_EQ(QuadSize(bb), size);
  // The switch stays the disc root's second child, so hiding leaves the environment node in place
  // under the disc.
  EXPECT_EQ(bb.GetSwitch()->whichChild.getValue(), SO_SWITCH_ALL) << "a new disc is shown";

  // Hiding touches the billboard alone; the environment stays scoped under the disc.
  disc.SetVisible(false);
  EXPECT_EQ(bb.GetSwitch()->whichChild.getValue(), SO_SWITCH_NONE);
  EXPECT_EQ(disc.GetRoot()->getChild(0), disc.GetEnvironment());
  disc.SetVisible(true);
  EXPECT_EQ(bb.GetSwitch()->whichChild.getValue(), SO_SWITCH_ALL);
}

TEST_F(StarsTest, SunAndMoonAreShownDiscsUnderTheirOwnLight) {
  {
    SCOPED_TRACE("sun");
    // The sun must carry texture id 5610 and the moon 5620.
    ExpectDisc<TSun>(m_pRoot, SbVec3f(20000, 0, 12000), SbVec2f(6000, 6000), 5610);
  }
  // Emptied because ExpectDisc requires the new disc to be the root's only child.
  m_pRoot->removeAllChildren();
  {
    SCOPED_TRACE("moon");
    ExpectDisc<TMoon>(m_pRoot, SbVec3f(20000, 0, 3000), SbVec2f(3000, 3000), 5620);
  }
}

TEST_F(StarsTest, SunAndMoonTurnFullyTowardTheViewer) {
  TSun sun(m_pRoot, SbVec3f(20000, 0, 12000), SbVec2f(6000, 6000));
  TMoon moon(m_pRoot, SbVec3f(20000, 0, 3000), SbVec2f(3000, 3000));
  const SbViewportRegion viewport(640, 480);
  // Both transform caches are filled once, before any FaceViewer call in the loop below.
  sun.UpdateXfCache(viewport, m_pRoot);
  moon.UpdateXfCache(viewport, m_pRoot);

  struct {
    SbVec3f viewer;
    SbVec3f sunNormal;  // zero: toward the viewer
  } cases[] = {
      {SbVec3f(20000, 0, 0), SbVec3f(0, 0, -1)},  // right below the sun: the disc faces straight down
      {SbVec3f(-25, -30, 75), SbVec3f(0, 0, 0)},
      {SbVec3f(5000, 9000, 20000), SbVec3f(0, 0, 0)},
  };
  // For each viewer, each disc's front normal must equal the unit vector from the quad's centre to
  // the viewer. For viewer (20000,0,0) and the sun at (20000,0,12000), that vector is (0,0,-1),
  // which the first case also checks explicitly.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.viewer[0]);
    sun.FaceViewer(c.viewer);
    moon.FaceViewer(c.viewer);
    for (TBillboard* pBB : {sun.GetBillboard(), moon.GetBillboard()}) {
      SbVec3f toViewer = c.viewer - QuadCentre(*pBB);
      toViewer.normalize();
      ExpectVecNear(FrontNormal(*pBB, m_pRoot), toViewer, 1e-4f);
    }
    // A zero sunNormal marks a case with no extra check.
    if (c.sunNormal.length() > 0) ExpectVecNear(FrontNormal(*sun.GetBillboard(), m_pRoot), c.sunNormal, 1e-5f);
  }
}

// Returns the points of the last SoCoordinate3 child of the star root, or an empty vector if there
// is none; the field tests compare these directly.
std::vector<SbVec3f> StarPoints(const TStarSky& stars) {
  SoSeparator* pRoot = stars.GetRoot();
  std::vector<SbVec3f> points;
  for (int i = 0; i < pRoot->getNumChildren(); ++i)
    if (pRoot->getChild(i)->isOfType(SoCoordinate3::getClassTypeId())) {
      auto* pCoords = static_cast<SoCoordinate3*>(pRoot->getChild(i));
      points.assign(pCoords->point.getValues(0), pCoords->point.getValues(0) + pCoords->point.getNum());
    }
  return points;
}

TEST_F(StarsTest, FiftyGreyStarsOnABandAroundTheOrigin) {
  SetTickCountSource(FixedTicks);
  s_nTicks = 123456;
  TStarSky stars(m_pRoot, SbVec3f(0, 0, 0), 80000.0f);

  ASSERT_EQ(m_pRoot->getNumChildren(), 1);
  EXPECT_EQ(m_pRoot->getChild(0), stars.GetSwitch());
  EXPECT_EQ(stars.GetSwitch()->whichChild.getValue(), SO_SWITCH_NONE) << "stars start hidden";
  SoSeparator* pRoot = stars.GetRoot();
  // Five children in this order: environment, material, draw style, coordinates (read through
  // StarPoints) and the point set.
  ASSERT_EQ(pRoot->getNumChildren(), 5);
  auto* pEnv = static_cast<SoEnvironment*>(pRoot->getChild(0));
  ASSERT_TRUE(pEnv->isOfType(SoEnvironment::getClassTypeId()));
  EXPECT_EQ(pEnv->ambientColor.getValue(), SbColor(0.5f, 0.5f, 0.5f));
  EXPECT_FLOAT_EQ(pEnv->ambientIntensity.getValue(), 0.1f);
  auto* pMat = static_cast<SoMaterial*>(pRoot->getChild(1));
  ASSERT_TRUE(pMat->isOfType(SoMaterial::getClassTypeId()));
  EXPECT_EQ(pMat->diffuseColor[0], SbColor(0.5f, 0.5f, 0.5f));
  auto* pDS = static_cast<SoDrawStyle*>(pRoot->getChild(2));
  ASSERT_TRUE(pDS->isOfType(SoDrawStyle::getClassTypeId()));
  EXPECT_EQ(pDS->pointSize.getValue(), 0.0f);
  EXPECT_TRUE(pRoot->getChild(4)->isOfType(SoPointSet::getClassTypeId()));

  const std::vector<SbVec3f> points = StarPoints(stars);
  ASSERT_EQ(points.size(), 50u);
  // Replays the seed the star sky took from the fixed tick count, so RandomUnit yields the same
  // draws in the same order.
  SeedRandom15(123456);
  for (size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE(i);
    const SbVec3f& p = points[i];
    // Every star lies 80000 from the centre in x and y; only its height varies, from 0 at
    // elevation 0 up to 80000 at pi/2.
    EXPECT_NEAR(std::hypot(p[0], p[1]), 80000.0, 0.02);
    EXPECT_GE(p[2], 0.0f);
    EXPECT_LE(p[2], 80000.0f);
    // Elevation drawn first, bearing second.
    const double a = RandomUnit() * kPi * 0.5;
    const double b = RandomUnit() * 2.0 * kPi;
    // For example, a = 0 and b = pi/2 give (0, 80000, 0); the 0.02 tolerance absorbs float
    // rounding at this radius.
    ExpectVecNear(p, SbVec3f(float(80000 * std::cos(b)), float(80000 * std::sin(b)), float(80000 * std::sin(a))), 0.02f);
  }
}

TEST_F(StarsTest, TickCountSeedsTheStarFieldAndTheCentreMovesIt) {
  SetTickCountSource(FixedTicks);
  struct {
    uint32_t ticks;
    SbVec3f centre;
  } runs[] = {{1000, SbVec3f(0, 0, 0)}, {1000, SbVec3f(0, 0, 0)}, {1001, SbVec3f(0, 0, 0)}, {1000, SbVec3f(100, -200, 50)}};
  std::vector<SbVec3f> fields[4];
  for (int r = 0; r < 4; ++r) {
    s_nTicks = runs[r].ticks;
    // Each run adds another star sky under m_pRoot; StarPoints reads the temporary before it is
    // destroyed.
    fields[r] = StarPoints(TStarSky(m_pRoot, runs[r].centre, 500.0f));
    ASSERT_EQ(fields[r].size(), 50u);
  }
  EXPECT_EQ(fields[0], fields[1]) << "the same tick count gives the same sky";
  EXPECT_NE(fields[0], fields[2]) << "another tick count gives another sky";
  // Moving the centre shifts every star by the same offset, so run 3 is run 0 translated.
  for (size_t i = 0; i < 50; ++i) ExpectVecNear(fields[3][i], fields[0][i] + SbVec3f(100, -200, 50), 1e-3f);
}

TEST_F(StarsTest, StarsShowAndHide) {
  TStarSky stars(m_pRoot, SbVec3f(0, 0, 0), 80000.0f);
  for (bool show : {true, false, true}) {
    stars.SetVisible(show);
    EXPECT_EQ(stars.GetSwitch()->whichChild.getValue(), show ? SO_SWITCH_ALL : SO_SWITCH_NONE);
  }
}

TEST_F(StarsTest, MissingGroupOrTexturesAreFatal) {
  // Each expected message matches the assert text and the start of the source file name.
  // EXPECT_DEATH runs its statement in a child, so nulling g_pDataBanker below does not affect
  // this process.
  EXPECT_DEATH(TSun(nullptr, SbVec3f(0, 0, 0), SbVec2f(1, 1)), "Assertion failed: pRoot, file Stars");
  EXPECT_DEATH(TMoon(nullptr, SbVec3f(0, 0, 0), SbVec2f(1, 1)), "Assertion failed: pRoot, file Stars");
  EXPECT_DEATH(TStarSky(nullptr, SbVec3f(0, 0, 0), 1.0f), "Assertion failed: pRoot, file Stars");
  EXPECT_DEATH(
      {
        g_pDataBanker = nullptr;
        TSun(m_pRoot, SbVec3f(0, 0, 0), SbVec2f(1, 1));
      },
      "Assertion failed: g_pDataBanker, file Stars");
  // With only the sun's texture id in the archive, the moon's texture lookup fails its pTex
  // assert.
  EXPECT_DEATH(
      {
        TSkyArchive sunOnly({5610});
        TMoon(m_pRoot, SbVec3f(0, 0, 0), SbVec2f(1, 1));
      },
      "Assertion failed: pTex, file Stars");
}

}  // namespace
