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
#include "archive/TSgiRgb.h"
#include "tests/common/BmpFile.h"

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

TBytes FileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return TBytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Scene text that once passed the start-up check and then crashed, hung or
// read a file outside the archive, by the model list it was found in.
const std::vector<std::pair<int, std::string>>& HostileSceneTexts() {
  static const std::vector<std::pair<int, std::string>> texts = {
      {3370, "#Inventor V2.1 ascii\nDEF LOOP Separator { Cube { } USE LOOP }\n"},
      {3225, "#Inventor V2.1 ascii\nFile { name \"/dev/zero\" }\n"},
      {3235, "#VRML V2.0 utf8\nInline { url \"/dev/zero\" }\n"},
      {3360, "#Inventor V2.1 ascii\nSeparator { Array { numElements1 1000 numElements2 1000 numElements3 30000 Cube { } } }\n"},
      {3350, "#Inventor V2.1 ascii\nSeparator { QuadMesh { verticesPerColumn 100000 verticesPerRow 100000 } }\n"},
      // Long tokens: numbers, names and strings that smashed the library's reader.
      {3370, "#Inventor V2.1 ascii\nSeparator { Cube { width 0." + std::string(2100, '0') + "1 } }\n"},
      {3360, "#Inventor V2.1 ascii\nSeparator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
             "IndexedFaceSet { coordIndex [ 0, 1, 0x" + std::string(2100, '0') + "2, -1 ] } }\n"},
      {3350, "#Inventor V2.1 ascii\nDEF " + std::string(66000, 'n') + " Separator { Cube { } }\n"},
      {3340, "#Inventor V2.1 ascii\nSeparator { Info { string \"" + std::string(66000, 's') + "\" } Cube { } }\n"},
      // Shapes the library counts differently from a guess, and what hung it.
      {3330, "#Inventor V2.1 ascii\nSeparator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } FaceSet { numVertices [ 3, 0 ] } }\n"},
      {3320, "#Inventor V2.1 ascii\nSeparator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } FaceSet { numVertices [ -7 ] } }\n"},
      {3310, "#Inventor V2.1 ascii\nSeparator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
             "FaceSet { startIndex -100000 numVertices [ 3 ] } PointSet { startIndex -100000 numPoints 3 } }\n"},
      {3210, "#Inventor V2.1 ascii\nSeparator { DEF balloonSkin Texture2 { } TextureCoordinate2 { point [ 0 0, 1 0, 1 1, 0 1 ] } "
             "Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] } "
             "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ] textureCoordIndex [ 0 ] } }\n"},
      {3110, "#Inventor V2.1 ascii\nSeparator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
             "Switch { whichChild -2 IndexedFaceSet { coordIndex [ 0, 1, 100000000, -1 ] } } }\n"},
      {3230, "#Inventor V2.1 ascii\nSeparator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } TriangleStripSet { numVertices [ -3 ] } }\n"},
      {3235, "#Inventor V2.1 ascii\nSeparator { Material { transparency 0.5 } Array { numElements1 32767 Cube { } } }\n"},
      // What the reader takes: every binding, the sky node in both forms.
      {3225, "#Inventor V2.1 ascii\nSeparator { Material { diffuseColor [ 1 0 0, 0 1 0 ] transparency [ 0, 0.5 ] } "
             "MaterialBinding { value PER_FACE_INDEXED } NormalBinding { value PER_VERTEX } "
             "Normal { vector [ 0 0 1, 0 0 1, 0 0 1, 0 0 1, 0 0 1, 0 0 1, 0 0 1, 0 0 1 ] } "
             "TextureCoordinate2 { point [ 0 0, 1 0, 1 1, 0 1 ] } DEF skin Texture2 { } "
             "Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] } "
             "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ] materialIndex [ 1, 0 ] } "
             "FaceSet { startIndex 1 numVertices [ -1 ] } "
             "MaterialBinding { value OVERALL } Switch { whichChild 0 Cube { } } Sphere { } Cone { parts (SIDES | BOTTOM) } Cylinder { } "
             "SoSkyNode { horizonHeight 0.5 } "
             "SoSkyNode { fields [ SFColor horizonColor, SFFloat horizonHeight, SFColor skyBottomColor, SFColor skyTopColor ] "
             "skyTopColor 1 0 0 } }\n"},
  };
  return texts;
}

