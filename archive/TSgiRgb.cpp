/*
 * Decodes SGI image files held in memory into RGBA pixels, and encodes pixels back into that
 * format. ImageOpen copies the buffer, reads the six big-endian header fields and, for run-length
 * files, the row start and size tables. ImageGetRow then copies or unpacks one channel row at a
 * time from that private copy, and ImageClose frees it. LoadFromBuffer checks the header, and that
 * every row lies inside the file, before it allocates the result; it then interleaves up to four
 * channel rows per line through the ToRgba helpers. Encode writes the header, then either raw
 * channel planes or packed rows with their offset and length tables.
 */
#include "archive/TSgiRgb.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/Application.h"
#include "platform/System.h"

namespace {

// Shows the message and ends the process, so callers need no cleanup after it.
[[noreturn]] void OutOfMemory(const char* pText) {
  MessageBox(pText, TApplication::Title(), MB_OK);
  ExitProcess(1);
}

// Unpacks one run-length row of nIn bytes into exactly nOut bytes at most;
// false when a run reaches past either end.
bool UnpackRow(const uint8_t* pIn, uint32_t nIn, uint8_t* pOut, int nOut) {
  // Each control byte holds a count in its low seven bits; with the high bit set that many literal
  // bytes follow, otherwise one byte follows and is repeated; a count of zero ends the row.
  // Example: 0x83 a b c 0x04 x 0x00 gives "abcxxxx", 7 bytes.
  uint32_t i = 0;
  int o = 0;
  for (;;) {
    // A row that runs out before its zero terminator is refused.
    if (i >= nIn) return false;
    uint8_t c = pIn[i++];
    int n = c & 0x7F;
    if (n == 0) return true;
    // The output bound is checked before either kind of run writes.
    if (o + n > nOut) return false;
    if (c & 0x80) {
      if (i + n > nIn) return false;
      memcpy(pOut + o, pIn + i, n);
      i += n;
    } else {
      if (i >= nIn) return false;
      memset(pOut + o, pIn[i++], n);
    }
    o += n;
  }
}

// Every row the decoder will read lies inside the file.
bool RowsInsideFile(const TSgiImage* image, int nZ) {
  const size_t nFile = image->file.size();
  const size_t nX = image->xsize;
  // Verbatim files store each channel as a plane of xsize * ysize bytes after the header. Example:
  // 4 x 2 pixels with 3 channels needs 512 + 24 bytes, and (24 / 4) / 2 = 3 passes. The caller has
  // already refused zero width and height, so the divisions are defined.
  if ((image->type & 0xFF00) != 0x0100)
    return nFile >= SGI_HEADER_SIZE && (nFile - SGI_HEADER_SIZE) / nX / image->ysize >= size_t(nZ);
  // The tables only hold zsize channels, so more channels cannot be read.
  if (image->zsize < nZ) return false;
  for (size_t k = 0; k < size_t(image->ysize) * nZ; ++k) {
    const uint32_t nStart = image->rowStart[k], nSize = image->rowSize[k];
    // Written as nSize > nFile - nStart so the sum cannot overflow; xsize * 256 is the size of
    // tmp, which receives the packed row.
    if (nSize > nX * 256 || nStart > nFile || nSize > nFile - nStart) return false;
  }
  return true;
}

void PutBE16(std::vector<uint8_t>& v, size_t at, uint16_t x) {
  v[at] = uint8_t(x >> 8);
  v[at + 1] = uint8_t(x);
}

void PutBE32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (24 - 8 * i));
}

}  // namespace

// Rebuilds each value from its bytes in memory order, first byte high, so the result is right on
// any host and not only on little-endian ones.
void TSgiRgb::SwapShorts(uint16_t* array, long length) {
  for (long i = 0; i < length; ++i) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&array[i]);
    array[i] = uint16_t(p[0] << 8 | p[1]);
  }
}

void TSgiRgb::SwapLongs(uint32_t* array, long length) {
  for (long i = 0; i < length; ++i) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&array[i]);
    array[i] = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  }
}

