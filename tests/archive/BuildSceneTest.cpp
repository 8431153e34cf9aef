#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGetPrimitiveCountAction.h>
#include <Inventor/nodes/SoShape.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTexture2.h>

#include "ArchiveFixtures.h"
#include "ModelMaker.h"
#include "TestSupport.h"
#include "archive/CostTable.h"
#include "archive/Serializer.h"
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

// The check's work is linear in the model: each texture node gets the last
// picture of its name once, however many paths reach it, and only that is
// taken from the budget.
TEST_F(BuildSceneTest, EachTextureNodeTakesItsPictureOnceHoweverManyPathsReachIt) {
  // One texture node reached through 100 x 100 paths, and a second of its name.
  SoSeparator* pRoot = new SoSeparator;
  pRoot->ref();
  SoTexture2* pShared = new SoTexture2;
  pShared->setName("t");
  SoGroup* pInner = new SoGroup;
  for (int i = 0; i < 100; ++i) pInner->addChild(pShared);
  SoGroup* pOuter = new SoGroup;
  for (int i = 0; i < 100; ++i) pOuter->addChild(pInner);
  pRoot->addChild(pOuter);
  SoTexture2* pOther = new SoTexture2;
  pOther->setName("t");
  SoSwitch* pHidden = new SoSwitch;
  pHidden->addChild(pOther);
  pRoot->addChild(pHidden);
  SoTexture2* pUnnamed = new SoTexture2;
  pRoot->addChild(pUnnamed);

  TKXChunkList list;
  list.SetHeader("m", 1, 0, KX_SHAPE_LIST);
  list.AddChunk(MakeTexels("t", 4, 4, 4, TBytes(64, 1)));
  list.AddChunk(MakeTexels("t", 1, 1, 3, TBytes(3, 9)));  // the last of a name counts
  auto pList = Roundtrip(list);
  size_t nBudget = 1000;
  EXPECT_TRUE(pList->ApplyImages(pRoot, nBudget));
  EXPECT_EQ(nBudget, 1000u - 2 * 3) << "bytes held: one picture for each of the two nodes";
  for (SoNode* pTex : {static_cast<SoNode*>(pShared), static_cast<SoNode*>(pOther)}) {
    int nc = 0;
    const unsigned char* p = nullptr;
    ASSERT_EQ(ImageSize(pTex, &nc, &p), SbVec2s(1, 1));
    EXPECT_EQ(nc, 3);
    EXPECT_EQ(p[0], 9);
  }
  EXPECT_EQ(ImageSize(pUnnamed), SbVec2s(0, 0));
  // One byte short of both, the second is not filled and the model does not fit.
  nBudget = 5;
  EXPECT_FALSE(Roundtrip(list)->ApplyImages(pRoot, nBudget));
  EXPECT_EQ(nBudget, 2u);
  pRoot->unref();
}

