/*
 * Builds the light tests' fixture: a temporary archive file of one-colour light textures, made the
 * global data banker while its TLightArchive lives, plus helpers that tell whether a light will be
 * drawn. The suite writes the archive before InitLightTextures reads from the banker. Each test
 * then asserts that the write succeeded. IsDrawn and DrawnSprites read a light's batch and the
 * scene library's clock as they stand, without running any queue.
 */
#include "LightFixture.h"

#include <Inventor/SoDB.h>
#include <Inventor/fields/SoSFTime.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTransform.h>

#include <vector>

#include "archive/ChunkList.h"
#include "archive/Chunks.h"
#include "archive/DataBanker.h"
#include "archive/Serializer.h"
#include "archive/TSgiRgb.h"
#include "scenery/LightBatch.h"
#include "scenery/Lights.h"

// Only red and green vary with the type: type 0 gives (20, 200, 128) and type 2 gives (100, 140,
// 128).
TagTexel FixtureTexel(int type) { return {uint8_t(20 + 40 * type), uint8_t(200 - 30 * type), 128}; }

TLightArchive::TLightArchive(int lastId) : m_pPrev(g_pDataBanker) {
  TKXChunkList textures;
  textures.SetHeader("lights", 5700, 0, 0);
  // Ids step by 10 from 5710 while the type counts up from 0, so the default lastId of 5760 writes
  // six textures (types 0 to 5) and 5750 writes five.
  for (int type = 0, id = 5710; id <= lastId; ++type, id += 10) {
    const TagTexel texel = FixtureTexel(type);
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 4; ++i) pixels.insert(pixels.end(), {texel.r, texel.g, texel.b});
    const std::vector<uint8_t> sgi = TSgiRgb::Encode(pixels.data(), 2, 2, 3, false);
    TKXChunk* pChunk = CreateChunk(ctImageRawRgba);
    pChunk->Common().nId = id;
    pChunk->Common().nUserId = id;
    pChunk->SetName("light");
    pChunk->SetPayload(sgi.data(), int(sgi.size()));
    textures.AddChunk(pChunk);
  }
  m_Path = m_Dir.Path() + "/crv44.bin";
  // If the write fails, the path is cleared and the previous banker stays global;
  // TLightSceneTest::SetUp asserts on the empty path.
  if (!TKXSerializer::WriteToFile(m_Path, {&textures})) m_Path.clear();
  if (!m_Path.empty()) {
    m_pBanker.reset(new TDataBanker(m_Path));
    g_pDataBanker = m_pBanker.get();
  }
}

// The destructor body runs before the members are destroyed, so the global pointer is restored
// before m_pBanker frees the banker it pointed to.
TLightArchive::~TLightArchive() { g_pDataBanker = m_pPrev; }

TLightArchive* TLightSceneTest::s_pArchive = nullptr;

void TLightSceneTest::SetUpTestSuite() {
  TSceneTest::SetUpTestSuite();
  // The archive must be the global banker before InitLightTextures loads the textures from it.
  s_pArchive = new TLightArchive;
  InitLightTextures();
}

void TLightSceneTest::TearDownTestSuite() {
  delete s_pArchive;
  s_pArchive = nullptr;
}

void TLightSceneTest::SetUp() {
  ASSERT_FALSE(s_pArchive->Path().empty());
  TSceneTest::SetUp();
}

SoSeparator* TLightSceneTest::AddRunwayFrame() {
  SoTransform* pXf = new SoTransform;
  // Separators added after this transform as its siblings under the root inherit the 0.5 m lift in
  // z.
  pXf->translation.setValue(0, 0, 0.5f);
  m_pRoot->addChild(pXf);
  SoSeparator* pSep = new SoSeparator;
  m_pRoot->addChild(pSep);
  return pSep;
}

bool IsDrawn(const TDrawnNodes& drawn, const TLight* pLight) {
  const SoSFTime* pTime = static_cast<const SoSFTime*>(SoDB::getGlobalField("realTime"));
  // If the global clock field is absent, time 0 is used.
  const double t = pTime ? pTime->getValue().getValue() : 0.0;
  return drawn.Has(pLight->GetBatch()) && pLight->GetBatch()->IsShown(pLight->GetIndex(), t);
}

int DrawnSprites(const TDrawnNodes& drawn, const TFixedLight* pLight) {
  int n = 0;
  for (const TLight* pSprite : pLight->GetLights()) n += IsDrawn(drawn, pSprite) ? 1 : 0;
  return n;
}
