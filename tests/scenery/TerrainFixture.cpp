/*
 * Builds test data for the terrain and landmark tests: a hand-written 8-bit palettised BMP, its
 * decoding, and a temporary archive file. The archive holds list 5400, with the 22 ground textures
 * and the height map, plus one shape list per landmark model. TSceneryArchive writes that file
 * into its temporary directory, opens a data banker on it and installs the banker as
 * g_pDataBanker. The destructor puts the previous banker back.
 */
#include "TerrainFixture.h"

#include "archive/ChunkList.h"
#include "archive/Chunks.h"
#include "archive/DataBanker.h"
#include "archive/Serializer.h"
#include "archive/TSgiRgb.h"
#include "platform/Graphics.h"

namespace {
// Little-endian, as the BMP headers need; Put32 writes its low half first through two Put16 calls.
void Put16(TBytes& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(TBytes& b, uint32_t v) {
  Put16(b, uint16_t(v));
  Put16(b, uint16_t(v >> 16));
}

TKXChunk* NewChunk(int nType, int nId, int nUserId, const char* name, const TBytes& payload) {
  TKXChunk* pChunk = CreateChunk(nType);
  pChunk->Common().nId = nId;
  pChunk->Common().nUserId = nUserId;
  pChunk->SetName(name);
  pChunk->SetPayload(payload.data(), int(payload.size()));
  return pChunk;
}
}  // namespace

TBytes MakePaletteBmp(int nWidth, int nHeight, const std::vector<uint8_t>& reds) {
  // Rows are padded to a multiple of 4 bytes: width 2 gives stride 4, while width 8 stays 8.
  const int stride = (nWidth + 3) & ~3;
  // A 14-byte file header, a 40-byte info header and 256 four-byte palette entries, so pixel data
  // starts at byte 1078.
  const uint32_t offBits = 14 + 40 + 256 * 4;
  TBytes b;
  b.push_back('B');
  b.push_back('M');
  Put32(b, offBits + uint32_t(stride * nHeight));
  Put32(b, 0);
  Put32(b, offBits);
  Put32(b, 40);
  Put32(b, uint32_t(nWidth));
  Put32(b, uint32_t(nHeight));
  Put16(b, 1);
  Put16(b, 8);
  Put32(b, 0);
  Put32(b, uint32_t(stride * nHeight));
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, 256);
  Put32(b, 0);
  // Palette entry i has red i: blue, green, red, reserved.
  for (int i = 0; i < 256; ++i) {
    b.push_back(uint8_t(200 - i / 2));
    b.push_back(uint8_t(255 - i));
    b.push_back(uint8_t(i));
    b.push_back(0);
  }
  // Rows bottom-up.
  for (int y = nHeight - 1; y >= 0; --y) {
    // BMP stores the bottom row first, so y runs downward while reds stays top row first; padding
    // bytes are 0.
    for (int x = 0; x < stride; ++x) b.push_back(x < nWidth ? reds[size_t(y * nWidth + x)] : 0);
  }
  return b;
}

std::unique_ptr<TBitmap> DecodePicture(const TBytes& bmp) {
  std::unique_ptr<TBitmap> pBmp(new TBitmap);
  // A failed decode returns null, which callers test.
  if (!pBmp->LoadFromMemory(bmp.data(), bmp.size())) pBmp.reset();
  return pBmp;
}

const std::vector<int>& LandmarkModels() {
  static const std::vector<int> models = {3110, 3115, 3120, 3125, 3210, 3220, 3225, 3230, 3235};
  return models;
}

TSceneryArchive::TSceneryArchive(const TBytes& heightMap, const std::vector<int>& models) : m_pPrev(g_pDataBanker) {
  std::vector<std::unique_ptr<TKXChunkList>> lists;

  lists.emplace_back(new TKXChunkList);
  TKXChunkList& terrain = *lists.back();
  terrain.SetHeader("terrain", 5400, 0, 0);
  for (int i = 0; i < TERRAIN_TEXTURES; ++i) {
    TBytes pixels;
    // Each ground texture is 2x2 with red 10*i, so a test can tell from the pixels which of the
    // ids 5421 upward a texture came from.
    for (int p = 0; p < 4; ++p) pixels.insert(pixels.end(), {uint8_t(10 * i), 100, 50});
    const TBytes sgi = TSgiRgb::Encode(pixels.data(), 2, 2, 3, false);
    terrain.AddChunk(NewChunk(ctImageRawRgba, 5421 + i, 5421 + i, "ground", sgi));
  }
  terrain.AddChunk(NewChunk(ctBmp, 5410, 0, "heightmap", heightMap));

  for (int id : models) {
    lists.emplace_back(new TKXChunkList);
    const std::string name = "Model" + std::to_string(id);
    lists.back()->SetHeader(name.c_str(), id, 0, KX_SHAPE_LIST);
    // The Info node's string repeats the list name, so a loaded model shows which list it came
    // from.
    const std::string text = "#Inventor V2.1 ascii\nDEF " + name + " Info { string \"" + name + "\" }\n";
    lists.back()->AddChunk(NewChunk(ctVrmlShape, id, 0, name.c_str(), TBytes(text.begin(), text.end())));
  }

  std::vector<const TKXChunkList*> out;
  for (auto& p : lists) out.push_back(p.get());
  m_Path = m_Dir.Path() + "/crv44.bin";
  // A failed write clears the path, so Ok() is false and the global banker is left as it was.
  if (!TKXSerializer::WriteToFile(m_Path, out)) m_Path.clear();
  if (!m_Path.empty()) {
    m_pBanker.reset(new TDataBanker(m_Path));
    g_pDataBanker = m_pBanker.get();
  }
}

// Restores the banker saved at construction, even when the write failed and none was installed.
TSceneryArchive::~TSceneryArchive() { g_pDataBanker = m_pPrev; }

void TLandmarkTest::SetUp() {
  m_pArchive.reset(new TSceneryArchive(MakePaletteBmp(2, 2, {127, 127, 127, 127})));
  // If the archive fails, SetUp returns here before the base SetUp runs.
  ASSERT_TRUE(m_pArchive->Ok());
  TSceneTest::SetUp();
}
