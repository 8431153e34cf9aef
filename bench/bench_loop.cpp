// The program itself, measured in its own loop for bench/loop_bench.sh. It
// starts as the shipped program does, presses Start in the start-up dialog
// with the quality CRV44_BENCH_QUALITY (0..3, default 0), sets the view
// (CRV44_BENCH_VIEW=cockpit|outside) and, with CRV44_BENCH_NIGHT=1, the
// approach end by night with every light group on (Ctrl+6) from that view;
// CRV44_BENCH_SITUATION=n sets Ctrl's situation n instead (7: the wind farm
// shown, from outside, as Ctrl+W sets it); CRV44_BENCH_CAMERA="x y z tx ty tz"
// holds the outside view's camera at (x, y, z) looking at (tx, ty, tz), as
// the view does with tracking off (C), to watch one place such as the apron's
// model at the origin while the flight goes on (both points from the wind
// farm's place with situation 7); CRV44_BENCH_SHOT names a file the
// last frame is saved to, to see what was measured. The camera's place and
// direction when the measurement starts and ends go with the figures.
// It times every tick of the program's timer and counts the frames that reach
// the window for CRV44_BENCH_SECONDS (default 20) after CRV44_BENCH_WARMUP
// seconds (default 3), then writes the figures to the file CRV44_BENCH_STATS
// names and quits. The shipped program has none of this.
// For a ceiling, CRV44_BENCH_HIDE names parts of the world to leave out of
// every frame, comma-separated: clouds, ceiling, dome, stars, terrain,
// aerodrome, runway (with its lights), aircraft.
// Time blocked is what the tick's thread slept within ticks: the tick's wall
// time less the time it ran and the time it waited for a core (the kernel's
// schedstat), so a busy machine does not count as blocked. In this loop the
// thread sleeps when it waits for the rasteriser and, in the cockpit, for
// Qt's painting threads drawing the instruments' pictures with it.
// Ticks are counted at the tick. Lost ticks are the timer's slots in the
// window with no tick; of them, those seen as late ticks: a timer that fires a
// whole interval or more past its slot starts its schedule again from then
// (Qt's precise timer), the slots passed meanwhile lost. The machine's speed
// is a fixed loop timed in the same process on the same cores after the window.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <Inventor/nodes/SoPerspectiveCamera.h>

#include "aircraft/JSBSimModel.h"
#include "platform/Forms.h"
#include "scenery/WindTurbines.h"
#include "scenery/Sky.h"
#include "shell/TDlgStartup.h"
#include "shell/TFormRenderer.h"
#include "shell/TSceneManager.h"
#include "shell/TopLevel.h"

namespace {

using BenchClock = std::chrono::steady_clock;

// The situation Ctrl+6 sets: before the first end by night, every light group on.
const int kApproachByNight = 4;
// The situation Ctrl+W sets: the wind farm shown, seen from outside.
const int kWindFarm = 7;

struct TagLoopStats {
  std::string File;
  int Quality = 0;
  bool Outside = false;
  bool Night = false;
  int Situation = -1;
  std::string Shot;
  std::string CameraAtOpen;
  bool HeldCamera = false;
  float Camera[6] = {0, 0, 0, 0, 0, 0};
  double Seconds = 20.0;
  double Warmup = 3.0;

  BenchClock::time_point Start;
  bool Started = false;  // the view asked for is set
  double FirstFrameMs = -1.0;

  // Measurement window: opens at the first tick after the warm-up.
  bool Open = false;
  BenchClock::time_point WindowStart;
  long Ticks = 0, TicksAtOpen = 0;
  unsigned long PaintedAtOpen = 0;
  // Ticks that started a frame, that showed one without starting the next,
  // and that did neither.
  std::vector<double> RenderUs, PresentUs, PlainUs;
  double BlockedUs = 0.0;
  // Time the frame ticks ran on a core and waited for one.
  double FrameRunUs = 0.0, FrameQueuedUs = 0.0;
  // The timer's interval and the slot the next tick is due in.
  double IntervalMs = 8.0;
  BenchClock::time_point Due;
  long LostLate = 0;
  // The longest time between two frames painted, as the ticks see them.
  unsigned long PaintedBefore = 0;
  BenchClock::time_point LastPaint;
  double LongestGapMs = 0.0;
  int SchedStat = -1;  // this thread's /proc schedstat
};

TagLoopStats g_Stats;

double EnvNumber(const char* name, double def) {
  const char* v = std::getenv(name);
  return v && *v ? std::atof(v) : def;
}

double Ms(BenchClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// The value the fraction q of the ticks stay at or under.
double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  const size_t k = std::max<size_t>(1, size_t(std::ceil(q * double(v.size())))) - 1;
  std::nth_element(v.begin(), v.begin() + long(k), v.end());
  return v[k];
}

// Keeps the speed loop from being dropped.
volatile uint64_t g_SpeedSink = 0;

// A fixed piece of integer work, its best time of several in milliseconds:
// the machine's speed, to compare figures from two machines or two hours.
double SpeedMs() {
  double best = 1e9;
  for (int r = 0; r < 7; ++r) {
    const auto t0 = BenchClock::now();
    uint64_t x = 88172645463325252ull, sum = 0;
    for (int i = 0; i < 20000000; ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      sum += x % 1009;
    }
    const double ms = Ms(BenchClock::now() - t0);
    g_SpeedSink = sum;
    best = std::min(best, ms);
  }
  return best;
}

double Mean(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) s += x;
  return v.empty() ? 0.0 : s / double(v.size());
}

