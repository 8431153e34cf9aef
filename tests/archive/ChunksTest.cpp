/*
 * Tests each chunk kind on its own, with the kKinds table giving every kind and the size of its
 * record. Chunks are written with WriteToMemory or WriteToFile and checked byte by byte. They are
 * read back from memory or a file, starting after the 256-byte header that CheckHeader consumes.
 * Further tests cover chunks without a payload, which kinds copy data in SetData and how the
 * header magic is matched. They also check that a read never goes past the bytes given, that names
 * are cut to 255 characters and that each kind takes a payload up to its bound and refuses one
 * byte more.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include <unistd.h>

#include "ArchiveFixtures.h"

namespace {

// A kind with its record size, the bytes between the 256-byte header and the payload, so GetSize
// is 256 + nRecordSize + payload size.
struct TKindCase {
  int nType;
  int nRecordSize;
};

const TKindCase kKinds[] = {
    {ctTxt, 272}, {ctRtf, 272}, {ctImageRawRgba, 544}, {ctBmp, 276}, {ctWav, 276},
    {ctAvi, 272}, {ctWmv, 272}, {ctVrmlShape, 272},    {ctCamera, 632},
};

// Text chunks are constructed directly and every other kind through CreateChunk.
TKXChunk* NewOfKind(int nType) { return nType == ctTxt ? new TKXChunkTxt : CreateChunk(nType); }

}  // namespace

TEST(Chunks, EveryKindRoundTripsThroughMemoryInTheArchiveLayout) {
  const TBytes payload = TextBytes("payload bytes");
  for (const TKindCase& k : kKinds) {
    SCOPED_TRACE(k.nType);
    std::unique_ptr<TKXChunk> pOut(MakeChunk(k.nType, 1234, 5678, "item name", payload));
    if (k.nType == ctImageRawRgba) {
      auto& d = static_cast<TKXChunkImageRawRgba*>(pOut.get())->m_Data;
      d.nWidth = 3;
      d.nHeight = 4;
      d.nComponents = 2;
    }
    if (k.nType == ctCamera) {
      auto& d = static_cast<TKXChunkCamera*>(pOut.get())->m_Data;
      d.dPos[0] = 1.5;
      d.dPos[1] = -2.25;
      d.dPos[2] = 1e6;
    }
    const int nSize = 256 + k.nRecordSize + int(payload.size());
    ASSERT_EQ(pOut->GetSize(), nSize);
    // The 16 extra bytes of 0xEE reveal any write past the chunk's end.
    TBytes buf(nSize + 16, 0xEE);
    ASSERT_EQ(pOut->WriteToMemory(buf.data()), nSize);
    EXPECT_EQ(buf[nSize], 0xEE) << "wrote past the chunk";

    // Byte layout: magic, type code, then the shared record fields and the payload.
    EXPECT_STREQ(reinterpret_cast<const char*>(buf.data()), "KXCHUNK");
    // The type code sits at +64; the record starts at 256 with the payload size, then the name at
    // 260.
    EXPECT_EQ(GetLE32(buf, 64), k.nType);
    EXPECT_EQ(GetLE32(buf, 256), int(payload.size()));
    EXPECT_STREQ(reinterpret_cast<const char*>(&buf[260]), "item name");
    // Id and user id follow the name field, at record offsets 260 and 264.
    EXPECT_EQ(GetLE32(buf, 256 + 260), 1234);
    EXPECT_EQ(GetLE32(buf, 256 + 264), 5678);
    EXPECT_EQ(0, memcmp(&buf[256 + k.nRecordSize], payload.data(), payload.size()));

    TKXChunkHeader header;
    // CheckHeader returns the 256 header bytes it took, and ReadFromMemory starts right after
    // them.
    ASSERT_EQ(TKXChunk::CheckHeader(buf.data(), header), 256);
    EXPECT_EQ(header.nType, k.nType);
    std::unique_ptr<TKXChunk> pIn(NewOfKind(k.nType));
    // ReadFromMemory returns the bytes it used: record plus payload.
    ASSERT_EQ(pIn->ReadFromMemory(buf.data() + 256, nSize - 256), k.nRecordSize + int(payload.size()));
    EXPECT_EQ(pIn->Common().nSize, int(payload.size()));
    EXPECT_STREQ(pIn->Common().szName, "item name");
    EXPECT_EQ(pIn->Common().nId, 1234);
    EXPECT_EQ(pIn->Common().nUserId, 5678);
    ASSERT_NE(pIn->Common().pData, nullptr);
    EXPECT_EQ(0, memcmp(pIn->Common().pData, payload.data(), payload.size()));
    if (k.nType == ctImageRawRgba) {
      auto& d = static_cast<TKXChunkImageRawRgba*>(pIn.get())->m_Data;
      // Width is at record offset 268 and the component count at 280 in the raw image record.
      EXPECT_EQ(GetLE32(buf, 256 + 268), 3);
      EXPECT_EQ(GetLE32(buf, 256 + 280), 2);
      EXPECT_EQ(d.nWidth, 3);
      EXPECT_EQ(d.nHeight, 4);
      EXPECT_EQ(d.nComponents, 2);
    }
    if (k.nType == ctCamera) {
      auto& d = static_cast<TKXChunkCamera*>(pIn.get())->m_Data;
      EXPECT_EQ(d.dPos[0], 1.5);
      EXPECT_EQ(d.dPos[1], -2.25);
      EXPECT_EQ(d.dPos[2], 1e6);
    }

    // The same through a file: the reader has consumed the header first.
    FILE* fp = tmpfile();
    ASSERT_NE(fp, nullptr);
    pOut->WriteToFile(fp);
    EXPECT_EQ(ftell(fp), nSize);
    // ReadFromFile expects the header already consumed, so the file is positioned past it; it
    // returns 1 on success.
    fseek(fp, 256, SEEK_SET);
    std::unique_ptr<TKXChunk> pFromFile(NewOfKind(k.nType));
    EXPECT_EQ(pFromFile->ReadFromFile(fp), 1);
    // GetSize of the chunk read from the file still counts the 256-byte header.
    EXPECT_EQ(pFromFile->GetSize(), nSize);
    EXPECT_EQ(0, memcmp(pFromFile->Common().pData, payload.data(), payload.size()));
    fclose(fp);
  }
}

TEST(Chunks, ChunksWithoutPayload) {
  // Only the camera is written without a payload; a read takes the record alone.
  for (const TKindCase& k : kKinds) {
    SCOPED_TRACE(k.nType);
    std::unique_ptr<TKXChunk> pChunk(NewOfKind(k.nType));
    // A new chunk has id -1.
    EXPECT_EQ(pChunk->Common().nId, -1);
    EXPECT_EQ(pChunk->GetSize(), 256 + k.nRecordSize);
    TBytes buf(2000, 0);
    // Only the camera is written without a payload, 888 = 256 + 632 bytes. Every other kind writes
    // nothing and returns 0, and a null buffer always gives 0.
    EXPECT_EQ(pChunk->WriteToMemory(buf.data()), k.nType == ctCamera ? 888 : 0);
    EXPECT_EQ(pChunk->WriteToMemory(nullptr), 0);
  }
  for (int nType : {ctImageRawRgba, ctCamera}) {
    TBytes record(900, 0);
    // A size field of 0 makes the read take the record alone and leave pData null.
    PutLE32(record, 0, 0);
    std::unique_ptr<TKXChunk> pChunk(CreateChunk(nType));
    EXPECT_EQ(pChunk->ReadFromMemory(record.data(), int(record.size())), nType == ctCamera ? 632 : 544);
    EXPECT_EQ(pChunk->Common().pData, nullptr);
  }
}

TEST(Chunks, SetDataCopiesExceptForRawImageAndScene) {
  const TBytes a = TextBytes("abc"), b = TextBytes("wxyz");
  for (const TKindCase& k : kKinds) {
    SCOPED_TRACE(k.nType);
    std::unique_ptr<TKXChunk> pChunk(MakeChunk(k.nType, 1, 1, "n", a));
    const bool bOwn = k.nType != ctImageRawRgba && k.nType != ctVrmlShape;
    // A zero size or null data is refused with 0.
    EXPECT_EQ(pChunk->SetData(b.data(), 0), 0);
    EXPECT_EQ(pChunk->SetData(nullptr, 4), 0);
    // Raw image and VRML shape refuse even valid data and keep "abc"; the other kinds copy "wxyz"
    // and return 4.
    EXPECT_EQ(pChunk->SetData(b.data(), 4), bOwn ? 4 : 0);
    const TBytes& expected = bOwn ? b : a;
    ASSERT_EQ(pChunk->Common().nSize, int(expected.size()));
    EXPECT_EQ(0, memcmp(pChunk->Common().pData, expected.data(), expected.size()));
  }
}

TEST(Chunks, HeaderMagicIgnoresCaseButNotExtraText) {
  struct {
    const char* pMagic;
    int nExpected;
  } cases[] = {{"KXCHUNK", 256}, {"kxChunk", 256}, {"KXCHUNKS", 0}, {"KXCHUN", 0}, {"", 0}};
  for (const auto& c : cases) {
    TBytes buf(256, 0);
    memcpy(buf.data(), c.pMagic, strlen(c.pMagic));
    TKXChunkHeader header;
    EXPECT_EQ(TKXChunk::CheckHeader(buf.data(), header), c.nExpected) << c.pMagic;
  }
  // A magic field filled to its end without a zero byte is compared inside the field.
  TBytes full(256, 'K');
  TKXChunkHeader header;
  EXPECT_EQ(TKXChunk::CheckHeader(full.data(), header), 0);
}

TEST(Chunks, ReadsNothingPastTheBytesGiven) {
  std::unique_ptr<TKXChunk> pOut(MakeChunk(ctWav, 7, 0, "w", TBytes(10, 0x55)));
  TBytes buf(pOut->GetSize());
  pOut->WriteToMemory(buf.data());
  const int nAvail = int(buf.size()) - 256;
  std::unique_ptr<TKXChunk> pIn(CreateChunk(ctWav));
  // One byte short of the payload, then one byte short of the 276-byte WAV record: both reads
  // return 0 and keep no payload.
  EXPECT_EQ(pIn->ReadFromMemory(buf.data() + 256, nAvail - 1), 0) << "payload one byte short";
  EXPECT_EQ(pIn->ReadFromMemory(buf.data() + 256, 275), 0) << "record one byte short";
  EXPECT_EQ(pIn->Common().pData, nullptr);
  // A size that claims more than the whole address range of the block.
  PutLE32(buf, 256, 0x7FFFFFFF);
  // A size field of 0x7FFFFFFF must be refused from the bytes available, not followed.
  EXPECT_EQ(pIn->ReadFromMemory(buf.data() + 256, nAvail), 0);
  // The same from a file that ends early: no payload is kept.
  FILE* fp = tmpfile();
  // The file holds the record and 10 payload bytes but the size field still claims 0x7FFFFFFF, so
  // the read ends early.
  fwrite(buf.data() + 256, 1, buf.size() - 256, fp);
  rewind(fp);
  EXPECT_EQ(pIn->ReadFromFile(fp), 0);
  EXPECT_EQ(pIn->Common().pData, nullptr);
  fclose(fp);
}

TEST(Chunks, NamesAreCutToTheirFieldAndAlwaysTerminated) {
  // A 400-character name is cut to 255 characters plus its terminating zero.
  std::unique_ptr<TKXChunk> pChunk(MakeChunk(ctBmp, 1, 0, std::string(400, 'x'), TBytes(1, 1)));
  EXPECT_EQ(strlen(pChunk->Common().szName), 255u);
  TBytes buf(pChunk->GetSize());
  pChunk->WriteToMemory(buf.data());
  // The 256-byte name field starts at record offset 4; here it is filled with 'y' and has no zero
  // byte.
  memset(&buf[256 + 4], 'y', 256);  // a name field without its zero byte
  std::unique_ptr<TKXChunk> pIn(CreateChunk(ctBmp));
  ASSERT_GT(pIn->ReadFromMemory(buf.data() + 256, int(buf.size()) - 256), 0);
  EXPECT_EQ(strlen(pIn->Common().szName), 255u);
}

// Each kind reads a payload as large as its bound and refuses one byte more,
// from memory and from a file, whatever the block or file holds besides.
TEST(Chunks, EachKindReadsPayloadsUpToItsBoundAndNoMore) {
  const struct {
    int nType;
    int nBound;
  } cases[] = {
      {ctRtf, KX_MAX_OTHER_PAYLOAD},          {ctImageRawRgba, KX_MAX_PICTURE_PAYLOAD},
      {ctBmp, KX_MAX_PICTURE_PAYLOAD},        {ctWav, KX_MAX_SOUND_PAYLOAD},
      {ctAvi, KX_MAX_OTHER_PAYLOAD},          {ctWmv, KX_MAX_OTHER_PAYLOAD},
      {ctVrmlShape, KX_MAX_TEXT_PAYLOAD},     {ctCamera, KX_MAX_OTHER_PAYLOAD},
  };
  // The picture bound must hold 4096 x 4096 pixels at 4 bytes each plus 512 bytes.
  EXPECT_GE(KX_MAX_PICTURE_PAYLOAD, 4096 * 4096 * 4 + 512) << "a picture as large as the decoders take";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nType);
    EXPECT_EQ(MaxPayloadSize(c.nType), c.nBound);
    std::unique_ptr<TKXChunk> pOut(MakeChunk(c.nType, 1, 0, "big", TBytes(1, 0x55)));
    TBytes record(pOut->GetSize());
    pOut->WriteToMemory(record.data());
    // Stripping the 256-byte header and the single payload byte leaves the record alone, whose
    // size field is rewritten below.
    record.erase(record.begin(), record.begin() + 256);
    record.pop_back();
    const int nRecord = int(record.size());
    for (int nSize : {c.nBound, c.nBound + 1}) {
      const bool bTaken = nSize == c.nBound;
      PutLE32(record, 0, nSize);
      // The block holds the whole payload and more.
      TBytes block(record);
      // The block holds the record, nSize payload bytes and 16 more, so a refusal at bound + 1
      // comes from the size, not from missing bytes.
      block.resize(size_t(nRecord) + nSize + 16, 0x33);
      std::unique_ptr<TKXChunk> pIn(CreateChunk(c.nType));
      EXPECT_EQ(pIn->ReadFromMemory(block.data(), int(block.size())), bTaken ? nRecord + nSize : 0) << nSize;
      EXPECT_EQ(pIn->Common().pData != nullptr, bTaken) << nSize;
      // The large block is freed before the file case allocates anything.
      block = TBytes();
      pIn.reset(CreateChunk(c.nType));
      FILE* fp = tmpfile();
      ASSERT_TRUE(fp);
      fwrite(record.data(), 1, record.size(), fp);
      // ftruncate extends the file to the same length, so the payload exists as zero bytes without
      // being written.
      ASSERT_EQ(ftruncate(fileno(fp), off_t(nRecord) + nSize + 16), 0);
      rewind(fp);
      EXPECT_EQ(pIn->ReadFromFile(fp), bTaken ? 1 : 0) << nSize;
      EXPECT_EQ(pIn->Common().pData != nullptr, bTaken) << nSize;
      fclose(fp);
    }
  }
}