// Text whose reading the grammar leaves to the reader: a field written twice,
// bit masks of several words, a name given again, every kind of value and
// node type, lists written empty.
const std::vector<std::string>& GrammarSceneTexts() {
  static const std::vector<std::string> texts = {
      "#Inventor V2.1 ascii\nSeparator { renderCaching ON renderCaching OFF Cube { width 1 width 2 } "
      "Cone { parts (SIDES | BOTTOM) parts BOTTOM } Cylinder { parts (TOP | SIDES) } "
      "Material { diffuseColor [ 1 0 0, 0 1 0 ] diffuseColor 0 0 1 transparency 0.5 } }\n",
      "#Inventor V2.0 ascii\nSoSeparator { DEF a SoCube { } DEF a Sphere { } USE a DEF g Group { USE a } "
      "Switch { whichChild 0x1 USE g Info { string \"a \\\"q\\\" b\\\\c\" } } }\n",
      "Separator { Transform { translation 1 -2 3e3 rotation 0 0 1 0.5 scaleFactor 1 2 3 } "
      "MatrixTransform { matrix 1 0 0 0 0 1 0 0 0 0 1 0 .5 -1 +2 1 } RotationXYZ { axis Y angle 1 } "
      "Coordinate3 { point [ 0 0 0 1 0 0 1 1 0, 0 1 0, ] } TextureCoordinate2 { point [ 0 0, 1 0, 1 1, 0 1 ] } "
      "Normal { vector 0 0 1 } NormalBinding { value OVERALL } "
      "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3 ] } FaceSet { startIndex 1 numVertices -1 } }\n",
      "#VRML V1.0 ascii\nSeparator { LightModel { model BASE_COLOR } Complexity { type BOUNDING_BOX value 0.5 } "
      "Texture2Transform { translation 1 0 rotation 0.5 scaleFactor 2 2 center 0.5 0.5 } "
      "ResetTransform { whatToReset (TRANSFORM | BBOX) } DEF a-b Label { label word } Label { label \"two words\" } "
      "Material { diffuseColor [ ] transparency [ ] } BaseColor { rgb [ ] } USE a-b Cube { } }\n",
  };
  return texts;
}