// The thread's time on a core and its time runnable but waiting for one, in microseconds.
struct TagThreadTimes {
  double RunUs = 0.0, QueuedUs = 0.0;
};

TagThreadTimes ThreadTimes() {
  TagThreadTimes t;
  timespec ts;
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) == 0) t.RunUs = double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
  char text[128];
  const ssize_t n = g_Stats.SchedStat >= 0 ? pread(g_Stats.SchedStat, text, sizeof text - 1, 0) : -1;
  if (n > 0) {
    text[n] = 0;
    unsigned long long run = 0, queued = 0;
    if (std::sscanf(text, "%llu %llu", &run, &queued) == 2) t.QueuedUs = double(queued) / 1e3;
  }
  return t;
}

// Where the camera is and looks, as "x y z dx dy dz".
std::string CameraPlace(TSceneManager* pSM) {
  const SoPerspectiveCamera* pCamera = pSM->Camera();
  if (!pCamera) return "-";
  SbVec3f d;
  pCamera->orientation.getValue().multVec(SbVec3f(0, 0, -1), d);
  const SbVec3f p = pCamera->position.getValue();
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.0f %.0f %.0f %.2f %.2f %.2f", p[0], p[1], p[2], d[0], d[1], d[2]);
  return buf;
}

void Finish(TSceneManager* pSM, double seconds) {
  TagLoopStats& b = g_Stats;
  if (!b.Shot.empty() && pSM->Renderer()->GetFrame()) pSM->Renderer()->GetFrame()->SaveToFile(b.Shot);
  // The bare flight-model step, in the same process and state.
  std::vector<double> stepUs;
  for (int i = 0; i < 240; ++i) {
    const auto t0 = BenchClock::now();
    pSM->m_pSimEngine->Run();
    stepUs.push_back(Ms(BenchClock::now() - t0) * 1000.0);
  }
  const double step = Median(stepUs);
  const double speed = SpeedMs();
  const double plain = Median(b.PlainUs);
  const long ticks = b.Ticks - b.TicksAtOpen;
  const long slots = std::lround(seconds * 1000.0 / b.IntervalMs);
  const unsigned long frames = pSM->Renderer()->FramesPainted() - b.PaintedAtOpen;
  if (FILE* f = std::fopen(b.File.c_str(), "w")) {
    std::fprintf(f, "quality=%d\nview=%s\nnight=%d\n", b.Quality, b.Outside ? "outside" : "cockpit", b.Night ? 1 : 0);
    std::fprintf(f, "seconds=%.3f\nticks=%ld\nframes=%lu\n", seconds, ticks, frames);
    std::fprintf(f, "ticks_per_s=%.2f\nframes_per_s=%.2f\n", double(ticks) / seconds, double(frames) / seconds);
    std::fprintf(f, "start_to_first_frame_ms=%.0f\n", b.FirstFrameMs);
    std::fprintf(f, "render_ticks=%zu\nrender_tick_mean_us=%.1f\nrender_tick_p90_us=%.1f\nrender_tick_p99_us=%.1f\n",
                 b.RenderUs.size(), Mean(b.RenderUs), Percentile(b.RenderUs, 0.9), Percentile(b.RenderUs, 0.99));
    std::fprintf(f, "timer_interval_ms=%.0f\nlost_ticks=%ld\nlost_late_ticks=%ld\n", b.IntervalMs,
                 std::max(0L, slots - ticks), b.LostLate);
    std::fprintf(f, "speed_ms=%.1f\n", speed);
    std::fprintf(f, "present_ticks=%zu\npresent_tick_mean_us=%.1f\n", b.PresentUs.size(), Mean(b.PresentUs));
    std::fprintf(f, "plain_ticks=%zu\nplain_tick_median_us=%.1f\nplain_tick_mean_us=%.1f\n", b.PlainUs.size(), plain,
                 Mean(b.PlainUs));
    std::fprintf(f, "fm_step_median_us=%.1f\nplain_tick_ratio=%.2f\n", step, step > 0 ? plain / step : 0.0);
    std::fprintf(f, "blocked_ms_per_s=%.1f\n", b.BlockedUs / 1000.0 / seconds);
    std::fprintf(f, "frame_tick_run_ms_per_s=%.1f\nframe_tick_queued_ms_per_s=%.1f\n", b.FrameRunUs / 1000.0 / seconds,
                 b.FrameQueuedUs / 1000.0 / seconds);
    std::fprintf(f, "longest_gap_ms=%.0f\n", b.LongestGapMs);
    std::fprintf(f, "camera_at_open=%s\ncamera_at_end=%s\n", b.CameraAtOpen.c_str(), CameraPlace(pSM).c_str());
    std::fclose(f);
  }
  pSM->ShutDown();
}

