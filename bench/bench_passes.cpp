// Prints what each part of the world costs the rasteriser in a High frame, in
// the views the loop benchmark measures at High: the rasteriser's threads'
// time on a core per frame (llvmpipe's threads, from the kernel's schedstat,
// read once the frame is done) and the render pass's own time, with
// everything shown, and what hiding each part in turn changes. The camera
// stays where the view put it, so every row draws the same picture less one
// part (with --whole only the whole picture). Run it pinned, e.g.
// LP_NUM_THREADS=4 taskset -c 4-7, under a display. With LP_PERF switches
// that change only the generated code (no_tex) add
// MESA_SHADER_CACHE_DISABLE=true: the shader cache does not tell them apart.
#include <dirent.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>

#include "bench/BenchSupport.h"
#include "platform/CoinSystem.h"
#include "scenery/Runways.h"
#include "scenery/Sky.h"
#include "shell/TFormRenderer.h"

namespace {

// The rasteriser threads' time on a core so far, in milliseconds.
double RasteriserMs() {
  double ms = 0.0;
  DIR* d = opendir("/proc/self/task");
  if (!d) return 0.0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    const std::string task = std::string("/proc/self/task/") + e->d_name;
    std::ifstream comm(task + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name.rfind("llvmpipe", 0) != 0) continue;
    std::ifstream stat(task + "/schedstat");
    unsigned long long run = 0;
    if (stat >> run) ms += double(run) / 1e6;
  }
  closedir(d);
  return ms;
}

double ThreadMs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct TagPart {
  const char* Name;
  std::function<void(bool)> Show;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Short blocks of frames with the part shown and hidden in turn, many of
// them, so a change in the machine's load weighs on both alike (blocks of 16
// frames left differences of 1.5 core-ms between runs, pairs of 2 a few
// tenths); the medians of the pairs' differences.
void Measure(TSceneManager* sm, const char* view, const std::vector<TagPart>& parts, bool bParts) {
  TFormRenderer* r = sm->Renderer();
  const int n = 2, rounds = 40;
  auto frames = [&](double& raster, double& pass) {
    // The first frame after a change rebuilds the scene library's caches.
    PumpCoinQueues();
    r->Render();
    raster = pass = 0.0;
    for (int i = 0; i < n; ++i) {
      PumpCoinQueues();
      const double r0 = RasteriserMs(), t0 = ThreadMs();
      r->StartFrame();
      const double t1 = ThreadMs();
      r->FinishFrame();
      raster += RasteriserMs() - r0;
      pass += t1 - t0;
    }
    raster /= n;
    pass /= n;
  };
  std::vector<double> allRaster, allPass;
  for (int i = 0; i < rounds; ++i) {
    double raster, pass;
    frames(raster, pass);
    allRaster.push_back(raster);
    allPass.push_back(pass);
  }
  std::printf("%s: everything shown: rasteriser %6.2f core-ms, render pass %5.2f ms per frame\n", view,
              Median(allRaster), Median(allPass));
  for (const TagPart& p : parts) {
    if (!bParts) break;
    std::vector<double> dRaster, dPass;
    for (int i = 0; i < rounds; ++i) {
      double raster0, pass0, raster1, pass1;
      frames(raster0, pass0);
      p.Show(false);
      frames(raster1, pass1);
      p.Show(true);
      dRaster.push_back(raster1 - raster0);
      dPass.push_back(pass1 - pass0);
    }
    std::printf("  without %-22s rasteriser %+6.2f core-ms, pass %+5.2f ms\n", p.Name, Median(dRaster), Median(dPass));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // --whole: the whole picture only, no part hidden.
  const bool bParts = !(argc > 1 && std::strcmp(argv[1], "--whole") == 0);
  StartApplication(argc, argv);
  TSceneManager* sm = StartSimulator(3);
  auto hide = [](SoSeparator* root) {
    return [root, held = std::vector<SoNode*>()](bool show) mutable {
      if (!show) {
        held.clear();
        for (int i = 0; i < root->getNumChildren(); ++i) held.push_back(root->getChild(i));
        for (SoNode* n : held) n->ref();
        root->removeAllChildren();
      } else {
        for (SoNode* n : held) {
          root->addChild(n);
          n->unref();
        }
        held.clear();
      }
    };
  };
  // Shown again as it was: the night hides the dome, which must stay hidden
  // for the rows after it.
  auto hideSwitch = [](SoSwitch* sw) {
    return [sw, was = int(SO_SWITCH_NONE)](bool show) mutable {
      if (!show) {
        was = sw->whichChild.getValue();
        sw->whichChild = SO_SWITCH_NONE;
      } else {
        sw->whichChild = was;
      }
    };
  };
  const std::vector<TagPart> parts = {
      {"sky dome", hideSwitch(sm->m_pSky->GetDome()->GetSwitch())},
      {"cloud ceiling", hideSwitch(sm->m_pSky->GetCeiling()->GetSwitch())},
      {"cloud layers", hideSwitch(sm->m_pSky->GetClouds()->GetSwitch())},
      {"sun, moon, stars", hide(sm->m_pRootStars)},
      {"terrain", hide(sm->m_pRootTerrain)},
      {"aerodrome", hide(sm->m_pRootATZ)},
      {"runway and its lights", hide(sm->m_pRootRunway)},
      {"aircraft", hide(sm->m_pRootPlane)},
  };
  struct TagView {
    const char* Name;
    bool Night, Outside;
  };
  // As the loop benchmark sets them: by day from the start of the flight, by
  // night at the approach end with every light group on (Ctrl+6).
  const TagView views[] = {{"outside day", false, true}, {"outside night", true, true}, {"cockpit night", true, false}};
  for (const TagView& v : views) {
    if (v.Night) sm->SetSituation(4);
    sm->SetInside(!v.Outside);
    for (int i = 0; i < 4; ++i) sm->Tick(1.0 / 120);
    sm->SetRunning(false);
    Measure(sm, v.Name, parts, bParts);
    sm->SetRunning(true);
  }
  return 0;
}
