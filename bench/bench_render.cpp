// Prints the cost of one rendered frame (off-screen render, band conversion,
// overlay, stretch) per render quality, and the rate the 8 ms timer achieves.
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/Application.h"
#include "platform/CoinSystem.h"
#include "platform/System.h"
#include "platform/Timer.h"
#include "shell/TFormRenderer.h"
#include "shell/TSceneManager.h"
#include "bench/BenchSupport.h"

int main(int argc, char** argv) {
  StartApplication(argc, argv);
  std::string err;
  if (!InitCoinSystem(&err)) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return 1;
  }
  const char* names[] = {"0 (none)", "1 Poor", "2 Medium", "3 High"};
  for (int q = 1; q <= 3; ++q) {
    int cx, cy, div;
    TSceneManager::FrameForQuality(q, 1024, 768, cx, cy, div);
    TFormRendererMT r(nullptr, cx, cy);
    r.FormCreate();
    r.SetBounds(0, 0, 1024, 768);
    r.SetStretch(true);
    r.SetShowText(true);
    r.SetText(0, TSceneManager::KeyHelpText);
    r.SetText(1, " 120.0 fps");
    r.Show();
    // The scene library's queues run before each frame, as the program's pump does.
    for (int i = 0; i < 5; ++i) {
      PumpCoinQueues();
      r.Render();
    }
    const int n = 100;
    auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
      PumpCoinQueues();
      r.Render();
      r.Repaint();
    }
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / n;
    std::printf("quality %-9s frame %4d x %3d: %6.2f ms per frame (divider %d)\n", names[q], cx, cy, ms, div);
  }

  TTimer timer;
  int events = 0;
  timer.OnTimer = [&] { ++events; };
  timer.SetInterval(8);
  timer.SetEnabled(true);
  TTimer stop;
  stop.OnTimer = [] { PostQuitMessage(0); };
  stop.SetInterval(10000);
  stop.SetEnabled(true);
  auto t0 = Clock::now();
  TApplication::Run();
  double s = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("8 ms timer: %d events in %.2f s = %.1f events/s\n", events, s, events / s);
  return 0;
}
