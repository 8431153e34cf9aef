#pragma once
// Small archives, images and sounds built in the tests with the project's own writer.
#include <cstdint>
#include <string>
#include <vector>

#include "archive/ChunkList.h"
#include "archive/Chunks.h"

typedef std::vector<uint8_t> TBytes;

// A chunk of that kind with its ids, name and payload.
TKXChunk* MakeChunk(int nType, int nId, int nUserId, const std::string& name, const TBytes& payload);
// A raw-image chunk of pixels for the Texture2 nodes called name.
TKXChunk* MakeTexels(const std::string& name, int nWidth, int nHeight, int nComponents, const TBytes& pixels);
// A raw-image chunk holding a whole SGI file, requested by user id.
TKXChunk* MakeSgiChunk(int nUserId, const TBytes& sgiFile);

// The block of a list, as the writer lays it out.
TBytes BlockOf(const TKXChunkList& list);
// Writes an archive of these lists and returns its path.
std::string WriteArchive(const std::string& folder, const std::vector<const TKXChunkList*>& lists);
TBytes ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const TBytes& bytes);

// A 24-bit BMP of w x h pixels, all of one colour.
TBytes MakeBmp(int nWidth, int nHeight, uint8_t r, uint8_t g, uint8_t b);
// A mono 8-bit PCM WAV holding these samples.
TBytes MakeWav(const TBytes& samples);
TBytes TextBytes(const std::string& text);

void PutLE32(TBytes& bytes, size_t at, int32_t value);
int32_t GetLE32(const TBytes& bytes, size_t at);
