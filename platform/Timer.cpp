#include "platform/Timer.h"

#include <QObject>
#include <QTimer>

#include "platform/System.h"

class TTimerImpl {
 public:
  QTimer Timer;
  int nInterval = 1000;
  uint32_t nStartTick = 0;
};

TTimer::TTimer() : m_pImpl(new TTimerImpl) {
  m_pImpl->Timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&m_pImpl->Timer, &QTimer::timeout, [this] {
    if (OnTimer) OnTimer();
  });
}
TTimer::~TTimer() { delete m_pImpl; }

void TTimer::SetInterval(int ms) {
  m_pImpl->nInterval = ms;
  // A running timer starts its schedule again.
  if (m_pImpl->Timer.isActive()) m_pImpl->nStartTick = GetTickCount();
  m_pImpl->Timer.setInterval(ms);
}
int TTimer::Interval() const { return m_pImpl->nInterval; }
void TTimer::SetEnabled(bool b) {
  if (b) {
    // Read before the timer starts: its events are due no earlier than whole intervals after this.
    m_pImpl->nStartTick = GetTickCount();
    m_pImpl->Timer.start(m_pImpl->nInterval);
  }
  else m_pImpl->Timer.stop();
}
bool TTimer::Enabled() const { return m_pImpl->Timer.isActive(); }

uint32_t TTimer::DueTickCount() const {
  const uint32_t interval = uint32_t(m_pImpl->nInterval > 0 ? m_pImpl->nInterval : 1);
  const uint32_t start = m_pImpl->nStartTick;
  return start + (GetTickCount() - start) / interval * interval;
}