// Sets the view asked for, once start-up is done.
void SetAskedView(TSceneManager* pSM) {
  if (g_Stats.Situation >= 0) {
    pSM->SetSituation(g_Stats.Situation);
  } else if (g_Stats.Night) {
    // The worst view a pilot meets: the approach end by night with every light
    // group on, as Ctrl+6 gives it, seen from the asked view.
    pSM->SetSituation(kApproachByNight);
    pSM->SetInside(!g_Stats.Outside);
  } else if (g_Stats.Outside || g_Stats.HeldCamera) {
    pSM->ToggleInside();
  }
  if (g_Stats.HeldCamera) {
    const float* c = g_Stats.Camera;
    const SbVec3f from =
        g_Stats.Situation == kWindFarm ? pSM->m_pWindPowerPlant->GetPosition() : SbVec3f(0, 0, 0);
    pSM->ToggleCameraTracking();
    pSM->Camera()->position.setValue(from + SbVec3f(c[0], c[1], c[2]));
    pSM->Camera()->pointAt(from + SbVec3f(c[3], c[4], c[5]), SbVec3f(0, 0, 1));
  }
}

// Leaves the parts CRV44_BENCH_HIDE names out of the frames: a switch shows
// nothing, a root's children are taken away (held for the run).
void HideAskedParts(TSceneManager* pSM) {
  const char* pList = std::getenv("CRV44_BENCH_HIDE");
  if (!pList || !*pList) return;
  const std::string list = std::string(",") + pList + ",";
  auto asked = [&](const char* name) { return list.find(std::string(",") + name + ",") != std::string::npos; };
  auto hideRoot = [](SoSeparator* pRoot) {
    for (int i = 0; i < pRoot->getNumChildren(); ++i) pRoot->getChild(i)->ref();
    pRoot->removeAllChildren();
  };
  if (asked("clouds")) pSM->m_pSky->GetClouds()->GetSwitch()->whichChild = SO_SWITCH_NONE;
  if (asked("ceiling")) pSM->m_pSky->GetCeiling()->GetSwitch()->whichChild = SO_SWITCH_NONE;
  if (asked("dome")) pSM->m_pSky->GetDome()->GetSwitch()->whichChild = SO_SWITCH_NONE;
  if (asked("stars")) hideRoot(pSM->m_pRootStars);
  if (asked("terrain")) hideRoot(pSM->m_pRootTerrain);
  if (asked("aerodrome")) hideRoot(pSM->m_pRootATZ);
  if (asked("runway")) hideRoot(pSM->m_pRootRunway);
  if (asked("aircraft")) hideRoot(pSM->m_pRootPlane);
}

