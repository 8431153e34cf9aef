/*
 * Checks that TClouds hangs a given number of cloud billboards under a group, placed and sized by
 * random draws scaled from a base corner. It also covers texturing from the sky archive by a flag
 * and turning the clouds toward a viewer. Quads are read back through fixture helpers for centre,
 * size, texture and front normal. One test reseeds the generator with the build's second and
 * replays the draws, which shows that a layer's randomness follows the clock second it was built
 * in.
 */
#include <gtest/gtest.h>

#include <Inventor/SbViewportRegion.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTransform.h>

#include <ctime>

#include "CommonCode/Billboards.h"
#include "SceneFixture.h"
#include "SkyFixture.h"
#include "archive/DataBanker.h"
#include "platform/System.h"
#include "scenery/Clouds.h"

namespace {

class CloudTest : public TSceneTest {
 protected:
  // The default archive serves both texture ids the tests expect, 5551 and 5552.
  TSkyArchive m_Archive;
};

TEST_F(CloudTest, LayerFillsItsScaledBoxWithWideClouds) {
  // Non-alt texture, base corner, 10 clouds, scale 5.
  TClouds layer(false, m_pRoot, SbVec3f(10000, 15000, 2000), 10, 5.0);

  const TVecPtrBillboards& clouds = layer.GetBillboards();
  ASSERT_EQ(clouds.size(), 10u);
  ASSERT_EQ(m_pRoot->getNumChildren(), 10);
  for (size_t i = 0; i < clouds.size(); ++i) {
    SCOPED_TRACE(i);
    const TBillboard& bb = *clouds[i];
    EXPECT_EQ(m_pRoot->getChild(int(i)), bb.GetSwitch()) << "clouds hang in build order";
    EXPECT_EQ(bb.GetSwitch()->whichChild.getValue(), SO_SWITCH_ALL);
    const SbVec3f c = QuadCentre(bb);
    // Bounds are base plus draw times 5: x from 10000 to 35000, y from 15000 to 20000 and z from
    // 2000 to 4500; widths (1500 to 2500) * 5 and heights (300 to 1300) * 5.
    EXPECT_GE(c[0], 10000.0f);
    EXPECT_LE(c[0], 35000.0f);
    EXPECT_GE(c[1], 15000.0f);
    EXPECT_LE(c[1], 20000.0f);
    EXPECT_GE(c[2], 2000.0f);
    EXPECT_LE(c[2], 4500.0f);
    const SbVec2f size = QuadSize(bb);
    EXPECT_GE(size[0], 7500.0f);
    EXPECT_LE(size[0], 12500.0f);
    EXPECT_GE(size[1], 1500.0f);
    EXPECT_LE(size[1], 6500.0f);
    // The smallest width draw, 1500, exceeds the largest height draw, 1300, so every cloud is
    // wider than tall.
    EXPECT_GT(size[0], size[1]);
    EXPECT_EQ(SkyTextureId(QuadTexture(bb)), 5551);
    if (i > 0) {
      // Texture nodes are compared by pointer, so equal ids must still come from distinct nodes.
      EXPECT_NE(QuadTexture(bb), QuadTexture(*clouds[i - 1])) << "each cloud has its own texture node";
    }
  }
}

TEST_F(CloudTest, LayersOfOneSecondShareTheDrawsOfThatSecond) {
  const SbVec3f bases[2] = {SbVec3f(10000, 15000, 2000), SbVec3f(-10000, -15000, 500)};
  const double scales[2] = {5.0, 2.0};
  // Retried if the clock ticks over between the two builds.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const time_t t0 = std::time(nullptr);
    TClouds first(false, m_pRoot, bases[0], 4, scales[0]);
    TClouds second(true, m_pRoot, bases[1], 4, scales[1]);
    // If the second changed, the two layers may have seeded differently, so the replay below would
    // not hold.
    if (std::time(nullptr) != t0) continue;

    // Reseeding with the build's second replays the draws both layers made.
    SeedRandom15(unsigned(t0));
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      // Drawn per cloud in the order x, y, z, height, width.
      const double x = RandomUnit() * 5000, y = RandomUnit() * 1000, z = RandomUnit() * 500;
      const double h = RandomUnit() * 1000 + 300, w = RandomUnit() * 1000 + 1500;
      const TClouds* layers[2] = {&first, &second};
      for (int k = 0; k < 2; ++k) {
        const float s = float(scales[k]);
        const TBillboard& bb = *layers[k]->GetBillboards()[i];
        // Cloud i of each layer takes the same draws, offset from that layer's own base and scaled
        // by its own scale.
        ExpectVecNear(QuadCentre(bb), bases[k] + SbVec3f(float(x), float(y), float(z)) * s, 0.01f);
        const SbVec2f size = QuadSize(bb);
        EXPECT_NEAR(size[0], w * s, 0.01);
        EXPECT_NEAR(size[1], h * s, 0.01);
      }
    }
    return;
  }
  FAIL() << "the clock never stood still for two builds";
}

