#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include <Inventor/SoDB.h>
#include <Inventor/SoOutput.h>
#include <Inventor/actions/SoWriteAction.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTexture2.h>
#include <Inventor/nodes/SoTransform.h>

#include "ArchiveFixtures.h"
#include "archive/DataBanker.h"
#include "archive/TSgiRgb.h"
#include "TestSupport.h"
#include "platform/CoinSystem.h"
#include "platform/Graphics.h"

namespace {

const char* const kModel =
    "#Inventor V2.1 ascii\n"
    "Separator { DEF skin Texture2 {} Cube {} }\n";

TBytes Sgi(int w, int h, int z, uint8_t value, bool bRle) {
  TBytes pixels(size_t(w) * h * z, value);
  return TSgiRgb::Encode(pixels.data(), w, h, z, bRle);
}

class DataBankerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitCoinSystem(); }

  void SetUp() override {
    TKXChunkList model, flat, textures, gauges, sounds;
    model.SetHeader("body", 3310, 0, KX_SHAPE_LIST);
    model.AddChunk(MakeChunk(ctVrmlShape, 1, 0, "body.iv", TextBytes(kModel)));
    model.AddChunk(MakeTexels("skin", 2, 1, 3, {1, 2, 3, 4, 5, 6}));
    flat.SetHeader("not a model", 3320, 0, 0);
    flat.AddChunk(MakeChunk(ctVrmlShape, 1, 0, "x.iv", TextBytes(kModel)));
    textures.SetHeader("lights", 5700, 0, 0);
    textures.AddChunk(MakeSgiChunk(5710, Sgi(2, 2, 3, 90, false)));
    textures.AddChunk(MakeSgiChunk(5720, Sgi(3, 1, 2, 60, true)));
    TBytes broken = Sgi(2, 2, 1, 1, false);
    broken.resize(broken.size() - 1);
    textures.AddChunk(MakeSgiChunk(5730, broken));
    gauges.SetHeader("gyro", 1100, 0, 0);
    gauges.AddChunk(MakeChunk(ctWav, 1110, 0, "not a bitmap", MakeWav({1, 2})));
    gauges.AddChunk(MakeChunk(ctBmp, 1120, 0, "symbol", MakeBmp(3, 2, 250, 20, 10)));
    gauges.AddChunk(MakeChunk(ctBmp, 1130, 0, "garbage", TBytes(40, 0x42)));
    // Later chunks that match the same ids: the first match is the one handed out.
    textures.AddChunk(MakeSgiChunk(5710, Sgi(1, 1, 3, 33, false)));
    gauges.AddChunk(MakeChunk(ctBmp, 1120, 0, "second symbol", MakeBmp(1, 1, 1, 2, 3)));
    m_Wave = MakeWav({128, 140, 160, 140, 128});
    sounds.SetHeader("engine", 2000, 0, 0);
    sounds.AddChunk(MakeChunk(ctWav, 2210, 0, "idle", m_Wave));
    sounds.AddChunk(MakeChunk(ctWav, 2210, 0, "second idle", MakeWav({7, 7, 7})));
    m_Path = WriteArchive(m_Dir.Path(), {&model, &flat, &textures, &gauges, &sounds});
    ASSERT_FALSE(m_Path.empty());
    m_pBanker.reset(new TDataBanker(m_Path));
  }

  TTempDir m_Dir;
  std::string m_Path;
  TBytes m_Wave;
  std::unique_ptr<TDataBanker> m_pBanker;
};

}  // namespace

TEST(DataBankerArchive, AnArchivePathWithoutAFileIsNamedForWhatIsThere) {
  TTempDir dir;
  const std::string fifo = dir.Path() + "/fifo.bin";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string dangling = dir.Path() + "/link.bin";
  std::filesystem::create_symlink(dir.Path() + "/gone.bin", dangling);
  const struct {
    std::string path, expected;
  } cases[] = {
      {dir.Path() + "/data/crv44.bin", "File di dati non trovato."},
      {dangling, "File di dati non trovato."},
      {dir.Path(), "File di dati non valido (cartella): " + dir.Path()},
      // Never opened for a blocking read: no writer would ever come.
      {fifo, "File di dati non valido (FIFO): " + fifo},
  };
  for (const auto& c : cases) {
    try {
      TDataBanker banker(c.path);
      ADD_FAILURE() << "no exception for " << c.path;
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), c.expected);
      EXPECT_NE(dynamic_cast<const EDataBanker*>(&e), nullptr);
    }
  }
}

