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
const int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Only what is safe in a signal handler: a byte into the pipe, and the default
// action back for the next signal of any of them, should this one not be met.
void OnTerminationSignal(int sig) {
  const char c = char(sig);
  const ssize_t n = write(s_SignalPipe[1], &c, 1);
  (void)n;
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int s : kEndSignals) sigaction(s, &dfl, nullptr);
}

void CloseLater(QWidget* pWidget) {
  QPointer<QWidget> p(pWidget);
  QTimer::singleShot(0, pWidget, [p] {
    if (p) p->close();
  });
}

class TDestroyedWindowFilter : public QAbstractNativeEventFilter {
 public:
  explicit TDestroyedWindowFilter(TForm* pMainForm) : m_pMainForm(pMainForm) {}
  bool nativeEventFilter(const QByteArray& type, void* pMessage, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* pEvent = static_cast<const xcb_generic_event_t*>(pMessage);
    if ((pEvent->response_type & 0x7F) != XCB_DESTROY_NOTIFY) return false;
    const auto* pDestroy = reinterpret_cast<const xcb_destroy_notify_event_t*>(pEvent);
    // A window the program destroys itself no longer belongs to a shown widget.
    for (QWidget* pWidget : QApplication::topLevelWidgets()) {
      if (!pWidget->isVisible() || pWidget->internalWinId() != WId(pDestroy->window)) continue;
      // A dialog is answered by its close; without any other window (the
      // cockpit's) the program cannot go on.
      CloseLater(pWidget->isModal() || !m_pMainForm ? pWidget : m_pMainForm->Widget());
    }
    return false;
  }

 private:
  TForm* m_pMainForm;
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
  for (int s : kEndSignals) sigaction(s, &action, nullptr);
}

void CloseFormsWhoseWindowsAreDestroyed(TForm* pMainForm) {
  static TDestroyedWindowFilter* s_pFilter = nullptr;
  if (s_pFilter || !QCoreApplication::instance()) return;
  s_pFilter = new TDestroyedWindowFilter(pMainForm);
  QCoreApplication::instance()->installNativeEventFilter(s_pFilter);
}
