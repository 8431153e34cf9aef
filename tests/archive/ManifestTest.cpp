// The archive writer tool's manifest reader, compiled into this test program
// (the tool is an executable of its own).
#include "tools/kxpack/Manifest.cpp"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTexture2.h>

#include "ArchiveFixtures.h"
#include "archive/DataBanker.h"
#include "TestSupport.h"
#include "platform/CoinSystem.h"
#include "platform/Graphics.h"

namespace {

// The ofstream is a temporary, so it is flushed and closed at the end of this statement, before
// any later step reads the file.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Every call writes to the same assets.manifest in the directory, so each call replaces the text
// of the one before.
std::string Manifest(const TTempDir& dir, const std::string& text) {
  std::string path = dir.Path() + "/assets.manifest";
  WriteText(path, text);
  return path;
}

}  // namespace

TEST(Manifest, EveryStatementEndsUpWhereTheDataBankerLooks) {
  InitCoinSystem();
  TTempDir dir;
  TBytes grey = {10, 20, 30, 40};  // 2 x 2, one channel
  // Two pixels wide, one high, four channels, so 8 bytes, all 99.
  TBytes rgba(2 * 1 * 4, 99);
  WriteFileBytes(dir.Path() + "/grey.rgb", TSgiRgb::Encode(grey.data(), 2, 2, 1, true));
  WriteFileBytes(dir.Path() + "/sprite.rgb", TSgiRgb::Encode(rgba.data(), 2, 1, 4, false));
  // Six bytes, which is 2 wide x 1 high x 3 components, the size the raw statement below declares.
  WriteFileBytes(dir.Path() + "/skin.raw", TBytes{1, 2, 3, 4, 5, 6});
  WriteFileBytes(dir.Path() + "/card.bmp", MakeBmp(2, 2, 0, 0, 255));
  WriteFileBytes(dir.Path() + "/idle.wav", MakeWav({1, 2, 3}));
  // The space in the name makes the manifest quote it, and the DEF names a and b are what the
  // texels and raw statements target.
  WriteText(dir.Path() + "/my model.iv", "Separator { DEF a Texture2 {} DEF b Texture2 {} }");
  // The text covers a comment, escaped quotes in a list name, a blank line, a quoted file name, a
  // shape list (second number 1) and an absolute path for the wave file.
  std::string path = Manifest(dir,
                              "# assets\n"
                              "list 5700 0 \"light \\\"sprites\\\"\"\n"
                              "  sgi 5710 5711 sprite.rgb\n"
                              "\n"
                              "list 3310 1 body\n"
                              "  scene 3311 \"my model.iv\"\n"
                              "  texels a grey.rgb\n"
                              "  raw b 2 1 3 skin.raw\n"
                              "list 1100 0\n"
                              "  bmp 1110 card.bmp\n"
                              "  wav 1120 " + dir.Path() + "/idle.wav\n");
  TManifest m;
  ASSERT_TRUE(m.Load(path)) << m.Error();
  EXPECT_EQ(m.Inputs().size(), 7u);
  ASSERT_TRUE(TKXSerializer::WriteToFile(dir.Path() + "/out.bin", m.Lists()));

  std::unique_ptr<TKXChunkList> pLights(TKXSerializer::ReadFromFile(dir.Path() + "/out.bin", 5700));
  ASSERT_TRUE(pLights);
  std::string dump;
  pLights->Dump(dump);
  EXPECT_NE(dump.find("Name: 'light \"sprites\"'"), std::string::npos) << dump;
  // The sgi statement's file name becomes the chunk name, with its two numbers as Id and UserId.
  EXPECT_NE(dump.find("Name: sprite.rgb\n      Id: 5710\n      UserId: 5711"), std::string::npos) << dump;

  TDataBanker banker(dir.Path() + "/out.bin");
  // The texture is looked up by 5711, the UserId from the sgi statement.
  SoTexture2* pTex = banker.GetTexture(5700, 5711);
  ASSERT_NE(pTex, nullptr);
  // Referencing and releasing once lets Coin delete the node.
  pTex->ref();
  pTex->unref();
  // The model stays referenced until the named nodes below have been read.
  SoSeparator* pModel = banker.GetShape(3310, false);
  ASSERT_NE(pModel, nullptr);
  pModel->ref();
  SbVec2s size;
  int nc = 0;
  ASSERT_NE(SoNode::getByName("a"), nullptr);
  ASSERT_NE(SoNode::getByName("b"), nullptr);
  // Node a is filled from grey.rgb, and the SGI round trip must give back the four grey bytes
  // unchanged.
  const unsigned char* p = static_cast<SoTexture2*>(SoNode::getByName("a"))->image.getValue(size, nc);
  EXPECT_EQ(size, SbVec2s(2, 2));
  EXPECT_EQ(nc, 1);
  EXPECT_EQ(TBytes(p, p + 4), grey);
  p = static_cast<SoTexture2*>(SoNode::getByName("b"))->image.getValue(size, nc);
  EXPECT_EQ(size, SbVec2s(2, 1));
  EXPECT_EQ(nc, 3);
  // Index 5 is the last of the six raw bytes (2 x 1 x 3).
  EXPECT_EQ(p[5], 6);
  pModel->unref();
  std::unique_ptr<TBitmap> pBmp(banker.GetBitmap(1100, 1110));
  ASSERT_TRUE(pBmp);
  EXPECT_EQ(pBmp->Pixel(0, 0), RGBColor(0, 0, 255));
  int nSize = 0;
  // The caller owns the returned array, and the byte count comes back through nSize.
  std::unique_ptr<unsigned char[]> pWav(banker.GetWave(1100, 1120, nSize));
  EXPECT_EQ(nSize, 47);
}

