/*
 * Builds the Cessna test environment. WriteCessnaArchive writes a small archive of cube models and
 * engine WAV loops to a temporary folder; SetUp opens it as the global data banker, makes gauges
 * use blank bitmaps, and builds sound, flight model, cockpit, root and aircraft in that order,
 * which TearDown undoes in reverse while clearing the globals. SameRotation compares rotations by
 * how they turn the three axes.
 */
#include "CessnaFixture.h"

#include <FGFDMExec.h>
#include <initialization/FGInitialCondition.h>

#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTexture2.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "CommonCode/FModSoundManager.h"
#include "aircraft/JSBSimModel.h"
#include "aircraft/TCessnaC172.h"
#include "archive/ChunkList.h"
#include "archive/Chunks.h"
#include "archive/DataBanker.h"
#include "archive/Serializer.h"
#include "instruments/Gauges.h"
#include "instruments/TCockpitC172.h"
#include "platform/CoinSystem.h"
#include "platform/Graphics.h"
#include "platform/SoundSystem.h"
#include "scenery/Lights.h"

namespace {

typedef std::vector<uint8_t> TBytes;

TKXChunk* NewChunk(int nType, int nId, const std::string& name, const TBytes& payload) {
  TKXChunk* pChunk = CreateChunk(nType);
  pChunk->Common().nId = nId;
  pChunk->SetName(name.c_str());
  pChunk->SetPayload(payload.data(), int(payload.size()));
  return pChunk;
}

// Writes v little-endian into b[at] to b[at + 3], which must already exist: 0x12345678 gives 78 56
// 34 12.
void Put32(TBytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A mono 8-bit PCM WAV of n samples.
TBytes Wav(int n) {
  // The 44-byte RIFF header holds sizes 36 + n and n, a 16-byte format block, one channel at 22050
  // Hz, one byte a sample; the samples follow as a sine around 128 with amplitude 40.
  TBytes wav(44, 0);
  const char* tags[] = {"RIFF", "WAVE", "fmt ", "data"};
  const size_t at[] = {0, 8, 12, 36};
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 4; ++i) wav[at[t] + i] = uint8_t(tags[t][i]);
  Put32(wav, 4, uint32_t(36 + n));
  Put32(wav, 16, 16);
  wav[20] = 1;
  wav[22] = 1;
  Put32(wav, 24, 22050);
  Put32(wav, 28, 22050);
  wav[32] = 1;
  wav[34] = 8;
  Put32(wav, 40, uint32_t(n));
  for (int i = 0; i < n; ++i) wav.push_back(uint8_t(128 + 40 * std::sin(i * 0.3)));
  return wav;
}

}  // namespace

std::string WriteCessnaArchive(const std::string& folder, const std::set<int>& omit) {
  std::vector<std::unique_ptr<TKXChunkList>> lists;
  // Any id in omit is skipped, so a test can build an archive that lacks that list.
  for (int id : {3310, 3320, 3330, 3340, 3350, 3360, 3370}) {
    if (omit.count(id)) continue;
    // Each stand-in carries its list id as the name of its cube.
    const std::string text = "#Inventor V2.1 ascii\nSeparator { DEF part" + std::to_string(id) + " Cube {} }\n";
    lists.emplace_back(new TKXChunkList);
    lists.back()->SetHeader("part", id, 0, KX_SHAPE_LIST);
    lists.back()->AddChunk(NewChunk(ctVrmlShape, 1, "part.iv", TBytes(text.begin(), text.end())));
  }
  // One loop per engine sound, ids from g_EngineWaveIds, each 10 samples longer than the one
  // before.
  if (!omit.count(2000)) {
    lists.emplace_back(new TKXChunkList);
    lists.back()->SetHeader("engine", 2000, 0, 0);
    for (int i = 0; i < ENGINE_SOUNDS; ++i)
      lists.back()->AddChunk(NewChunk(ctWav, g_EngineWaveIds[i], "loop", Wav(200 + 10 * i)));
  }
  std::vector<const TKXChunkList*> all;
  for (auto& p : lists) all.push_back(p.get());
  const std::string path = folder + "/crv44.bin";
  // An empty path means the write failed; SetUp asserts against it.
  return TKXSerializer::WriteToFile(path, all) ? path : "";
}

bool SameRotation(const SbRotation& a, const SbRotation& b, float tol) {
  // Equal images of all three unit axes mean equal rotations, which sidesteps a quaternion and its
  // negation standing for the same turn.
  for (const SbVec3f& v : {SbVec3f(1, 0, 0), SbVec3f(0, 1, 0), SbVec3f(0, 0, 1)}) {
    SbVec3f va, vb;
    a.multVec(v, va);
    b.multVec(v, vb);
    if (!va.equals(vb, tol)) return false;
  }
  return true;
}

void TCessnaFixture::SetUpTestSuite() {
  InitCoinSystem();
  // Plain sprites: the light textures' pixels play no part here.
  for (SoTexture2*& pTex : g_pLightTextures) {
    if (pTex) continue;
    pTex = new SoTexture2;
    pTex->ref();
  }
}

void TCessnaFixture::SetUp() {
  // The banker is made global before the cockpit and aircraft, which read from it, are built.
  SetSoundOutput(TSoundOutput::Silent);
  const std::string path = WriteCessnaArchive(m_Dir.Path());
  ASSERT_FALSE(path.empty());
  m_pBanker.reset(new TDataBanker(path));
  g_pDataBanker = m_pBanker.get();
  TDWGauge::SetBitmapSource([](int nListId, int) { return new TBitmap(nListId == 1300 ? 80 : 116, nListId == 1300 ? 44 : 116, pf32bit); });

  m_pSM.reset(new TFModSoundManager);
  m_pSim.reset(new JSBSimModel(BuiltDataDir() + "/jsbsim/", "c172p"));
  m_pSim->GetExec()->Setdt(1.0 / 120);
  m_pCockpit.reset(new TCockpitC172(nullptr));
  m_pRoot = new SoSeparator;
  m_pRoot->ref();
  m_pPlane.reset(new TCessnaC172(m_pCockpit.get(), m_pSim.get(), m_pRoot, m_pSM.get()));
}

void TCessnaFixture::TearDown() {
  m_pPlane.reset();
  // The root is unref'd only after the aircraft is gone; the globals are cleared before the banker
  // they point to is freed.
  if (m_pRoot) m_pRoot->unref();
  m_pCockpit.reset();
  m_pSim.reset();
  m_pSM.reset();
  TDWGauge::SetBitmapSource(nullptr);
  g_pDataBanker = nullptr;
  m_pBanker.reset();
  SetSoundOutput(TSoundOutput::Device);
}

void TCessnaFixture::SetFlightState(double phi, double theta, double psi, double vNorth, double vEast, double vDown,
                                    double p) {
  JSBSim::FGFDMExec* pExec = m_pSim->GetExec();
  JSBSim::FGInitialCondition* pIC = pExec->GetIC().get();
  pIC->SetPhiRadIC(phi);
  pIC->SetThetaRadIC(theta);
  pIC->SetPsiRadIC(psi);
  pIC->SetVNorthFpsIC(vNorth);
  pIC->SetVEastFpsIC(vEast);
  pIC->SetVDownFpsIC(vDown);
  pIC->SetPRadpsIC(p);
  // A false RunIC fails the test, but the assertion returns only from this helper.
  ASSERT_TRUE(pExec->RunIC());
}