TSgiImage* TSgiRgb::ImageOpen(const uint8_t* pBuf, int nBufLen) {
  if (!pBuf || nBufLen < 12) return nullptr;
  TSgiImage* image = new (std::nothrow) TSgiImage;
  if (!image) OutOfMemory("[TSgiRgb::ImageOpen] Error: Out of memory!\n");
  image->tmp = nullptr;
  image->rowStart = nullptr;
  image->rowSize = nullptr;
  image->file.assign(pBuf, pBuf + nBufLen);

  uint16_t fields[6];
  // The copy avoids unaligned reads; the 12 bytes are guaranteed by the length check above.
  memcpy(fields, pBuf, sizeof fields);
  SwapShorts(fields, 6);
  image->imagic = fields[0];
  image->type = fields[1];
  image->dim = fields[2];
  image->xsize = fields[3];
  image->ysize = fields[4];
  image->zsize = fields[5];

  // Texture sizes are 16-bit signed values in the scene library.
  if (image->xsize > SGI_MAX_SIDE || image->ysize > SGI_MAX_SIDE) {
    ImageClose(image);
    return nullptr;
  }
  // Sized for the largest packed row accepted; the extra byte keeps the allocation non-empty when
  // xsize is zero.
  image->tmp = new (std::nothrow) uint8_t[size_t(image->xsize) * 256 + 1];
  if (!image->tmp) OutOfMemory("[SgiRgb::ImageOpen] Out of memory!\n");

  if ((image->type & 0xFF00) == 0x0100) {
    // Two tables of 4 bytes per row follow the header. Example: 64 rows and 3 channels give 192
    // rows, so the file needs at least 512 + 1536 bytes.
    const size_t nRows = size_t(image->ysize) * image->zsize;
    // Both tables must lie inside the file.
    if (size_t(nBufLen) < SGI_HEADER_SIZE + 8 * nRows) {
      ImageClose(image);
      return nullptr;
    }
    image->rowStart = new (std::nothrow) uint32_t[nRows + 1];
    image->rowSize = new (std::nothrow) uint32_t[nRows + 1];
    if (!image->rowStart || !image->rowSize) OutOfMemory("[SgiRgb::ImageOpen] Out of memory!\n");
    memcpy(image->rowStart, pBuf + SGI_HEADER_SIZE, 4 * nRows);
    memcpy(image->rowSize, pBuf + SGI_HEADER_SIZE + 4 * nRows, 4 * nRows);
    SwapLongs(image->rowStart, long(nRows));
    SwapLongs(image->rowSize, long(nRows));
  }
  return image;
}

bool TSgiRgb::ImageGetRow(TSgiImage* image, uint8_t* row, int y, int z) {
  const int nX = image->xsize;
  // Up to max(zsize, 1) channels are accepted, so a zsize of zero reads as one channel in a
  // verbatim file; the run-length path refuses it just below, because its tables have no entries
  // for it.
  if (y < 0 || y >= image->ysize || z < 0 || z >= std::max<int>(image->zsize, 1)) return false;
  const size_t nFile = image->file.size();
  if ((image->type & 0xFF00) == 0x0100) {
    if (z >= image->zsize) return false;
    // Tables are channel-major: row y of channel z is entry y + z * ysize, as Encode writes them.
    const size_t k = size_t(y) + size_t(z) * image->ysize;
    const uint32_t nStart = image->rowStart[k];
    const uint32_t nSize = image->rowSize[k];
    if (nSize > uint32_t(nX) * 256 || nStart > nFile || nSize > nFile - nStart) return false;
    memcpy(image->tmp, image->file.data() + nStart, nSize);
    // A row that unpacks short keeps zero in its remaining bytes.
    memset(row, 0, nX);
    return UnpackRow(image->tmp, nSize, row, nX);
  }
  // Plane z starts at header + z * ysize * xsize.
  const size_t nOffset = SGI_HEADER_SIZE + (size_t(y) + size_t(z) * image->ysize) * nX;
  if (nOffset > nFile || size_t(nX) > nFile - nOffset) return false;
  memcpy(row, image->file.data() + nOffset, nX);
  return true;
}

