/*
 * Collects a benchmark run set up by environment variables. The shell calls these hooks around
 * start-up, each tick and each frame, and they share one record through g_pBench, which stays null
 * when no stats file is named. After the first painted frame and the warm-up, a window counts
 * ticks and painted frames and times each tick as plain or frame work. Once the window has lasted
 * the asked seconds, Finish writes a key=value file and shuts the program down.
 */
#include "shell/BenchStats.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "aircraft/Aircrafts.h"
#include "aircraft/JSBSimModel.h"
#include "scenery/Runways.h"
#include "shell/TSceneManager.h"

using BenchClock = std::chrono::steady_clock;

struct TBenchStats {
  std::string File;
  int Quality = 0;
  bool Outside = false;
  bool Night = false;
  double Seconds = 20.0;
  double Warmup = 3.0;

  BenchClock::time_point Start;
  // Negative until the first painted frame; the window cannot open before that.
  double FirstFrameMs = -1.0;
  bool FramePending = false;  // presented, not yet painted
  long Presents = 0;
  long Painted = 0;

  // Measurement window: opens at the first tick after the warm-up.
  bool Open = false;
  BenchClock::time_point WindowStart;
  long TicksAtOpen = 0, PaintedAtOpen = 0;
  long Ticks = 0;

  BenchClock::time_point TickStart;
  long PresentsAtTick = 0;
  std::vector<double> PlainUs, FrameUs;
};

TBenchStats* g_pBench = nullptr;

// The situation Ctrl+6 sets: before the first end by night, every light group on.
static const int kApproachByNight = 4;

static double EnvNumber(const char* name, double def) {
  const char* v = std::getenv(name);
  // An unset or empty variable gives the default; text that atof cannot read gives 0.
  return v && *v ? std::atof(v) : def;
}

bool BenchFromEnvironment() {
  static bool s_bRead = false;
  // Reads the environment once; later calls only report whether a run is active, and they return
  // false after Finish.
  if (s_bRead) return g_pBench != nullptr;
  s_bRead = true;
  const char* file = std::getenv("CRV44_BENCH_STATS");
  if (!file || !*file) return false;
  g_pBench = new TBenchStats;
  g_pBench->File = file;
  // Clamped to 0..3: a value of 7 gives 3, and -1 gives 0.
  g_pBench->Quality = std::clamp(int(EnvNumber("CRV44_BENCH_QUALITY", 0)), 0, 3);
  const char* view = std::getenv("CRV44_BENCH_VIEW");
  g_pBench->Outside = view && std::strcmp(view, "outside") == 0;
  g_pBench->Night = EnvNumber("CRV44_BENCH_NIGHT", 0) != 0;
  g_pBench->Seconds = EnvNumber("CRV44_BENCH_SECONDS", 20);
  g_pBench->Warmup = EnvNumber("CRV44_BENCH_WARMUP", 3);
  g_pBench->PlainUs.reserve(8192);
  g_pBench->FrameUs.reserve(8192);
  return true;
}

int BenchQuality() { return g_pBench ? g_pBench->Quality : 0; }

void BenchStartPressed() {
  if (g_pBench) g_pBench->Start = BenchClock::now();
}

void BenchStarted(TSceneManager* pSM) {
  if (!g_pBench) return;
  if (g_pBench->Night) {
    // The worst view a pilot meets: the approach end by night with every light
    // group on, as Ctrl+6 gives it, seen from the asked view.
    pSM->SetSituation(kApproachByNight);
    pSM->SetInside(!g_pBench->Outside);
  } else if (g_pBench->Outside) {
    pSM->ToggleInside();
  }
}

void BenchFramePresented() {
  if (!g_pBench) return;
  ++g_pBench->Presents;
  g_pBench->FramePending = true;
}

void BenchFramePainted() {
  TBenchStats* b = g_pBench;
  // A paint with no present since the last one is not counted.
  if (!b || !b->FramePending) return;
  b->FramePending = false;
  ++b->Painted;
  if (b->FirstFrameMs < 0)
    b->FirstFrameMs = std::chrono::duration<double, std::milli>(BenchClock::now() - b->Start).count();
}