// One tick of the program's timer, timed; `tick` is the program's own handler.
void MeasuredTick(TSceneManager* pSM, const std::function<void()>& tick) {
  TagLoopStats& b = g_Stats;
  if (pSM->IsShutDown()) return tick();
  if (!b.Started) {
    b.Started = true;
    if (pSM->Timer().Interval() > 0) b.IntervalMs = pSM->Timer().Interval();
    SetAskedView(pSM);
    HideAskedParts(pSM);
  }
  TFormRenderer* pView = pSM->Renderer();
  // Paints happen between ticks: the first one is seen here, at most a tick late.
  if (b.FirstFrameMs < 0 && pView->FramesPainted() > 0) b.FirstFrameMs = Ms(BenchClock::now() - b.Start);
  const unsigned long presented = pView->FramesPresented();
  const TagThreadTimes before = ThreadTimes();
  const auto t0 = BenchClock::now();
  tick();
  const auto now = BenchClock::now();
  const TagThreadTimes after = ThreadTimes();
  if (pSM->IsShutDown()) return;
  ++b.Ticks;
  const bool bFrame = pSM->FrameCounter() == 1;
  // Follows the timer's schedule: this tick was due at b.Due.
  const double lateMs = Ms(t0 - b.Due);
  long lost = 0;
  if (lateMs < -1.0 || lateMs > 1000.0) {
    b.Due = t0;  // not seen yet, or a schedule started anew
  } else if (lateMs >= b.IntervalMs) {
    lost = long(lateMs / b.IntervalMs);
    b.Due = t0;
  }
  b.Due += std::chrono::duration_cast<BenchClock::duration>(std::chrono::duration<double, std::milli>(b.IntervalMs));
  if (!b.Open) {
    if (b.FirstFrameMs >= 0 && Ms(now - b.Start) >= b.Warmup * 1000.0) {
      b.Open = true;
      b.CameraAtOpen = CameraPlace(pSM);
      b.WindowStart = now;
      b.TicksAtOpen = b.Ticks;
      b.PaintedAtOpen = b.PaintedBefore = pView->FramesPainted();
      b.LastPaint = now;
    }
    return;
  }
  b.LostLate += lost;
  if (pView->FramesPainted() != b.PaintedBefore) {
    b.LongestGapMs = std::max(b.LongestGapMs, Ms(now - b.LastPaint));
    b.PaintedBefore = pView->FramesPainted();
    b.LastPaint = now;
  }
  const double us = Ms(now - t0) * 1000.0;
  b.BlockedUs += std::max(0.0, us - (after.RunUs - before.RunUs) - (after.QueuedUs - before.QueuedUs));
  if (bFrame) {
    b.RenderUs.push_back(us);
    b.FrameRunUs += after.RunUs - before.RunUs;
    b.FrameQueuedUs += after.QueuedUs - before.QueuedUs;
  }
  else if (pView->FramesPresented() != presented) b.PresentUs.push_back(us);
  else b.PlainUs.push_back(us);
  const double elapsed = Ms(now - b.WindowStart) / 1000.0;
  if (elapsed >= b.Seconds) Finish(pSM, elapsed);
}

}  // namespace

int main(int argc, char** argv) {
  TagLoopStats& b = g_Stats;
  const char* file = std::getenv("CRV44_BENCH_STATS");
  if (!file || !*file) {
    std::fprintf(stderr, "bench_loop: CRV44_BENCH_STATS must name the file for the figures\n");
    return 2;
  }
  b.File = file;
  b.Quality = std::clamp(int(EnvNumber("CRV44_BENCH_QUALITY", 0)), 0, 3);
  const char* view = std::getenv("CRV44_BENCH_VIEW");
  b.Outside = view && std::strcmp(view, "outside") == 0;
  b.Night = EnvNumber("CRV44_BENCH_NIGHT", 0) != 0;
  b.Situation = int(EnvNumber("CRV44_BENCH_SITUATION", -1));
  if (const char* shot = std::getenv("CRV44_BENCH_SHOT")) b.Shot = shot;
  if (const char* cam = std::getenv("CRV44_BENCH_CAMERA"))
    b.HeldCamera = std::sscanf(cam, "%f %f %f %f %f %f", &b.Camera[0], &b.Camera[1], &b.Camera[2], &b.Camera[3],
                               &b.Camera[4], &b.Camera[5]) == 6;
  b.Seconds = EnvNumber("CRV44_BENCH_SECONDS", 20);
  b.Warmup = EnvNumber("CRV44_BENCH_WARMUP", 3);
  b.RenderUs.reserve(8192);
  b.PresentUs.reserve(8192);
  b.PlainUs.reserve(8192);
  b.SchedStat = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
  return RunProgram(argc, argv, [](TSceneManager* pSM) {
    TForm::s_OnModal = [](TForm* pForm) {
      if (auto* pDlg = dynamic_cast<TDlgStartup*>(pForm)) {
        pDlg->ComboBoxRunConfig->SetItemIndex(g_Stats.Quality);
        g_Stats.Start = BenchClock::now();
        pDlg->ButtonStartClick();
      }
    };
    std::function<void()> tick = pSM->Timer().OnTimer;
    pSM->Timer().OnTimer = [pSM, tick] { MeasuredTick(pSM, tick); };
  });
}
