// Prints what the airfield lights cost: building the runway with all its
// lights, the start-up transform pass, and one rendered frame at High quality
// at night with every light group on and with every group off, the scene
// library's queues pumped before each frame as the running program pumps them.
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTexture2.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "archive/DataBanker.h"
#include "platform/Application.h"
#include "platform/CoinSystem.h"
#include "platform/Forms.h"
#include "scenery/Runways.h"
#include "shell/TDlgStartup.h"
#include "shell/TFormRenderer.h"
#include "shell/TSceneManager.h"
#include "bench/BenchSupport.h"

// CPU time of the whole process, the renderer's threads included: steadier
// than the wall clock on a shared machine.
static double CpuMs() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static void SwitchAll(TRunway* pRunway, bool on) {
  pRunway->SwitchPapi(on);
  pRunway->SwitchSFL(on);
  pRunway->SwitchRunwayLights(on);
  pRunway->SwitchCalvert(on);
}

int main(int argc, char** argv) {
  StartApplication(argc, argv);
  auto t0 = Clock::now();
  TSceneManager* sm = StartSimulator(3);
  std::printf("High: start-up %.0f ms\n", std::chrono::duration<double, std::milli>(Clock::now() - t0).count());

  // A second runway like the scene's, built on its own.
  SoSeparator* pSpare = new SoSeparator;
  pSpare->ref();
  std::printf("  runway and lights built       %7.1f ms\n", MsPer(3, [&] {
                TRunway* pRunway = new TRunway(pSpare, SbVec2f(2450.0f, 45.0f), 0.3490658f, SbVec3f(0, 0, 0.5f));
                SwitchAll(pRunway, true);
              }));
  pSpare->unref();
  std::printf("  one runway tile texture fetched %6.2f ms\n", MsPer(10, [] {
                SoTexture2* pTex = g_pDataBanker->GetTexture(5800, 5850);
                pTex->ref();
                pTex->unref();
              }));

  sm->SetNight();
  TRunway* pRunway = sm->m_pRunway;
  for (int view = 0; view < 2; ++view) {
    sm->SetInside(view == 0);
    for (int i = 0; i < 8; ++i) sm->Tick(0.008);
    for (bool on : {true, false}) {
      SwitchAll(pRunway, on);
      auto frame = [&] {
        PumpCoinQueues();
        pRunway->Update(sm->Camera()->position.getValue());
        sm->Renderer()->Render();
      };
      for (int i = 0; i < 5; ++i) frame();
      const int n = 100;
      const double cpu0 = CpuMs();
      const double wall = MsPer(n, frame);
      std::printf("  frame, %s, lights %-3s   %7.2f ms wall, %7.2f ms CPU\n", view == 0 ? "cockpit" : "outside",
                  on ? "on" : "off", wall, (CpuMs() - cpu0) / n);
    }
  }
  SwitchAll(pRunway, true);

  // Last, since it caches every transform anew.
  std::printf("  transform pre-pass             %7.1f ms\n", MsPer(1, [&] { sm->UpdateTransforms(); }));
  sm->Hide();
  return 0;
}
