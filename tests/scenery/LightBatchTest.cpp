#include <gtest/gtest.h>

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoFullPath.h>
#include <Inventor/SoOffscreenRenderer.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/misc/SoChildList.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/fields/SoSFTime.h>
#include <Inventor/nodes/SoBlinker.h>
#include <Inventor/nodes/SoComplexity.h>
#include <Inventor/nodes/SoDrawStyle.h>
#include <Inventor/nodes/SoEnvironment.h>
#include <Inventor/nodes/SoLevelOfDetail.h>
#include <Inventor/nodes/SoLightModel.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoMatrixTransform.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTexture2.h>
#include <Inventor/nodes/SoTransform.h>
#include <Inventor/sensors/SoSensorManager.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CommonCode/Billboards.h"
#include "LightFixture.h"
#include "SkyFixture.h"
#include "platform/CoinSystem.h"
#include "scenery/LightBars.h"
#include "scenery/LightBatch.h"
#include "scenery/Lights.h"
#include "scenery/TCalvert.h"
#include "scenery/TPapi.h"
#include "scenery/Sky.h"
#include "scenery/TSFL.h"

// Each light group drawn by its batch is compared with the same lights drawn
// one by one from the same place, as a switch over a level-of-detail node over
// a textured sprite and an outline square each: the same picture, pixel for
// pixel within a hair.
namespace {

const int kWidth = 320;
const int kHeight = 240;
const SbViewportRegion kViewport(kWidth, kHeight);

SoSFTime* RealTime() { return static_cast<SoSFTime*>(SoDB::getGlobalField("realTime")); }

// Moves the scene library's clock to t and runs its delay queue, not its
// timers: the library's own real-time timer would write the clock again.
void SetClock(double t) {
  RealTime()->setValue(SbTime(t));
  SoDB::getSensorManager()->processDelayQueue(FALSE);
  EXPECT_EQ(RealTime()->getValue().getValue(), t) << "the clock holds the time set";
}

// The one-by-one drawing of every light the batch shows at t, in its frame.
SoSeparator* OneByOne(const TLightBatch& batch, double t) {
  SoSeparator* pRoot = new SoSeparator;
  for (int i = 0; i < batch.GetCount(); ++i) {
    if (!batch.IsShown(i, t)) continue;
    SoSeparator* pSep = new SoSeparator;
    pRoot->addChild(pSep);
    SoMatrixTransform* pFrame = new SoMatrixTransform;
    pFrame->matrix = batch.GetFrame(i);
    pSep->addChild(pFrame);
    SoLevelOfDetail* pLOD = new SoLevelOfDetail;
    pLOD->screenArea.setValue(90.0f);
    pSep->addChild(pLOD);
    const int type = batch.GetType(i);
    TBillboard sprite(pLOD, batch.GetLocalPosition(i), batch.GetSize(i), 0.0f, g_pLightTextures[type]);
    sprite.GetTransform()->rotation = batch.GetSpriteRotation(i);
    TBillboard outline(pLOD, batch.GetLocalPosition(i), batch.GetSize(i) / 4.0f, 0.0f);
    outline.GetTransform()->rotation = batch.GetOutlineRotation(i);
    outline.GetDrawStyle()->style = SoDrawStyle::LINES;
    outline.GetDrawStyle()->lineWidth = 2.0f;
    outline.GetMaterial()->diffuseColor.setValue(LightColor(type));
    outline.GetLightModel()->model = SoLightModel::BASE_COLOR;
  }
  return pRoot;
}

// Every batch under root, in traversal order.
void Batches(SoNode* pNode, std::vector<TLightBatch*>& found) {
  if (pNode->isOfType(TLightBatch::getClassTypeId())) found.push_back(static_cast<TLightBatch*>(pNode));
  SoChildList* pChildren = pNode->getChildren();
  if (!pChildren) return;
  for (int i = 0; i < pChildren->getLength(); ++i) Batches((*pChildren)[i], found);
}

struct TagFrame {
  std::vector<unsigned char> Pixels;
  bool IsOk() const { return !Pixels.empty(); }
};

TagFrame Render(SoNode* pScene, const SbVec3f& eye, const SbVec3f& target, SoGLRenderAction::TransparencyType transparency,
                float farDistance = 5000.0f) {
  static SoOffscreenRenderer* s_pRenderer = new SoOffscreenRenderer(kViewport);
  s_pRenderer->getGLRenderAction()->setTransparencyType(transparency);
  SoSeparator* pFrame = new SoSeparator;
  pFrame->ref();
  SoPerspectiveCamera* pCamera = new SoPerspectiveCamera;
  pCamera->position.setValue(eye);
  pCamera->pointAt(target, SbVec3f(0, 0, 1));
  pCamera->nearDistance = 1.0f;
  pCamera->farDistance = farDistance;
  pCamera->aspectRatio = float(kWidth) / float(kHeight);
  pFrame->addChild(pCamera);
  pFrame->addChild(pScene);
  TagFrame frame;
  if (s_pRenderer->render(pFrame)) {
    const unsigned char* p = s_pRenderer->getBuffer();
    frame.Pixels.assign(p, p + kWidth * kHeight * 3);
  }
  pFrame->unref();
  return frame;
}

struct TagComparison {
  int nLit = 0;       // pixels not black in the batched frame
  int nDiffer = 0;    // pixels differing by more than a rounding step
  int nSprite = 0;    // pixels of the given sprite texel colour
  int nOutline = 0;   // pixels of the given outline colour
};

// Renders root as it stands, then again with each batch replaced by its
// lights drawn one by one, at time t, and compares the two frames.
TagComparison Compare(SoSeparator* pRoot, const SbVec3f& eye, const SbVec3f& target, double t, int spriteType,
                      SoGLRenderAction::TransparencyType transparency = SoGLRenderAction::BLEND,
                      float farDistance = 5000.0f) {
  TagComparison result;
  SetClock(t);
  const TagFrame batched = Render(pRoot, eye, target, transparency, farDistance);

  std::vector<TLightBatch*> batches;
  Batches(pRoot, batches);
  std::vector<std::pair<SoGroup*, int>> places;
  for (TLightBatch* pBatch : batches) {
    pBatch->ref();
    SoSearchAction search;
    search.setNode(pBatch);
    search.setSearchingAll(TRUE);
    search.apply(pRoot);
    SoFullPath* pPath = static_cast<SoFullPath*>(search.getPath());
    SoGroup* pParent = static_cast<SoGroup*>(pPath->getNodeFromTail(1));
    const int index = pPath->getIndexFromTail(0);
    pParent->replaceChild(index, OneByOne(*pBatch, t));
    places.emplace_back(pParent, index);
  }
  const TagFrame single = Render(pRoot, eye, target, transparency, farDistance);
  for (size_t k = 0; k < batches.size(); ++k) {
    places[k].first->replaceChild(places[k].second, batches[k]);
    batches[k]->unref();
  }

  if (!batched.IsOk() || !single.IsOk()) {
    ADD_FAILURE() << "off-screen render failed";
    return result;
  }
  const TagTexel texel = FixtureTexel(spriteType);
  const SbColor outline = LightColor(spriteType);
  for (int i = 0; i < kWidth * kHeight; ++i) {
    const unsigned char* a = &batched.Pixels[size_t(i) * 3];
    const unsigned char* b = &single.Pixels[size_t(i) * 3];
    if (a[0] || a[1] || a[2]) ++result.nLit;
    bool differ = false;
    for (int c = 0; c < 3; ++c) differ = differ || std::abs(int(a[c]) - int(b[c])) > 2;
    if (differ) ++result.nDiffer;
    if (std::abs(a[0] - texel.r) < 8 && std::abs(a[1] - texel.g) < 8 && std::abs(a[2] - texel.b) < 8) ++result.nSprite;
    if (std::abs(a[0] - int(outline[0] * 255)) < 8 && std::abs(a[1] - int(outline[1] * 255)) < 8 &&
        std::abs(a[2] - int(outline[2] * 255)) < 8)
      ++result.nOutline;
  }
  return result;
}

class LightBatchTest : public TLightSceneTest {
 protected:
  void SetUp() override {
    TLightSceneTest::SetUp();
    ASSERT_TRUE(InitCoinSystem());
    // The test sets the clock by hand: the library's own real-time sensor would reset it.
    SoDB::enableRealTimeSensor(FALSE);
    m_t0 = RealTime()->getValue().getValue();
  }
  void TearDown() override {
    SoDB::enableRealTimeSensor(TRUE);
    TLightSceneTest::TearDown();
  }
  // The runway's bright environment over a fresh group.
  SoSeparator* Group() {
    SoEnvironment* pEnv = new SoEnvironment;
    pEnv->ambientColor.setValue(1, 1, 1);
    pEnv->ambientIntensity = 5.0f;
    pEnv->setOverride(TRUE);
    m_pRoot->addChild(pEnv);
    SoSeparator* pGroup = new SoSeparator;
    m_pRoot->addChild(pGroup);
    return pGroup;
  }
  void ExpectSame(const TagComparison& c, int spriteType) {
    SCOPED_TRACE(spriteType);
    EXPECT_GT(c.nLit, 100) << "the group is in the frame";
    EXPECT_GT(c.nSprite, 20) << "near lights show their sprites";
    EXPECT_GT(c.nOutline, 20) << "far ones their outlines";
    EXPECT_LE(c.nDiffer, c.nLit / 1000 + 1) << "of " << c.nLit << " lit pixels";
  }