// The number after the colon is the manifest line of the mistake, and :0: marks a check made after
// the whole file is read.
TEST(Manifest, MistakesNameTheirLine) {
  TTempDir dir;
  WriteFileBytes(dir.Path() + "/empty.wav", {});
  // Four bytes fall short of the 6 that a 2 x 1 x 3 raw statement needs.
  WriteFileBytes(dir.Path() + "/four.raw", TBytes(4, 0));
  WriteFileBytes(dir.Path() + "/not.rgb", TBytes(600, 0));
  WriteText(dir.Path() + "/m.iv", "Separator {}");
  struct {
    const char* pText;
    const char* pError;
  } cases[] = {
      {"bmp 1 card.bmp\n", ":1: 'bmp' before any 'list'"},
      {"list 1 0\nlist 1 0\n", ":2: list 1 given twice"},
      {"list 1 0\n  bmp 1 absent.bmp\n", ":2: cannot read"},
      {"list 1 0\n\n  wav 1 empty.wav\n", ":3: empty file"},
      {"list 1 0\n  raw t 2 1 3 four.raw\n", ":2: raw file is not width x height x components bytes"},
      {"list 1 0\n  sgi 1 1 not.rgb\n", ":2: not an SGI image"},
      {"list 1 0\n  pic 1 x\n", ":2: unknown statement 'pic'"},
      {"list 1 0 \"open\n", ":1: unterminated quote"},
      {"list x 0\n", ":1: expected: list"},
      {"list 1 1\n  wav 1 four.raw\n", ":0: shape list 1 has no scene"},
  };
  // Each case gets a fresh TManifest, so no error carries over from one case to the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pText);
    TManifest m;
    EXPECT_FALSE(m.Load(Manifest(dir, c.pText)));
    EXPECT_NE(m.Error().find(c.pError), std::string::npos) << m.Error();
  }
  std::string many;
  for (int i = 0; i <= 236; ++i) many += "list " + std::to_string(i) + " 0\n";
  TManifest m;
  EXPECT_FALSE(m.Load(Manifest(dir, many)));
  EXPECT_NE(m.Error().find(":237: more than 236 lists"), std::string::npos) << m.Error();
}

TEST(Manifest, TheBuiltArchiveOpens) {
  // Whichever manifest the build used, its archive stands beside the executable.
  const std::string path = BuiltDataDir() + "/crv44.bin";
  // The test is skipped rather than failed when the build produced no archive.
  if (!std::ifstream(path)) GTEST_SKIP() << "no archive built at " << path;
  TDataBanker banker(path);
  TBytes file = ReadFileBytes(path);
  const int nItems = GetLE32(file, 320);
  ASSERT_GT(nItems, 0);
  for (int i = 0; i < nItems; ++i) {
    // For example, item 2's list id is read at 324 + 276 x 2 + 256 = 1132.
    std::unique_ptr<TKXChunkList> pList(banker.LoadList(GetLE32(file, 324 + 276 * i + 256)));
    ASSERT_TRUE(pList);
    EXPECT_GT(pList->GetNumChunks(), 0);
  }
}
