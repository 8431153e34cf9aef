/*
 * Helpers that build archive chunks through the project's chunk factory and write archives through
 * TKXSerializer. Stand-alone BMP and WAV files are assembled by hand with little-endian byte
 * helpers.
 */
#include "ArchiveFixtures.h"

#include <cstdio>
#include <fstream>

#include "BmpFile.h"
#include "archive/Serializer.h"

TKXChunk* MakeChunk(int nType, int nId, int nUserId, const std::string& name, const TBytes& payload) {
  // Text chunks are created directly as TKXChunkTxt; every other type comes from CreateChunk.
  TKXChunk* pChunk = nType == ctTxt ? new TKXChunkTxt : CreateChunk(nType);
  pChunk->Common().nId = nId;
  pChunk->Common().nUserId = nUserId;
  pChunk->SetName(name.c_str());
  pChunk->SetPayload(payload.data(), int(payload.size()));
  return pChunk;
}

TKXChunk* MakeTexels(const std::string& name, int nWidth, int nHeight, int nComponents, const TBytes& pixels) {
  // Raw images get id -1 and user id 0, so they are found by name. The size and component count
  // are set after the payload.
  auto* pChunk = static_cast<TKXChunkImageRawRgba*>(MakeChunk(ctImageRawRgba, -1, 0, name, pixels));
  pChunk->m_Data.nWidth = nWidth;
  pChunk->m_Data.nHeight = nHeight;
  pChunk->m_Data.nComponents = nComponents;
  return pChunk;
}

TKXChunk* MakeSgiChunk(int nUserId, const TBytes& sgiFile) {
  // The id and the user id are both set to nUserId, and the name is always "tex".
  return MakeChunk(ctImageRawRgba, nUserId, nUserId, "tex", sgiFile);
}

TBytes BlockOf(const TKXChunkList& list) {
  // The buffer is sized to the list's block size, then cut to the number of bytes WriteToMemory
  // reports.
  TBytes block(list.GetBlockSize());
  block.resize(list.WriteToMemory(block.data()));
  return block;
}

std::string WriteArchive(const std::string& folder, const std::vector<const TKXChunkList*>& lists) {
  std::string path = folder + "/crv44.bin";
  // Returns an empty string when the writer fails.
  if (!TKXSerializer::WriteToFile(path, lists)) return "";
  return path;
}

TBytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const TBytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void PutLE32(TBytes& bytes, size_t at, int32_t value) {
  // Lowest byte first: 0x11223344 is stored as 44 33 22 11. The caller must leave at + 4 within
  // the buffer.
  for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(uint32_t(value) >> (8 * i));
}

int32_t GetLE32(const TBytes& bytes, size_t at) {
  return int32_t(uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                 uint32_t(bytes[at + 3]) << 24);
}

TBytes MakeBmp(int nWidth, int nHeight, uint8_t r, uint8_t g, uint8_t b) {
  // Each row is padded to the stride and starts after the 54-byte header. Every row gets the same
  // colour, so row order does not matter.
  const size_t nStride = BmpRowBytes(nWidth, 24);
  TBytes bmp = BmpFile(nWidth, nHeight, 24);
  for (int y = 0; y < nHeight; ++y)
    for (int x = 0; x < nWidth; ++x) {
      uint8_t* p = &bmp[54 + size_t(y) * nStride + size_t(x) * 3];
      // BMP keeps its pixels in blue, green, red order.
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  return bmp;
}

TBytes MakeWav(const TBytes& samples) {
  TBytes wav(44, 0);
  auto put4 = [&](size_t at, const char* s) { for (int i = 0; i < 4; ++i) wav[at + i] = uint8_t(s[i]); };
  put4(0, "RIFF");
  // The RIFF size counts everything after its own field: 36 header bytes plus the samples.
  PutLE32(wav, 4, int32_t(36 + samples.size()));
  put4(8, "WAVE");
  put4(12, "fmt ");
  PutLE32(wav, 16, 16);
  wav[20] = 1;  // PCM
  wav[22] = 1;  // mono
  PutLE32(wav, 24, 22050);
  // With one channel and one byte per sample, the byte rate equals the sample rate.
  PutLE32(wav, 28, 22050);
  // Block align 1 and 8 bits per sample.
  wav[32] = 1;
  wav[34] = 8;
  put4(36, "data");
  PutLE32(wav, 40, int32_t(samples.size()));
  wav.insert(wav.end(), samples.begin(), samples.end());
  return wav;
}

TBytes TextBytes(const std::string& text) { return TBytes(text.begin(), text.end()); }
