/*
 * Tests the SoSkyNode extension node: its registration with the scene library's type system, its
 * four fields and their defaults, reading and writing it in scene text, and how it draws. The
 * suite setup initialises the library and registers the class once per process, while the
 * registration death test relies on a child process where nothing has registered it. RenderBand
 * builds a camera scene with a callback that turns the depth test off, then the sky node, then a
 * probe that records whether the depth test is on again, plus optional cubes before or after. The
 * tests inspect the off-screen RGB frame that results.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/fields/SoFieldData.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoCube.h>
#include <Inventor/nodes/SoLightModel.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTransform.h>

#include <cmath>
#include <string>
#include <vector>

#include "SkyFixture.h"
#include "TestSupport.h"
#include "archive/SceneReader.h"
#include "platform/CoinSystem.h"
#include "scenery/SoSkyNode.h"

namespace {

// Runs in a fresh process of its own, where nothing has registered the class.
TEST(SkyNodeRegistration, NodeBeforeRegistrationIsFatal) {
  // The statement runs in a child process, so creating the node before initClass hits the
  // assertion that the type id is set, without disturbing the registered type in the parent.
  EXPECT_DEATH(
      {
        InitCoinSystem();
        new SoSkyNode;
      },
      "Assertion failed: classTypeId != SoType::badType\\(\\), file SoSkyNode");
}

class SkyNodeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitCoinSystem();
    // The guard keeps registration to once per process, because a second initClass is fatal, as
    // the registration test expects.
    if (SoSkyNode::getClassTypeId() == SoType::badType()) SoSkyNode::initClass();
  }
};

struct TagSkyFields {
  SbColor horizonColor;
  float horizonHeight;
  SbColor skyBottomColor, skyTopColor;
};
const TagSkyFields kDefaults = {SbColor(0.8f, 0.8f, 1.0f), 1.0f, SbColor(0.0f, 0.4f, 0.7f), SbColor(0.0f, 0.0f, 0.44f)};

void ExpectFields(const SoSkyNode* pNode, const TagSkyFields& want) {
  EXPECT_EQ(pNode->horizonColor.getValue(), want.horizonColor);
  EXPECT_FLOAT_EQ(pNode->horizonHeight.getValue(), want.horizonHeight);
  EXPECT_EQ(pNode->skyBottomColor.getValue(), want.skyBottomColor);
  EXPECT_EQ(pNode->skyTopColor.getValue(), want.skyTopColor);
}

// A scene read from text as the archive's models are read, referenced, or null.
SoNode* ReadScene(const std::string& text) {
  // The result is read as the archive reads models and comes back with one reference, which the
  // caller must drop with unref.
  SoNode* pScene = ReadSceneText(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  if (pScene) pScene->ref();
  return pScene;
}

SoSkyNode* FindSky(SoNode* pScene) {
  SoSearchAction search;
  search.setType(SoSkyNode::getClassTypeId());
  search.apply(pScene);
  // Returns the first sky node in traversal order, or null when the scene has none.
  return search.getPath() ? static_cast<SoSkyNode*>(search.getPath()->getTail()) : nullptr;
}

TEST_F(SkyNodeTest, RegisteredOnceWithFourFieldsInOrder) {
  const SoType type = SoSkyNode::getClassTypeId();
  EXPECT_EQ(SoType::fromName("SoSkyNode"), type);
  EXPECT_EQ(type.getParent(), SoNode::getClassTypeId());
  ASSERT_TRUE(type.canCreateInstance());

  auto* pNode = static_cast<SoSkyNode*>(type.createInstance());
  pNode->ref();
  EXPECT_EQ(pNode->getTypeId(), type);
  // The node changes no traversal state, so it cannot leak settings to later siblings.
  EXPECT_FALSE(pNode->affectsState());
  const SoFieldData* pData = static_cast<SoFieldContainer*>(pNode)->getFieldData();
  ASSERT_EQ(pData->getNumFields(), 4);
  const char* names[] = {"horizonColor", "horizonHeight", "skyBottomColor", "skyTopColor"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(std::string(pData->getFieldName(i).getString()), names[i]);
  ExpectFields(pNode, kDefaults);
  pNode->unref();

  // Registering an already registered class must abort.
  EXPECT_DEATH(SoSkyNode::initClass(), "Assertion failed: classTypeId == SoType::badType\\(\\), file SoSkyNode");
}

TEST_F(SkyNodeTest, SceneTextNamingTheNodeReadsAndWritesBack) {
  // The third case declares its fields inline. Only horizonHeight is given a value, so every other
  // field keeps its default.
  struct {
    const char* text;
    TagSkyFields want;
  } cases[] = {
      {"#Inventor V2.1 ascii\nSeparator { SoSkyNode { } }", kDefaults},
      {"Separator { Cube { } SoSkyNode { horizonHeight 2.5 skyTopColor 1 0 0 horizonColor 0.1 0.2 0.3 } }",
       {SbColor(0.1f, 0.2f, 0.3f), 2.5f, SbColor(0.0f, 0.4f, 0.7f), SbColor(1, 0, 0)}},
      {"Separator { SoSkyNode { fields [ SFFloat horizonHeight, SFColor skyBottomColor ] horizonHeight -3 } }",
       {SbColor(0.8f, 0.8f, 1.0f), -3.0f, SbColor(0.0f, 0.4f, 0.7f), SbColor(0.0f, 0.0f, 0.44f)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SoNode* pScene = ReadScene(c.text);
    ASSERT_NE(pScene, nullptr);
    SoSkyNode* pSky = FindSky(pScene);
    ASSERT_NE(pSky, nullptr);
    ExpectFields(pSky, c.want);
    EXPECT_TRUE(ReadAsTheLibraryReads(pScene, c.text));

    // Written as an extension node, with its field descriptions, and read back alike.
    const std::string written = WrittenScene(pScene);
    // The written text must name the node and carry a fields block. Reading that text back must
    // yield the same values.
    EXPECT_NE(written.find("SoSkyNode"), std::string::npos) << written;
    EXPECT_NE(written.find("fields ["), std::string::npos) << written;
    SoNode* pAgain = ReadScene(written);
    ASSERT_NE(pAgain, nullptr);
    ASSERT_NE(FindSky(pAgain), nullptr);
    ExpectFields(FindSky(pAgain), c.want);
    EXPECT_TRUE(ReadAsTheLibraryReads(pAgain, written));
    pAgain->unref();
    pScene->unref();
  }
}

const int kSize = 64;

struct TagBandScene {
  float horizonHeight = 1.0f;
  SbColor skyTopColor = SbColor(0, 0, 0.44f);
  bool bCubeBefore = false, bCubeAfter = false;
};

// The camera stands 10 m from the origin looking along +Y; the band lies
// across the view about a metre in front of the origin, just above eye height.
std::vector<uint8_t> RenderBand(const TagBandScene& s, bool* pDepthAfter = nullptr) {
  // The camera's default height angle is 45 degrees, so the middle of the 64 rows spans tan(22.5
  // degrees) on each side. The pixel arithmetic below relies on this.
  SoSeparator* pScene = new SoSeparator;
  pScene->ref();
  SoPerspectiveCamera* pCamera = new SoPerspectiveCamera;
  pCamera->position.setValue(0, -10, 0);
  pCamera->pointAt(SbVec3f(0, 0, 0), SbVec3f(0, 0, 1));
  pCamera->nearDistance = 0.5f;
  pCamera->farDistance = 100.0f;
  pScene->addChild(pCamera);

  // A green cube 5 m in front of the camera, nearer than the band.
  auto addCube = [pScene] {
    // The cube is unlit and pure green, so its pixels read exactly 0, 255, 0. At y = -5 it sits 5
    // m from the camera, 0.3 m above the axis.
    SoSeparator* pSep = new SoSeparator;
    SoLightModel* pModel = new SoLightModel;
    pModel->model = SoLightModel::BASE_COLOR;
    SoMaterial* pMat = new SoMaterial;
    pMat->diffuseColor.setValue(0, 1, 0);
    SoTransform* pXf = new SoTransform;
    pXf->translation.setValue(0, -5, 0.3f);
    SoCube* pCube = new SoCube;
    pCube->width = pCube->height = pCube->depth = 0.2f;
    pSep->addChild(pModel);
    pSep->addChild(pMat);
    pSep->addChild(pXf);
    pSep->addChild(pCube);
    pScene->addChild(pSep);
  };
  // Turns the depth test off before the band; reads it back after.
  SoCallback* pOff = new SoCallback;
  // A lambda without captures converts to the plain function pointer the callback needs. Other
  // actions pass through untouched.
  pOff->setCallback([](void*, SoAction* a) {
    if (a->isOfType(SoGLRenderAction::getClassTypeId())) glDisable(GL_DEPTH_TEST);
  });
  pScene->addChild(pOff);
  if (s.bCubeBefore) addCube();

  SoSkyNode* pSky = new SoSkyNode;
  pSky->horizonColor.setValue(1, 0, 0);
  pSky->skyBottomColor.setValue(0, 0, 1);
  pSky->horizonHeight = s.horizonHeight;
  pSky->skyTopColor = s.skyTopColor;
  pScene->addChild(pSky);

  SoCallback* pProbe = new SoCallback;
  pProbe->setCallback(
      [](void* pData, SoAction* a) {
        // Does nothing when no flag was asked for. Otherwise it records the depth test state after
        // the sky has drawn, which shows whether the node turned it back on.
        if (pData && a->isOfType(SoGLRenderAction::getClassTypeId())) *static_cast<bool*>(pData) = glIsEnabled(GL_DEPTH_TEST);
      },
      pDepthAfter);
  pScene->addChild(pProbe);
  if (s.bCubeAfter) addCube();

  std::vector<uint8_t> rgb;
  EXPECT_TRUE(RenderRgb(pScene, kSize, kSize, rgb));
  pScene->unref();
  return rgb;
}

// Row 0 is the bottom row of the frame.
const uint8_t* Pixel(const std::vector<uint8_t>& rgb, int row, int col) { return &rgb[3 * (row * kSize + col)]; }

TEST_F(SkyNodeTest, BandGradesFromHorizonColourUpToSkyBottomColour) {
  bool bDepthAfter = false;
  const std::vector<uint8_t> band = RenderBand(TagBandScene(), &bDepthAfter);
  ASSERT_EQ(band.size(), size_t(3 * kSize * kSize));
  EXPECT_TRUE(bDepthAfter) << "the depth test is on again after the band";

  // 1 m high at 9 m: the band covers about 8.6 rows above the middle, all across.
  const int mid = kSize / 2;
  // A band 1 m high at 9 m rises 32 x (1/9) / tan(22.5 degrees), about 8.6 rows above the middle.
  // Rows mid and mid+7 lie inside it, while mid-2 and mid+11 lie outside and must be black.
  for (int col : {0, kSize / 2, kSize - 1}) {
    SCOPED_TRACE(col);
    const uint8_t* low = Pixel(band, mid, col);
    const uint8_t* high = Pixel(band, mid + 7, col);
    // Near the horizon the red horizon colour dominates, and higher up the blue sky-bottom colour
    // does. Neither colour has green, so the green channel stays 0.
    EXPECT_GT(low[0], 200);
    EXPECT_LT(low[2], 50);
    EXPECT_GT(high[2], 150);
    EXPECT_LT(high[0], 100);
    EXPECT_EQ(low[1], 0);
    for (int row : {mid - 2, 0, mid + 11, kSize - 1}) {
      const uint8_t* p = Pixel(band, row, col);
      EXPECT_EQ(p[0] + p[1] + p[2], 0) << "row " << row;
    }
  }

  TagBandScene otherTop;
  otherTop.skyTopColor.setValue(1, 1, 0);
  // Changing skyTopColor must leave every byte of the frame unchanged.
  EXPECT_EQ(RenderBand(otherTop), band) << "the top colour is not drawn";

  TagBandScene flat;
  flat.horizonHeight = 0.0f;
  // A band of zero height must leave the whole frame black.
  for (uint8_t v : RenderBand(flat)) ASSERT_EQ(v, 0) << "a band of no height draws nothing";
}

TEST_F(SkyNodeTest, BandPaintsOverWhatCameBeforeAndUnderWhatComesAfter) {
  // The cube's centre row: 0.3 m up at 5 m.
  const int row = kSize / 2 + int(std::lround(kSize / 2 * (0.3 / 5.0) / std::tan(M_PI / 8)));
  struct {
    bool bBefore;
    uint8_t green;
  } cases[] = {{true, 0}, {false, 255}};
  // A cube drawn before the band, with the depth test already off, is painted over, so its green
  // reads 0. A cube drawn after the band stays fully green.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bBefore);
    TagBandScene s;
    s.bCubeBefore = c.bBefore;
    s.bCubeAfter = !c.bBefore;
    // The frame is kept while its pixel is read.
    const std::vector<uint8_t> frame = RenderBand(s);
    // Reads the middle column of row 37 from a frame that is kept alive, so the pointer stays
    // valid.
    EXPECT_EQ(Pixel(frame, row, kSize / 2)[1], c.green);
  }
}

}  // namespace