  double m_t0 = 0.0;
};

const SbVec3f kEye(-40, 25, 12);
const SbVec3f kTarget(250, 0, 0);

TEST_F(LightBatchTest, EachGroupBatchedDrawsWhatItsLightsDrawOneByOne) {
  struct TagCase {
    const char* name;
    int type;
    std::function<void(SoSeparator*)> build;
  } cases[] = {
      {"edge bar", ltWarmWhite,
       [](SoSeparator* g) { (new TLightBar(g, SbVec3f(0, 0, 1.25f), 0.0f, SbVec2f(5, 5), 40, 20, ltWarmWhite))->SwitchOn(true); }},
      {"threshold bar", ltGreen,
       [](SoSeparator* g) {
         auto* pBar = new TTwinLightBar(g, SbVec3f(0, 0, 1.25f), 0.0f, SbVec2f(5, 5), 40, 20, ltRed, ltGreen);
         pBar->SwitchOn(true);
         pBar->UpdateXfCache(kViewport, g);
         pBar->Update(kEye);
       }},
      {"Calvert", ltWhite,
       [](SoSeparator* g) { (new TCalvert(g, SbVec3f(0, 0, 3), SbVec2f(7.5f, 7.5f), 0.0f))->SwitchOn(true); }},
      {"sequenced flashers", ltWhite,
       [](SoSeparator* g) { (new TSFL(g, SbVec3f(0, 0, 3), SbVec2f(7.5f, 7.5f), 0.0f))->SwitchOn(true); }},
  };
  for (const TagCase& c : cases) {
    SCOPED_TRACE(c.name);
    m_pRoot->removeAllChildren();
    c.build(Group());
    ExpectSame(Compare(m_pRoot, kEye, kTarget, m_t0 + 1.0, c.type), c.type);
  }
}

TEST_F(LightBatchTest, PapiBatchedDrawsWhatItsLampsDrawOneByOne) {
  // Close enough for the lamps' sprites, at 4.5 degrees: two red, two white.
  // Laid as on the runway: lamps along +Y, lit toward -X.
  TPapi* pPapi = new TPapi(Group(), SbVec3f(0, 0, 3), SbVec2f(10, 10), -1.5707964f, false);
  pPapi->SwitchOn(true);
  pPapi->UpdateXfCache(kViewport, m_pRoot);
  const SbVec3f eye(-150, 13.5f, 3 + 150 * std::tan(4.5f * 3.14159265f / 180));
  pPapi->Update(eye);
  EXPECT_EQ(pPapi->GetZone(eye), 3);
  const TagComparison near = Compare(m_pRoot, eye, SbVec3f(0, 13.5f, 3), m_t0, ltRed);
  EXPECT_GT(near.nSprite, 50);
  EXPECT_GT(near.nLit, 500);
  EXPECT_LE(near.nDiffer, near.nLit / 1000 + 1);
  // Far: outlines.
  const SbVec3f far(-800, 13.5f, 3 + 800 * std::tan(4.5f * 3.14159265f / 180));
  pPapi->Update(far);
  const TagComparison outlines = Compare(m_pRoot, far, SbVec3f(0, 13.5f, 3), m_t0, ltRed);
  EXPECT_GT(outlines.nOutline, 2);
  EXPECT_EQ(outlines.nSprite, 0);
  EXPECT_LE(outlines.nDiffer, 2);
}

TEST_F(LightBatchTest, SequenceAndBlinkingShowTheSameLightsAsOneByOne) {
  SoSeparator* pGroup = Group();
  TSFL* pSFL = new TSFL(pGroup, SbVec3f(0, 0, 3), SbVec2f(7.5f, 7.5f), 0.0f);
  pSFL->SwitchOn(true);
  TFixedLight* pBeacon = new TFixedLight(pGroup, SbVec3f(30, 20, 5), SbVec2f(4, 4), ltWhite);
  pBeacon->SetBlinkSpeed(1.0f);
  pBeacon->SetBlink(true);
  std::set<int> flashers;
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    const double t = m_t0 + 0.35 * k;
    const TagComparison c = Compare(m_pRoot, kEye, kTarget, t, ltWhite);
    EXPECT_LE(c.nDiffer, c.nLit / 1000 + 1) << "of " << c.nLit;
    flashers.insert(pSFL->GetBlinker()->whichChild.getValue());
  }
  EXPECT_GT(flashers.size(), 3u) << "the sequence moved on between the frames";
}

