#pragma once
// A small data archive with the sky's textures (ceiling, clouds, sun and
// moon), each a 2 x 2 image of its own colour, made the global data banker
// for the fixture's lifetime.
#include <Inventor/SbColor.h>
#include <Inventor/SbVec2f.h>
#include <Inventor/SbVec3f.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"

class SoNode;
class SoTexture2;
class TBillboard;
class TDataBanker;

// Every texture id the sky asks for.
std::set<int> AllSkyTextureIds();
// The 0..255 colour of the fixture texture with that user id.
SbColor SkyTexel(int nUserId);
// The user id whose fixture colour the texture shows, or -1.
int SkyTextureId(SoTexture2* pTex);

class TSkyArchive {
 public:
  explicit TSkyArchive(const std::set<int>& ids = AllSkyTextureIds());
  ~TSkyArchive();

 private:
  TTempDir m_Dir;
  std::unique_ptr<TDataBanker> m_pBanker;
  TDataBanker* m_pPrev;
};

void ExpectVecNear(const SbVec3f& got, const SbVec3f& want, float tol);
// A billboard's centre, size and texture as built.
SbVec3f QuadCentre(const TBillboard& bb);
SbVec2f QuadSize(const TBillboard& bb);
SoTexture2* QuadTexture(const TBillboard& bb);
// Where the billboard's front face looks in the world (every switch above it shown).
SbVec3f FrontNormal(const TBillboard& bb, SoNode* pRoot);
// Renders the scene off-screen on black; rows bottom-up, RGB. False when rendering fails.
bool RenderRgb(SoNode* pScene, int nWidth, int nHeight, std::vector<uint8_t>& rgb);
