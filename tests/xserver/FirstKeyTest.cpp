// A key typed the moment the main window appears after Start is the
// program's, with no window manager to hand the window the keyboard: the
// shipped program, started again and again on an X server of its own whose
// screen is larger than the window, the pointer away from the window, is
// sent Escape on the server's own keyboard as soon as its main window is
// mapped, and ends by it. Without the focus the key goes where the pointer is.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "ProgramOnServer.h"
#include "XServer.h"

namespace {
using namespace std::chrono_literals;
const uint32_t kEscapeKeysym = 0xff1b;

// Waits for the program's end: how it ended, "" for exit code 0.
std::string WaitForEnd(pid_t pid, std::chrono::seconds limit) {
  int status = 0;
  for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFSIGNALED(status)      ? "ended by signal " + std::to_string(WTERMSIG(status))
             : WEXITSTATUS(status) != 0 ? "ended with code " + std::to_string(WEXITSTATUS(status))
                                        : "";
    std::this_thread::sleep_for(20ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return "still running " + std::to_string(limit.count()) + " s later";
}

// Where the input focus was when the key was typed.
std::string FocusName(xcb_connection_t* c, xcb_window_t main) {
  xcb_get_input_focus_reply_t* pFocus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  const xcb_window_t focus = pFocus ? pFocus->focus : 0;
  std::free(pFocus);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  return focus == main ? "the main window" : focus == root ? "the root window" : focus <= 1 ? "none" : "another window";
}
}  // namespace

TEST(FirstKey, AKeyTypedAsTheMainWindowAppearsIsTaken) {
  const int kStarts = 10;
  pid_t server = -1;
  const std::string display = StartXServer(server, false, "1280x1024x24");
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  const uint8_t escape = KeycodeOf(c, kEscapeKeysym);
  ASSERT_NE(escape, 0) << "no Escape on the server's keyboard";
  // The pointer in the screen's corner, beside every window the program shows.
  xcb_warp_pointer(c, XCB_NONE, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root, 0, 0, 0, 0, 1270, 1014);
  xcb_flush(c);
  int nLost = 0;
  for (int start = 0; start < kStarts; ++start) {
    SCOPED_TRACE("start " + std::to_string(start + 1));
    TTempDir dir;
    const pid_t pid = StartProgram(dir, "DISPLAY=" + display);
    ASSERT_GT(pid, 0);
    if (!PressStart(c, pid)) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      ADD_FAILURE() << "Start could not be pressed";
      break;
    }
    xcb_window_t main = 0;
    for (auto until = std::chrono::steady_clock::now() + 90s; !main && std::chrono::steady_clock::now() < until;) {
      main = FindShownWindow(c, MainWindow);
      if (!main) std::this_thread::sleep_for(2ms);
    }
    if (!main) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      ADD_FAILURE() << "the main window never came";
      break;
    }
    if (!TypeKey(c, escape)) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      ADD_FAILURE() << "the server has no XTEST extension";
      break;
    }
    const std::string focus = FocusName(c, main);
    const std::string end = WaitForEnd(pid, 10s);
    if (!end.empty()) {
      ++nLost;
      ADD_FAILURE() << "Escape typed as the main window was mapped was lost: the focus on " << focus << ", " << end;
    }
  }
  EXPECT_EQ(nLost, 0) << "of " << kStarts << " starts";
  xcb_disconnect(c);
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
}
