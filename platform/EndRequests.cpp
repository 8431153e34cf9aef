#include "platform/EndRequests.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {
int s_SignalPipe[2] = {-1, -1};

// Only what is safe in a signal handler: a byte into the pipe, and the default
// action back for the next signal.
void OnTerminationSignal(int sig) {
  const char c = char(sig);
  const ssize_t n = write(s_SignalPipe[1], &c, 1);
  (void)n;
  signal(sig, SIG_DFL);
}

void CloseLater(QWidget* pWidget) {
  QPointer<QWidget> p(pWidget);
  QTimer::singleShot(0, pWidget, [p] {
    if (p) p->close();
  });
}

class TDestroyedWindowFilter : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* pMessage, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* pEvent = static_cast<const xcb_generic_event_t*>(pMessage);
    if ((pEvent->response_type & 0x7F) != XCB_DESTROY_NOTIFY) return false;
    const auto* pDestroy = reinterpret_cast<const xcb_destroy_notify_event_t*>(pEvent);
    // A window the program destroys itself no longer belongs to a shown widget.
    for (QWidget* pWidget : QApplication::topLevelWidgets())
      if (pWidget->isVisible() && pWidget->internalWinId() == WId(pDestroy->window)) CloseLater(pWidget);
    return false;
  }
};
}  // namespace

void CloseOnTerminationSignals(TForm* pMainForm) {
  if (s_SignalPipe[0] >= 0 || !QCoreApplication::instance()) return;
  if (pipe2(s_SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* pNotifier = new QSocketNotifier(s_SignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(pNotifier, &QSocketNotifier::activated, [pMainForm] {
    char buf[16];
    while (read(s_SignalPipe[0], buf, sizeof buf) > 0) {
    }
    if (QWidget* pModal = QApplication::activeModalWidget()) pModal->close();
    pMainForm->Widget()->close();
  });
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

void CloseFormsWhoseWindowsAreDestroyed() {
  static TDestroyedWindowFilter* s_pFilter = nullptr;
  if (s_pFilter || !QCoreApplication::instance()) return;
  s_pFilter = new TDestroyedWindowFilter;
  QCoreApplication::instance()->installNativeEventFilter(s_pFilter);
}