TEST_F(DataBankerTest, ShapesComeTurnedOrNotWithTheirTexturesFilledByName) {
  for (bool bTurn : {true, false}) {
    SCOPED_TRACE(bTurn);
    SoSeparator* pRoot = m_pBanker->GetShape(3310, bTurn);
    ASSERT_NE(pRoot, nullptr);
    EXPECT_EQ(pRoot->getRefCount(), 0);
    pRoot->ref();
    ASSERT_EQ(pRoot->getNumChildren(), bTurn ? 2 : 1);
    if (bTurn) {
      ASSERT_TRUE(pRoot->getChild(0)->isOfType(SoTransform::getClassTypeId()));
      SbVec3f axis;
      float angle;
      static_cast<SoTransform*>(pRoot->getChild(0))->rotation.getValue().getValue(axis, angle);
      EXPECT_NEAR(angle, 1.5707964f, 1e-6);
      EXPECT_NEAR(axis[0], 1.0f, 1e-6);
    }
    auto* pTex = static_cast<SoTexture2*>(SoNode::getByName("skin"));
    ASSERT_NE(pTex, nullptr);
    SbVec2s size;
    int nComponents = 0;
    const unsigned char* pPixels = pTex->image.getValue(size, nComponents);
    EXPECT_EQ(size, SbVec2s(2, 1));
    EXPECT_EQ(nComponents, 3);
    EXPECT_EQ(0, memcmp(pPixels, "\1\2\3\4\5\6", 6));
    pRoot->unref();
  }
  EXPECT_EQ(m_pBanker->GetShape(3320, true), nullptr) << "list type 0";
  EXPECT_EQ(m_pBanker->GetShape(3999, true), nullptr) << "absent list";
}

TEST_F(DataBankerTest, TexturesAreRgbaFromTheSgiImageOfTheirUserId) {
  struct {
    int nUserId;
    SbVec2s size;
    unsigned char rgba[4];
  } cases[] = {{5710, SbVec2s(2, 2), {90, 90, 90, 255}}, {5720, SbVec2s(3, 1), {60, 60, 60, 60}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nUserId);
    SoTexture2* pTex = m_pBanker->GetTexture(5700, c.nUserId);
    ASSERT_NE(pTex, nullptr);
    EXPECT_EQ(pTex->getRefCount(), 0);
    pTex->ref();
    SbVec2s size;
    int nComponents = 0;
    const unsigned char* pPixels = pTex->image.getValue(size, nComponents);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(nComponents, 4);
    EXPECT_EQ(0, memcmp(pPixels, c.rgba, 4));
    pTex->unref();
  }
  EXPECT_EQ(m_pBanker->GetTexture(5700, 5799), nullptr) << "no chunk with that user id";
  EXPECT_EQ(m_pBanker->GetTexture(5700, 5730), nullptr) << "an image the decoder refuses";
}

TEST_F(DataBankerTest, TextureFromAnAbsentListEndsTheProcess) {
  TScopedSink sink;
  EXPECT_THROW(m_pBanker->GetTexture(4242, 1), TExitCalled);
  ASSERT_EQ(sink.Sink.Boxes.size(), 1u);
  EXPECT_EQ(sink.Sink.Boxes[0].Text, "[TDataBanker::GetTexture] Error: ListId: 4242");
  try {
    m_pBanker->GetTexture(4242, 1);
  } catch (const TExitCalled& e) {
    EXPECT_EQ(e.nCode, 1);
  }
}

