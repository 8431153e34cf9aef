#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTexture2.h>

#include "ArchiveFixtures.h"
#include "platform/CoinSystem.h"

namespace {

class BuildSceneTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitCoinSystem(); }

  // Reads the list back from its block, as the archive reader hands it over.
  std::unique_ptr<TKXChunkList> Roundtrip(const TKXChunkList& list) {
    TBytes block = BlockOf(list);
    std::unique_ptr<TKXChunkList> pIn(new TKXChunkList);
    pIn->ReadFromMemory(block.data(), int(block.size()));
    return pIn;
  }

  static SbVec2s ImageSize(SoNode* pNode, int* pComponents = nullptr, const unsigned char** ppPixels = nullptr) {
    SbVec2s size;
    int nc = 0;
    const unsigned char* p = static_cast<SoTexture2*>(pNode)->image.getValue(size, nc);
    if (pComponents) *pComponents = nc;
    if (ppPixels) *ppPixels = p;
    return size;
  }
};

}  // namespace

TEST_F(BuildSceneTest, ImagesFillEveryTextureOfTheirNameOnly) {
  TKXChunkList list;
  list.SetHeader("m", 1, 0, KX_SHAPE_LIST);
  list.AddChunk(MakeChunk(ctVrmlShape, 1, 0, "m.iv",
                          TextBytes("#Inventor V2.1 ascii\n"
                                    "DEF root Separator {\n"
                                    "  DEF paint Material { diffuseColor 0.5 0.5 0.5 }\n"
                                    "  DEF decal Texture2 {}\n"
                                    "  DEF hidden Switch { whichChild -1 DEF decal Texture2 {} }\n"
                                    "  DEF other Texture2 {}\n"
                                    "}\n")));
  list.AddChunk(MakeTexels("decal", 2, 2, 4, TBytes(16, 77)));
  list.AddChunk(MakeTexels("paint", 1, 1, 1, TBytes(1, 5)));
  list.AddChunk(MakeTexels("nothing", 1, 1, 1, TBytes(1, 5)));
  auto pList = Roundtrip(list);
  SoNode* pRoot = pList->BuildScene();
  ASSERT_NE(pRoot, nullptr);
  EXPECT_EQ(pRoot->getRefCount(), 0);
  pRoot->ref();
  pList.reset();  // the images are copies

  auto* pSep = static_cast<SoGroup*>(pRoot);
  ASSERT_EQ(pSep->getNumChildren(), 4);
  SoNode* pShown = pSep->getChild(1);
  SoNode* pHidden = static_cast<SoSwitch*>(pSep->getChild(2))->getChild(0);
  for (SoNode* pTex : {pShown, pHidden}) {
    int nc = 0;
    const unsigned char* p = nullptr;
    EXPECT_EQ(ImageSize(pTex, &nc, &p), SbVec2s(2, 2));
    EXPECT_EQ(nc, 4);
    EXPECT_EQ(p[15], 77);
  }
  EXPECT_EQ(ImageSize(pSep->getChild(3)), SbVec2s(0, 0));
  auto* pMat = static_cast<SoMaterial*>(pSep->getChild(0));
  EXPECT_FLOAT_EQ(pMat->diffuseColor[0][0], 0.5f);
  pRoot->unref();
}

TEST_F(BuildSceneTest, TheLastSceneTextIsTheModel) {
  TKXChunkList list;
  list.SetHeader("m", 1, 0, KX_SHAPE_LIST);
  list.AddChunk(MakeChunk(ctVrmlShape, 1, 0, "a", TextBytes("DEF first Separator {}")));
  list.AddChunk(MakeChunk(ctVrmlShape, 2, 0, "b", TextBytes("DEF second Group {}")));
  SoNode* pRoot = Roundtrip(list)->BuildScene();
  ASSERT_NE(pRoot, nullptr);
  pRoot->ref();
  EXPECT_EQ(pRoot->getName(), SbName("second"));
  pRoot->unref();
}

TEST_F(BuildSceneTest, ImagesThatDoNotFillTheirSizeAreLeftOut) {
  struct {
    const char* pWhat;
    int w, h, c;
    size_t nBytes;
  } cases[] = {
      {"payload one byte short", 2, 2, 3, 11},
      {"no components", 2, 2, 0, 12},
      {"five components", 1, 1, 5, 12},
      {"negative width", -2, 2, 1, 12},
      {"width past 32767", 40000, 1, 1, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pWhat);
    TKXChunkList list;
    list.SetHeader("m", 1, 0, KX_SHAPE_LIST);
    list.AddChunk(MakeChunk(ctVrmlShape, 1, 0, "a", TextBytes("DEF t Texture2 {}")));
    list.AddChunk(MakeTexels("t", c.w, c.h, c.c, TBytes(c.nBytes, 1)));
    SoNode* pRoot = Roundtrip(list)->BuildScene();
    ASSERT_NE(pRoot, nullptr);
    pRoot->ref();
    EXPECT_EQ(ImageSize(pRoot), SbVec2s(0, 0));
    pRoot->unref();
  }
}

TEST_F(BuildSceneTest, AListWithoutReadableSceneTextIsFatal) {
  TKXChunkList none;
  none.SetHeader("m", 1, 0, KX_SHAPE_LIST);
  EXPECT_DEATH(none.BuildScene(), "pShape, file ChunkList");
  TKXChunkList bad;
  bad.AddChunk(MakeChunk(ctVrmlShape, 1, 0, "a", TextBytes("Separator {}")));
  bad.AddChunk(MakeChunk(ctVrmlShape, 1, 0, "b", TextBytes("NoSuchNode { }")));
  EXPECT_DEATH(bad.BuildScene(), "pShape, file ChunkList");
}

TEST_F(BuildSceneTest, SceneTextNestedDeeperThanTheBoundIsRefusedBeforeReading) {
  auto nested = [](int nLevels, const std::string& inner) {
    std::string text = "#Inventor V2.1 ascii\n";
    for (int i = 0; i < nLevels; ++i) text += "Separator {\n";
    text += inner;
    for (int i = 0; i < nLevels; ++i) text += "}\n";
    return text;
  };
  struct TCase {
    const char* pWhat;
    std::string text;
    bool bRead;
  } cases[] = {
      {"at the bound", nested(KX_MAX_SCENE_NESTING, ""), true},
      {"one level past it", nested(KX_MAX_SCENE_NESTING + 1, ""), false},
      // Deep enough to overflow the reader's stack if it were handed over.
      {"200,000 levels", nested(200000, ""), false},
      {"braces inside strings and comments do not count",
       nested(KX_MAX_SCENE_NESTING - 1, "Info { string \"" + std::string(5000, '{') + "\\\" {\" }\n# " + std::string(5000, '[') + "\n"),
       true},
      {"binary scene files are not taken", "#Inventor V2.1 binary\n", false},
      {"compressed scene files are not taken", "\x1f\x8b\x08", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pWhat);
    SoNode* pNode = ReadSceneText(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size());
    EXPECT_EQ(pNode != nullptr, c.bRead);
    if (pNode) {
      pNode->ref();
      pNode->unref();
    }
  }
}
