#pragma once
// A periodic timer on the GUI thread.
#include <cstdint>
#include <functional>

class TTimerImpl;

class TTimer {
 public:
  TTimer();
  ~TTimer();
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;
  void SetInterval(int ms);
  int Interval() const;
  void SetEnabled(bool b);
  bool Enabled() const;
  // The tick count at which the event being handled was due: starts plus
  // whole intervals. The thread may get to run a few milliseconds late, and
  // on a busy machine always on the scheduler's own beat, so the tick count
  // read then can keep one parity for a whole run.
  uint32_t DueTickCount() const;
  std::function<void()> OnTimer;

 private:
  TTimerImpl* m_pImpl;
};
