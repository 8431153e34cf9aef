#pragma once
// BMP files built by the tests and the fuzz seeds: the header the decoders read.
#include <cstdint>
#include <cstdlib>
#include <vector>

// Bytes of one row of w pixels of nBits each, padded to four.
inline size_t BmpRowBytes(int nWidth, int nBits) { return (size_t(nWidth) * size_t(nBits) + 31) / 32 * 4; }

// Where the pixels start: after the 54-byte header and the colour table.
inline size_t BmpPixelOffset(const std::vector<uint32_t>& palette) { return 54 + 4 * palette.size(); }

// An uncompressed BMP of w x h pixels of nBits each (rows bottom first; top
// first when h is negative) with this colour table (0x00RRGGBB), every pixel
// byte nFill.
inline std::vector<uint8_t> BmpFile(int nWidth, int nHeight, int nBits, const std::vector<uint32_t>& palette = {},
                                    uint8_t nFill = 0) {
  const size_t nImage = BmpRowBytes(nWidth, nBits) * size_t(std::abs(nHeight));
  const size_t nOffset = BmpPixelOffset(palette);
  std::vector<uint8_t> b(nOffset, 0);
  b.resize(nOffset + nImage, nFill);
  auto put = [&b](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, uint32_t(b.size()), 4);
  put(10, uint32_t(nOffset), 4);
  put(14, 40, 4);
  put(18, uint32_t(nWidth), 4);
  put(22, uint32_t(nHeight), 4);
  put(26, 1, 2);  // one plane
  put(28, uint32_t(nBits), 2);
  put(34, uint32_t(nImage), 4);
  put(46, uint32_t(palette.size()), 4);
  for (size_t i = 0; i < palette.size(); ++i) put(54 + 4 * i, palette[i], 4);
  return b;
}