void TSgiRgb::ImageClose(TSgiImage* image) {
  if (!image) return;
  delete[] image->tmp;
  delete[] image->rowStart;
  delete[] image->rowSize;
  delete image;
}

void TSgiRgb::GreyToRgba(const uint8_t* grey, uint8_t* rgba, int n) {
  for (int i = 0; i < n; ++i, rgba += 4) {
    rgba[0] = rgba[1] = rgba[2] = grey[i];
    rgba[3] = 255;
  }
}

void TSgiRgb::GreyAlphaToRgba(const uint8_t* grey, const uint8_t* alpha, uint8_t* rgba, int n) {
  for (int i = 0; i < n; ++i, rgba += 4) {
    rgba[0] = rgba[1] = rgba[2] = grey[i];
    rgba[3] = alpha[i];
  }
}

void TSgiRgb::RgbToRgba(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* rgba, int n) {
  for (int i = 0; i < n; ++i, rgba += 4) {
    rgba[0] = r[i];
    rgba[1] = g[i];
    rgba[2] = b[i];
    rgba[3] = 255;
  }
}

void TSgiRgb::RgbaToRgba(const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* a, uint8_t* rgba, int n) {
  for (int i = 0; i < n; ++i, rgba += 4) {
    rgba[0] = r[i];
    rgba[1] = g[i];
    rgba[2] = b[i];
    rgba[3] = a[i];
  }
}

uint8_t* TSgiRgb::LoadFromBuffer(const uint8_t* pBuf, int nBufLen, int& nWidth, int& nHeight, int& nChannels) {
  KX_ASSERT(pBuf);
  KX_ASSERT(nBufLen);
  nWidth = nHeight = nChannels = 0;
  TSgiImage* image = ImageOpen(pBuf, nBufLen);
  if (!image) return nullptr;
  nWidth = image->xsize;
  nHeight = image->ysize;
  nChannels = image->zsize;
  // Only one byte per channel is read; an empty image has nothing to show.
  if (image->imagic != SGI_MAGIC || (image->type & 0x00FF) > 1 || nWidth == 0 || nHeight == 0) {
    ImageClose(image);
    return nullptr;
  }

  // At most four channels are read, and zero channels count as one.
  const int nZ = image->zsize >= 4 ? 4 : std::max<int>(image->zsize, 1);
  // The file must hold every row it promises before the result is allocated:
  // a header alone could otherwise ask for gigabytes.
  if (size_t(nWidth) * nHeight > SGI_MAX_PIXELS || !RowsInsideFile(image, nZ)) {
    ImageClose(image);
    return nullptr;
  }
  uint8_t* pResult = new (std::nothrow) uint8_t[size_t(nWidth) * nHeight * 4];
  uint8_t* rows[4] = {};
  bool bOk = pResult != nullptr;
  // All four row buffers are allocated whatever nZ is, and all four are freed below.
  for (int z = 0; z < 4 && bOk; ++z) bOk = (rows[z] = new (std::nothrow) uint8_t[nWidth]) != nullptr;

  uint8_t* pOut = pResult;
  // Output rows keep the file's order, bottom row first, each taking nWidth * 4 bytes.
  for (int y = 0; y < nHeight && bOk; ++y, pOut += size_t(nWidth) * 4) {
    for (int z = 0; z < nZ && bOk; ++z) bOk = ImageGetRow(image, rows[z], y, z);
    if (!bOk) break;
    switch (nZ) {
      case 4: RgbaToRgba(rows[0], rows[1], rows[2], rows[3], pOut, nWidth); break;
      case 3: RgbToRgba(rows[0], rows[1], rows[2], pOut, nWidth); break;
      case 2: GreyAlphaToRgba(rows[0], rows[1], pOut, nWidth); break;
      default: GreyToRgba(rows[0], pOut, nWidth); break;
    }
  }
  ImageClose(image);
  for (uint8_t* p : rows) delete[] p;
  // One failed row discards the whole image.
  if (!bOk) {
    delete[] pResult;
    return nullptr;
  }
  return pResult;
}