// A sprite texture with a soft edge, as the archive's are: fully covering in
// the middle, fading out to the rim.
SoTexture2* SoftTexture() {
  SoTexture2* pSoft = new SoTexture2;
  pSoft->ref();
  std::vector<unsigned char> texels;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const float d = std::hypot(x - 3.5f, y - 3.5f) / 4.0f;
      texels.insert(texels.end(), {230, 240, 90, static_cast<unsigned char>(255 * std::max(0.0f, 1.0f - d))});
    }
  pSoft->image.setValue(SbVec2s(8, 8), 4, texels.data());
  return pSoft;
}

// Sprites with soft edges are transparent: the program's render action
// delays them and draws them farthest first, the batch's as it drew the
// single ones. (Where sprites of nearby lights lie in one plane and overlap,
// as the flat ones of an approach assembly do, which covers which is left to
// rounding, before as now; these rows have none.)
TEST_F(LightBatchTest, TransparentSpritesAreDelayedAndSortedAsTheSingleOnesWere) {
  SoTexture2* pSoft = SoftTexture();
  SoTexture2* pOpaque[2] = {g_pLightTextures[ltWarmWhite], g_pLightTextures[ltGreen]};
  g_pLightTextures[ltWarmWhite] = g_pLightTextures[ltGreen] = pSoft;
  // Each group alone, then both: the action sorts the sprites of two batches
  // in among each other, as it sorted the single lights.
  for (int group = 0; group < 3; ++group) {
    m_pRoot->removeAllChildren();
    if (group != 1) {
      (new TLightBar(Group(), SbVec3f(0, 10, 1.25f), 0.0f, SbVec2f(5, 5), 40, 20, ltWarmWhite))->SwitchOn(true);
    }
    if (group != 0) {
      auto* pTwins = new TTwinLightBar(Group(), SbVec3f(40, -20, 1.25f), 1.5707964f, SbVec2f(5, 5), 6, 7.5f, ltRed, ltGreen);
      pTwins->SwitchOn(true);
      pTwins->UpdateXfCache(kViewport, m_pRoot);
      pTwins->Update(kEye);
    }
    for (SoGLRenderAction::TransparencyType type :
         {SoGLRenderAction::BLEND, SoGLRenderAction::SORTED_OBJECT_SORTED_TRIANGLE_BLEND}) {
      SCOPED_TRACE(testing::Message() << group << ", transparency " << type);
      const TagComparison c = Compare(m_pRoot, kEye, kTarget, m_t0, group == 0 ? ltWarmWhite : ltGreen, type);
      EXPECT_GT(c.nLit, 100);
      EXPECT_LE(c.nDiffer, c.nLit / 1000 + 1) << "of " << c.nLit;
    }
  }
  g_pLightTextures[ltWarmWhite] = pOpaque[0];
  g_pLightTextures[ltGreen] = pOpaque[1];
  pSoft->unref();
}

