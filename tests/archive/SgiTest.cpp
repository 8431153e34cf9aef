/*
 * Tests the SGI image decoder with files built byte by byte and with files made by its encoder.
 * Verbatim and run-length files are written with big-endian fields in a 512-byte header: magic 474
 * at 0, storage and bytes per channel at 2, dimension at 4, then width, height and channel count.
 * Decode passes the buffer to LoadFromBuffer and keeps the returned array of four RGBA bytes per
 * pixel, rows bottom first. Other cases corrupt sizes, row tables and run packets, and each must
 * be refused with a null result.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ArchiveFixtures.h"
#include "archive/TSgiRgb.h"

namespace {

void PutBE16(TBytes& b, size_t at, int v) {
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}

void PutBE32(TBytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

// A verbatim file written by hand: channel planes, bottom row first.
TBytes Verbatim(int w, int h, int z, const TBytes& planes) {
  TBytes f(512, 0);
  PutBE16(f, 0, 474);
  // 0x0001 means verbatim storage with one byte per channel, so each channel's plane follows the
  // header in full.
  PutBE16(f, 2, 0x0001);
  PutBE16(f, 4, 3);
  PutBE16(f, 6, w);
  PutBE16(f, 8, h);
  PutBE16(f, 10, z);
  f.insert(f.end(), planes.begin(), planes.end());
  return f;
}

// A run-length file of one row of one channel, its packed bytes given.
TBytes PackedRow(int w, const TBytes& packed) {
  TBytes f(512 + 8, 0);
  PutBE16(f, 0, 474);
  // 0x0101 selects run-length storage; the one-row row-start table entry at 512 and row-length
  // entry at 516 point the single row at offset 520.
  PutBE16(f, 2, 0x0101);
  PutBE16(f, 4, 2);
  PutBE16(f, 6, w);
  PutBE16(f, 8, 1);
  PutBE16(f, 10, 1);
  PutBE32(f, 512, 520);
  PutBE32(f, 516, uint32_t(packed.size()));
  f.insert(f.end(), packed.begin(), packed.end());
  return f;
}

struct TDecoded {
  std::unique_ptr<uint8_t[]> pPixels;
  int nWidth = -1, nHeight = -1, nChannels = -1;
  // Returns the four RGBA bytes of the i-th pixel in decoder order.
  TBytes Pixel(int i) const { return TBytes(pPixels.get() + 4 * i, pPixels.get() + 4 * i + 4); }
};

TDecoded Decode(const TBytes& file) {
  TDecoded d;
  // The decoder fills in the sizes it reads; they stay at -1 if it returns before setting them.
  d.pPixels.reset(TSgiRgb::LoadFromBuffer(file.data(), int(file.size()), d.nWidth, d.nHeight, d.nChannels));
  return d;
}

}  // namespace

TEST(SgiRgb, VerbatimChannelsBecomeRgba) {
  struct TCase {
    int nChannels;
    TBytes planes;  // 2 x 1 pixels
    TBytes first, second;
  } cases[] = {
      {1, {200, 7}, {200, 200, 200, 255}, {7, 7, 7, 255}},
      {2, {10, 20, 30, 40}, {10, 10, 10, 30}, {20, 20, 20, 40}},
      {3, {1, 2, 3, 4, 5, 6}, {1, 3, 5, 255}, {2, 4, 6, 255}},
      {4, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 3, 5, 7}, {2, 4, 6, 8}},
      {5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 9}, {1, 3, 5, 7}, {2, 4, 6, 8}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.nChannels);
    TDecoded d = Decode(Verbatim(2, 1, c.nChannels, c.planes));
    ASSERT_TRUE(d.pPixels);
    EXPECT_EQ(d.nWidth, 2);
    EXPECT_EQ(d.nHeight, 1);
    EXPECT_EQ(d.nChannels, c.nChannels);
    EXPECT_EQ(d.Pixel(0), c.first);
    EXPECT_EQ(d.Pixel(1), c.second);
  }
}

TEST(SgiRgb, RowsComeOutBottomRowFirst) {
  TDecoded d = Decode(Verbatim(1, 3, 1, {11, 22, 33}));
  ASSERT_TRUE(d.pPixels);
  // The first stored row comes out first, at pixel 0, and the last stored row comes out last.
  EXPECT_EQ(d.Pixel(0)[0], 11);
  EXPECT_EQ(d.Pixel(2)[0], 33);
}

TEST(SgiRgb, PackedRowsUnpack) {
  // 0x83 copies the next three bytes, 0x02 repeats 40 twice, and 0x00 ends the row:
  // 10,20,30,40,40.
  TDecoded d = Decode(PackedRow(5, {0x83, 10, 20, 30, 0x02, 40, 0x00}));
  ASSERT_TRUE(d.pPixels);
  const int expected[] = {10, 20, 30, 40, 40};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(d.Pixel(i), TBytes({uint8_t(expected[i]), uint8_t(expected[i]), uint8_t(expected[i]), 255}));
  // A zero-count packet ends the row even with the literal bit set; unfilled pixels stay 0 with
  // alpha 255.
  TDecoded empty = Decode(PackedRow(2, {0x80}));
  ASSERT_TRUE(empty.pPixels);
  EXPECT_EQ(empty.Pixel(1), TBytes({0, 0, 0, 255}));
}

TEST(SgiRgb, EncodedImagesDecodeToTheirPixels) {
  for (int nChannels = 1; nChannels <= 4; ++nChannels)
    for (bool bRle : {false, true}) {
      SCOPED_TRACE(testing::Message() << nChannels << (bRle ? " rle" : " verbatim"));
      const int w = 300, h = 3;
      TBytes pixels(size_t(w) * h * nChannels);
      // Each value repeats for seven bytes, so rows mix repeat and literal runs, and 300 pixels
      // need several packets per row.
      for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i / 7) * 13 % 251);
      TBytes file = TSgiRgb::Encode(pixels.data(), w, h, nChannels, bRle);
      TDecoded d = Decode(file);
      ASSERT_TRUE(d.pPixels);
      ASSERT_EQ(d.nChannels, nChannels);
      for (int i = 0; i < w * h; ++i) {
        const uint8_t* p = &pixels[size_t(i) * nChannels];
        TBytes want = nChannels == 1   ? TBytes{p[0], p[0], p[0], 255}
                      : nChannels == 2 ? TBytes{p[0], p[0], p[0], p[1]}
                      : nChannels == 3 ? TBytes{p[0], p[1], p[2], 255}
                                       : TBytes{p[0], p[1], p[2], p[3]};
        ASSERT_EQ(d.Pixel(i), want) << "pixel " << i;
      }
    }
}

TEST(SgiRgb, MalformedFilesAreRefused) {
  const TBytes goodRle = PackedRow(4, {0x84, 1, 2, 3, 4, 0});
  ASSERT_TRUE(Decode(goodRle).pPixels);
  // 32767 passes and 32768 is refused below, matching a signed 16-bit side.
  ASSERT_TRUE(Decode(Verbatim(32767, 1, 1, TBytes(32767, 7))).pPixels) << "the widest image taken";
  ASSERT_TRUE(Decode(Verbatim(4096, 4096, 1, TBytes(size_t(4096) * 4096, 1))).pPixels) << "the largest image taken";
  struct TCase {
    const char* pWhat;
    TBytes file;
  } cases[] = {
      {"verbatim data short by one byte", Verbatim(2, 2, 1, {1, 2, 3})},
      {"verbatim second channel missing", Verbatim(2, 1, 2, {1, 2})},
      {"shorter than its header", TBytes(10, 0)},
      {"literal run past the row", PackedRow(3, {0x84, 1, 2, 3, 4, 0})},
      {"repeat run past the row", PackedRow(3, {0x05, 9, 0})},
      {"literal run past the packed data", PackedRow(4, {0x84, 1, 2})},
      {"no end marker", PackedRow(4, {0x02, 1})},
      {"zero width", Verbatim(0, 1, 1, {})},
      {"zero height", Verbatim(1, 0, 1, {})},
      // The scene library takes sides as 16-bit signed values.
      {"wider than 32767, with all its data", Verbatim(32768, 1, 1, TBytes(32768, 7))},
      {"taller than 32767, with all its data", Verbatim(1, 32768, 1, TBytes(32768, 7))},
      {"65535 x 65535 from a 600-byte file", Verbatim(65535, 65535, 4, TBytes(88, 0))},
      {"more pixels than any texture needs", Verbatim(4097, 4096, 1, TBytes(size_t(4097) * 4096, 1))},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pWhat);
    EXPECT_FALSE(Decode(c.file).pPixels);
  }
  struct TSpoil {
    const char* pWhat;
    size_t nAt;
    uint32_t nValue;
    bool b32;
  } spoils[] = {
      {"row start past the file", 512, 100000, true},
      {"row size past the file", 516, 100, true},
      {"row start + size wraps", 512, 0xFFFFFFF0u, true},
      {"row longer than the scratch buffer", 516, 4 * 256 + 1, true},
      {"table past the file (ysize)", 8, 2000, false},
      {"two bytes per channel", 2, 0x0102, false},
      {"not the SGI magic", 0, 475, false},
  };
  for (const TSpoil& s : spoils) {
    SCOPED_TRACE(s.pWhat);
    TBytes file = goodRle;
    if (s.b32)
      PutBE32(file, s.nAt, s.nValue);
    else
      PutBE16(file, s.nAt, int(s.nValue));
    // Only the long-row case gets padding, so the file holds the whole row and the scratch-buffer
    // limit alone refuses it.
    if (s.nAt == 516 && s.nValue > 1000) file.resize(file.size() + 2000, 0x01);
    EXPECT_FALSE(Decode(file).pPixels);
  }
}
