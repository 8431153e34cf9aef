/*
 * Builds a cloud layer as billboards under the given root, all at construction. Each cloud draws
 * an offset in a fixed box and a width and height, multiplies both by scale and adds the offset to
 * base. It then takes its texture from the archive list, plain or alternative by the flag.
 * UpdateXfCache and FaceViewer pass their call on to every billboard in the list.
 */
#include "scenery/Clouds.h"

#include <Inventor/SbVec2f.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoTexture2.h>

#include <ctime>

#include "CommonCode/Billboards.h"
#include "archive/DataBanker.h"
#include "platform/System.h"

namespace {

const int kCloudTextureList = 5550;
const int kCloudTexture = 5551;
const int kCloudTextureAlt = 5552;

// The box the clouds of a layer fill before scaling, and their sizes.
const double kBoxX = 5000.0, kBoxY = 1000.0, kBoxZ = 500.0;
const double kHeightRange = 1000.0, kMinHeight = 300.0;
const double kWidthRange = 1000.0, kMinWidth = 1500.0;

}  // namespace

TClouds::TClouds(bool altTexture, SoGroup* root, SbVec3f base, int count, double scale) {
  m_pRoot = root;
  KX_ASSERT(m_pRoot);
  m_bAltTexture = altTexture;
  Build(root, base, count, scale);
}

TClouds::~TClouds() { m_Billboards.clear(); }

void TClouds::Build(SoGroup* root, SbVec3f base, int count, double scale) {
  SoGroup* pRoot = root;
  KX_ASSERT(pRoot);
  SeedRandom15(unsigned(std::time(nullptr)));
  // Worked example with scale 0.5 and every draw 0.5: offset (2500, 500, 250) becomes (1250, 250,
  // 125), width 2000 becomes 1000, height 800 becomes 400.
  const float s = float(scale);
  for (int i = 0; i < count; ++i) {
    // Five draws per cloud, always in this order.
    const double x = RandomUnit() * kBoxX;
    const double y = RandomUnit() * kBoxY;
    const double z = RandomUnit() * kBoxZ;
    const double h = RandomUnit() * kHeightRange + kMinHeight;
    const double w = RandomUnit() * kWidthRange + kMinWidth;

    KX_ASSERT(g_pDataBanker);
    // Fetched once per cloud; the flag chosen at construction picks the same entry for the whole
    // layer.
    SoTexture2* pTex = g_pDataBanker->GetTexture(kCloudTextureList, m_bAltTexture ? kCloudTextureAlt : kCloudTexture);
    KX_ASSERT(pTex);

    const SbVec3f position = base + SbVec3f(float(x), float(y), float(z)) * s;
    // Width is the first component, height the second, the reverse of the draw order.
    const SbVec2f size = SbVec2f(float(w), float(h)) * s;
    m_Billboards.push_back(new TBillboard(pRoot, position, size, 0.0f, pTex));
  }
}

void TClouds::UpdateXfCache(const SbViewportRegion& viewport, SoNode* root) {
  for (TBillboard* pBB : m_Billboards) pBB->UpdateXfCache(viewport, root);
}

void TClouds::FaceViewer(SbVec3f viewer, bool bUpright) {
  for (TBillboard* pBB : m_Billboards) pBB->FaceTo(viewer, bUpright);
}