TEST_F(DataBankerTest, BitmapsAndPicturesAreDecodedBmpItems) {
  using TGet = TBitmap* (TDataBanker::*)(int, int);
  for (TGet get : {&TDataBanker::GetBitmap, &TDataBanker::GetPicture}) {
    std::unique_ptr<TBitmap> pBmp(((*m_pBanker).*get)(1100, 1120));
    ASSERT_TRUE(pBmp);
    EXPECT_EQ(pBmp->Width(), 3);
    EXPECT_EQ(pBmp->Height(), 2);
    EXPECT_EQ(pBmp->Pixel(2, 1), RGBColor(250, 20, 10));
    EXPECT_FALSE(((*m_pBanker).*get)(1100, 1130)) << "a payload that is no image";
  }
}

TEST_F(DataBankerTest, WavesAreIndependentCopiesOfTheWholeFile) {
  int nSize = -1, nSize2 = -1;
  std::unique_ptr<unsigned char[]> p1(m_pBanker->GetWave(2000, 2210, nSize));
  std::unique_ptr<unsigned char[]> p2(m_pBanker->GetWave(2000, 2210, nSize2));
  ASSERT_TRUE(p1 && p2);
  ASSERT_EQ(nSize, int(m_Wave.size()));
  EXPECT_EQ(nSize2, nSize);
  EXPECT_EQ(0, memcmp(p1.get(), m_Wave.data(), nSize));
  EXPECT_NE(p1.get(), p2.get());
}

TEST_F(DataBankerTest, AbsentItemsOfRequiredKindsAreFatal) {
  int nSize = 0;
  EXPECT_DEATH(m_pBanker->GetBitmap(1100, 1110), "pChunk, file DataBanker");
  EXPECT_DEATH(m_pBanker->GetPicture(1100, 1110), "pBmp, file DataBanker");
  EXPECT_DEATH(m_pBanker->GetWave(2000, 2220, nSize), "pChunk, file DataBanker");
  EXPECT_DEATH(m_pBanker->GetBitmap(1200, 1210), "pList, file DataBanker");
  EXPECT_DEATH(m_pBanker->GetWave(2100, 2210, nSize), "pList, file DataBanker");
}

TEST_F(DataBankerTest, OfTwoMatchingChunksTheFirstIsHandedOut) {
  SoTexture2* pTex = m_pBanker->GetTexture(5700, 5710);
  ASSERT_NE(pTex, nullptr);
  pTex->ref();
  SbVec2s size;
  int nComponents = 0;
  const unsigned char* pPixels = pTex->image.getValue(size, nComponents);
  EXPECT_EQ(size, SbVec2s(2, 2)) << "texture";
  EXPECT_EQ(pPixels[0], 90) << "texture";
  pTex->unref();

  std::unique_ptr<TBitmap> pBmp(m_pBanker->GetBitmap(1100, 1120));
  ASSERT_TRUE(pBmp);
  EXPECT_EQ(pBmp->Width(), 3) << "bitmap";
  std::unique_ptr<TBitmap> pPic(m_pBanker->GetPicture(1100, 1120));
  ASSERT_TRUE(pPic);
  EXPECT_EQ(pPic->Width(), 3) << "picture";

  int nSize = 0;
  std::unique_ptr<unsigned char[]> pWave(m_pBanker->GetWave(2000, 2210, nSize));
  ASSERT_TRUE(pWave);
  ASSERT_EQ(nSize, int(m_Wave.size())) << "wave";
  EXPECT_EQ(0, memcmp(pWave.get(), m_Wave.data(), nSize)) << "wave";
}

namespace {
// The scene text a model writes, to compare two models.
std::string Written(SoNode* pNode) {
  SoOutput out;
  out.setBuffer(malloc(1024), 1024, realloc);
  SoWriteAction write(&out);
  write.apply(pNode);
  void* pBuf = nullptr;
  size_t nSize = 0;
  out.getBuffer(pBuf, nSize);
  std::string text(static_cast<const char*>(pBuf), nSize);
  free(pBuf);
  return text;
}

std::string TexturePixels(SoTexture2* pTex) {
  SbVec2s size;
  int nComponents = 0;
  const unsigned char* p = pTex->image.getValue(size, nComponents);
  return std::to_string(size[0]) + "x" + std::to_string(size[1]) + "x" + std::to_string(nComponents) + ":" +
         std::string(reinterpret_cast<const char*>(p), size_t(size[0]) * size[1] * nComponents);
}
}  // namespace

