#pragma once
// SGI image files (verbatim or run-length encoded, one byte per channel, one
// to four channels) held in memory, decoded to RGBA rows bottom row first.
#include <cstddef>
#include <cstdint>
#include <vector>

struct TSgiImage {
  uint16_t imagic;
  uint16_t type;
  uint16_t dim;
  uint16_t xsize, ysize, zsize;
  std::vector<uint8_t> file;  // a private copy of the file's bytes
  uint8_t* tmp;               // one packed row, xsize * 256 bytes
  uint32_t* rowStart;         // run-length files only, ysize * zsize entries
  uint32_t* rowSize;
};

const uint16_t SGI_MAGIC = 474;
const int SGI_HEADER_SIZE = 512;
// Larger images are refused: sides must fit the scene library's 16-bit sizes,
// and no texture needs more than 4096 x 4096 pixels.
const int SGI_MAX_SIDE = 32767;
const size_t SGI_MAX_PIXELS = size_t(4096) * 4096;

class TSgiRgb {
 public:
  // RGBA pixels (release with delete[]), or null when the file is not one the
  // decoder reads or any offset, length or run reaches outside the data.
  static uint8_t* LoadFromBuffer(const uint8_t* pBuf, int nBufLen, int& nWidth, int& nHeight, int& nChannels);
  // The size the header states, read without decoding; false when the
  // buffer is too short or the magic is not the format's.
  static bool ReadSize(const uint8_t* pBuf, int nBufLen, int& nWidth, int& nHeight);

  // Null when the header or the row tables do not fit the data.
  static TSgiImage* ImageOpen(const uint8_t* pBuf, int nBufLen);
  // Fills xsize bytes with row y of channel z; false when the row lies outside
  // the file or unpacks to more than xsize bytes.
  static bool ImageGetRow(TSgiImage* image, uint8_t* row, int y, int z);
  static void ImageClose(TSgiImage* image);

  static void GreyToRgba(const uint8_t* grey, uint8_t* rgba, int n);
  static void GreyAlphaToRgba(const uint8_t* grey, const uint8_t* alpha, uint8_t* rgba, int n);
  static void RgbToRgba(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* rgba, int n);
  static void RgbaToRgba(const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* a, uint8_t* rgba, int n);

  // Big-endian values to host order, in place.
  static void SwapShorts(uint16_t* array, long length);
  static void SwapLongs(uint32_t* array, long length);

  // The writer side: an SGI file of width x height pixels of channels bytes
  // each (1..4, rows bottom row first, channels interleaved).
  static std::vector<uint8_t> Encode(const uint8_t* pPixels, int nWidth, int nHeight, int nChannels, bool bRle);
};
