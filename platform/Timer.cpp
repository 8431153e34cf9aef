#include "platform/Timer.h"

#include <QObject>
#include <QTimer>

class TTimerImpl {
 public:
  QTimer Timer;
  int nInterval = 1000;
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
  m_pImpl->Timer.setInterval(ms);
}
int TTimer::Interval() const { return m_pImpl->nInterval; }
void TTimer::SetEnabled(bool b) {
  if (b) m_pImpl->Timer.start(m_pImpl->nInterval);
  else m_pImpl->Timer.stop();
}
bool TTimer::Enabled() const { return m_pImpl->Timer.isActive(); }