bool TSgiRgb::ReadSize(const uint8_t* pBuf, int nBufLen, int& nWidth, int& nHeight) {
  nWidth = nHeight = 0;
  // Reads the big-endian fields straight from the buffer; type and the size limits are not checked
  // here.
  if (!pBuf || nBufLen < 12 || (pBuf[0] << 8 | pBuf[1]) != SGI_MAGIC) return false;
  nWidth = pBuf[6] << 8 | pBuf[7];
  nHeight = pBuf[8] << 8 | pBuf[9];
  return true;
}

std::vector<uint8_t> TSgiRgb::Encode(const uint8_t* pPixels, int nWidth, int nHeight, int nChannels, bool bRle) {
  std::vector<uint8_t> out(SGI_HEADER_SIZE, 0);
  PutBE16(out, 0, SGI_MAGIC);
  PutBE16(out, 2, bRle ? 0x0101 : 0x0001);
  // Dimension 3 for several channels, 2 for one.
  PutBE16(out, 4, nChannels > 1 ? 3 : 2);
  PutBE16(out, 6, uint16_t(nWidth));
  PutBE16(out, 8, uint16_t(nHeight));
  PutBE16(out, 10, uint16_t(nChannels));
  PutBE32(out, 16, 255);  // pixel maximum

  const size_t nRows = size_t(nHeight) * nChannels;
  std::vector<uint8_t> row(nWidth);
  auto fetchRow = [&](int y, int z) {
    // Gathers channel z of row y from the interleaved pixels.
    for (int x = 0; x < nWidth; ++x) row[x] = pPixels[(size_t(y) * nWidth + x) * nChannels + z];
  };
  if (!bRle) {
    for (int z = 0; z < nChannels; ++z)
      for (int y = 0; y < nHeight; ++y) {
        fetchRow(y, z);
        out.insert(out.end(), row.begin(), row.end());
      }
    return out;
  }
  // The tables are reserved as zeros and filled in as each row is packed.
  out.resize(SGI_HEADER_SIZE + 8 * nRows, 0);
  for (int z = 0; z < nChannels; ++z)
    for (int y = 0; y < nHeight; ++y) {
      fetchRow(y, z);
      const size_t nStart = out.size();
      int x = 0;
      while (x < nWidth) {
        // A run of at least three equal bytes is packed; anything else is copied.
        int nRun = 1;
        while (x + nRun < nWidth && nRun < 127 && row[x + nRun] == row[x]) ++nRun;
        // Counts stop at 127 because they live in seven bits. Example: "aaaab" starts with a run
        // of 4, written as 0x04 'a'.
        if (nRun >= 3) {
          out.push_back(uint8_t(nRun));
          out.push_back(row[x]);
          x += nRun;
          continue;
        }
        int nLit = 0;
        // A literal stops before any three equal bytes so they can become a run. Example: "abccc"
        // gives 0x82 a b, then 0x03 c.
        while (x + nLit < nWidth && nLit < 127) {
          if (x + nLit + 2 < nWidth && row[x + nLit] == row[x + nLit + 1] && row[x + nLit] == row[x + nLit + 2]) break;
          ++nLit;
        }
        out.push_back(uint8_t(0x80 | nLit));
        out.insert(out.end(), row.begin() + x, row.begin() + x + nLit);
        x += nLit;
      }
      // The zero ends the row for UnpackRow, and the stored row size counts it.
      out.push_back(0);
      const size_t k = size_t(y) + size_t(z) * nHeight;
      PutBE32(out, SGI_HEADER_SIZE + 4 * k, uint32_t(nStart));
      PutBE32(out, SGI_HEADER_SIZE + 4 * (nRows + k), uint32_t(out.size() - nStart));
    }
  return out;
}
