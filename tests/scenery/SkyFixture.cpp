/*
 * Sets up a throw-away sky texture archive, plus helpers that read billboards and render scenes
 * off-screen. Each sky texture id gets a colour computed from the id. That colour is written as a
 * 2 x 2 image chunk into one chunk list per texture list, the file is opened as a TDataBanker, and
 * the banker is installed as g_pDataBanker until the TSkyArchive is destroyed, which puts back the
 * banker that was there before. SkyTextureId inverts the mapping by matching a texture's first
 * texel against every id's colour. The billboard helpers read a quad's centre, size and texture,
 * and the world direction of its front face.
 */
#include "SkyFixture.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoOffscreenRenderer.h>
#include <Inventor/actions/SoGetMatrixAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodekits/SoShapeKit.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoTexture2.h>
#include <Inventor/nodes/SoTransform.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "CommonCode/Billboards.h"
#include "archive/ChunkList.h"
#include "archive/Chunks.h"
#include "archive/DataBanker.h"
#include "archive/Serializer.h"
#include "archive/TSgiRgb.h"

namespace {

// Texture lists of the sky and the ids in each.
const std::map<int, std::vector<int>> kLists = {
    {5500, {5510, 5520}}, {5550, {5551, 5552}}, {5600, {5610, 5620}}};

}  // namespace

// Collects the union of the ids in all lists, six of them.
std::set<int> AllSkyTextureIds() {
  std::set<int> ids;
  for (const auto& list : kLists) ids.insert(list.second.begin(), list.second.end());
  return ids;
}

SbColor SkyTexel(int nUserId) {
  // The colour comes from the id modulo 97. For example, 5510 gives k = 78 and so (196, 122, 114).
  // Since k < 97, the channels stay within 40..232, 104..200 and 30..177.
  const int k = nUserId % 97;
  return SbColor(float(40 + 2 * k), float(200 - k), float(30 + 3 * (k % 50)));
}

int SkyTextureId(SoTexture2* pTex) {
  if (!pTex) return -1;
  SbVec2s size;
  int nc = 0;
  const unsigned char* p = pTex->image.getValue(size, nc);
  // Returns -1 when there is no texture, no image or fewer than 3 components. Only the first texel
  // is compared, because every fixture image is one flat colour.
  if (!p || nc < 3) return -1;
  // The first match wins. The six ids give k = 78, 88, 22, 23, 81 and 91, so no two colours clash.
  for (int id : AllSkyTextureIds()) {
    const SbColor c = SkyTexel(id);
    if (p[0] == uint8_t(c[0]) && p[1] == uint8_t(c[1]) && p[2] == uint8_t(c[2])) return id;
  }
  return -1;
}

// The previous banker is captured first so the destructor can restore it. Ids that are not in the
// set are skipped, but their list is still written, so a lookup of a left-out id fails inside a
// valid archive.
TSkyArchive::TSkyArchive(const std::set<int>& ids) : m_pPrev(g_pDataBanker) {
  std::vector<std::unique_ptr<TKXChunkList>> lists;
  std::vector<const TKXChunkList*> pLists;
  for (const auto& list : kLists) {
    lists.emplace_back(new TKXChunkList);
    lists.back()->SetHeader("sky", list.first, 0, 0);
    for (int id : list.second) {
      if (!ids.count(id)) continue;
      const SbColor c = SkyTexel(id);
      std::vector<uint8_t> pixels;
      // Four opaque RGBA pixels of the id's colour make up the 2 x 2 image.
      for (int i = 0; i < 4; ++i) pixels.insert(pixels.end(), {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), 255});
      const std::vector<uint8_t> sgi = TSgiRgb::Encode(pixels.data(), 2, 2, 4, false);
      TKXChunk* pChunk = CreateChunk(ctImageRawRgba);
      pChunk->Common().nId = id;
      pChunk->Common().nUserId = id;
      pChunk->SetName("sky");
      pChunk->SetPayload(sgi.data(), int(sgi.size()));
      lists.back()->AddChunk(pChunk);
    }
    pLists.push_back(lists.back().get());
  }
  const std::string path = m_Dir.Path() + "/crv44.bin";
  // If writing fails, no banker is made and g_pDataBanker is left as it was.
  if (TKXSerializer::WriteToFile(path, pLists)) {
    m_pBanker.reset(new TDataBanker(path));
    g_pDataBanker = m_pBanker.get();
  }
}

TSkyArchive::~TSkyArchive() { g_pDataBanker = m_pPrev; }

void ExpectVecNear(const SbVec3f& got, const SbVec3f& want, float tol) {
  EXPECT_NEAR(got[0], want[0], tol) << "x";
  EXPECT_NEAR(got[1], want[1], tol) << "y";
  EXPECT_NEAR(got[2], want[2], tol) << "z";
}

static SoTransform* XfOf(const TBillboard& bb) {
  return bb.GetTransform();
}

SbVec3f QuadCentre(const TBillboard& bb) { return XfOf(bb)->translation.getValue(); }

SbVec2f QuadSize(const TBillboard& bb) {
  auto* pCoords = bb.GetCoordinates();
  const SbVec3f corner = pCoords->point[2];
  // Corner 2 is taken as the (+w/2, +h/2) corner of a quad centred on its transform, so doubling
  // it gives the full width and height.
  return SbVec2f(2.0f * corner[0], 2.0f * corner[1]);
}

SoTexture2* QuadTexture(const TBillboard& bb) {
  return bb.GetTexture();
}

SbVec3f FrontNormal(const TBillboard& bb, SoNode* pRoot) {
  // Without this, the search would not descend into node kits' parts. The flag is global and stays
  // set afterwards.
  SoBaseKit::setSearchingChildren(TRUE);
  SoSearchAction search;
  search.setNode(XfOf(bb));
  search.apply(pRoot);
  if (!search.getPath()) {
    ADD_FAILURE() << "billboard not under the root";
    return SbVec3f(0, 0, 0);
  }
  SoGetMatrixAction action(SbViewportRegion(640, 480));
  action.apply(search.getPath());
  SbVec3f normal;
  // The front is taken to be local -Y and is carried through the whole root-to-transform matrix.
  // The path ends at the transform itself, so its rotation is included.
  action.getMatrix().multDirMatrix(SbVec3f(0, -1, 0), normal);
  normal.normalize();
  return normal;
}

bool RenderRgb(SoNode* pScene, int nWidth, int nHeight, std::vector<uint8_t>& rgb) {
  const SbViewportRegion viewport{short(nWidth), short(nHeight)};
  SoOffscreenRenderer renderer(viewport);
  renderer.setComponents(SoOffscreenRenderer::RGB);
  renderer.setBackgroundColor(SbColor(0, 0, 0));
  if (!renderer.render(pScene)) return false;
  const unsigned char* p = renderer.getBuffer();
  // Copies 3 bytes per pixel, with rows in the renderer's bottom-up order.
  rgb.assign(p, p + 3 * nWidth * nHeight);
  return true;
}
