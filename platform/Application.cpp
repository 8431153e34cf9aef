#include "platform/Application.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "platform/QtBridge.h"
#include "platform/System.h"

int VirtualKeyFromEvent(const QKeyEvent* e) {
  const int key = e->key();
  const bool keypad = e->modifiers() & Qt::KeypadModifier;
  // The digit row by its X key codes 10..19, whatever Shift makes of it.
  const quint32 scan = e->nativeScanCode();
  if (!keypad && scan >= 10 && scan <= 19) return scan == 19 ? '0' : int('1' + scan - 10);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return keypad ? VK_NUMPAD0 + (key - Qt::Key_0) : key;
  if (!keypad) {
    // Shifted digits when no scan code is known (a US layout).
    static const char kShifted[] = ")!@#$%^&*(";
    for (int d = 0; d < 10; ++d)
      if (key == kShifted[d]) return '0' + d;
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    default: return 0;
  }
}

TShiftState ShiftFromModifiers(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
  TShiftState s = 0;
  if (mods & Qt::ShiftModifier) s |= ssShift;
  if (mods & Qt::ControlModifier) s |= ssCtrl;
  if (mods & Qt::AltModifier) s |= ssAlt;
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

namespace {
// Feeds the asynchronous key state from every window of the application.
class TKeyStateFilter : public QObject {
 public:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    switch (ev->type()) {
      case QEvent::KeyPress: {
        int vk = VirtualKeyFromEvent(static_cast<QKeyEvent*>(ev));
        if (vk) KeyStateDown(vk);
        break;
      }
      case QEvent::KeyRelease: {
        auto* ke = static_cast<QKeyEvent*>(ev);
        if (!ke->isAutoRepeat()) {
          int vk = VirtualKeyFromEvent(ke);
          if (vk) KeyStateUp(vk);
        }
        break;
      }
      case QEvent::ApplicationDeactivate:
        KeyStateClear();
        break;
      default:
        break;
    }
    return QObject::eventFilter(obj, ev);
  }
};

// Never destroyed: windows and the scene library outlive main()'s return.
QApplication* s_pApp = nullptr;
TKeyStateFilter* s_pFilter = nullptr;
}  // namespace

namespace {
const int kDisplayAnswerMs = 5000;
// A server started without -noreset resets when its last client leaves, and
// drops a connection that arrives meanwhile: such a connection is tried again
// until this long after the first try, which a reset on a loaded machine
// (ten tries in 1.5 s once were not) stays well within.
const int kDisplayRetryForMs = 10000;
const int kDisplayRetryMs = 100;

// The probe child holds its connection until this write end is closed.
int s_nProbeRelease = -1;
pid_t s_ProbePid = -1;

void ReleaseDisplayProbe() {
  if (s_ProbePid < 0) return;
  close(s_nProbeRelease);
  waitpid(s_ProbePid, nullptr, 0);
  s_nProbeRelease = -1;
  s_ProbePid = -1;
}

// A connection that has answered a request, so that one the server dropped
// while resetting is not taken for a good one.
xcb_connection_t* ConnectAndAsk(const char* display) {
  xcb_connection_t* c = xcb_connect(display, nullptr);
  if (!xcb_connection_has_error(c)) {
    xcb_get_input_focus_reply_t* pReply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    std::free(pReply);
    if (pReply && !xcb_connection_has_error(c)) return c;
  }
  xcb_disconnect(c);
  return nullptr;
}

// Opens the X display in a child process: a server that accepts and never
// answers would hang Qt's own connection for good. The child keeps its
// connection until Qt has made its own, so that the server cannot reset for
// want of clients between the two.
bool XDisplayAnswers(const char* display) {
  ReleaseDisplayProbe();
  int answer[2], release[2];
  if (pipe2(answer, O_CLOEXEC) != 0) return true;  // cannot tell: Qt tries for itself
  if (pipe2(release, O_CLOEXEC) != 0) {
    close(answer[0]);
    close(answer[1]);
    return true;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    for (int fd : {answer[0], answer[1], release[0], release[1]}) close(fd);
    return true;
  }
  if (pid == 0) {
    close(answer[0]);
    close(release[1]);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDisplayRetryForMs);
    xcb_connection_t* c = ConnectAndAsk(display);
    while (!c && std::chrono::steady_clock::now() < until) {
      usleep(kDisplayRetryMs * 1000);
      c = ConnectAndAsk(display);
    }
    const char ok = c ? 1 : 0;
    if (write(answer[1], &ok, 1) == 1 && c) {
      char b;
      while (read(release[0], &b, 1) < 0 && errno == EINTR) {
      }
    }
    _exit(0);
  }
  close(answer[1]);
  close(release[0]);
  pollfd p{answer[0], POLLIN, 0};
  int n;
  while ((n = poll(&p, 1, kDisplayAnswerMs + kDisplayRetryForMs)) < 0 && errno == EINTR) {
  }
  char ok = 0;
  const bool bAnswered = n == 1 && read(answer[0], &ok, 1) == 1 && ok == 1;
  close(answer[0]);
  if (!bAnswered) {
    kill(pid, SIGKILL);
    close(release[1]);
    waitpid(pid, nullptr, 0);
    return false;
  }
  s_nProbeRelease = release[1];
  s_ProbePid = pid;
  return true;
}