// Seen along +X: a light in the middle, one whose centre lies just beyond the
// frame's side while its sprite reaches in, and one behind the eye. The
// sprites out of sight are left out of the sort; the one reaching in is not.
TEST_F(LightBatchTest, SpritesReachingIntoTheViewFromBeyondItsSideAreDrawn) {
  const float d = 50.0f;
  const float halfWidth = d * std::tan(0.7853982f / 2) * float(kWidth) / float(kHeight);
  SoTexture2* pSoft = SoftTexture();
  SoTexture2* pOpaque = g_pLightTextures[ltWhite];
  g_pLightTextures[ltWhite] = pSoft;
  SoSeparator* pGroup = Group();
  for (const SbVec3f& at : {SbVec3f(d, 0, 0), SbVec3f(d, halfWidth + 0.5f, 0), SbVec3f(-d, 0, 0)})
    (new TFixedLight(pGroup, at, SbVec2f(6, 6), ltWhite))->SwitchOn(true);
  for (SoGLRenderAction::TransparencyType type :
       {SoGLRenderAction::BLEND, SoGLRenderAction::SORTED_OBJECT_SORTED_TRIANGLE_BLEND}) {
    SCOPED_TRACE(type);
    const TagComparison c = Compare(m_pRoot, SbVec3f(0, 0, 0), SbVec3f(100, 0, 0), m_t0, ltWhite, type);
    EXPECT_GT(c.nLit, 300);
    EXPECT_LE(c.nDiffer, c.nLit / 1000 + 1) << "of " << c.nLit;
  }
  g_pLightTextures[ltWhite] = pOpaque;
  pSoft->unref();
}

