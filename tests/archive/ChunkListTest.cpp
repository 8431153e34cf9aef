/*
 * Checks TKXChunkList against the block layout its writer produces. A block is a 512-byte list
 * header with the chunk count at byte 332. Each chunk follows as a 256-byte header, with the magic
 * at its start and the type code at +64, then the kind's record, which begins with the payload
 * size, then the payload. Blocks come from BlockOf or are built by hand, and are read back with
 * ReadFromMemory. The tests cover the chunk count, FindChunk's order and Dump's text. They also
 * check that a damaged block stops the read but keeps the earlier chunks and reports any chunk
 * over its bound through Oversized().
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ArchiveFixtures.h"

namespace {

// A list of two BMP chunks and a WAV chunk sharing ids, as the writer lays it out.
TBytes ThreeItemBlock() {
  TKXChunkList list;
  list.SetHeader("items", 1100, 77, 0);
  // Each BMP chunk is 256 + 276 + payload bytes, so in this block the first chunk ends at 1049 and
  // the second at 1587; the damaged-block cases spoil bytes at those offsets.
  list.AddChunk(MakeChunk(ctBmp, 10, 0, "first", TBytes(5, 1)));
  list.AddChunk(MakeChunk(ctBmp, 10, 0, "second", TBytes(6, 2)));
  list.AddChunk(MakeChunk(ctWav, 10, 0, "sound", TBytes(7, 3)));
  return BlockOf(list);
}

}  // namespace

TEST(ChunkList, ParsesBlocksAsTheyAreLaidOut) {
  {
    TKXChunkList list;
    list.SetHeader("empty", 5, 0, 1);
    TBytes block = BlockOf(list);
    // An empty list is only its 512-byte header.
    ASSERT_EQ(block.size(), 512u);
    TKXChunkList in;
    EXPECT_EQ(in.ReadFromMemory(block.data(), int(block.size())), 512);
    EXPECT_EQ(in.GetNumChunks(), 0);
    EXPECT_EQ(in.GetType(), 1);
  }
  {
    TKXChunkList list;
    list.AddChunk(MakeChunk(ctWav, 2210, 0, "engine", TBytes(10, 9)));
    TBytes block = BlockOf(list);
    // 512 list header + 256 chunk header + 276 WAV record + 10 payload bytes = 1054.
    ASSERT_EQ(block.size(), 1054u);
    TKXChunkList in;
    EXPECT_EQ(in.ReadFromMemory(block.data(), int(block.size())), 1054);
    ASSERT_EQ(in.GetNumChunks(), 1);
    ASSERT_EQ(in.GetChunk(0)->GetType(), ctWav);
    // The reader builds the subclass that matches the type code, not a plain TKXChunk.
    EXPECT_NE(dynamic_cast<TKXChunkWav*>(in.GetChunk(0)), nullptr);
    EXPECT_EQ(0, memcmp(in.GetChunk(0)->Common().pData, TBytes(10, 9).data(), 10));
  }
}

TEST(ChunkList, RecordOnlyChunksAreFollowedRightAfterTheirRecord) {
  TKXChunkList list;
  // BlockOf(list) at the end shows the writer leaves this payload-less chunk out, so the block
  // read here is laid out by hand.
  list.AddChunk(new TKXChunkImageRawRgba);  // no payload: left out by the writer
  // 512 list header, then 800 = 256 + 544 for a raw image record with size 0, then 888 = 256 + 632
  // for a camera, then 256 + 272 + 3 for the VRML chunk.
  TBytes block(512 + 800 + 888 + 256 + 272 + 3, 0);
  // The chunk count goes at byte 332 of the list header.
  PutLE32(block, 332, 3);
  size_t at = 512;
  for (int nType : {ctImageRawRgba, ctCamera}) {
    std::unique_ptr<TKXChunk> pChunk(CreateChunk(nType));
    if (nType == ctCamera) {
      at += pChunk->WriteToMemory(&block[at]);
    } else {  // a raw image with nSize 0, written by hand
      memcpy(&block[at], "KXCHUNK", 8);
      PutLE32(block, at + 64, ctImageRawRgba);
      at += 800;
    }
  }
  std::unique_ptr<TKXChunk> pVrml(MakeChunk(ctVrmlShape, 3, 0, "s", TextBytes("abc")));
  at += pVrml->WriteToMemory(&block[at]);
  ASSERT_EQ(at, block.size());

  TKXChunkList in;
  // A record-only chunk must be followed directly by the next chunk's header, and the whole block
  // is consumed.
  EXPECT_EQ(in.ReadFromMemory(block.data(), int(block.size())), int(block.size()));
  ASSERT_EQ(in.GetNumChunks(), 3);
  EXPECT_EQ(in.GetChunk(0)->GetType(), ctImageRawRgba);
  EXPECT_EQ(in.GetChunk(1)->GetType(), ctCamera);
  EXPECT_EQ(in.GetChunk(2)->Common().nId, 3);
  // With its one chunk left out, the written list is a bare header whose count is 0.
  EXPECT_EQ(BlockOf(list).size(), 512u);
  EXPECT_EQ(GetLE32(BlockOf(list), 332), 0);
}

TEST(ChunkList, LooksUpChunksByTypeAndIdInBlockOrder) {
  TBytes block = ThreeItemBlock();
  TKXChunkList list;
  ASSERT_EQ(list.ReadFromMemory(block.data(), int(block.size())), int(block.size()));
  ASSERT_EQ(list.GetNumChunks(), 3);
  ASSERT_NE(list.FindChunk(ctBmp, 10), nullptr);
  // Of the two BMPs with id 10, the one earlier in the block is returned.
  EXPECT_STREQ(list.FindChunk(ctBmp, 10)->Common().szName, "first");
  EXPECT_STREQ(list.FindChunk(ctWav, 10)->Common().szName, "sound");
  EXPECT_EQ(list.FindChunk(ctBmp, 11), nullptr);
  EXPECT_EQ(list.FindChunk(ctTxt, 10), nullptr);
  // Indexes below 0 or at or past the chunk count give nullptr.
  EXPECT_EQ(list.GetChunk(-1), nullptr);
  EXPECT_EQ(list.GetChunk(3), nullptr);
  EXPECT_EQ(list.GetChunk(2), list.FindChunk(ctWav, 10));
  list.Clear();
  EXPECT_EQ(list.GetNumChunks(), 0);
  EXPECT_EQ(list.GetType(), 0);
}

TEST(ChunkList, DumpReportsTheListAndItsKnownChunks) {
  TKXChunkList list;
  list.SetHeader("gauges", 1500, 3, 1);
  list.AddChunk(MakeChunk(ctAvi, 1, 1, "film", TBytes(4, 0)));
  std::string out;
  // The AVI chunk adds no lines, only the list's own header lines appear.
  list.Dump(out);
  EXPECT_EQ(out, "\n\nChunk List:\n    Name: 'gauges'\n    Id: 1500\n    UserId: 3\n    Type: 1\n    Total chunks: 1");

  TKXChunk* pCamera = MakeChunk(ctCamera, 9, 8, "cam", TBytes());
  auto& pos = static_cast<TKXChunkCamera*>(pCamera)->m_Data.dPos;
  pos[0] = 1.0;
  pos[1] = -2.5;
  pos[2] = 100.125;
  list.AddChunk(MakeChunk(ctImageRawRgba, 4, 5, "skin", TBytes(12, 0)));
  list.AddChunk(pCamera);
  // Starting from "x" shows that Dump appends to the string instead of replacing it.
  out = "x";
  list.Dump(out);
  // Chunks are numbered by list index, so with the AVI at index 0 the raw image is [ 1 ]. Size is
  // the whole chunk: 812 = 256 + 544 + 12, and 888 = 256 + 632. The position prints with three
  // decimals.
  EXPECT_EQ(out,
            "x\n\nChunk List:\n    Name: 'gauges'\n    Id: 1500\n    UserId: 3\n    Type: 1\n    Total chunks: 3"
            "\n\n      Chunk : [ 1 ]\n      Type: 4  [ raw rgba ]\n      Size: 812\n      Name: skin"
            "\n      Id: 4\n      UserId: 5"
            "\n\n      Chunk : [ 2 ]\n      Type: 16  [ camera ]\n      Size: 888\n      Name: cam"
            "\n      Id: 9\n      UserId: 8\n      Pos:  1.000, -2.500, 100.125");
}

TEST(ChunkList, MalformedBlocksKeepTheChunksReadBeforeTheFault) {
  const TBytes good = ThreeItemBlock();
  // 512 + 256 + 276 + 5 = 1049.
  const size_t nFirst = 512 + 256 + 276 + 5;   // end of the first chunk
  // 1049 + 256 + 276 + 6 = 1587.
  const size_t nSecond = nFirst + 256 + 276 + 6;
  struct TCase {
    const char* pWhat;
    void (*Spoil)(TBytes&, size_t, size_t);
    size_t nLength;  // 0: the whole block
    int nChunks;
    int nOversized = 0;  // the type code of the chunk larger than its kind's bound, or 0
  } cases[] = {
      {"more chunks announced than held", [](TBytes& b, size_t, size_t) { PutLE32(b, 332, 4); }, 0, 3},
      {"count far too large", [](TBytes& b, size_t, size_t) { PutLE32(b, 332, 0x7FFFFFFF); }, 0, 3},
      {"truncated inside the second payload", nullptr, nSecond - 1, 1},
      {"truncated inside the second header", nullptr, nFirst + 100, 1},
      {"second magic missing", [](TBytes& b, size_t f, size_t) { b[f] = 'X'; }, 0, 1},
      {"second type unknown", [](TBytes& b, size_t f, size_t) { PutLE32(b, f + 64, 3); }, 0, 1},
      {"text chunk inside a list", [](TBytes& b, size_t f, size_t) { PutLE32(b, f + 64, ctTxt); }, 0, 1},
      {"second size past the block", [](TBytes& b, size_t f, size_t) { PutLE32(b, f + 256, 1 << 30); }, 0, 1, ctBmp},
      {"third size past the block", [](TBytes& b, size_t, size_t s) { PutLE32(b, s + 256, 0x7FFFFFF0); }, 0, 2, ctWav},
      {"third size one byte over the bound",
       [](TBytes& b, size_t, size_t s) { PutLE32(b, s + 256, KX_MAX_SOUND_PAYLOAD + 1); }, 0, 2, ctWav},
      // Within its bound, a payload the block cannot hold is a cut block, not an oversized chunk.
      {"third size exactly at the bound, past the block",
       [](TBytes& b, size_t, size_t s) { PutLE32(b, s + 256, KX_MAX_SOUND_PAYLOAD); }, 0, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pWhat);
    TBytes block = good;
    if (c.Spoil) c.Spoil(block, nFirst, nSecond);
    // An nLength of 0 means the whole spoiled block.
    const int nLength = c.nLength ? int(c.nLength) : int(block.size());
    // Give the reader an exact-size copy so any over-read is caught by the sanitizer.
    TBytes exact(block.begin(), block.begin() + nLength);
    TKXChunkList list;
    // Any fault makes the read return 0, even though the chunks before it stay in the list.
    EXPECT_EQ(list.ReadFromMemory(exact.data(), nLength), 0);
    EXPECT_EQ(list.GetNumChunks(), c.nChunks);
    const TagKXOversizedChunk& o = list.Oversized();
    EXPECT_EQ(o.nType, c.nOversized);
    if (c.nOversized) {
      EXPECT_EQ(o.nId, 10);
      // The reported size is the field as written: at nFirst + 256 when the second chunk was
      // oversized, at nSecond + 256 for the third.
      EXPECT_EQ(o.nSize, GetLE32(exact, c.nChunks == 1 ? nFirst + 256 : nSecond + 256));
    }
    // Read again, the list tells of this read only.
    list.Clear();
    // Clear and a clean read leave no oversized report from the earlier read.
    EXPECT_EQ(list.ReadFromMemory(good.data(), int(good.size())), int(good.size()));
    EXPECT_EQ(list.Oversized().nType, 0);
  }
  TKXChunkList shortList;
  // 300 bytes cannot hold the 512-byte list header, so nothing is read.
  EXPECT_EQ(shortList.ReadFromMemory(good.data(), 300), 0) << "shorter than a list header";
  EXPECT_EQ(shortList.GetNumChunks(), 0);
}
