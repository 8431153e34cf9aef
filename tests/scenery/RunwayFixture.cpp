/*
 * Builds a throwaway archive file with three chunk lists: light textures, runway tiles and
 * designators. Each entry is a tiny image whose red byte encodes its user id, and the archive is
 * installed as the global data banker for the object's lifetime. FixtureUserId reverses the
 * encoding, turning a texture node's image back into the id it came from.
 */
#include "RunwayFixture.h"

#include <Inventor/nodes/SoTexture2.h>

#include <cstdint>

#include "archive/ChunkList.h"
#include "archive/Chunks.h"
#include "archive/DataBanker.h"
#include "archive/Serializer.h"
#include "archive/TSgiRgb.h"
#include "scenery/Lights.h"

namespace {

// Every id of the fixture lies in 5700 .. 5955, so its red byte names it.
const int kIdBase = 5700;

void AddTexture(TKXChunkList& list, int userId) {
  // The offset from kIdBase must fit a byte. For example, 5925 gives red 225, and the light ids
  // 5710 to 5760 give 10 to 60.
  const uint8_t red = uint8_t(userId - kIdBase);
  std::vector<uint8_t> pixels;
  // Four RGB texels, (red, 7, 9) each, for the 2 x 2 image encoded next.
  for (int i = 0; i < 4; ++i) pixels.insert(pixels.end(), {red, 7, 9});
  const std::vector<uint8_t> sgi = TSgiRgb::Encode(pixels.data(), 2, 2, 3, false);
  TKXChunk* pChunk = CreateChunk(ctImageRawRgba);
  pChunk->Common().nId = userId;
  pChunk->Common().nUserId = userId;
  pChunk->SetName("tile");
  pChunk->SetPayload(sgi.data(), int(sgi.size()));
  list.AddChunk(pChunk);
}

}  // namespace

// The banker in place before is kept so the destructor can put it back.
TRunwayArchive::TRunwayArchive(const std::vector<int>& designators) : m_pPrev(g_pDataBanker) {
  TKXChunkList lights, tiles, names;
  lights.SetHeader("lights", 5700, 0, 0);
  for (int id = 5710; id <= 5760; id += 10) AddTexture(lights, id);
  tiles.SetHeader("runway", 5800, 0, 0);
  for (int id : {5821, 5850, 5833, 5840, 5832, 5831}) AddTexture(tiles, id);
  names.SetHeader("designators", 5900, 0, 0);
  for (int id : designators) AddTexture(names, id);

  const std::string path = m_Dir.Path() + "/crv44.bin";
  // If the write fails, the object is left without a banker: IsOpen is false and the global is
  // untouched.
  if (!TKXSerializer::WriteToFile(path, {&lights, &tiles, &names})) return;
  m_pBanker.reset(new TDataBanker(path));
  g_pDataBanker = m_pBanker.get();
  // Runs only after the global points at this archive, which is where the light textures are
  // loaded from.
  InitLightTextures();
}

TRunwayArchive::~TRunwayArchive() { g_pDataBanker = m_pPrev; }

int FixtureUserId(SoTexture2* pTex) {
  if (!pTex) return -1;
  SbVec2s size;
  int nComponents = 0;
  const unsigned char* pTexels = pTex->image.getValue(size, nComponents);
  // A missing or empty image yields -1 rather than reading past its end.
  if (!pTexels || size[0] < 1 || size[1] < 1) return -1;
  // The first texel's first byte is its red channel, which AddTexture set to the id minus kIdBase.
  return kIdBase + pTexels[0];
}