void PutLE32(TBytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A grey 24-bit BMP of 4 x 4.
TBytes SmallBmp() { return BmpFile(4, 4, 24, {}, 0x80); }

// A mono 8-bit PCM WAV of 16 samples.
TBytes SmallWav() {
  TBytes wav(44 + 16, 0x80);
  const char* tags[] = {"RIFF", "WAVE", "fmt ", "data"};
  const size_t at[] = {0, 8, 12, 36};
  for (int k = 0; k < 4; ++k) std::copy(tags[k], tags[k] + 4, wav.begin() + long(at[k]));
  PutLE32(wav, 4, 36 + 16);
  PutLE32(wav, 16, 16);
  PutLE32(wav, 20, 1 | 1 << 16);  // PCM, mono
  PutLE32(wav, 24, 22050);
  PutLE32(wav, 28, 22050);
  PutLE32(wav, 32, 1 | 8 << 16);  // 1 byte a frame, 8 bits
  PutLE32(wav, 40, 16);
  return wav;
}

// The same archive made light enough to mutate quickly: every SGI texture
// shrunk to 4 x 4 of its channels, every model a cube without images, every
// instrument bitmap and sound a small one (the terrain map stays).
// nHostile >= 0 puts that hostile text in its list.
TBytes LightArchive(const std::vector<std::unique_ptr<TKXChunkList>>& lists, const std::string& folder, int nHostile) {
  std::vector<std::unique_ptr<TKXChunkList>> light;
  for (const auto& pList : lists) {
    std::unique_ptr<TKXChunkList> pCopy(new TKXChunkList);
    const TKXChunkListHeader& h = pList->Header();
    pCopy->SetHeader(h.szName, h.nId, h.nUserId, pList->GetType());
    for (int i = 0; i < pList->GetNumChunks(); ++i) {
      const TKXChunk* pChunk = pList->GetChunk(i);
      const TagKXChunkCommon& r = pChunk->Common();
      if (!r.pData || r.nSize < 1) continue;
      TBytes payload(r.pData, r.pData + r.nSize);
      if (pList->GetType() == KX_SHAPE_LIST) {
        if (pChunk->GetType() != ctVrmlShape) continue;
        std::string text = "#Inventor V2.1 ascii\nSeparator { Cube { } }\n";
        if (nHostile >= 0 && HostileSceneTexts()[size_t(nHostile)].first == h.nId) text = HostileSceneTexts()[size_t(nHostile)].second;
        payload.assign(text.begin(), text.end());
      } else if (pChunk->GetType() == ctBmp && h.nId != 5400) {
        payload = SmallBmp();
      } else if (pChunk->GetType() == ctWav) {
        payload = SmallWav();
      } else if (pChunk->GetType() == ctImageRawRgba && payload.size() > 12) {
        const int nChannels = std::max(1, std::min(4, payload[10] << 8 | payload[11]));
        const TBytes pixels(size_t(4 * 4 * nChannels), 0x80);
        payload = TSgiRgb::Encode(pixels.data(), 4, 4, nChannels, true);
      }
      TKXChunk* pNew = CreateChunk(pChunk->GetType());
      pNew->SetName(r.szName);
      pNew->Common().nId = r.nId;
      pNew->Common().nUserId = r.nUserId;
      pNew->SetPayload(payload.data(), int(payload.size()));
      pCopy->AddChunk(pNew);
    }
    light.push_back(std::move(pCopy));
  }
  std::vector<const TKXChunkList*> out;
  for (const auto& p : light) out.push_back(p.get());
  const std::string path = folder + "/light.bin";
  TBytes bytes;
  if (TKXSerializer::WriteToFile(path, out)) bytes = FileBytes(path);
  std::filesystem::remove(path);
  return bytes;
}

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

  // The world target starts from the whole archive, its light copy, and the
  // light copy with each hostile model in its list.
  std::vector<TagSeed> world = {{"world", FileBytes(archive)}, {"world", LightArchive(lists, folder, -1)}};
  for (size_t i = 0; i < HostileSceneTexts().size(); ++i) world.push_back({"world", LightArchive(lists, folder, int(i))});

  // Large items still seed the decoders with their beginning (a WAV's header, an image's rows).
  for (TagSeed& s : seeds)
    if (s.Kind != "archive" && s.Bytes.size() > kMaxSeed) s.Bytes.resize(kMaxSeed);
  std::stable_sort(seeds.begin(), seeds.end(), [](const TagSeed& a, const TagSeed& b) { return a.Bytes.size() < b.Bytes.size(); });
  std::filesystem::create_directories(folder + "/world");
  for (size_t n = 0; n < world.size(); ++n)
    Write(folder + "/world/seed-" + std::to_string(n), world[n].Bytes.data(), world[n].Bytes.size());
  for (const char* kind : {"chunklist", "archive", "sgi", "bmp", "wav", "scene"}) {
    std::filesystem::create_directories(folder + "/" + kind);
    size_t n = 0;
    for (const TagSeed& s : seeds) {
      if (s.Kind != kind || n >= kSeedsPerKind) continue;
      Write(folder + "/" + kind + "/seed-" + std::to_string(n++), s.Bytes.data(), s.Bytes.size());
    }
  }
  // The scene targets (reading; reading then drawing; reading by both
  // readers) start from the models and the hostile texts themselves.
  for (const char* kind : {"scenedraw", "scenecompare"}) {
    std::filesystem::create_directories(folder + "/" + kind);
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/scene"))
      std::filesystem::copy_file(entry.path(), folder + "/" + kind + "/" + entry.path().filename().string());
  }
  for (size_t i = 0; i < HostileSceneTexts().size(); ++i) {
    const std::string& text = HostileSceneTexts()[i].second;
    for (const char* kind : {"scene", "scenedraw", "scenecompare"})
      Write(folder + "/" + kind + "/hostile-" + std::to_string(i), reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  for (size_t i = 0; i < GrammarSceneTexts().size(); ++i) {
    const std::string& text = GrammarSceneTexts()[i];
    Write(folder + "/scenecompare/grammar-" + std::to_string(i), reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  // The model generator starts from the costly models each bound stops (its
  // numbers in the order FuzzModelGen reads them, big-endian, each as wide as
  // its largest value needs).
  const int kWidths[] = {1, 1, 3, 2, 2, 2, 1, 2, 1, 2, 1, 2, 2, 2, 1, 1};
  const std::vector<std::vector<uint32_t>> recipes = {
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      // transparent, crease, fan, shapes, per group - 1, strip - 2, layer, filler before, shared, width - 1,
      // depth, filler, hidden, pictures, side - 1, copies - 1
      {1, 30, 128, 98, 99, 2248, 0, 960, 0, 1, 9, 871, 18035, 1, 0, 0},
      {0, 30, 100000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 0, 0, 0, 0, 1, 987, 2, 0, 0, 1, 0, 0},
      {0, 0, 0, 0, 0, 0, 0, 0, 3, 987, 2, 0, 0, 0, 0, 0},
      {1, 0, 0, 99, 99, 2, 1, 0, 0, 1, 9, 0, 0, 0, 0, 26},
      {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 300, 255, 0},
  };
  std::filesystem::create_directories(folder + "/modelgen");
  for (size_t i = 0; i < recipes.size(); ++i) {
    TBytes bytes;
    for (size_t k = 0; k < recipes[i].size(); ++k)
      for (int b = kWidths[k] - 1; b >= 0; --b) bytes.push_back(uint8_t(recipes[i][k] >> (8 * b)));
    Write(folder + "/modelgen/seed-" + std::to_string(i), bytes.data(), bytes.size());
  }
  return 0;
}