void (*s_pNoWindowSystem)() = nullptr;
QtMessageHandler s_pQtHandler = nullptr;

// Qt stops with a fatal message, an abort, when it cannot reach the window system.
void OnQtMessageWhileConnecting(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  s_pQtHandler(type, context, message);
  if (type == QtFatalMsg && s_pNoWindowSystem) s_pNoWindowSystem();
}
}  // namespace

void TApplication::Initialize(int& argc, char** argv, void (*pNoWindowSystem)()) {
  if (QCoreApplication::instance()) return;
  // Geometry in device pixels, as the system's 1024 x 768 layout assumes.
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 0);
  s_pNoWindowSystem = pNoWindowSystem;
  s_pQtHandler = qInstallMessageHandler(OnQtMessageWhileConnecting);
  s_pApp = new QApplication(argc, argv);
  qInstallMessageHandler(s_pQtHandler);
  s_pNoWindowSystem = nullptr;
  // Qt holds its own connection now.
  ReleaseDisplayProbe();
  // Numbers print and parse with a point, for the overlay and the flight library.
  std::setlocale(LC_NUMERIC, "C");
  s_pFilter = new TKeyStateFilter;
  s_pApp->installEventFilter(s_pFilter);
}

bool TApplication::WindowSystemReachable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool named = platform && *platform;
  // Other platforms (offscreen, Wayland) report for themselves.
  if (named && std::strncmp(platform, "xcb", 3) != 0) return true;
  if (!named && wayland && *wayland) return true;
  if (!display || !*display) return false;
  return XDisplayAnswers(display);
}

bool TApplication::Initialized() { return QCoreApplication::instance() != nullptr; }

void TApplication::SetTitle(const std::string& title) {
  QApplication::setApplicationDisplayName(QString::fromStdString(title));
  QApplication::setApplicationName(QString::fromStdString(title));
}

std::string TApplication::Title() { return QApplication::applicationName().toStdString(); }

int TApplication::Run() { return QApplication::exec(); }

void TApplication::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

static int s_nScreenW = 0, s_nScreenH = 0;

void TApplication::OverrideScreenSize(int width, int height) {
  s_nScreenW = width;
  s_nScreenH = height;
}

int TApplication::ScreenWidth() {
  if (s_nScreenW) return s_nScreenW;
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().width() : 0;
}

int TApplication::ScreenHeight() {
  if (s_nScreenH) return s_nScreenH;
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().height() : 0;
}

void TApplication::ShowException(const std::string& message) {
  MessageBox(message, Title(), MB_OK | MB_ICONHAND);
}