// A shape list holds at most KX_MAX_MODEL_PICTURES pictures: one more and its
// model is not read, whatever the pictures are named.
TEST_F(BuildSceneTest, AShapeListWithMorePicturesThanTheBoundHasNoModel) {
  for (int nPictures : {KX_MAX_MODEL_PICTURES, KX_MAX_MODEL_PICTURES + 1}) {
    SCOPED_TRACE(nPictures);
    TKXChunkList list;
    list.SetHeader("m", 1, 0, KX_SHAPE_LIST);
    list.AddChunk(MakeChunk(ctVrmlShape, 1, 0, "a", TextBytes("Separator { DEF p0 Texture2 {} Cube {} }")));
    for (int i = 0; i < nPictures; ++i) list.AddChunk(MakeTexels("p" + std::to_string(i), 1, 1, 1, TBytes(1, 5)));
    auto pList = Roundtrip(list);
    ASSERT_EQ(pList->GetNumChunks(), nPictures + 1);
    SoNode* pModel = pList->ReadModel();
    EXPECT_EQ(pModel != nullptr, nPictures <= KX_MAX_MODEL_PICTURES);
    if (pModel) {
      pModel->ref();
      pModel->unref();
    }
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
       nested(KX_MAX_SCENE_NESTING - 1, "Info { string \"" + std::string(200, '{') + "\\\" {\" }\n# " + std::string(5000, '[') + "\n"),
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

namespace {

SoNode* Read(const std::string& text) { return ReadSceneText(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }

// Whether the text reads; what it gave is released.
bool Reads(const std::string& text) {
  SoNode* pNode = Read(text);
  if (!pNode) return false;
  pNode->ref();
  pNode->unref();
  return true;
}

// Text that holds the same group n times over, each level holding the level
// below twice: 2^n paths through n + 1 nodes; then tail.
std::string Doubling(int n, const std::string& leaf, const std::string& tail = "") {
  std::string text = "#Inventor V2.1 ascii\nSeparator { DEF L0 Group { " + leaf + " }\n";
  for (int i = 1; i <= n; ++i)
    text += "DEF L" + std::to_string(i) + " Group { USE L" + std::to_string(i - 1) + " USE L" + std::to_string(i - 1) + " }\n";
  return text + tail + "}\n";
}

// A shape that covers nothing: many of them at one place count towards every
// bound but the depth of the faces.
const char* const kPointCube = "Cube { width 0 height 0 depth 0 }";

// A chain of n groups, each the only child of the next, all at the text's
// top level, under a switch that draws none but the last; a leaf that draws
// nothing, so that every link may be drawn.
std::string Chain(int n) {
  std::string text = "#Inventor V2.1 ascii\nSeparator { Switch { whichChild -1 DEF C0 Group { Info {} }\n";
  for (int i = 1; i < n; ++i) text += "DEF C" + std::to_string(i) + " Group { USE C" + std::to_string(i - 1) + " }\n";
  return text + "}\nDEF C" + std::to_string(n) + " Group { USE C" + std::to_string(n - 1) + " } }\n";
}

}  // namespace

TEST_F(BuildSceneTest, SceneTextNamingAFileIsRefusedAndTheFileIsNeverOpened) {
  TTempDir dir;
  // A model the library would read happily, were it asked to open it.
  const std::string marker = dir.Path() + "/elsewhere.iv";
  std::ofstream(marker) << "#Inventor V2.1 ascii\nSeparator { Cube {} }\n";
  const std::string q = "\"" + marker + "\"";
  const std::string vrml = "#VRML V2.0 utf8\n";
  struct {
    const char* pWhat;
    std::string text;
  } cases[] = {
      {"File", "Separator { File { name " + q + " } }"},
      {"File by its class name", "Separator { SoFile { name " + q + " } }"},
      {"WWWInline", "Separator { WWWInline { name " + q + " } }"},
      {"VRML Inline", vrml + "Group { children [ Inline { url " + q + " } ] }"},
      {"VRML Inline in Inventor text", "Separator { SoVRMLInline { url " + q + " } }"},
      {"texture file", "Separator { Texture2 { filename " + q + " } Cube {} }"},
      {"texture file on a shared texture", "Separator { DEF skin Texture2 {} USE skin Texture2 { filename " + q + " } }"},
      {"3-D texture files", "Separator { Texture3 { filenames [ " + q + " ] } }"},
      {"image file", "Separator { Image { filename " + q + " } }"},
      {"VRML image texture",
       vrml + "Shape { appearance Appearance { texture ImageTexture { url " + q + " } } geometry Box {} }"},
      {"VRML movie texture", vrml + "Shape { appearance Appearance { texture MovieTexture { url " + q + " } } }"},
      {"VRML audio clip", vrml + "Sound { source AudioClip { url " + q + " } }"},
      {"VRML external prototype", vrml + "EXTERNPROTO X [ ] " + q + "\nX { }"},
      {"VRML 1 inline", "#VRML V1.0 ascii\nSeparator { WWWInline { name " + q + " } }"},
      // What the reader takes for one word but a scan could take for a
      // comment or a string: the file must not hide behind it.
      {"comment sign inside a word", "Separator { Info { string a#b } File { name " + q + " } }"},
      {"quote inside a word", "Separator { Info { string a\"b }\nFile { name " + q + " } Info { string \"c } }"},
      {"comment ended by a lone carriage return", "Separator { # c\rFile { name " + q + " } }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pWhat);
    const int fd = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_GE(inotify_add_watch(fd, marker.c_str(), IN_OPEN), 0);
    EXPECT_FALSE(Reads(c.text));
    char events[4096];
    EXPECT_LT(read(fd, events, sizeof events), 0) << "the file was opened";
    close(fd);
  }
}

TEST_F(BuildSceneTest, GraphsThatLoopOrDrawBeyondTheModelBoundAreRefused) {
  struct {
    const char* pWhat;
    std::string text;
    bool bRead;
  } cases[] = {
      {"a group holding itself", "DEF LOOP Separator { Cube { } USE LOOP }", false},
      {"two groups holding each other", "DEF A Separator { DEF B Group { USE A } }", false},
      {"a texture used twice, as the shipped models do",
       "Separator { DEF skin Texture2 {} Cube {} Separator { USE skin Sphere {} } }", true},
      // Shared groups are drawn once per path.
      {"2^5 paths through a cube", Doubling(5, kPointCube), true},
      {"2^60 paths through a cube", Doubling(60, "Cube {}"), false},
      {"a chain of groups at the nesting bound", Chain(KX_MAX_SCENE_NESTING - 3), true},
      {"a chain of groups past the nesting bound", Chain(KX_MAX_SCENE_NESTING), false},
      // Copies are not read at all (no model needs them): see NodeTypesNoModelNeedsAreRefused.
      {"an array of 10 x 10 x 10 cubes",
       "Separator { Array { numElements1 10 numElements2 10 numElements3 10 Cube {} } }", false},
      {"an array of 3 x 10^10 cubes",
       "Separator { Array { numElements1 30000 numElements2 32000 numElements3 32000 Cube {} } }", false},
      {"an empty array of 3 x 10^9 places, each still stepped through",
       "Separator { Array { numElements1 1000 numElements2 1000 numElements3 3000 } }", false},
      {"an empty array of 10 x 10 x 10 places", "Separator { Array { numElements1 10 numElements2 10 numElements3 10 } }",
       false},
      {"arrays whose counts overflow when multiplied",
       "Array { numElements1 32767 numElements2 32767 numElements3 32767 "
       "Array { numElements1 32767 numElements2 32767 numElements3 32767 Cube {} } }",
       false},
      // Quad meshes are not read (no model needs them); a face set of as many vertices is.
      {"a face set of 100 x 100 vertices",
       "Separator { Coordinate3 { point [" + [] {
         std::string p;
         for (int i = 0; i < 10000; ++i) p += " " + std::to_string(i % 100) + " " + std::to_string(i / 100) + " 0,";
         return p;
       }() + " ] } FaceSet { numVertices [" + [] {
         std::string n;
         for (int i = 0; i < 2500; ++i) n += " 4,";
         return n;
       }() + " ] } }",
       true},
      {"a quad mesh of 100,000 x 100,000",
       "Separator { QuadMesh { verticesPerColumn 100000 verticesPerRow 100000 } }", false},
      {"a face set asking for 2 x 10^9 vertices", "Separator { FaceSet { numVertices [ 1000000000, 1000000000 ] } }",
       false},
      {"a copy of a large model for each of 1,000 matrices",
       Doubling(12, "Cube {}", "MultipleCopy { matrix [ " + [] {
         std::string m;
         for (int i = 0; i < 1000; ++i) m += "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 ";
         return m;
       }() + "] USE L12 }"),
       false},
      {"a node field naming a group", "DEF G Separator { IndexedFaceSet { vertexProperty USE G } }", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pWhat);
    EXPECT_EQ(Reads(c.text), c.bRead);
  }
}

TEST_F(BuildSceneTest, ShapesNamingVerticesBeyondTheirCoordinatesAreRefused) {
  const std::string square = "Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n";
  const std::string uv = "TextureCoordinate2 { point [ 0 0, 1 0, 1 1, 0 1 ] }\n";
  struct {
    const char* pWhat;
    std::string text;
    bool bRead;
  } cases[] = {
      // As the shipped models are written: each part with its own coordinates.
      {"faces within the coordinates of their own part",
       "Separator { Separator { " + uv + square + "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] textureCoordIndex [ 0, 1, 2, 3, -1 ] } }\n"
       "Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0 ] } IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] } } }",
       true},
      {"a face naming a vertex past the coordinates",
       "Separator { " + square + "IndexedFaceSet { coordIndex [ 0, 1, 100000000, -1 ] } }", false},
      {"a face naming the coordinates of a part it is not in",
       "Separator { Separator { " + square + "} Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0 ] } "
       "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] } }",
       false},
      {"a face naming a texture coordinate past the list",
       "Separator { " + uv + square + "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] textureCoordIndex [ 0, 1, 9, -1 ] } }",
       false},
      {"a line past the coordinates", "Separator { " + square + "IndexedLineSet { coordIndex [ 0, 7 ] } }", false},
      {"a face set of 4 vertices", "Separator { " + square + "FaceSet { numVertices [ 4 ] } }", true},
      {"a face set of more vertices than coordinates", "Separator { " + square + "FaceSet { numVertices [ 3, 3 ] } }", false},
      {"a face set starting past the coordinates",
       "Separator { " + square + "FaceSet { startIndex 2 numVertices [ 3 ] } }", false},
      {"a quad mesh of 2 x 2, a type no model needs", "Separator { " + square + "QuadMesh { verticesPerColumn 2 verticesPerRow 2 } }", false},
      {"a quad mesh of 30 x 30 on 4 coordinates",
       "Separator { " + square + "QuadMesh { verticesPerColumn 30 verticesPerRow 30 } }", false},
      {"points past the coordinates", "Separator { " + square + "PointSet { numPoints 5 } }", false},
      {"a vertex past the coordinates under a hidden switch and shown",
       "Separator { " + square + "Switch { whichChild -3 IndexedFaceSet { coordIndex [ 0, 1, 4, -1 ] } } }", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pWhat);
    EXPECT_EQ(Reads(c.text), c.bRead);
  }
}

TEST_F(BuildSceneTest, TokensLongerThanTheBoundAreRefused) {
  const int n = KX_MAX_SCENE_TOKEN;
  auto number = [](int nLen) { return "1." + std::string(size_t(nLen - 2), '0'); };
  auto hex = [](int nLen) { return "0x" + std::string(size_t(nLen - 2), '0'); };
  auto name = [](int nLen) { return std::string(size_t(nLen), 'n'); };
  struct {
    const char* pWhat;
    std::string text;
    bool bRead;
  } cases[] = {
      {"a number at the bound", "Cube { width " + number(n) + " }", true},
      {"a number one past it", "Cube { width " + number(n + 1) + " }", false},
      {"an integer at the bound", "Switch { whichChild " + hex(n) + " Group {} }", true},
      {"an integer one past it", "Switch { whichChild " + hex(n + 1) + " Group {} }", false},
      {"a name at the bound", "Separator { DEF " + name(n) + " Cube {} USE " + name(n) + " }", true},
      {"a name one past it", "Separator { DEF " + name(n + 1) + " Cube {} }", false},
      {"a string at the bound", "Info { string \"" + name(n) + "\" }", true},
      {"a string one past it", "Info { string \"" + name(n + 1) + "\" }", false},
      {"a string at the bound, of escaped quotes", "Info { string \"" + [n] {
         std::string t;
         for (int i = 0; i < n; ++i) t += "\\\"";
         return t;
       }() + "\" }",
       true},
      // What smashed the library's reader.
      {"2,100 digits", "Cube { width 0." + std::string(2100, '0') + "1 }", false},
      {"2,100 hexadecimal digits in an integer field",
       "Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } IndexedFaceSet { coordIndex [ 0, 1, 0x" +
           std::string(2100, '0') + "2 ] } }",
       false},
      {"a DEF name of 66,000 characters", "DEF " + name(66000) + " Cube {}", false},
      {"a USE name of 66,000 characters", "Separator { DEF a Cube {} USE " + name(66000) + " }", false},
      {"a string of 66,000 characters", "Info { string \"" + name(66000) + "\" }", false},
      {"a word of 66,000 letters", name(66000) + " {}", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pWhat);
    EXPECT_EQ(Reads(c.text), c.bRead);
  }
}

TEST_F(BuildSceneTest, TheTableOfNodeTypesAndFieldsIsWhatReads) {
  // Every node type and field of the table, each set once.
  const std::string everything =
      "DEF all Separator { renderCaching AUTO boundingBoxCaching ON renderCulling OFF pickCulling AUTO\n"
      "  Info { string \"all of it\" }\n"
      "  Transform { translation 1 2 3 rotation 0 0 1 0.5 scaleFactor 1 1 1 scaleOrientation 1 0 0 0 center 0 0 0 }\n"
      "  Translation { translation 0 0 1 } Rotation { rotation 0 1 0 1.57 } RotationXYZ { axis Z angle 0.3 }\n"
      "  Scale { scaleFactor 2 2 2 } MatrixTransform { matrix 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 }\n"
      "  ShapeHints { vertexOrdering COUNTERCLOCKWISE shapeType SOLID faceType CONVEX creaseAngle 0.6 }\n"
      "  DrawStyle { style FILLED pointSize 2 lineWidth 1 }\n"
      "  LightModel { model PHONG } Complexity { type OBJECT_SPACE value 1 textureQuality 0.5 }\n"
      "  Texture2Transform { translation 0.5 0 rotation 0.1 scaleFactor 2 2 center 0.5 0.5 }\n"
      "  DEF plain-name Label { label \"a label\" } Label { label word }\n"
      "  Material { ambientColor 0.2 0.2 0.2 diffuseColor [ 1 0 0, 0 1 0 ] specularColor 0.4 0.4 0.4\n"
      "             emissiveColor 0 0 0 shininess 0.4 transparency [ 0, 0.5 ] }\n"
      "  BaseColor { rgb [ 1 1 1, 0 0 0 ] }\n"
      "  MaterialBinding { value PER_FACE } NormalBinding { value PER_VERTEX_INDEXED }\n"
      "  Normal { vector [ 0 0 1, 0 0 1, 0 0 1, 0 0 1 ] }\n"
      "  DEF skin Texture2 { wrapS CLAMP wrapT REPEAT model MODULATE blendColor 0 0 0 }\n"
      "  TextureCoordinate2 { point [ 0 0, 1 0, 1 1, 0 1 ] }\n"
      "  Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
      "  IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ] materialIndex [ 0, 1 ]\n"
      "                   normalIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ] textureCoordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ] }\n"
      "  FaceSet { startIndex 1 numVertices [ 3 ] }\n"
      "  MaterialBinding { value OVERALL }\n"
      "  Group { TransformSeparator { Switch { whichChild -3 Cube { width 1 height 2 depth 3 } } } }\n"
      "  Sphere { radius 2 } Cone { parts (SIDES | BOTTOM) bottomRadius 1 height 2 }\n"
      "  Cylinder { parts ALL radius 1 height 2 }\n"
      "  ResetTransform { whatToReset TRANSFORM } Material { diffuseColor [ ] transparency [ ] } BaseColor { rgb [ ] }\n"
      "}\n";
  // Inventor 2 and VRML 1.0 text, read as the library reads it.
  for (const char* pHeader : {"#Inventor V2.1 ascii\n", "#VRML V1.0 ascii\n"}) {
    SCOPED_TRACE(pHeader);
    const std::string text = pHeader + everything;
    SoNode* pOurs = Read(text);
    ASSERT_TRUE(pOurs);
    pOurs->ref();
    SoInput in;
    in.setBuffer(text.data(), text.size());
    SoNode* pLibrary = nullptr;
    ASSERT_TRUE(SoDB::read(&in, pLibrary) && pLibrary);
    pLibrary->ref();
    EXPECT_EQ(WrittenScene(pOurs), WrittenScene(pLibrary));
    pLibrary->unref();
    pOurs->unref();
  }
  // The library's own names of the types are taken too.
  EXPECT_TRUE(Reads("SoSeparator { SoCube { } }"));

  struct {
    const char* pWhat;
    std::string text;
  } refused[] = {
      {"a node type nobody knows", "Separator { NoSuchNode { } }"},
      {"the sky node before its type is registered", "Separator { SoSkyNode { } }"},
      {"a field of another type", "Cube { radius 1 }"},
      {"a field after a child", "Separator { Cube {} renderCaching ON }"},
      {"a field connected to another", "Separator { DEF a Cube {} Cube { width = USE a.width } }"},
      {"an ignored field", "Cube { width 1 ~ }"},
      {"a colour past 1", "Material { diffuseColor 1.5 0 0 }"},
      {"a negative size", "Cube { width -1 }"},
      {"a coordinate past the far bound", "Coordinate3 { point 1e7 0 0 }"},
      {"a number too large for a float", "Cube { width 1e39 }"},
      {"a zero scaled past 10^308", "Translation { translation 0 -0.e309 0 }"},
      {"not a number", "Cube { width nan }"},
      {"a number cut short", "Cube { width 1e }"},
      {"a number of two points", "Cube { width 1.2.3 }"},
      {"an integer with a leading zero", "Switch { whichChild 01 Group {} }"},
      {"a hexadecimal integer written 0X", "Switch { whichChild 0X1 Group {} Group {} }"},
      {"a backslash and a quote ending a string", "Info { string \"a\\\" }"},
      {"an integer past 32 bits", "Switch { whichChild 4294967296 Group {} }"},
      {"a float where an integer goes", "Switch { whichChild 0.5 Group {} }"},
      {"an unknown enum word", "ShapeHints { vertexOrdering SIDEWAYS }"},
      {"a bit a cone does not have", "Cone { parts (SIDES | TOP) }"},
      {"a rotation about no axis", "Rotation { rotation 0 0 0 1 }"},
      {"a comma inside a vector", "Translation { translation 1, 2, 3 }"},
      {"two nodes at the top", "Cube {} Cube {}"},
      {"text after the node", "Cube {} }"},
      {"a node left open", "Separator { Cube {}"},
      {"a name used before it is defined", "Separator { USE a DEF a Cube {} }"},
      {"a used name ended by a brace", "Separator { DEF a Cube {} USE a}"},
      {"a used name ended by a comment", "Separator { DEF a Cube {} USE a#c\n}"},
      {"a defined name ended by a comment", "Separator { DEF a#c\nCube {} }"},
      {"a name as a value ended by a brace", "Label { label word}"},
      {"a string left open", "Info { string \"abc }"},
      {"an unquoted string", "Info { string abc }"},
      {"a control character", std::string("Separator { \x01 }")},
      {"a NUL byte in a first line that is no header", std::string("# a\0b\nSeparator { Cube {} }", 27)},
      {"a NUL byte in a comment", std::string("Separator { # a\0b\nCube {} }", 27)},
      {"a byte outside the grammar", "Separator { Cube {} ; }"},
      {"a header of another format", "#VRML V2.0 utf8\nGroup { }"},
      {"a shape holding a node", "Separator { Cube { Sphere { } } }"},
      {"a shape holding a shared node", "Separator { DEF c Cube { } Sphere { USE c } }"},
      {"a property holding a node", "Separator { Material { Cube { } } }"},
      {"a node field", "IndexedFaceSet { vertexProperty VertexProperty { } }"},
      // Solids cut finer than the size bound counts them.
      {"a complexity past the bound", "Separator { Complexity { value 1.01 } Sphere {} }"},
      {"a complexity in screen space", "Separator { Complexity { type SCREEN_SPACE } Sphere {} }"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.pWhat);
    EXPECT_FALSE(Reads(c.text));
  }
}

// A first line starting with '#' is a header where the library takes it for
// one, and the text is read when it is of a format the reader takes:
// Inventor 2 or VRML 1.0 text, or text without a header.
TEST_F(BuildSceneTest, HeadersAreTakenAsTheLibraryTakesThem) {
  struct {
    const char* pHeader;
    bool bRead;
  } cases[] = {
      {"#Inventor V2.1 ascii\n", true},
      {"#Inventor V2.0 ascii\r\n", true},
      {"#VRML V1.0 ascii\n", true},
      {"#VRML V1.0 ascii\r", true},
      {"#VRML V1.0 ascii and more words\n", true},
      {"#Inventor V2.1 asciiX\n", true},
      {"", true},
      {"# a comment\n", true},
      {"#\n", true},
      {"#VRML  V1.0 ascii\n", true},
      {"#VRML V1.0 utf8\n", true},
      // Only the first line, from its first byte, is a header.
      {"\n#VRML V2.0 utf8\n", true},
      {" #VRML V2.0 utf8\n", true},
      {"#Inventor V2.1 ascii\n#VRML V2.0 utf8\n", true},
      {"\n#Inventor V2.1 binary\n", true},
      // Formats the reader does not take.
      {"#VRML V2.0 utf8\n", false},
      {"#VRML V2.0 utf8 more\n", false},
      {"#Inventor V2.1 binary\n", false},
      {"#Inventor V2.0 binary\n", false},
      {"#Inventor V1.0 ascii\n", false},
      {"#Inventor V2.5 ascii\n", false},
  };
  const std::string body = "Separator { DEF a-b Cube {} USE a-b }\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pHeader);
    const std::string text = c.pHeader + body;
    EXPECT_EQ(Reads(text), c.bRead);
    // The library reads it as such text, or in a format of its own.
    SoInput in;
    in.setBuffer(text.data(), text.size());
    SoNode* pNode = nullptr;
    EXPECT_TRUE(SoDB::read(&in, pNode));
    const float fVersion = in.getIVVersion();
    const bool bText = !in.isBinary() && !in.isFileVRML2() && (fVersion == 0.0f || fVersion == 2.0f || fVersion == 2.1f);
    EXPECT_EQ(bText, c.bRead) << "version " << fVersion;
    if (pNode) {
      pNode->ref();
      pNode->unref();
    }
  }
}

// The size bound counts each round solid at what the library cuts it into at
// the highest complexity a model may set; a finer one is refused.
TEST_F(BuildSceneTest, RoundSolidsAtTheHighestComplexityDrawNoMoreThanTheyCount) {
  const std::string complexity = "Complexity { value " + std::to_string(KX_MAX_MODEL_COMPLEXITY) + " } ";
  for (const char* pSolid : {"Sphere {}", "Cone {}", "Cylinder {}"}) {
    SCOPED_TRACE(pSolid);
    SoNode* pNode = Read("Separator { " + complexity + pSolid + " }");
    ASSERT_TRUE(pNode);
    pNode->ref();
    // The library's own count, and the triangles it makes when asked for them.
    const SbViewportRegion viewport(1024, 768);
    SoGetPrimitiveCountAction count(viewport);
    count.apply(pNode);
    SoCallbackAction triangles(viewport);
    int nTriangles = 0;
    triangles.addTriangleCallback(
        SoShape::getClassTypeId(),
        [](void* p, SoCallbackAction*, const SoPrimitiveVertex*, const SoPrimitiveVertex*, const SoPrimitiveVertex*) {
          ++*static_cast<int*>(p);
        },
        &nTriangles);
    triangles.apply(pNode);
    EXPECT_GT(nTriangles, 0);
    EXPECT_LE(count.getTriangleCount(), KX_ROUND_SOLID_SIZE);
    EXPECT_LE(nTriangles, KX_ROUND_SOLID_SIZE);
    pNode->unref();
    EXPECT_FALSE(Reads("Separator { Complexity { value " + std::to_string(KX_MAX_MODEL_COMPLEXITY * 1.01f) + " } " + pSolid + " }"));
  }
}

// Types a model does not need are not read: file fetchers, copies, scripts,
// VRML 2, and shapes no model draws.
TEST_F(BuildSceneTest, NodeTypesNoModelNeedsAreRefused) {
  const char* const texts[] = {
      "Separator { Array { numElements1 2 Cube {} } }",
      "Separator { MultipleCopy { matrix 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 Cube {} } }",
      "Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } TriangleStripSet { numVertices -3 } }",
      "Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } IndexedTriangleStripSet { coordIndex [ 0, 1, 2 ] } }",
      "Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 0 ] } QuadMesh { verticesPerRow 2 verticesPerColumn 2 } }",
      "Separator { Coordinate3 { point [ 0 0 0 ] } PointSet { numPoints 1 } }",
      "Separator { Coordinate3 { point [ 0 0 0, 1 0 0 ] } LineSet { numVertices 2 } }",
      "Separator { Coordinate3 { point [ 0 0 0, 1 0 0 ] } IndexedLineSet { coordIndex [ 0, 1 ] } }",
      "Separator { Texture2 { image 1 1 1 0xff } Cube {} }",
      "Separator { Texture2 { filename \"x.rgb\" } Cube {} }",
      "Separator { LevelOfDetail { Cube {} } }",
      "Separator { Text2 { string \"a\" } }",
      "Separator { SoVRMLScript { } }",
  };
  for (const char* p : texts) {
    SCOPED_TRACE(p);
    EXPECT_FALSE(Reads(p));
  }
}

TEST_F(BuildSceneTest, IndicesAreCheckedByTheLibrarysRulesWhereTheShapeIsDrawn) {
  const std::string square = "Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n";
  const std::string ten = "Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 2 0 0, 2 1 0, 3 0 0, 3 1 0, 4 0 0, 4 1 0 ] }\n";
  const std::string uv = "TextureCoordinate2 { point [ 0 0, 1 0, 1 1, 0 1 ] }\n";
  const std::string two = "Material { diffuseColor [ 1 0 0, 0 1 0 ] }\n";
  const std::string normals = "Normal { vector [ 0 0 1, 0 0 1, 0 0 1, 0 0 1 ] }\n";
  auto sep = [](const std::string& body) { return "Separator { " + body + " }"; };
  auto faces = [](const std::string& fields) { return "IndexedFaceSet { " + fields + " }"; };
  auto set = [](const std::string& fields) { return "FaceSet { " + fields + " }"; };
  const std::string quads = "coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ] ";
  struct {
    const char* pWhat;
    std::string text;
    bool bRead;
  } cases[] = {
      // Coordinate indices
      {"an index at the last coordinate", sep(square + faces("coordIndex [ 0, 1, 3, -1 ]")), true},
      {"an index just past the coordinates", sep(square + faces("coordIndex [ 0, 1, 4, -1 ]")), false},
      {"a negative index other than -1", sep(square + faces("coordIndex [ 0, 1, -2, -1 ]")), false},
      {"a face of two vertices", sep(square + faces("coordIndex [ 0, 1, -1 ]")), false},
      {"an empty face", sep(square + faces("coordIndex [ 0, 1, 2, -1, -1, 0, 2, 3 ]")), false},
      {"a last face without its -1", sep(square + faces("coordIndex [ 0, 1, 2, -1, 0, 2, 3 ]")), true},
      {"a last face without its -1, a material per face for each",
       sep(two + "MaterialBinding { value PER_FACE }" + square + faces("coordIndex [ 0, 1, 2, -1, 0, 2, 3 ]")), true},
      {"a last face without its -1, one material short",
       sep(two + "MaterialBinding { value PER_FACE }" + square + faces("coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1, 1, 2, 3 ]")),
       false},
      {"a face set with no coordinates of the model's own", sep(faces("coordIndex [ 0, 0, 0, -1 ]")), false},
      // Texture coordinates
      {"texture indices as long as the coordinate indices",
       sep(uv + square + faces(quads + "textureCoordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ]")), true},
      {"texture indices shorter than the coordinate indices",
       sep(uv + square + faces(quads + "textureCoordIndex [ 0, 1, 2, -1 ]")), false},
      {"a texture index at the end of the texture coordinates",
       sep(uv + square + faces(quads + "textureCoordIndex [ 0, 1, 2, -1, 0, 2, 4, -1 ]")), false},
      {"a texture index where the coordinates have -1",
       sep(uv + square + faces(quads + "textureCoordIndex [ 0, 1, 2, 3, 0, 2, 3, -1 ]")), false},
      {"texture indices without texture coordinates", sep(square + faces(quads + "textureCoordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ]")),
       false},
      {"fewer texture coordinates than the coordinate indices name",
       sep("TextureCoordinate2 { point [ 0 0, 1 0, 1 1 ] }" + square + faces(quads)), false},
      {"texture indices starting with -1", sep(uv + square + faces(quads + "textureCoordIndex [ -1, 1, 2, -1 ]")), false},
      // Normals
      {"normals per vertex by index", sep(normals + square + faces(quads + "normalIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ]")), true},
      {"a normal index just past the normals", sep(normals + square + faces(quads + "normalIndex [ 0, 1, 4, -1, 0, 2, 3, -1 ]")),
       false},
      {"normals by coordinate index, fewer than the coordinates",
       sep("Normal { vector [ 0 0 1, 0 0 1, 0 0 1 ] }" + square + faces(quads)), false},
      {"a normal per face for each face", sep("NormalBinding { value PER_FACE } Normal { vector [ 0 0 1, 0 0 1 ] }" + square + faces(quads)),
       true},
      {"a normal per face, one short", sep("NormalBinding { value PER_FACE } Normal { vector [ 0 0 1 ] }" + square + faces(quads)),
       false},
      {"normal indices per face, fewer than the faces",
       sep("NormalBinding { value PER_FACE_INDEXED }" + normals + square + faces(quads + "normalIndex [ 0 ]")), false},
      {"normal indices without normals", sep(square + faces(quads + "normalIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ]")), false},
      // Materials
      {"a material per face for each face", sep(two + "MaterialBinding { value PER_FACE }" + square + faces(quads)), true},
      {"a material per face, one short",
       sep(two + "MaterialBinding { value PER_FACE }" + square + faces("coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1, 1, 2, 3, -1 ]")),
       false},
      {"a material index per face for each face",
       sep(two + "MaterialBinding { value PER_FACE_INDEXED }" + square + faces(quads + "materialIndex [ 1, 0 ]")), true},
      {"a -1 among the material indices per face",
       sep(two + "MaterialBinding { value PER_FACE_INDEXED }" + square + faces(quads + "materialIndex [ 0, -1, 1 ]")), false},
      {"a -1 among the normal indices per face",
       sep("NormalBinding { value PER_FACE_INDEXED }" + normals + square + faces(quads + "normalIndex [ 0, -1 ]")), false},
      {"a material index at the end of the colours",
       sep(two + "MaterialBinding { value PER_FACE_INDEXED }" + square + faces(quads + "materialIndex [ 0, 2 ]")), false},
      {"material indices per vertex past the colours",
       sep(two + "MaterialBinding { value PER_VERTEX_INDEXED }" + square + faces(quads)), false},
      {"a material per vertex for each index entry",
       sep("Material { diffuseColor [ 1 0 0, 1 0 0, 1 0 0, 1 0 0, 1 0 0, 1 0 0, 1 0 0, 1 0 0 ] }"
           "MaterialBinding { value PER_VERTEX }" + square + faces(quads)),
       true},
      {"a material per vertex, one short",
       sep("Material { diffuseColor [ 1 0 0, 1 0 0, 1 0 0, 1 0 0, 1 0 0, 1 0 0, 1 0 0 ] }"
           "MaterialBinding { value PER_VERTEX }" + square + faces(quads)),
       false},
      {"fewer transparencies than colours, indexed past them",
       sep("Material { diffuseColor [ 1 0 0, 0 1 0, 0 0 1 ] transparency [ 0, 0.5 ] }"
           "MaterialBinding { value PER_FACE_INDEXED }" + square + faces(quads + "materialIndex [ 0, 2 ]")),
       false},
      // Face sets: counts taken in turn from startIndex on
      {"a face set of one quad", sep(square + set("numVertices [ 4 ]")), true},
      {"a face set with a zero count", sep(square + set("numVertices [ 0 ]")), false},
      {"a face set with a negative count", sep(square + set("numVertices [ -5 ]")), false},
      {"the rest of the coordinates as the last count", sep(square + set("numVertices [ -1 ]")), true},
      {"the rest of the coordinates, fewer than three", sep(square + set("numVertices [ 3, -1 ]")), false},
      {"the rest of the coordinates before another count", sep(ten + set("numVertices [ -1, 3 ]")), false},
      {"a face set ending at the last coordinate", sep(square + set("startIndex 1 numVertices [ 3 ]")), true},
      {"a face set ending past the coordinates", sep(square + set("startIndex 2 numVertices [ 3 ]")), false},
      {"a negative start", sep(square + set("startIndex -1 numVertices [ 3 ]")), false},
      {"a face set with fewer colours per vertex than vertices",
       sep(two + "MaterialBinding { value PER_VERTEX }" + square + set("numVertices [ 4 ]")), false},
      {"a face set from a start above 0 with texture coordinates to its last vertex",
       sep(uv + square + set("startIndex 1 numVertices [ 3 ]")), true},
      {"a face set from a start above 0 with one texture coordinate short",
       sep("TextureCoordinate2 { point [ 0 0, 1 0, 1 1 ] }" + square + set("startIndex 1 numVertices [ 3 ]")), false},
      {"a face set with fewer texture coordinates than vertices",
       sep("TextureCoordinate2 { point [ 0 0, 1 0, 1 1 ] }" + square + set("numVertices [ 4 ]")), false},
      // Solids: a colour per part
      {"a cube with a colour per side",
       sep("Material { diffuseColor [ 1 0 0, 1 0 0, 1 0 0, 1 0 0, 1 0 0, 1 0 0 ] } MaterialBinding { value PER_PART } Cube {}"),
       true},
      {"a cube with one colour short",
       sep("Material { diffuseColor [ 1 0 0, 1 0 0, 1 0 0, 1 0 0, 1 0 0 ] } MaterialBinding { value PER_PART } Cube {}"), false},
      {"a cylinder with two colours for three parts", sep(two + "MaterialBinding { value PER_PART } Cylinder {}"), false},
      {"a cone with two colours for two parts", sep(two + "MaterialBinding { value PER_PART } Cone {}"), true},
      // Bound per vertex, a solid takes the first colour, as bound overall.
      {"a cube with colours per vertex", sep(two + "MaterialBinding { value PER_VERTEX } Cube {}"), true},
      {"a sphere with one colour per vertex by index", sep("MaterialBinding { value PER_VERTEX_INDEXED } Sphere {}"), true},
      // The library passes over a list written empty: the one in force stays.
      {"colours written empty, then a colour per face for each face",
       sep(two + "Material { diffuseColor [ ] } MaterialBinding { value PER_FACE }" + square + faces(quads)), true},
      {"colours written empty over one, then a colour per face for two faces",
       sep("Material { diffuseColor [ ] } BaseColor { rgb [ ] } MaterialBinding { value PER_FACE }" + square + faces(quads)),
       false},
      {"transparencies written empty leave the fewer in force",
       sep("Material { diffuseColor [ 1 0 0, 0 1 0 ] transparency [ 0, 0.5 ] } Material { diffuseColor [ 1 0 0, 0 1 0, 0 0 1 ] "
           "transparency [ ] } MaterialBinding { value PER_FACE_INDEXED }" + square + faces(quads + "materialIndex [ 0, 2 ]")),
       false},
      // Switches, as drawn whatever encloses the model
      {"a switch that inherits", sep(square + "Switch { whichChild -2 " + faces("coordIndex [ 0, 1, 2, -1 ]") + " }"), false},
      {"a switch showing one child, drawn with the lists from before it",
       sep(square + "Switch { whichChild 1 " + ten + faces("coordIndex [ 0, 1, 5, -1 ]") + " }"), false},
      {"a switch's child setting the lists after it",
       sep(square + "Switch { whichChild 0 " + ten + " }" + faces("coordIndex [ 0, 1, 5, -1 ]")), true},
      {"a switch showing a child it does not have", sep("Switch { whichChild 1 Cube {} }"), false},
      {"a switch showing all, its second child past the coordinates",
       sep(square + "Switch { whichChild -3 " + faces("coordIndex [ 0, 1, 2, -1 ]") + faces("coordIndex [ 0, 1, 4, -1 ]") + " }"),
       false},
      {"a switch showing nothing over a shape past its coordinates",
       sep(square + "Switch { whichChild -1 " + faces("coordIndex [ 0, 1, 9, -1 ]") + " }"), true},
      {"a transform separator letting the coordinates out",
       sep("TransformSeparator { " + ten + " }" + faces("coordIndex [ 0, 1, 5, -1 ]")), true},
      {"a separator keeping them in", sep(square + "Separator { " + ten + " }" + faces("coordIndex [ 0, 1, 5, -1 ]")), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pWhat);
    EXPECT_EQ(Reads(c.text), c.bRead);
  }
}

// A refused text names the rule it breaks and where: the byte, token or node
// that breaks it, by line and column (lines end at \n, \r\n or \r).
TEST_F(BuildSceneTest, ARefusalNamesTheRuleAndWhereItIsBroken) {
  std::string deep = "Separator {\n";
  for (int i = 1; i < KX_MAX_SCENE_NESTING; ++i) deep += "Group {\n";
  deep += "  Group { }";
  std::string many = "Separator {";
  for (int i = 0; i < KX_MAX_MODEL_NODES - 1; ++i) many += " Info {}";
  many += "\n  Info {} }";
  std::string drawn = "Separator {\n  DEF m Material { transparency [";
  for (int i = 0; i < 249999; ++i) drawn += " 0";
  drawn += " ] }\n  USE m USE m USE m }";
  struct {
    const char* pWhat;
    std::string text;
    int nLine, nColumn;
    const char* pRule;
  } cases[] = {
      // Tokens and the header
      {"a control character", "Separator {\n  \x01 }", 2, 3, "carattere non ammesso: byte 0x01"},
      {"a byte outside the grammar", "Separator {\r\n  Cube {} ; }", 2, 11, "carattere non ammesso: ';'"},
      {"a string left open", "Separator {\n  Info { string \"abc }", 2, 17, "stringa non chiusa"},
      {"a word past the token bound", "Separator {\n " + std::string(256, 'n') + " {} }", 2, 2, "parola o numero oltre 255 byte"},
      {"a header of VRML 2", "#VRML V2.0 utf8\nGroup { }", 1, 1, "formato non letto: \"#VRML V2.0 utf8\""},
      // Grammar
      {"a node type not in the table", "#Inventor V2.1 ascii\nSeparator {\n\tCube {}\r\n\tNoSuchNode {} }", 4, 2,
       "tipo di nodo non ammesso: \"NoSuchNode\""},
      {"a field the type does not have", "Separator {\r  Cube { radius 1 } }", 2, 10, "Cube non ha il campo \"radius\""},
      {"a name used before it is defined", "Separator { Cube {}\n  USE a DEF a Cube {} }", 2, 7, "nome non definito prima: \"a\""},
      {"the text ends inside a node", "Separator { Cube {}\n", 2, 1, "atteso un campo o un nodo in Separator, il testo finisce"},
      {"the sky node before its type is registered", "Separator {\n  SoSkyNode { } }", 2, 3,
       "tipo non registrato nella libreria: SoSkyNode"},
      // Bounds on values and on the graph
      {"a colour past 1", "Separator {\n  Material { diffuseColor [ 1 0 0, 0 1.5 0 ] } }", 2, 38,
       "diffuseColor fuori da 0 ... 1: \"1.5\""},
      {"one level past the nesting bound", deep, KX_MAX_SCENE_NESTING + 1, 3, "annidamento oltre 1000 livelli"},
      {"one node past the node bound", many, 2, 3, "oltre 20000 nodi"},
      {"a material drawn past the size bound", drawn, 1, 1, "dimensione oltre 1000000"},
      // Index rules, at the shape drawn
      {"a face past its coordinates",
       "Separator {\n  Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n  IndexedFaceSet { coordIndex [ 0, 1, 3, -1 ] } }", 3, 3,
       "coordIndex fuori dalle 3 coordinate in vigore"},
      {"a cube one colour short",
       "Separator { Material { diffuseColor [ 1 0 0, 1 0 0, 1 0 0, 1 0 0, 1 0 0 ] }\n"
       "  MaterialBinding { value PER_PART }\n  DEF box Cube {} }",
       3, 11, "materiali insufficienti per 6 parti (5 in vigore), legati per faccia o parte"},
      {"a switch showing a child it does not have", "Separator {\n  Switch { whichChild 1 Cube {} } }", 2, 3,
       "Switch mostra il figlio 1, che non ha"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pWhat);
    TagSceneRefusal why;
    EXPECT_EQ(ReadSceneText(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size(), &why), nullptr);
    EXPECT_NE(why.Rule.find(c.pRule), std::string::npos) << why.Rule;
    EXPECT_EQ(why.nLine, c.nLine) << why.Rule;
    EXPECT_EQ(why.nColumn, c.nColumn) << why.Rule;
  }
}

TEST_F(BuildSceneTest, ModelBoundsHoldAtTheirEdges) {
  // A list of nValues values drawn nUses times, and an empty group or not:
  // 1 + nUses * (1 + nValues) (+ 1) towards the size bound.
  auto uses = [](int nValues, int nUses, bool bOneMore) {
    std::string text = "Separator { DEF m Material { transparency [";
    for (int i = 0; i < nValues; ++i) text += " 0";
    text += " ] }";
    for (int i = 1; i < nUses; ++i) text += " USE m";
    return text + (bOneMore ? " Group {} }" : " }");
  };
  // 64 cubes after 1,530 other children: 64 * 1530 + 64 * 65 / 2 = 100,000
  // steps to come back to them; one more if the last comes a child later.
  auto flat = [](bool bLater) {
    std::string text = "Separator {";
    for (int i = 0; i < 1530; ++i) text += " Info {}";
    for (int i = 0; i < 64; ++i) text += std::string(bLater && i == 63 ? " Info {}" : "") + " " + kPointCube;
    return text + " }";
  };
  // Nodes other than the root and a switch showing none of them.
  auto nodes = [](int nNodes) {
    std::string text = "Separator { Switch { whichChild -1";
    for (int i = 2; i < nNodes; ++i) text += " Info {}";
    return text + " } }";
  };
  // A round solid counts its tessellation towards the size; a list of
  // transparencies beside it fills the model up to the bound, and nMore.
  auto solid = [](const char* pSolid, int nMore) {
    std::string text = "Separator { Material { transparency [";
    for (int i = 0; i < KX_MAX_MODEL_SIZE - 3 - KX_ROUND_SOLID_SIZE + nMore; ++i) text += " 0";
    return text + " ] } " + pSolid + " {} }";
  };
  // 900 other children, nCubes cubes, then a switch showing a cube after
  // nBefore other children: nCubes * 900 + nCubes (nCubes + 1) / 2 steps back
  // to the cubes, 900 + nCubes + nBefore + 2 to the last one.
  auto lateChild = [](int nCubes, int nBefore) {
    std::string text = "Separator {";
    for (int i = 0; i < 900; ++i) text += " Info {}";
    for (int i = 0; i < nCubes; ++i) text += std::string(" ") + kPointCube;
    text += " Switch { whichChild " + std::to_string(nBefore);
    for (int i = 0; i < nBefore; ++i) text += " Info {}";
    return text + " " + kPointCube + " } }";
  };
  const int nCubes = 98;
  const int nBefore = KX_MAX_MODEL_PATH_STEPS - nCubes * 900 - nCubes * (nCubes + 1) / 2 - 900 - nCubes - 2;
  static_assert(KX_MAX_MODEL_SIZE == 1 + 3 * (1 + 333332), "the rows below sit at the size bound");
  static_assert(KX_MAX_MODEL_PATH_STEPS == 64 * 1530 + 64 * 65 / 2, "the rows below sit at the step bound");
  struct {
    const char* pWhat;
    std::string text;
    bool bRead;
  } cases[] = {
      {"a model at the size bound", uses(333332, 3, false), true},
      {"one more node", uses(333332, 3, true), false},
      {"a list drawn three times", uses(249999, 3, false), true},
      {"the same list drawn a fourth time", uses(249999, 4, false), false},
      {"a flat group at the step bound", flat(false), true},
      {"its last shape a child later", flat(true), false},
      {"the step bound reached through a switch's late child", lateChild(nCubes, nBefore), true},
      {"the switch's cube a child later", lateChild(nCubes, nBefore + 1), false},
      {"the node bound", nodes(KX_MAX_MODEL_NODES), true},
      {"one node more", nodes(KX_MAX_MODEL_NODES + 1), false},
      {"the size bound reached beside a sphere", solid("Sphere", 0), true},
      {"one more beside a sphere", solid("Sphere", 1), false},
      {"the size bound reached beside a cone", solid("Cone", 0), true},
      {"one more beside a cone", solid("Cone", 1), false},
      {"the size bound reached beside a cylinder", solid("Cylinder", 0), true},
      {"one more beside a cylinder", solid("Cylinder", 1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pWhat);
    EXPECT_EQ(Reads(c.text), c.bRead);
  }
}

namespace {
// A fan of n triangles around one centre, the centre written once per
// triangle or shared by index, with normals given or made by the library.
std::string Fan(int n, bool bCentreEachTime, bool bNormals) {
  std::string points = "0 0 0", indices, normals;
  for (int i = 0; i <= n; ++i) points += ", " + std::to_string(i) + " 1 0";
  for (int i = 0; i < n; ++i) {
    std::string centre = "0";
    if (bCentreEachTime) {
      // Another index of the same position, as -0 as often as 0.
      points += i % 2 ? ", -0 0 0" : ", 0 -0 0";
      centre = std::to_string(n + 2 + i);
    }
    indices += " " + centre + ", " + std::to_string(i + 1) + ", " + std::to_string(i + 2) + ", -1,";
  }
  if (bNormals) {
    normals = "Normal { vector [";
    for (int i = 0; i < 2 * n + 2; ++i) normals += " 0 0 1,";
    normals += " ] }\n";
  }
  return "#Inventor V2.1 ascii\nSeparator { ShapeHints { creaseAngle 3 }\n" + normals + "Coordinate3 { point [ " + points +
         " ] }\nIndexedFaceSet { coordIndex [" + indices + " ] } }\n";
}

// A face set of a few values drawing all of nPoints coordinates, drawn nUses
// times a metre apart; its faces round polygons of 40 corners and 1 mm, so
// that it covers next to nothing.
std::string EveryPoint(int nPoints, int nUses) {
  std::string text = "#Inventor V2.1 ascii\nSeparator { Coordinate3 { point [";
  for (int i = 0; i < nPoints; ++i) {
    const int k = i / 40;
    const double a = 6.283185307179586 * (i % 40) / 40;
    text += " " + std::to_string(k % 100 + 0.001 * std::cos(a)) + " " + std::to_string(k / 100 + 0.001 * std::sin(a)) + " 0,";
  }
  text += " ] } DEF f FaceSet { numVertices [";
  for (int i = 0; i < nPoints / 40; ++i) text += " 40,";
  text += " ] }";
  for (int i = 1; i < nUses; ++i) text += " Translation { translation 0 0 1 } USE f";
  return text + " }\n";
}

// A node drawn n times: once by its DEF, then by n - 1 USEs.
std::string Uses(int n, const std::string& node) {
  std::string text = "#Inventor V2.1 ascii\nSeparator { DEF n " + node;
  for (int i = 1; i < n; ++i) text += " USE n";
  return text + " }\n";
}

struct TagRead {
  bool bRead = false;
  TagModelWork Work;
  TagSceneRefusal Why;
};
TagRead ReadWork(const std::string& text) {
  TagRead r;
  SoNode* pNode = ReadSceneText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &r.Why, &r.Work);
  r.bRead = pNode != nullptr;
  if (pNode) {
    pNode->ref();
    pNode->unref();
  }
  return r;
}
}  // namespace

// The work a model makes is counted as it is drawn: every node on every path
// it is drawn on, every vertex and triangle drawn, the pairs of faces the
// library compares at each vertex position where it makes the normals; none
// is bound by itself, only what they cost together.
TEST_F(BuildSceneTest, TheWorkAModelMakesIsCountedOnEveryPath) {
  struct {
    const char* pWhat;
    std::string text;
    TCostKind Kind;
    double dCounted;
  } cases[] = {
      // The centre: n faces, n^2 comparisons; each rim point but the two ends: 2 faces, 4.
      {"faces at one point, normals made", Fan(128, false, false), ckNormalComparison, 128.0 * 128 + 127 * 4 + 2},
      {"the centre by other indices and as -0: one position", Fan(128, true, false), ckNormalComparison,
       128.0 * 128 + 127 * 4 + 2},
      {"the same faces with normals given", Fan(128, true, true), ckNormalComparison, 0},
      {"a material drawn 5,000 times", Uses(5000, "Material { }"), ckVisit, 5001},
      {"a separator through 2^10 paths", Doubling(10, "Separator { renderCaching OFF }"), ckSeparator, 1 + 2047},
      {"a texture under a switch showing none, through 2^16 paths",
       "Separator { Switch { whichChild -1 " + Doubling(16, "Texture2 { }").substr(21) + " } }", ckVisit, 2},
      {"shapes drawn through shared groups", Doubling(5, kPointCube), ckShape, 63},
      {"the same under a transparency", "Separator { Material { transparency 0.5 } " + Doubling(5, kPointCube).substr(21) + " }",
       ckBlendedShape, 63},
      {"and their triangles sorted, as many as their vertices", "Separator { Material { transparency 0.5 } " + Doubling(5, kPointCube).substr(21) + " }",
       ckBlendedTriangle, 63 * 24},
      {"a face set of every one of 20,000 coordinates drawn 50 times", EveryPoint(20000, 50), ckVertex, 1000000},
      {"a sphere drawn twice, as its size", "Separator { DEF s Sphere { } USE s }", ckVertex,
       2 * double(KX_ROUND_SOLID_SIZE)},
      {"a cube drawn three times, as the library draws it", "Separator { DEF c Cube { } USE c USE c }", ckVertexFirst,
       3 * 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pWhat);
    const TagRead r = ReadWork(c.text);
    EXPECT_TRUE(r.bRead) << r.Why.Rule;
    EXPECT_EQ(r.Work.Count[c.Kind], c.dCounted);
  }
}

// A model is refused when what its work costs (the table's unit costs times
// its counts) passes a budget: a frame at the default quality or at High, or
// the first frame; just under each it reads. The model at every bound of the
// reader's own at once reads, and its estimate is within them.
TEST_F(BuildSceneTest, AModelIsRefusedPastTheBudgetsAndReadWithin) {
  struct {
    const char* pWhat;
    std::string text;
    bool bRead;
    const char* pBudget;
  } cases[] = {
      // 30,000^2 comparisons at 3.1 ns: 2.8 s; 40,000^2: 5 s.
      {"30,000 faces at one point, normals made", Fan(30000, false, false), true, ""},
      {"40,000", Fan(40000, false, false), false, "oltre 3500 ms per il primo fotogramma"},
      {"the same with normals given", Fan(40000, false, true), true, ""},
      // A million vertices: 90 ms a frame at the default quality, 0.61 s of the first frame.
      {"20,000 coordinates drawn 200 times", EveryPoint(20000, 200), true, ""},
      {"drawn 300 times", EveryPoint(20000, 300), false, "oltre 450 ms per fotogramma a qualità predefinita"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pWhat);
    const TagRead r = ReadWork(c.text);
    EXPECT_EQ(r.bRead, c.bRead) << r.Why.Rule;
    if (!c.bRead) {
      EXPECT_NE(r.Why.Rule.find(c.pBudget), std::string::npos) << r.Why.Rule;
    }
  }
  const TagRead worst = ReadWork(ModelText(WorstModelRecipe()));
  ASSERT_TRUE(worst.bRead) << worst.Why.Rule;
  EXPECT_GT(worst.Work.nNodes, uint64_t(KX_MAX_MODEL_NODES) * 97 / 100);
  EXPECT_GT(worst.Work.nPathSteps, uint64_t(KX_MAX_MODEL_PATH_STEPS) * 97 / 100);
  EXPECT_GT(worst.Work.nSize, uint64_t(KX_MAX_MODEL_SIZE) * 90 / 100);
  for (int q = 0; q < KX_QUALITIES; ++q) {
    EXPECT_LE(worst.Work.dFrameMs[q], ModelFrameBudgetMs(q));
    EXPECT_LE(worst.Work.dFirstFrameMs[q], ModelFirstFrameBudgetMs());
  }
}

namespace {
// n squares of 10 m written side by side, 20 m apart, each after a
// translation that moves it back onto the first one.
std::string MovedOntoOneAnother(int n) {
  std::string text = "#Inventor V2.1 ascii\nSeparator {";
  for (int i = 0; i < n; ++i)
    text += (i ? " Translation { translation -20 0 0 }" : "") + std::string(" Coordinate3 { point [") +
            SquarePoints({20.0 * i, 0, 0, 10}) + " ] } FaceSet { }";
  return text + " }\n";
}

// n squares of 10 m one over another, then n more after a ResetTransform, a
// kilometre aside: wherever the model stands, the world may have them over the first.
std::string StacksAroundAReset(int n) {
  std::string text = SquaresText(Stack(n, 10, 0.1, 0, 0, 1));
  text.insert(text.rfind('}'), "ResetTransform { } " + SquaresText(Stack(n, 10, 0.1, 0, 0, 1, 1000)).substr(21));
  return text;
}
}  // namespace

// The layers of faces a model lays over the view are counted as the camera
// that sees the most of them sees them: a stack counts its faces in whatever
// direction it lies, faces farther apart along the line of sight than their
// size count apart, and faces side by side count once however many.
TEST_F(BuildSceneTest, TheLayersOfFacesAreCountedAsACameraSeesThem) {
  std::vector<TagSquare> strips, mosaic;
  for (int i = 0; i < 100; ++i) strips.push_back({0, 0.5 * i, 0, 0.5, 0, 0, 1, 200});
  for (int i = 0; i < 100; ++i)
    for (int j = 0; j < 100; ++j) mosaic.push_back({2.0 * i, 2.0 * j, 0, 2});
  struct {
    const char* pWhat;
    std::string text;
    double dLeast, dMost;
  } cases[] = {
      {"100 squares of 10 m, 10 cm apart", SquaresText(Stack(100, 10, 0.1, 0, 0, 1)), 80, 100},
      {"the same along the diagonal", SquaresText(Stack(100, 10, 0.1, 1, 1, 1)), 80, 100},
      {"the same along another direction", SquaresText(Stack(100, 10, 0.1, 0.3, 0.7, 0.2)), 80, 100},
      {"100 squares of 1 m, 10 m apart", SquaresText(Stack(100, 1, 10, 0, 0, 1)), 0.9, 2},
      {"100 squares of 1 m, 1 m apart", SquaresText(Stack(100, 1, 1, 0, 0, 1)), 0.9, 5},
      {"a stack through shared groups and translations", SharedStack(5, 0, 0, 0.1), 50, 64},
      {"shared squares moved 20 m aside each", SharedStack(5, 20, 0, 0), 0.9, 3},
      {"squares written side by side and moved onto one another", MovedOntoOneAnother(100), 80, 100},
      {"10,000 squares side by side", SquaresText(mosaic), 0.9, 3},
      {"100 strips side by side", SquaresText(strips), 0.9, 3},
      {"stacks of 40 before and after a reset", StacksAroundAReset(40), 64, 81},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pWhat);
    const TagRead r = ReadWork(c.text);
    EXPECT_TRUE(r.bRead) << r.Why.Rule;
    EXPECT_GE(r.Work.dLayers, c.dLeast);
    EXPECT_LE(r.Work.dLayers, c.dMost);
  }
  // Past the budget: opaque layers at 1.14 ms at High, transparent at 1.33.
  const TagRead deep = ReadWork(SquaresText(Stack(2000, 10, 0.01, 1, 1, 1)));
  EXPECT_FALSE(deep.bRead);
  EXPECT_NE(deep.Why.Rule.find("strati opachi sulla vista"), std::string::npos) << deep.Why.Rule;
}

// A matrix whose last column is not 0 0 0 1 is refused with its reason: the
// rasteriser would fill the plane out to the far plane.
TEST_F(BuildSceneTest, AMatrixThatIsNotAffineIsRefused) {
  const std::string square = " Coordinate3 { point [" + SquarePoints({0, 0, 0, 1}) + " ] } FaceSet { } }";
  struct {
    const char* pMatrix;
    bool bRead;
  } cases[] = {
      {"1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1", true},
      {"2 0 0 0 0 3 0 0 0 0 4 0 0 0 0 1", true},
      {"1 0 0 0 0 1 0 0 0 0 1 1 0 0 0 1", false},
      {"1 0 0 0.5 0 1 0 0 0 0 1 0 0 0 0 1", false},
      {"1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 2", false},
      {"1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 -1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pMatrix);
    const TagRead r = ReadWork(std::string("Separator { MatrixTransform { matrix ") + c.pMatrix + " }" + square);
    EXPECT_EQ(r.bRead, c.bRead) << r.Why.Rule;
    if (!c.bRead) {
      EXPECT_NE(r.Why.Rule.find("MatrixTransform non affine"), std::string::npos) << r.Why.Rule;
    }
  }
}

// What our reader makes of a text it takes is what the library's own reader
// makes of it: every kind of field in the table, both spellings of a type,
// sharing, and what the grammar leaves to the reader (a field written twice,
// several words of a bit mask).
TEST_F(BuildSceneTest, EveryTextReadIsTheGraphTheLibraryReadsFromIt) {
  const std::string square = "Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n";
  struct {
    const char* pWhat;
    std::string text;
  } cases[] = {
      // One value of each kind
      {"floats", "Cube { width 1.5 height +2 depth .25 }"},
      {"numbers the library writes otherwise", "Cube { width 1e2 height 2.5E-3 depth 7. }"},
      {"zeros scaled by large powers of ten", "Translation { translation -0e308 0e-400 -0.0e-4895 }"},
      {"integers", "Switch { whichChild 1 Group { } Cube { } }"},
      {"a hexadecimal integer", "Switch { whichChild 0x1 Group { } Cube { } }"},
      {"a negative hexadecimal integer", "Switch { whichChild -0x3 Cube { } }"},
      {"enums", "Separator { renderCaching ON boundingBoxCaching OFF renderCulling AUTO pickCulling ON }"},
      {"enums of every property", "Separator { RotationXYZ { axis Y angle -0.5 }\n"
                                  "ShapeHints { vertexOrdering CLOCKWISE shapeType SOLID faceType UNKNOWN_FACE_TYPE creaseAngle 3.1 }\n"
                                  "DrawStyle { style LINES pointSize 256 lineWidth 0 }\n"
                                  "Texture2 { wrapS CLAMP wrapT CLAMP model DECAL blendColor 0.25 0.5 1 }\n"
                                  "MaterialBinding { value PER_PART_INDEXED } NormalBinding { value PER_FACE } }"},
      {"a bit mask of one word", "Cone { parts BOTTOM }"},
      {"a bit mask of one word in parentheses", "Cone { parts ( SIDES ) }"},
      {"a bit mask of two words", "Cone { parts (SIDES | BOTTOM) }"},
      {"a bit mask of three words", "Cylinder { parts (TOP|BOTTOM | SIDES) }"},
      {"a bit mask with a word twice", "Cylinder { parts (TOP | TOP | BOTTOM) }"},
      {"a bit mask of all", "Cylinder { parts ALL radius 2 height 0.5 }"},
      {"vectors and rotations",
       "Transform { translation 1 -2 3e3 rotation 0 0 1 0.5 scaleFactor 1 2 3 scaleOrientation 1 1 0 -1 center 0.5 0 -0.5 }"},
      {"a rotation of a long axis", "Rotation { rotation 0 3 4 1.57 }"},
      {"a matrix", "MatrixTransform { matrix 1 2 3 0 5 6 7 0 9 10 11 0 13 14 15 1 }"},
      {"a string", "Info { string \"a \\\"quoted\\\" # not a comment\" }"},
      {"two backslashes, both kept", "Info { string \"a\\\\b\" }"},
      {"a backslash before a letter", "Info { string \"C:\\temp\" }"},
      {"an empty string", "Info { string \"\" }"},
      {"names as a word and quoted", "Separator { Label { label word-2 } SoLabel { label \"two words\" } Label { label \"\" } }"},
      {"the other properties",
       "Separator { LightModel { model BASE_COLOR } Complexity { type BOUNDING_BOX value 0.25 textureQuality 1 }\n"
       "Texture2Transform { translation 0.5 -1 rotation 0.1 scaleFactor 2 3 center 0.5 0.25 }\n"
       "ResetTransform { whatToReset (TRANSFORM | BBOX) } ResetTransform { whatToReset BBOX } Cube { } }"},
      // Lists
      {"lists of each kind",
       "Separator { Material { ambientColor [ 0.1 0.2 0.3, 0.4 0.5 0.6 ] diffuseColor [ 1 0 0, 0 1 0 ]\n"
       "specularColor 1 1 1 emissiveColor [ 0 0 0 ] shininess [ 0.1, 0.2 ] transparency 0.5 }\n"
       "BaseColor { rgb [ 0 0 1 ] } Normal { vector [ 0 0 1, 0 1 0, 1 0 0, 0 0 -1 ] }\n"
       "TextureCoordinate2 { point [ 0 0, 1 0, 1 1, 0 1 ] }\n" + square +
       "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ] textureCoordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ] }\n"
       "FaceSet { startIndex 1 numVertices [ 3 ] } }"},
      {"lists without commas, and a comma before the bracket",
       "Separator { Coordinate3 { point [ 0 0 0 1 0 0 1 1 0 0 1 0, ] } IndexedFaceSet { coordIndex [ 0 1 2 -1 0 2 3 ] } }"},
      {"a list of one value without brackets", "Separator { " + square + "FaceSet { numVertices 4 } }"},
      {"hexadecimal indices", "Separator { " + square + "IndexedFaceSet { coordIndex [ 0x0, 0x1, 0x3, -0x1 ] } }"},
      {"a face set taking the rest", "Separator { " + square + "FaceSet { numVertices -1 } }"},
      {"lists written empty", "Separator { Material { diffuseColor [ ] transparency [ ] shininess [ ] } BaseColor { rgb [ ] } Cube { } }"},
      // A field written twice: the last value counts
      {"a number written twice", "Cube { width 1 height 3 width 2 }"},
      {"an enum written twice", "Separator { renderCaching ON renderCulling OFF renderCaching AUTO }"},
      {"a bit mask written twice", "Cone { parts (SIDES | BOTTOM) parts SIDES }"},
      {"a string written twice", "Info { string \"first\" string \"last\" }"},
      {"a list written longer, then shorter", "Material { diffuseColor [ 1 0 0, 0 1 0, 0 0 1 ] diffuseColor 0.5 0.5 0.5 }"},
      {"a list written shorter, then longer", "Material { transparency 0.5 transparency [ 0, 0.25, 1 ] }"},
      {"a switch's choice written twice", "Switch { whichChild 0 whichChild -3 Cube { } Sphere { } }"},
      // Types, spellings and headers
      {"every group",
       "Separator { Group { TransformSeparator { Switch { whichChild -1 Cube { } } } } Translation { translation 0 0 1 }\n"
       "Scale { scaleFactor 2 2 2 } Sphere { radius 2 } Cone { bottomRadius 1 height 2 } }"},
      {"the library's names of the types",
       "SoSeparator { SoGroup { SoTransformSeparator { SoSwitch { whichChild 0 SoCube { width 2 } } } }\n"
       "SoMaterial { diffuseColor 1 0 0 } SoTranslation { } SoInfo { string \"x\" } SoCylinder { parts SIDES } }"},
      {"names of both spellings mixed", "Separator { SoBaseColor { rgb 1 1 0 } BaseColor { } SoSphere { } Sphere { radius 3 } }"},
      {"a header of version 2.0", "#Inventor V2.0 ascii\nSeparator { Cube { } }"},
      {"a header and comments", "#Inventor V2.1 ascii\n# a comment\nSeparator { # another\r\nCube { width 2 } # last\n}\n"},
      {"no header", "Separator { Cube { } }"},
      {"a header of VRML 1.0", "#VRML V1.0 ascii\nSeparator { Cube { width 3 } }"},
      {"a single node other than a separator", "Cube { depth 4 }"},
      {"a group at the top", "Group { Cube { } Sphere { } }"},
      // Names and sharing
      {"a named root", "DEF root Separator { Cube { } }"},
      {"names with '-'", "Separator { DEF a-1 Cube { } DEF b--c Group { USE a-1 } USE b--c }"},
      {"a named node and its uses", "Separator { DEF a_1 Material { diffuseColor 1 0 0 } Cube { } USE a_1 Sphere { } USE a_1 }"},
      {"a shared group", "Separator { DEF g Group { Cube { } } Translation { translation 1 0 0 } USE g }"},
      {"a name given again: a use means the last",
       "Separator { DEF a Cube { } DEF a Sphere { } USE a DEF a Cone { } USE a }"},
      {"a name given again in VRML 1.0 text",
       "#VRML V1.0 ascii\nSeparator { DEF a Cube { } DEF a Sphere { } USE a DEF a Cone { } USE a }"},
      {"a name given to a group and reused inside a later one",
       "Separator { DEF n Group { } Separator { DEF n Cube { } USE n } USE n }"},
      {"a named node that is never used", "Separator { DEF unused Info { } Cube { } }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pWhat);
    SoNode* pNode = Read(c.text);
    EXPECT_TRUE(ReadAsTheLibraryReads(pNode, c.text)) << c.text;
    if (pNode) {
      pNode->ref();
      pNode->unref();
    }
  }
}

// Every shipped model is the graph the library's own parser makes of its text.
TEST_F(BuildSceneTest, EveryShippedModelIsTheGraphTheLibraryWouldRead) {
  const std::string archive = BuiltDataDir() + "/crv44.bin";
  int nModels = 0;
  for (int nListId : {3110, 3115, 3120, 3125, 3210, 3220, 3225, 3230, 3235, 3310, 3320, 3330, 3340, 3350, 3360, 3370}) {
    SCOPED_TRACE(nListId);
    std::unique_ptr<TKXChunkList> pList(TKXSerializer::ReadFromFile(archive, nListId));
    ASSERT_TRUE(pList);
    const TKXChunk* pText = nullptr;
    for (int i = 0; i < pList->GetNumChunks(); ++i)
      if (pList->GetChunk(i)->GetType() == ctVrmlShape) pText = pList->GetChunk(i);
    ASSERT_TRUE(pText);
    SoInput in;
    in.setBuffer(pText->Common().pData, size_t(pText->Common().nSize));
    SoNode* pLibrary = nullptr;
    ASSERT_TRUE(SoDB::read(&in, pLibrary) && pLibrary);
    pLibrary->ref();
    SoNode* pOurs = pList->ReadModel();
    ASSERT_TRUE(pOurs);
    pOurs->ref();
    const std::string ours = WrittenScene(pOurs), library = WrittenScene(pLibrary);
    const size_t nAt = size_t(std::mismatch(ours.begin(), ours.begin() + long(std::min(ours.size(), library.size())),
                                            library.begin()).first - ours.begin());
    EXPECT_EQ(ours.size(), library.size());
    EXPECT_EQ(nAt, std::min(ours.size(), library.size()))
        << "ours: " << ours.substr(nAt, 80) << "\nthe library's: " << library.substr(nAt, 80);
    pOurs->unref();
    pLibrary->unref();
    ++nModels;
  }
  EXPECT_EQ(nModels, 16);
}
