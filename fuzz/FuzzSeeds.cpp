// Writes the fuzz targets' seed inputs from the items of a built archive:
//   fuzz_seeds <crv44.bin> <folder>   (one sub-folder per target)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "archive/ChunkList.h"
#include "archive/Serializer.h"

namespace {

typedef std::vector<uint8_t> TBytes;

// Small inputs run fast; a handful of each kind is enough to start from.
const size_t kMaxSeed = 48 * 1024;
const size_t kSeedsPerKind = 8;

void Write(const std::string& path, const uint8_t* p, size_t n) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(p), std::streamsize(n));
}

int32_t GetInt(const TBytes& b, size_t at) {
  return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}

struct TagSeed {
  std::string Kind;
  TBytes Bytes;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzz_seeds <crv44.bin> <folder>\n");
    return 2;
  }
  const std::string archive = argv[1], folder = argv[2];
  std::ifstream in(archive, std::ios::binary);
  TBytes header(KX_ARCHIVE_HEADER_SIZE, 0);
  in.read(reinterpret_cast<char*>(header.data()), std::streamsize(header.size()));
  if (!in) {
    std::fprintf(stderr, "fuzz_seeds: cannot read %s\n", archive.c_str());
    return 1;
  }

  std::vector<std::unique_ptr<TKXChunkList>> lists;
  for (int i = 0; i < GetInt(header, 320) && i < KX_ARCHIVE_MAX_ITEMS; ++i) {
    const int nId = GetInt(header, KX_ARCHIVE_DIR_OFFSET + size_t(i) * KX_ARCHIVE_ENTRY_SIZE + 256);
    if (TKXChunkList* p = TKXSerializer::ReadFromFile(archive, nId)) lists.emplace_back(p);
  }

  std::vector<TagSeed> seeds;
  for (const auto& pList : lists) {
    TBytes block(size_t(pList->GetBlockSize()));
    block.resize(size_t(pList->WriteToMemory(block.data())));
    seeds.push_back({"chunklist", block});
    for (int i = 0; i < pList->GetNumChunks(); ++i) {
      const TKXChunk* pChunk = pList->GetChunk(i);
      const TagKXChunkCommon& r = pChunk->Common();
      if (!r.pData || r.nSize < 1) continue;
      const TBytes payload(r.pData, r.pData + r.nSize);
      switch (pChunk->GetType()) {
        case ctBmp: seeds.push_back({"bmp", payload}); break;
        case ctWav: seeds.push_back({"wav", payload}); break;
        case ctVrmlShape: seeds.push_back({"scene", payload}); break;
        // Texture lists hold SGI files; shape lists hold raw pixels.
        case ctImageRawRgba: if (pList->GetType() != KX_SHAPE_LIST) seeds.push_back({"sgi", payload}); break;
        default: break;
      }
    }
    // A whole archive of this one list.
    const std::string one = folder + "/one-list.bin";
    if (TKXSerializer::WriteToFile(one, {pList.get()})) {
      std::ifstream f(one, std::ios::binary);
      seeds.push_back({"archive", TBytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>())});
    }
    std::filesystem::remove(one);
  }

  // Large items still seed the decoders with their beginning (a WAV's header, an image's rows).
  for (TagSeed& s : seeds)
    if (s.Kind != "archive" && s.Bytes.size() > kMaxSeed) s.Bytes.resize(kMaxSeed);
  std::stable_sort(seeds.begin(), seeds.end(), [](const TagSeed& a, const TagSeed& b) { return a.Bytes.size() < b.Bytes.size(); });
  for (const char* kind : {"chunklist", "archive", "sgi", "bmp", "wav", "scene"}) {
    std::filesystem::create_directories(folder + "/" + kind);
    size_t n = 0;
    for (const TagSeed& s : seeds) {
      if (s.Kind != kind || n >= kSeedsPerKind) continue;
      Write(folder + "/" + kind + "/seed-" + std::to_string(n++), s.Bytes.data(), s.Bytes.size());
    }
  }
  return 0;
}