void BenchTickBegin() {
  if (!g_pBench) return;
  g_pBench->TickStart = BenchClock::now();
  // Saved so that BenchTickEnd can tell whether this tick presented a frame.
  g_pBench->PresentsAtTick = g_pBench->Presents;
}

static double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  // Sorts a copy only far enough to find the middle. For an even count it takes the upper middle,
  // so {4, 1, 3, 2} gives 3.
  std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
  return v[v.size() / 2];
}

static double Mean(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) s += x;
  return v.empty() ? 0.0 : s / double(v.size());
}

static void Finish(TBenchStats* b, TSceneManager* pSM, double seconds) {
  // The bare flight-model step, in the same process and state.
  std::vector<double> stepUs;
  for (int i = 0; i < 240; ++i) {
    const auto t0 = BenchClock::now();
    pSM->m_pSimEngine->Run();
    stepUs.push_back(std::chrono::duration<double, std::micro>(BenchClock::now() - t0).count());
  }
  const double step = Median(stepUs);
  const double plain = Median(b->PlainUs);
  // At divider 2 every tick starts or shows a frame: no plain tick to time.
  if (FILE* f = std::fopen(b->File.c_str(), "w")) {
    std::fprintf(f, "quality=%d\nview=%s\nnight=%d\n", b->Quality, b->Outside ? "outside" : "cockpit",
                 b->Night ? 1 : 0);
    std::fprintf(f, "seconds=%.3f\nticks=%ld\nframes=%ld\n", seconds, b->Ticks - b->TicksAtOpen,
                 b->Painted - b->PaintedAtOpen);
    std::fprintf(f, "ticks_per_s=%.2f\nframes_per_s=%.2f\n", (b->Ticks - b->TicksAtOpen) / seconds,
                 (b->Painted - b->PaintedAtOpen) / seconds);
    std::fprintf(f, "start_to_first_frame_ms=%.0f\n", b->FirstFrameMs);
    std::fprintf(f, "plain_ticks=%zu\nplain_tick_median_us=%.1f\nplain_tick_mean_us=%.1f\n", b->PlainUs.size(), plain,
                 Mean(b->PlainUs));
    std::fprintf(f, "frame_tick_mean_us=%.1f\n", Mean(b->FrameUs));
    // The ratio divides the median plain tick by the median bare step: 300 us against 150 us gives
    // 2.00.
    std::fprintf(f, "fm_step_median_us=%.1f\nplain_tick_ratio=%.2f\n", step, step > 0 ? plain / step : 0.0);
    std::fclose(f);
  }
  // Cleared before the delete so that every later hook returns at once.
  g_pBench = nullptr;
  delete b;
  pSM->ShutDown();
}

void BenchTickEnd(TSceneManager* pSM) {
  TBenchStats* b = g_pBench;
  if (!b) return;
  const auto now = BenchClock::now();
  ++b->Ticks;
  if (!b->Open) {
    // The window opens at the first tick that comes after both the first paint and Warmup seconds
    // from Start. With a 3 s warm-up and a first frame at 1.2 s, it opens at the first tick past 3
    // s. That tick is counted but not timed.
    if (b->FirstFrameMs >= 0 && std::chrono::duration<double>(now - b->Start).count() >= b->Warmup) {
      b->Open = true;
      b->WindowStart = now;
      b->TicksAtOpen = b->Ticks;
      b->PaintedAtOpen = b->Painted;
    }
    return;
  }
  // A tick that rendered or presented a frame is a frame tick.
  const bool frameWork = pSM->FrameCounter() == 1 || b->Presents != b->PresentsAtTick;
  const double us = std::chrono::duration<double, std::micro>(now - b->TickStart).count();
  (frameWork ? b->FrameUs : b->PlainUs).push_back(us);
  const double elapsed = std::chrono::duration<double>(now - b->WindowStart).count();
  // The real elapsed time, a little over Seconds, is what the per-second rates are divided by.
  if (elapsed >= b->Seconds) Finish(b, pSM, elapsed);
}
