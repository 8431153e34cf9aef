#pragma once
// What the benchmarks share: a clock, a mean time per call, the application
// started or a plain refusal, and a started simulator.
#include <errno.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/Application.h"
#include "platform/Forms.h"
#include "shell/TDlgStartup.h"
#include "shell/TSceneManager.h"

using Clock = std::chrono::steady_clock;

// Mean wall time of one call of `f` over `n` calls, in milliseconds.
template <typename F>
double MsPer(int n, F f) {
  auto t0 = Clock::now();
  for (int i = 0; i < n; ++i) f();
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / n;
}

// Qt aborts without a display and waits for good on one that never answers.
[[noreturn]] inline void NoDisplayForBench() {
  std::fprintf(stderr,
               "%s: no display answers: start it in a graphical session"
               " or under xvfb-run -s \"-screen 0 1024x768x24\"\n",
               program_invocation_short_name);
  std::fflush(stderr);
  std::_Exit(1);
}

inline void StartApplication(int& argc, char** argv) {
  if (!TApplication::WindowSystemReachable()) NoDisplayForBench();
  TApplication::Initialize(argc, argv, NoDisplayForBench);
}

// Starts the simulator as a user would, choosing the dialog entry `quality`,
// and stops its timer so the benchmark drives the ticks itself.
inline TSceneManager* StartSimulator(int quality) {
  TForm::s_OnModal = [quality](TForm* f) {
    auto* d = static_cast<TDlgStartup*>(f);
    d->ComboBoxRunConfig->SetItemIndex(quality);
    d->ButtonStartClick();
  };
  TSceneManager* sm = new TSceneManager;
  SceneManager = sm;
  sm->FormCreate();
  sm->Show();
  sm->Timer().SetEnabled(false);
  return sm;
}
