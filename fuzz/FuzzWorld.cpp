// One whole archive image through the start-up's check and, when it passes,
// the building of the world from it as the program builds it: terrain,
// aerodrome zone, runway, sky, sun, moon, stars, balloons, wind farm and the
// aircraft's parts, then the one-time transform pre-pass and one walk of the
// whole world.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoInteraction.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/errors/SoReadError.h>
#include <Inventor/nodekits/SoNodeKit.h>
#include <Inventor/nodes/SoSeparator.h>

#include "CommonCode/Billboards.h"
#include "FuzzSupport.h"
#include "FuzzSceneSupport.h"
#include "Sceneries/TerrainGen/Terrains.h"
#include "archive/DataBanker.h"
#include "platform/Graphics.h"
#include "scenery/ATZ.h"
#include "scenery/Balloons.h"
#include "scenery/Lights.h"
#include "scenery/Runways.h"
#include "scenery/Sky.h"
#include "scenery/SoSkyNode.h"
#include "scenery/Stars.h"
#include "scenery/WindTurbines.h"

namespace {
int s_nFd = -1;
std::string s_Path;

// The aircraft's body and moving parts.
const int kAircraftLists[] = {3310, 3320, 3330, 3340, 3350, 3360, 3370};

// The program keeps its scenery objects for the run and releases none of
// them: here every input's objects stay reachable to the end (the list is
// never destroyed), and only its scene graph is released.
struct TagWorld {
  std::unique_ptr<TBitmap> pMap;
  std::unique_ptr<TTerrainGen> pTerrain;
  std::unique_ptr<TATZ> pATZ;
  std::unique_ptr<TRunway> pRunway;
  std::unique_ptr<TSky> pSky;
  std::unique_ptr<TSun> pSun;
  std::unique_ptr<TMoon> pMoon;
  std::unique_ptr<TStarSky> pStars;
  std::unique_ptr<TBalloons> pBalloons;
  std::unique_ptr<TWindPowerPlant> pWind;
};
std::vector<std::unique_ptr<TagWorld>>* s_pWorlds = new std::vector<std::unique_ptr<TagWorld>>;

void BuildWorld() {
  SoSeparator* pRoot = new SoSeparator;
  pRoot->ref();
  auto sub = [pRoot] {
    SoSeparator* p = new SoSeparator;
    pRoot->addChild(p);
    return p;
  };
  s_pWorlds->emplace_back(new TagWorld);
  TagWorld& w = *s_pWorlds->back();
  // Places and sizes as the scene manager gives them.
  w.pMap.reset(g_pDataBanker->GetPicture(5400, 5410));
  w.pTerrain.reset(new TTerrainGen(sub(), SbVec3f(0, 0, 0), SbVec2f(40000, 40000), SbVec2s(8, 8), w.pMap.get(), 200.0, true));
  w.pATZ.reset(new TATZ(sub(), SbVec3f(0, 0, 0)));
  w.pRunway.reset(new TRunway(sub(), SbVec2f(2450, 45), 0.3490658f, SbVec3f(0, 0, 0.5f)));
  w.pSky.reset(new TSky(sub(), 40000.0, 5000.0, 2));
  w.pSky->GetClouds()->AddClouds(0, 10, SbVec3f(10000, 15000, 2000), 5.0);
  SoSeparator* pStars = sub();
  w.pSun.reset(new TSun(pStars, SbVec3f(20000, 0, 12000), SbVec2f(6000, 6000)));
  w.pMoon.reset(new TMoon(pStars, SbVec3f(20000, 0, 3000), SbVec2f(3000, 3000)));
  w.pStars.reset(new TStarSky(pStars, SbVec3f(0, 0, 0), 80000.0f));
  w.pBalloons.reset(new TBalloons(sub(), SbVec3f(4000, -1000, 300)));
  w.pWind.reset(new TWindPowerPlant(sub(), SbVec3f(-4000, 1000, 0), 1.0));
  SoSeparator* pPlane = sub();
  for (int nListId : kAircraftLists)
    if (SoSeparator* pShape = g_pDataBanker->GetShape(nListId, true)) pPlane->addChild(pShape);

  const SbViewportRegion viewport(512, 384);
  TBillboard::BeginXfCacheBatch(pRoot);
  w.pSky->UpdateXfCache(viewport, pRoot);
  w.pRunway->UpdateXfCache(viewport, pRoot);
  w.pSun->UpdateXfCache(viewport, pRoot);
  w.pMoon->UpdateXfCache(viewport, pRoot);
  TBillboard::EndXfCacheBatch();
  // One walk of the world as a frame visits it: every shown shape, every copy of it.
  SoCallbackAction walk(viewport);
  walk.apply(pRoot);
  pRoot->unref();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallFuzzSink();
  InitSceneLibrary();
  SoReadError::setHandlerCallback([](const SoError*, void*) {}, nullptr);
  // The data banker takes a file name: a file in memory spares the disk.
  s_nFd = memfd_create("crv44-world", 0);
  if (s_nFd < 0) abort();
  s_Path = "/proc/self/fd/" + std::to_string(s_nFd);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (ftruncate(s_nFd, 0) != 0 || pwrite(s_nFd, data, size, 0) != ssize_t(size)) abort();
  std::unique_ptr<TDataBanker> pBanker;
  try {
    pBanker.reset(new TDataBanker(s_Path));
    pBanker->CheckArchive();
  } catch (const EDataBanker&) {
    return 0;
  }
  g_pDataBanker = pBanker.get();
  InitLightTextures();
  BuildWorld();
  g_pDataBanker = nullptr;
  return 0;
}
