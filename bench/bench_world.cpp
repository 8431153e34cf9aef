// Prints the cost of the simulator's parts with the whole world built: one
// flight-model step, one aircraft update, one instrument feed and one rendered
// frame, from the cockpit and from outside, per render quality. The scene
// library's queues run once per tick, as the program's 10 ms pump runs them
// between its 8 ms ticks, so blinkers and switched lights are what it draws.
#include <chrono>
#include <cstdio>

#include "aircraft/Aircrafts.h"
#include "aircraft/JSBSimModel.h"
#include "instruments/TCockpitC172.h"
#include "platform/Application.h"
#include "platform/CoinSystem.h"
#include "platform/Forms.h"
#include "platform/System.h"
#include "shell/TDlgStartup.h"
#include "shell/TFormRenderer.h"
#include "shell/TSceneManager.h"
#include "bench/BenchSupport.h"

int main(int argc, char** argv) {
  StartApplication(argc, argv);
  for (int quality = 1; quality <= 3; ++quality) {
    auto t0 = Clock::now();
    TSceneManager* sm = StartSimulator(quality);
    const double startup = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    std::printf("quality %d: start-up %.0f ms\n", quality, startup);
    auto tick = [&] {
      PumpCoinQueues();
      sm->Tick(0.008);
    };
    auto frame = [&] {
      PumpCoinQueues();
      sm->Renderer()->Render();
    };
    for (int i = 0; i < 20; ++i) tick();
    std::printf("  flight-model step  %7.3f ms\n", MsPer(1000, [&] { sm->m_pSimEngine->Run(); }));
    std::printf("  aircraft update    %7.3f ms\n", MsPer(1000, [&] { sm->m_pAirplane->Update(); }));
    std::printf("  instrument feed    %7.3f ms\n", MsPer(200, [&] { sm->m_pAirplane->UpdateInstruments(); }));
    // Each gauge composed and copied anew, as when its needles move.
    TDWGauge::SetSkipUnchanged(false);
    std::printf("  gauge drawn anew   ");
    for (TFrameGauge* f : sm->Cockpit()->m_pPanel->Frames())
      std::printf(" %.3f", MsPer(200, [&] { f->Gauge()->Draw(); }));
    std::printf(" ms (compass, airspeed, attitude, altimeter, VOR, turn, DG, vertical speed, ADF)\n");
    TDWGauge::SetSkipUnchanged(true);
    // A tick without its frame, the aircraft flying on so that the needles move.
    const double step = MsPer(500, [&] { sm->m_pSimEngine->Run(); });
    const double bare = MsPer(500, [&] { sm->m_pSimEngine->Run(); sm->UpdateScene(); });
    std::printf("  tick w/o frame, cockpit %7.3f ms = %.1f flight-model steps of %.3f ms\n", bare, bare / step, step);
    std::printf("  frame, cockpit     %7.3f ms\n", MsPer(40, frame));
    sm->SetInside(false);
    for (int i = 0; i < 8; ++i) tick();
    std::printf("  frame, outside     %7.3f ms\n", MsPer(40, frame));
    const double stepOut = MsPer(500, [&] { sm->m_pSimEngine->Run(); });
    const double bareOut = MsPer(500, [&] { sm->m_pSimEngine->Run(); sm->UpdateScene(); });
    std::printf("  tick w/o frame, outside %7.3f ms = %.1f flight-model steps of %.3f ms\n", bareOut,
                bareOut / stepOut, stepOut);
    std::printf("  tick, outside      %7.3f ms (frames every %d ticks)\n",
                MsPer(200, tick), sm->FrameDivider());
    sm->Hide();
  }
  return 0;
}