// What the check decoded is handed out without the file: the same results as
// a data banker that reads every request from the file.
TEST(DataBankerCheck, RequestsAfterTheCheckNeedNoFileAndGiveWhatTheFileGives) {
  InitCoinSystem();
  TTempDir dir;
  const std::string kept = dir.Path() + "/kept.bin", read = dir.Path() + "/read.bin";
  std::filesystem::copy_file(BuiltDataDir() + "/crv44.bin", kept);
  std::filesystem::copy_file(BuiltDataDir() + "/crv44.bin", read);
  TDataBanker checked(kept), plain(read);
  checked.CheckArchive();
  WriteFileBytes(kept, TBytes(100, 0));

  for (const TagDataItem& item : TDataBanker::RequiredItems()) {
    SCOPED_TRACE(std::to_string(item.nListId) + " " + std::to_string(item.nItem));
    switch (item.Request) {
      case rqShape: {
        // Asked twice, as the wind farm asks for its models: two models alike.
        SoSeparator* pFirst = checked.GetShape(item.nListId, true);
        SoSeparator* pSecond = checked.GetShape(item.nListId, true);
        SoSeparator* pRead = plain.GetShape(item.nListId, true);
        ASSERT_TRUE(pFirst && pSecond && pRead);
        pFirst->ref();
        pSecond->ref();
        pRead->ref();
        EXPECT_NE(pFirst->getChild(1), pSecond->getChild(1));
        const std::string text = Written(pRead);
        EXPECT_EQ(Written(pFirst), text);
        EXPECT_EQ(Written(pSecond), text);
        pFirst->unref();
        pSecond->unref();
        pRead->unref();
        break;
      }
      case rqTexture: {
        SoTexture2* pKept = checked.GetTexture(item.nListId, item.nItem);
        SoTexture2* pRead = plain.GetTexture(item.nListId, item.nItem);
        ASSERT_TRUE(pKept && pRead);
        pKept->ref();
        pRead->ref();
        EXPECT_EQ(TexturePixels(pKept), TexturePixels(pRead));
        pKept->unref();
        pRead->unref();
        break;
      }
      case rqBitmap:
      case rqPicture: {
        auto get = item.Request == rqBitmap ? &TDataBanker::GetBitmap : &TDataBanker::GetPicture;
        std::unique_ptr<TBitmap> pKept((checked.*get)(item.nListId, item.nItem));
        std::unique_ptr<TBitmap> pRead((plain.*get)(item.nListId, item.nItem));
        ASSERT_TRUE(pKept && pRead);
        EXPECT_EQ(pKept->PixelFormat(), pRead->PixelFormat());
        ASSERT_EQ(pKept->Width(), pRead->Width());
        ASSERT_EQ(pKept->Height(), pRead->Height());
        int nDiffering = 0;
        for (int y = 0; y < pRead->Height(); ++y)
          for (int x = 0; x < pRead->Width(); ++x) nDiffering += pKept->Pixel(x, y) != pRead->Pixel(x, y);
        EXPECT_EQ(nDiffering, 0);
        break;
      }
      case rqWave: {
        int nKept = 0, nRead = 0;
        std::unique_ptr<unsigned char[]> pKept(checked.GetWave(item.nListId, item.nItem, nKept));
        std::unique_ptr<unsigned char[]> pRead(plain.GetWave(item.nListId, item.nItem, nRead));
        ASSERT_EQ(nKept, nRead);
        EXPECT_EQ(0, memcmp(pKept.get(), pRead.get(), size_t(nRead)));
        break;
      }
    }
  }
  // Let go of, a request reads the file again: now one that is no archive.
  checked.ReleaseDecoded();
  EXPECT_EQ(checked.GetShape(3310, true), nullptr);
}
