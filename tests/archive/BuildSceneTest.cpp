#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTexture2.h>

#include "ArchiveFixtures.h"
#include "TestSupport.h"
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

// A chain of n groups, each the only child of the next, all at the text's top level.
std::string Chain(int n) {
  std::string text = "#Inventor V2.1 ascii\nSeparator { DEF C0 Group { Cube {} }\n";
  for (int i = 1; i <= n; ++i) text += "DEF C" + std::to_string(i) + " Group { USE C" + std::to_string(i - 1) + " }\n";
  return text + "}\n";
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
      {"2^10 paths through a cube", Doubling(10, "Cube {}"), true},
      {"2^60 paths through a cube", Doubling(60, "Cube {}"), false},
      {"a chain of groups at the nesting bound", Chain(KX_MAX_SCENE_NESTING - 3), true},
      {"a chain of groups past the nesting bound", Chain(KX_MAX_SCENE_NESTING), false},
      {"an array of 10 x 10 x 10 cubes",
       "Separator { Array { numElements1 10 numElements2 10 numElements3 10 Cube {} } }", true},
      {"an array of 3 x 10^10 cubes",
       "Separator { Array { numElements1 30000 numElements2 32000 numElements3 32000 Cube {} } }", false},
      {"an empty array of 3 x 10^9 places, each still stepped through",
       "Separator { Array { numElements1 1000 numElements2 1000 numElements3 3000 } }", false},
      {"an empty array of 10 x 10 x 10 places", "Separator { Array { numElements1 10 numElements2 10 numElements3 10 } }",
       true},
      {"arrays whose counts overflow when multiplied",
       "Array { numElements1 32767 numElements2 32767 numElements3 32767 "
       "Array { numElements1 32767 numElements2 32767 numElements3 32767 Cube {} } }",
       false},
      {"a quad mesh of 100 x 100",
       "Separator { Coordinate3 { point [" + [] {
         std::string p;
         for (int i = 0; i < 10000; ++i) p += " " + std::to_string(i % 100) + " " + std::to_string(i / 100) + " 0,";
         return p;
       }() + " ] } QuadMesh { verticesPerColumn 100 verticesPerRow 100 } }",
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
      {"more nodes than the bound", "Separator {" + [] {
         std::string t;
         for (int i = 0; i <= KX_MAX_MODEL_NODES; ++i) t += " Info {}";
         return t;
       }() + " }", false},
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
      {"a quad mesh of 2 x 2", "Separator { " + square + "QuadMesh { verticesPerColumn 2 verticesPerRow 2 } }", true},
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