TEST_F(CloudTest, TextureFollowsTheFlag) {
  struct {
    bool bAlt;
    int id;
  } cases[] = {{false, 5551}, {true, 5552}};
  for (const auto& c : cases) {
    TClouds layer(c.bAlt, m_pRoot, SbVec3f(0, 0, 0), 2, 1.0);
    EXPECT_EQ(layer.IsAltTexture(), c.bAlt);
    for (TBillboard* pBB : layer.GetBillboards()) EXPECT_EQ(SkyTextureId(QuadTexture(*pBB)), c.id) << c.bAlt;
  }
}

TEST_F(CloudTest, EmptyLayerBuildsNothingAndAsksForNoTexture) {
  g_pDataBanker = nullptr;  // a cloud would stop at the missing data banker
  // Zero and negative counts both must build no cloud.
  for (int count : {0, -3}) {
    TClouds layer(false, m_pRoot, SbVec3f(0, 0, 0), count, 5.0);
    EXPECT_TRUE(layer.GetBillboards().empty());
    // On an empty layer these calls must not reach the missing data banker or add any node.
    layer.UpdateXfCache(SbViewportRegion(640, 480), m_pRoot);
    layer.FaceViewer(SbVec3f(1, 2, 3), false);
  }
  EXPECT_EQ(m_pRoot->getNumChildren(), 0);
}

TEST_F(CloudTest, CloudsTurnFreelyTowardTheViewer) {
  // The layer hangs below a moved and turned frame, as under a sub-root transform.
  SoTransform* pXf = new SoTransform;
  pXf->translation.setValue(-500, 250, 10);
  pXf->rotation.setValue(SbVec3f(0, 0, 1), 0.35f);
  m_pRoot->addChild(pXf);
  SoSwitch* pSwitch = new SoSwitch;
  pSwitch->whichChild = SO_SWITCH_ALL;
  m_pRoot->addChild(pSwitch);
  TClouds layer(false, pSwitch, SbVec3f(1000, 2000, 1500), 5, 1.0);
  // World transforms go through the moved and turned frame, so the cache is filled before facing.
  layer.UpdateXfCache(SbViewportRegion(640, 480), m_pRoot);

  for (const SbVec3f viewer : {SbVec3f(0, 0, 0), SbVec3f(2000, 2500, 30000), SbVec3f(-8000, 9000, 300)}) {
    layer.FaceViewer(viewer, false);
    for (TBillboard* pBB : layer.GetBillboards()) {
      SbVec3f toViewer = viewer - pBB->GetPosition();
      toViewer.normalize();
      // Viewers include one far overhead, so each front normal must tilt as well as turn to point
      // at the viewer.
      ExpectVecNear(FrontNormal(*pBB, m_pRoot), toViewer, 1e-4f);
    }
  }
}

TEST_F(CloudTest, MissingGroupOrTexturesAreFatal) {
  // Each death statement runs in a child process, so nulling g_pDataBanker or swapping the archive
  // there leaves the fixture intact.
  EXPECT_DEATH(TClouds(false, nullptr, SbVec3f(0, 0, 0), 1, 1.0), "Assertion failed: m_pRoot, file Clouds");
  EXPECT_DEATH(
      {
        g_pDataBanker = nullptr;
        TClouds(false, m_pRoot, SbVec3f(0, 0, 0), 1, 1.0);
      },
      "Assertion failed: g_pDataBanker, file Clouds");
  // This archive lacks 5552, so asking for the alt texture trips the pTex assertion.
  EXPECT_DEATH(
      {
        TSkyArchive noAlt({5551});
        TClouds(true, m_pRoot, SbVec3f(0, 0, 0), 1, 1.0);
      },
      "Assertion failed: pTex, file Clouds");
}

}  // namespace