// Around the distance where the outline takes over, with the program's
// complexity and the library's default: the batch picks the look the
// level-of-detail node picks, light by light.
TEST_F(LightBatchTest, LookChangesAtTheLevelOfDetailNodesThreshold) {
  for (float complexity : {0.5f, 0.75f}) {
    SCOPED_TRACE(complexity);
    m_pRoot->removeAllChildren();
    SoComplexity* pComplexity = new SoComplexity;
    pComplexity->value = complexity;
    m_pRoot->addChild(pComplexity);
    SoSeparator* pGroup = Group();
    // A slanting row from 100 m to 180 m away: the threshold lies at about
    // 120 m, or 135 m with more complexity.
    for (int i = 0; i < 80; ++i) new TLight(pGroup, SbVec3f(-40.0f + i, 100.0f + i, 0), SbVec2f(4, 4), ltRed);
    const TagComparison c = Compare(m_pRoot, SbVec3f(0, 0, 0), SbVec3f(0, 140, 0), m_t0, ltRed);
    EXPECT_GT(c.nSprite, 20);
    EXPECT_GT(c.nOutline, 20);
    EXPECT_LE(c.nDiffer, c.nLit / 1000 + 1) << "of " << c.nLit;
  }
}


// A translucent texture of one colour: every texel half covering.
SoTexture2* Translucent(unsigned char r, unsigned char g, unsigned char b) {
  SoTexture2* pTex = new SoTexture2;
  pTex->ref();
  std::vector<unsigned char> texels;
  for (int i = 0; i < 4; ++i) texels.insert(texels.end(), {r, g, b, 128});
  pTex->image.setValue(SbVec2s(2, 2), 4, texels.data());
  return pTex;
}

