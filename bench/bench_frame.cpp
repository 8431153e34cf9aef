// Prints the phases of a rendered frame with the whole world built, per
// render quality, from the cockpit: StartFrame (scene updates are not in it:
// render and queue the read-back), FinishFrame at once (fetch, overlay,
// show), FinishFrame after a tick's wait (what the loop does), and the paint
// that puts the frame on the window. The scene library's queues run before
// each frame, as the program's pump runs them.
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/Application.h"
#include "platform/CoinSystem.h"
#include "platform/Forms.h"
#include "shell/TDlgStartup.h"
#include "shell/TFormRenderer.h"
#include "shell/TSceneManager.h"
#include "bench/BenchSupport.h"

static double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

int main(int argc, char** argv) {
  StartApplication(argc, argv);
  for (int quality = 1; quality <= 3; ++quality) {
    TSceneManager* sm = StartSimulator(quality);
    TFormRenderer* r = sm->Renderer();
    for (int i = 0; i < 10; ++i) {
      PumpCoinQueues();
      r->Render();
    }
    const int n = 40;
    double start = 0, finishNow = 0, startLate = 0, finishLate = 0, paint = 0;
    for (int i = 0; i < n; ++i) {
      PumpCoinQueues();
      auto t0 = Clock::now();
      r->StartFrame();
      auto t1 = Clock::now();
      r->FinishFrame();
      auto t2 = Clock::now();
      r->Repaint();
      auto t3 = Clock::now();
      start += Ms(t0, t1);
      finishNow += Ms(t1, t2);
      paint += Ms(t2, t3);
      PumpCoinQueues();
      t0 = Clock::now();
      r->StartFrame();
      t1 = Clock::now();
      std::this_thread::sleep_for(std::chrono::milliseconds(8));
      t2 = Clock::now();
      r->FinishFrame();
      t3 = Clock::now();
      startLate += Ms(t0, t1);
      finishLate += Ms(t2, t3);
      r->Repaint();
    }
    std::printf("quality %d, frame %d x %d:\n", quality, r->FrameSize().cx, r->FrameSize().cy);
    std::printf("  start %6.2f ms + finish at once %6.2f ms; paint %6.2f ms\n", start / n, finishNow / n, paint / n);
    std::printf("  start %6.2f ms + finish a tick later %6.2f ms\n", startLate / n, finishLate / n);
    sm->Hide();
  }
  return 0;
}
