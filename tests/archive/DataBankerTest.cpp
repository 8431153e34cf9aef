/*
 * Tests TDataBanker, which finds items in an archive file by list id and item number and hands
 * them out decoded. Shapes come out as Inventor scenes, SGI textures as RGBA, BMP items as bitmaps
 * and pictures, and WAV items as their bytes. The fixture writes a small five-list archive where
 * later chunks repeat earlier ids. The DataBankerCheck tests use the built crv44.bin, or a changed
 * copy of its lists written with the project's writer. They check that after CheckArchive requests
 * need no file and give what a file-reading banker gives. They also check that a picture over 4096
 * pixels a side, or a decoded total over the limit, is reported as damage naming the item, and
 * that copies of one model share their texture nodes.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>

#include <Inventor/SoDB.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTexture2.h>
#include <Inventor/nodes/SoTransform.h>

#include "ArchiveFixtures.h"
#include "BmpFile.h"
#include "archive/DataBanker.h"
#include "archive/Serializer.h"
#include "archive/TSgiRgb.h"
#include "BuiltArchiveLists.h"
#include "TestSupport.h"
#include "platform/CoinSystem.h"
#include "platform/Graphics.h"

namespace {

// A scene with a Texture2 named "skin" that the banker fills from the model list's texels.
const char* const kModel =
    "#Inventor V2.1 ascii\n"
    "Separator { DEF skin Texture2 {} Cube {} }\n";

// A w x h image of z channels with every sample set to value, encoded as SGI with or without RLE.
TBytes Sgi(int w, int h, int z, uint8_t value, bool bRle) {
  TBytes pixels(size_t(w) * h * z, value);
  return TSgiRgb::Encode(pixels.data(), w, h, z, bRle);
}

class DataBankerTest : public ::testing::Test {
 protected:
  // Coin is initialised once for the suite, before any node is built.
  static void SetUpTestSuite() { InitCoinSystem(); }

  void SetUp() override {
    TKXChunkList model, flat, textures, gauges, sounds;
    // The model list has type KX_SHAPE_LIST; the flat list has type 0, which GetShape refuses.
    model.SetHeader("body", 3310, 0, KX_SHAPE_LIST);
    model.AddChunk(MakeChunk(ctVrmlShape, 1, 0, "body.iv", TextBytes(kModel)));
    model.AddChunk(MakeTexels("skin", 2, 1, 3, {1, 2, 3, 4, 5, 6}));
    flat.SetHeader("not a model", 3320, 0, 0);
    flat.AddChunk(MakeChunk(ctVrmlShape, 1, 0, "x.iv", TextBytes(kModel)));
    textures.SetHeader("lights", 5700, 0, 0);
    textures.AddChunk(MakeSgiChunk(5710, Sgi(2, 2, 3, 90, false)));
    textures.AddChunk(MakeSgiChunk(5720, Sgi(3, 1, 2, 60, true)));
    // An SGI image one byte short, which the decoder refuses.
    TBytes broken = Sgi(2, 2, 1, 1, false);
    broken.resize(broken.size() - 1);
    textures.AddChunk(MakeSgiChunk(5730, broken));
    gauges.SetHeader("gyro", 1100, 0, 0);
    // A WAV under id 1110 in the gauge list, so a bitmap request for 1110 finds no BMP chunk.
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
  // The first idle wave's bytes, which GetWave must return unchanged.
  TBytes m_Wave;
  std::unique_ptr<TDataBanker> m_pBanker;
};

}  // namespace

TEST(DataBankerArchive, AnArchivePathWithoutAFileIsNamedForWhatIsThere) {
  TTempDir dir;
  const std::string fifo = dir.Path() + "/fifo.bin";
  // A FIFO and a dangling symlink test the error for what lies at the path, besides a missing file
  // and a folder.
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
      // Each failure is an EDataBanker whose message names what was found, with the path for a
      // folder or FIFO.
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
    // GetShape hands out an unreferenced root; the caller must ref it.
    EXPECT_EQ(pRoot->getRefCount(), 0);
    pRoot->ref();
    // Asked to turn, the root holds a transform before the model.
    ASSERT_EQ(pRoot->getNumChildren(), bTurn ? 2 : 1);
    if (bTurn) {
      ASSERT_TRUE(pRoot->getChild(0)->isOfType(SoTransform::getClassTypeId()));
      SbVec3f axis;
      float angle;
      static_cast<SoTransform*>(pRoot->getChild(0))->rotation.getValue().getValue(axis, angle);
      // The transform is a quarter turn, about pi/2, around the x axis.
      EXPECT_NEAR(angle, 1.5707964f, 1e-6);
      EXPECT_NEAR(axis[0], 1.0f, 1e-6);
    }
    // The Texture2 named "skin" is filled from the model list's 2 x 1 texels with 3 components.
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
  // A missing user id and an image the decoder refuses both give nullptr rather than ending the
  // process.
  EXPECT_EQ(m_pBanker->GetTexture(5700, 5730), nullptr) << "an image the decoder refuses";
}

TEST_F(DataBankerTest, TextureFromAnAbsentListEndsTheProcess) {
  TScopedSink sink;
  // An absent list makes GetTexture show one message box and exit with code 1, which the test
  // support raises as TExitCalled.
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
    // Both getters decode the same BMP item; pixel (2, 1) carries the colour MakeBmp was given.
    std::unique_ptr<TBitmap> pBmp(((*m_pBanker).*get)(1100, 1120));
    ASSERT_TRUE(pBmp);
    EXPECT_EQ(pBmp->Width(), 3);
    EXPECT_EQ(pBmp->Height(), 2);
    EXPECT_EQ(pBmp->Pixel(2, 1), RGBColor(250, 20, 10));
    // A payload of 0x42 bytes is no image, so nullptr comes back.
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
  // Each call returns its own buffer, which the caller frees.
  EXPECT_NE(p1.get(), p2.get());
}

TEST_F(DataBankerTest, AbsentItemsOfRequiredKindsAreFatal) {
  int nSize = 0;
  // A missing chunk or list, or a picture that fails to decode, fails an assertion whose message
  // names the failed expression and the file.
  EXPECT_DEATH(m_pBanker->GetBitmap(1100, 1110), "pChunk, file DataBanker");
  EXPECT_DEATH(m_pBanker->GetPicture(1100, 1110), "pBmp, file DataBanker");
  EXPECT_DEATH(m_pBanker->GetWave(2000, 2220, nSize), "pChunk, file DataBanker");
  EXPECT_DEATH(m_pBanker->GetBitmap(1200, 1210), "pList, file DataBanker");
  EXPECT_DEATH(m_pBanker->GetWave(2100, 2210, nSize), "pList, file DataBanker");
}

TEST_F(DataBankerTest, OfTwoMatchingChunksTheFirstIsHandedOut) {
  // The fixture put a second item behind the first for each of these ids; every getter must return
  // the first one.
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
// Gives "WxHxC:" followed by the pixel bytes, so one comparison covers size, components and
// pixels.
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
  // Overwriting the checked file with 100 zero bytes means every later answer from checked must
  // come from what the check decoded.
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
        // Child 1 is the model below the transform; each request gets its own model.
        EXPECT_NE(pFirst->getChild(1), pSecond->getChild(1));
        const std::string text = WrittenScene(pRead);
        EXPECT_EQ(WrittenScene(pFirst), text);
        EXPECT_EQ(WrittenScene(pSecond), text);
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

namespace {
// The built archive's lists, to change and write again with the project's writer.
std::string WriteLists(const TBuiltArchiveLists& lists, const std::string& folder) {
  const std::string path = folder + "/crv44.bin";
  // An empty path when writing fails.
  return lists.WriteTo(path) ? path : "";
}

// A 1-bit BMP of w x h pixels (rows top first when h is negative): a few
// bytes a pixel on disk for a picture of any size in memory.
TBytes MonoBmp(int nWidth, int nHeight) { return BmpFile(nWidth, nHeight, 1, {0x000000, 0xFFFFFF}, 0xA5); }

// The message of the check's exception, "" when it passed.
std::string CheckMessage(TDataBanker& banker, size_t nLimit = KX_MAX_DECODED_TOTAL) {
  try {
    banker.CheckArchive(nLimit);
  } catch (const EDataBanker& e) {
    return e.what();
  }
  return "";
}

std::string ItemText(const TagDataItem& item) {
  // The check's damage message starts with this text; shapes are named by list only, other items
  // also by element.
  return "Archivio danneggiato: lista " + std::to_string(item.nListId) +
         (item.Request == rqShape ? "" : " elemento " + std::to_string(item.nItem));
}
}  // namespace

// A picture is decoded up to 4096 x 4096 pixels, whichever way its rows run.
TEST(DataBankerCheck, ABitmapOnePixelOverItsCapEitherWayIsDamage) {
  InitCoinSystem();
  const struct {
    int nWidth, nHeight;
    bool bTaken;
  } cases[] = {
      {4096, 4096, true}, {4097, 4096, false}, {4096, 4097, false}, {4096, -4096, true}, {4096, -4097, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.nWidth) + " x " + std::to_string(c.nHeight));
    TTempDir dir;
    TBuiltArchiveLists lists;
    // The payload of the gauge BMP 1110 in list 1100 is replaced with a 1-bit picture of the
    // case's size.
    TKXChunk* pGauge = lists.Item(1100, ctBmp, 1110);
    ASSERT_TRUE(pGauge);
    const TBytes bmp = MonoBmp(c.nWidth, c.nHeight);
    pGauge->SetPayload(bmp.data(), int(bmp.size()));
    TDataBanker banker(WriteLists(lists, dir.Path()));
    EXPECT_EQ(CheckMessage(banker), c.bTaken ? "" : "Archivio danneggiato: lista 1100 elemento 1110");
    if (c.bTaken) {
      std::unique_ptr<TBitmap> pBmp(banker.GetBitmap(1100, 1110));
      ASSERT_TRUE(pBmp);
      EXPECT_EQ(pBmp->Width(), 4096);
      // A picture with rows top first (negative height) reports a positive height.
      EXPECT_EQ(pBmp->Height(), 4096);
    }
  }
}

// What the check keeps, counted here from the files' own headers: each list
// as it lies in its block, when its first item is read, then the pixels of
// each picture, texture and model image. Any item just over the limit is
// named; at the limit it passes.
TEST(DataBankerCheck, WhatItKeepsIsBoundAtTheLimitForEveryKind) {
  InitCoinSystem();
  const std::string path = BuiltDataDir() + "/crv44.bin";
  const TBytes file = ReadFileBytes(path);
  std::vector<std::pair<TagDataItem, size_t>> kept;  // each item with the total kept once it is read
  std::set<int> read;
  size_t nTotal = 0;
  for (const TagDataItem& item : TDataBanker::RequiredItems()) {
    std::unique_ptr<TKXChunkList> pList(TKXSerializer::ReadFromFile(path, item.nListId));
    ASSERT_TRUE(pList);
    // When a list is first seen, its block size is added from the archive directory. The list
    // count is at byte 320, and entries of 276 bytes start at KX_ARCHIVE_DIR_OFFSET, with the list
    // id at +256 and the size at +264.
    if (read.insert(item.nListId).second)
      for (int i = 0; i < GetLE32(file, 320); ++i)
        if (GetLE32(file, KX_ARCHIVE_DIR_OFFSET + 276 * i + 256) == item.nListId)
          nTotal += size_t(GetLE32(file, KX_ARCHIVE_DIR_OFFSET + 276 * i + 264));
    const TKXChunk* pChunk = nullptr;
    for (int i = 0; i < pList->GetNumChunks() && !pChunk; ++i) {
      const TKXChunk* p = pList->GetChunk(i);
      if (item.Request == rqTexture && p->GetType() == ctImageRawRgba && p->Common().nUserId == item.nItem) pChunk = p;
      if ((item.Request == rqBitmap || item.Request == rqPicture) && p->GetType() == ctBmp && p->Common().nId == item.nItem)
        pChunk = p;
    }
    const uint8_t* d = pChunk ? pChunk->Common().pData : nullptr;
    if (item.Request == rqTexture) {
      ASSERT_TRUE(d);
      // Bytes 6 to 9 of the SGI image hold its width and height, big-endian; the texture is kept
      // as 4 bytes a pixel.
      nTotal += size_t(d[6] << 8 | d[7]) * size_t(d[8] << 8 | d[9]) * 4;
    } else if (item.Request == rqBitmap || item.Request == rqPicture) {
      ASSERT_TRUE(d);
      const TBytes header(d, d + 26);
      // In the BMP header the width is at 18 and the height at 22; the height is negative for
      // top-down rows, hence abs, and 4 bytes a pixel.
      nTotal += size_t(GetLE32(header, 18)) * size_t(std::abs(GetLE32(header, 22))) * 4;
    } else if (item.Request == rqShape) {
      // Each image fills every texture node of its name.
      std::string text;
      for (int i = 0; i < pList->GetNumChunks(); ++i)
        if (pList->GetChunk(i)->GetType() == ctVrmlShape)
          text.assign(reinterpret_cast<const char*>(pList->GetChunk(i)->Common().pData), pList->GetChunk(i)->Common().nSize);
      for (int i = 0; i < pList->GetNumChunks(); ++i) {
        const TKXChunk* p = pList->GetChunk(i);
        if (p->GetType() != ctImageRawRgba) continue;
        const auto& img = static_cast<const TKXChunkImageRawRgba*>(p)->m_Data;
        const std::string def = std::string("DEF ") + img.szName + " Texture2";
        // Each image counts once for every "DEF name Texture2" in the model text.
        for (size_t at = text.find(def); at != std::string::npos; at = text.find(def, at + 1))
          nTotal += size_t(img.nWidth) * img.nHeight * img.nComponents;
      }
    }
    kept.push_back({item, nTotal});
  }
  ASSERT_LT(nTotal, KX_MAX_DECODED_TOTAL / 4) << "the shipped archive keeps far less than the limit";

  TDataBanker banker(path);
  // A limit equal to the whole total must pass.
  EXPECT_EQ(CheckMessage(banker, nTotal), "");
  // Gauge bitmaps, a sound list (its bytes only), models with and without an
  // image, the terrain map, a ground texture, the last texture.
  const TagDataItem probes[] = {{1100, rqBitmap, 1110}, {1400, rqBitmap, 1420}, {2000, rqWave, 2210},
                                {3210, rqShape, 0},     {3220, rqShape, 0},     {5400, rqPicture, 5410},
                                {5400, rqTexture, 5421}, {5900, rqTexture, 5925}};
  for (const TagDataItem& probe : probes) {
    SCOPED_TRACE(ItemText(probe));
    auto it = std::find_if(kept.begin(), kept.end(), [&](const auto& k) { return k.first == probe; });
    ASSERT_NE(it, kept.end());
    // nBefore is the running total after the previous item, so this probe adds it->second -
    // nBefore.
    const size_t nBefore = it == kept.begin() ? 0 : std::prev(it)->second;
    ASSERT_GT(it->second, nBefore) << "the probe keeps something";
    // One byte under this item's total, every earlier item still fits, so the check names this
    // probe first.
    EXPECT_EQ(CheckMessage(banker, it->second - 1).rfind(ItemText(probe) + " (dati oltre ", 0), 0u)
        << CheckMessage(banker, it->second - 1);
    // At its limit the item fits: the next that keeps anything does not.
    auto next = std::find_if(std::next(it), kept.end(), [&](const auto& k) { return k.second > it->second; });
    const std::string atLimit = CheckMessage(banker, it->second);
    if (next == kept.end()) {
      EXPECT_EQ(atLimit, "");
    } else {
      EXPECT_EQ(atLimit.rfind(ItemText(next->first) + " (dati oltre ", 0), 0u) << atLimit;
    }
  }
}

// Each turbine asks for the tower model: the copies after the first share
// its texture nodes, so a picture is held once however many turbines stand.
TEST(DataBankerCheck, CopiesOfAModelShareItsPictures) {
  InitCoinSystem();
  TTempDir dir;
  TBuiltArchiveLists lists;
  // The tower model gets a scene with "paint" used twice and a "bare" Texture2 that no image
  // fills.
  TKXChunkList* pTower = lists.List(3230);
  ASSERT_TRUE(pTower);
  for (int i = 0; i < pTower->GetNumChunks(); ++i)
    if (pTower->GetChunk(i)->GetType() == ctVrmlShape) {
      const TBytes text = TextBytes("#Inventor V2.1 ascii\nSeparator { DEF paint Texture2 {} Cube {} "
                                    "Separator { USE paint Sphere {} } DEF bare Texture2 {} }\n");
      pTower->GetChunk(i)->SetPayload(text.data(), int(text.size()));
    }
  // 64 x 64 x 4 = 16384 bytes of texels for "paint".
  pTower->AddChunk(MakeTexels("paint", 64, 64, 4, TBytes(64 * 64 * 4, 7)));
  TDataBanker banker(WriteLists(lists, dir.Path()));
  ASSERT_EQ(CheckMessage(banker), "");
  std::vector<SoSeparator*> copies;
  for (int i = 0; i < 27; ++i) {
    copies.push_back(banker.GetShape(3230, true));
    ASSERT_TRUE(copies.back());
    copies.back()->ref();
  }
  // Each root holds the transform at 0 and the model group at 1.
  auto model = [](SoSeparator* pRoot) { return static_cast<SoGroup*>(pRoot->getChild(1)); };
  SoGroup* pFirst = model(copies[0]);
  auto* pPaint = static_cast<SoTexture2*>(pFirst->getChild(0));
  SbVec2s size;
  int nc = 0;
  EXPECT_EQ(pPaint->image.getValue(size, nc)[0], 7);
  EXPECT_EQ(size, SbVec2s(64, 64));
  for (SoSeparator* pCopy : copies) {
    SoGroup* pModel = model(pCopy);
    ASSERT_EQ(pModel->getNumChildren(), 4);
    // Every copy points at the first copy's "paint" node, both at its DEF and at its USE, and at
    // its "bare" node.
    EXPECT_EQ(pModel->getChild(0), pPaint);
    EXPECT_EQ(static_cast<SoGroup*>(pModel->getChild(2))->getChild(0), pPaint);
    EXPECT_EQ(pModel->getChild(3), pFirst->getChild(3));
    if (pModel != pFirst) {
      // Everything else is the copy's own.
      EXPECT_NE(pModel->getChild(1), pFirst->getChild(1));
      EXPECT_NE(pModel->getChild(2), pFirst->getChild(2));
    }
    EXPECT_EQ(WrittenScene(pCopy), WrittenScene(copies[0]));
  }
  for (SoSeparator* pCopy : copies) pCopy->unref();
}

// On the program's path, after the check, the first of two chunks that match
// a request is the one handed out.
TEST(DataBankerCheck, TheFirstMatchingItemIsHandedOutAfterTheCheck) {
  InitCoinSystem();
  TTempDir dir;
  TBuiltArchiveLists lists;
  // A second item of each kind behind the first, with other contents.
  lists.List(5700)->AddChunk(MakeSgiChunk(5710, Sgi(1, 1, 4, 7, false)));
  lists.List(1100)->AddChunk(MakeChunk(ctBmp, 1120, 0, "second", MakeBmp(5, 5, 1, 2, 3)));
  lists.List(5400)->AddChunk(MakeChunk(ctBmp, 5410, 0, "second", MakeBmp(5, 5, 1, 2, 3)));
  lists.List(2000)->AddChunk(MakeChunk(ctWav, 2230, 0, "second", MakeWav({1, 2, 3})));
  TDataBanker checked(WriteLists(lists, dir.Path())), plain(BuiltDataDir() + "/crv44.bin");
  checked.CheckArchive();

  SoTexture2* pTex = checked.GetTexture(5700, 5710);
  SoTexture2* pFirst = plain.GetTexture(5700, 5710);
  ASSERT_TRUE(pTex && pFirst);
  pTex->ref();
  pFirst->ref();
  EXPECT_EQ(TexturePixels(pTex), TexturePixels(pFirst));
  pTex->unref();
  pFirst->unref();
  std::unique_ptr<TBitmap> pBmp(checked.GetBitmap(1100, 1120)), pPic(checked.GetPicture(5400, 5410));
  std::unique_ptr<TBitmap> pBmpFirst(plain.GetBitmap(1100, 1120)), pPicFirst(plain.GetPicture(5400, 5410));
  ASSERT_TRUE(pBmp && pPic && pBmpFirst && pPicFirst);
  EXPECT_EQ(pBmp->Width(), pBmpFirst->Width());
  EXPECT_EQ(pPic->Width(), pPicFirst->Width());
  int nSize = 0, nFirst = 0;
  std::unique_ptr<unsigned char[]> pWave(checked.GetWave(2000, 2230, nSize)), pWaveFirst(plain.GetWave(2000, 2230, nFirst));
  ASSERT_EQ(nSize, nFirst);
  EXPECT_EQ(0, memcmp(pWave.get(), pWaveFirst.get(), size_t(nSize)));
}