// Two soft sprites of one group, the near one built first, seen one behind the
// other in the program's sorted transparency: where they overlap the near one
// is blended over the far one, as the single lights were.
TEST_F(LightBatchTest, OverlappingSpritesOfAGroupAreDrawnFarToNear) {
  SoTexture2* pRed = Translucent(255, 0, 0);
  SoTexture2* pGreen = Translucent(0, 255, 0);
  SoTexture2* pOpaque[2] = {g_pLightTextures[ltRed], g_pLightTextures[ltGreen]};
  g_pLightTextures[ltRed] = pRed;
  g_pLightTextures[ltGreen] = pGreen;
  SoLightModel* pUnlit = new SoLightModel;
  pUnlit->model = SoLightModel::BASE_COLOR;
  m_pRoot->addChild(pUnlit);
  SoSeparator* pGroup = new SoSeparator;
  m_pRoot->addChild(pGroup);
  // Both face -Y, toward the eye; the near one 30 m nearer.
  TLight nearLight(pGroup, SbVec3f(0.5f, -30, 0), SbVec2f(6, 6), ltGreen);
  TLight farLight(pGroup, SbVec3f(0, 0, 0), SbVec2f(12, 12), ltRed);
  ASSERT_EQ(nearLight.GetBatch(), farLight.GetBatch());
  SetClock(m_t0);
  // Every frame is sorted again, not only the first.
  for (int nFrame = 0; nFrame < 2; ++nFrame) {
    SCOPED_TRACE(nFrame);
    const TagFrame frame = Render(m_pRoot, SbVec3f(0, -60, 0), SbVec3f(0, 0, 0),
                                  SoGLRenderAction::SORTED_OBJECT_SORTED_TRIANGLE_BLEND);
    ASSERT_TRUE(frame.IsOk());
    // Far over black: half red; near over that: half green over a quarter red.
    const unsigned char* p = &frame.Pixels[(size_t(kHeight / 2) * kWidth + kWidth / 2) * 3];
    EXPECT_NEAR(p[0], 64, 4);
    EXPECT_NEAR(p[1], 128, 4);
    EXPECT_NEAR(p[2], 0, 4);
  }
  g_pLightTextures[ltRed] = pOpaque[0];
  g_pLightTextures[ltGreen] = pOpaque[1];
  pRed->unref();
  pGreen->unref();
}

// The sky's half-transparent cloud ceiling is sorted with the sprites as one
// more transparent object: seen through it from above, from below looking
// level, looking up from the ground and on the approach, the approach lights
// and a row of edge lights look as their single lights did, with the sky
// built and placed as the program places it for the eye.
TEST_F(LightBatchTest, LightsBelowAndThroughTheCloudCeilingLookAsTheSingleOnesDid) {
  SoTexture2* pSoft = SoftTexture();
  SoTexture2* pOpaque[2] = {g_pLightTextures[ltWhite], g_pLightTextures[ltWarmWhite]};
  g_pLightTextures[ltWhite] = g_pLightTextures[ltWarmWhite] = pSoft;
  TSky* pSky = nullptr;
  {
    TSkyArchive textures;
    pSky = new TSky(m_pRoot, 40000.0, 5000.0, 2);
  }
  pSky->GetCeiling()->SetVisible(true);
  SoSeparator* pGroup = Group();
  (new TSFL(pGroup, SbVec3f(0, 0, 3), SbVec2f(7.5f, 7.5f), 0.0f))->SwitchOn(true);
  (new TLightBar(pGroup, SbVec3f(0, 10, 1.25f), 0.0f, SbVec2f(5, 5), 40, 20, ltWarmWhite))->SwitchOn(true);
  // The ceiling stands at 1500 m.
  const struct {
    const char* name;
    SbVec3f eye, target;
  } views[] = {
      {"through it from above", SbVec3f(-500, 0, 2500), SbVec3f(450, 0, 0)},
      {"level on the ground", SbVec3f(-40, 25, 2), SbVec3f(250, 0, 5)},
      {"looking up 11 degrees", SbVec3f(-40, 0, 2), SbVec3f(250, 0, 60)},
      {"looking up 28 degrees", SbVec3f(-40, 0, 2), SbVec3f(250, 0, 150)},
      {"on the approach", SbVec3f(-1500, 0, 300), SbVec3f(300, 0, 0)},
      {"from beyond the lights", SbVec3f(1500, 30, 2), SbVec3f(0, 0, 100)},
  };
  for (const auto& v : views) {
    SCOPED_TRACE(v.name);
    pSky->Update(v.eye);
    const TagComparison c = Compare(m_pRoot, v.eye, v.target, m_t0, ltWhite,
                                    SoGLRenderAction::SORTED_OBJECT_SORTED_TRIANGLE_BLEND, 100000.0f);
    EXPECT_GT(c.nLit, 1000) << "the ceiling is in the frame";
    EXPECT_LE(c.nDiffer, c.nLit / 1000 + 1) << "of " << c.nLit;
  }
  g_pLightTextures[ltWhite] = pOpaque[0];
  g_pLightTextures[ltWarmWhite] = pOpaque[1];
  pSoft->unref();
}

