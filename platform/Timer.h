#pragma once
// A periodic timer on the GUI thread.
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
  std::function<void()> OnTimer;

 private:
  TTimerImpl* m_pImpl;
};