// The spans, in samples, of the whole runs of a sequence of states (the
// first and last run may be cut short and are left out).
struct TagRun {
  bool bState;
  int nLength;
};
std::vector<TagRun> WholeRuns(const std::vector<bool>& states) {
  std::vector<TagRun> runs;
  size_t begin = 0;
  for (size_t i = 1; i <= states.size(); ++i) {
    if (i < states.size() && states[i] == states[begin]) continue;
    if (begin > 0 && i < states.size()) runs.push_back({states[begin], int(i - begin)});
    begin = i;
  }
  return runs;
}

// The aircraft's two anti-collision lights, a 1 m and a 0.5 m fixed light at
// 1.05 and 1.55 cycles a second, drawn at chosen instants of the scene
// library's clock: each is lit for half its own cycle, then dark for half.
TEST_F(LightBatchTest, BlinkingLightsAreLitHalfOfEachCycleOfTheirOwnSpeed) {
  SoSeparator* pGroup = Group();
  const float speeds[2] = {1.05f, 1.55f};
  TFixedLight* pLights[2] = {new TFixedLight(pGroup, SbVec3f(-2, 0, 0), SbVec2f(1, 1), ltWhite),
                             new TFixedLight(pGroup, SbVec3f(2, 0, 0), SbVec2f(0.5f, 0.5f), ltWhite)};
  for (int k = 0; k < 2; ++k) {
    pLights[k]->SetBlinkSpeed(speeds[k]);
    pLights[k]->SetBlink(false);
    pLights[k]->SwitchOn(true);
    pLights[k]->SetBlink(true);
  }
  // Each light alone in its half of a small frame, seen head-on.
  const int w = 64, h = 32;
  SoOffscreenRenderer renderer{SbViewportRegion(w, h)};
  SoSeparator* pFrame = new SoSeparator;
  pFrame->ref();
  SoPerspectiveCamera* pCamera = new SoPerspectiveCamera;
  pCamera->position.setValue(0, -6, 0);
  pCamera->pointAt(SbVec3f(0, 0, 0), SbVec3f(0, 0, 1));
  pCamera->aspectRatio = float(w) / float(h);
  pFrame->addChild(pCamera);
  pFrame->addChild(m_pRoot);

  const double t0 = 1000.0, dt = 0.004;
  const int n = 750;  // 3 s
  std::vector<bool> lit[2];
  for (int i = 0; i < n; ++i) {
    SetClock(t0 + i * dt);
    ASSERT_TRUE(renderer.render(pFrame));
    const unsigned char* p = renderer.getBuffer();
    bool half[2] = {false, false};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x, p += 3)
        if (p[0] || p[1] || p[2]) half[x < w / 2 ? 0 : 1] = true;
    for (int k = 0; k < 2; ++k) lit[k].push_back(half[k]);
  }
  pFrame->unref();

  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(speeds[k]);
    const std::vector<TagRun> runs = WholeRuns(lit[k]);
    ASSERT_GE(runs.size(), 3u);
    // Half a cycle, to within the sampling step either way.
    const double half = 0.5 / speeds[k];
    for (const TagRun& run : runs) {
      EXPECT_NEAR(run.nLength * dt, half, dt + 1e-9) << (run.bState ? "lit" : "dark");
    }
  }
}

}  // namespace
