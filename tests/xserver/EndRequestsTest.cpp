// The program asked to end from outside its own controls (a window destroyed
// by another client, SIGTERM, SIGINT, SIGHUP) ends as Escape ends it: exit
// code 0, the sound device closed. Its X connection cut, or a refusal box
// answered, it ends with code 1, the sound device closed all the same. The
// shipped program, run as a child process on the test's X server; past its
// dialog, Start is clicked as another client clicks.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "XServer.h"

extern char** environ;

namespace {
using namespace std::chrono_literals;

// The program started as a user starts it; its sound goes to a WAV file that
// OpenAL completes only when the device closes. `program` is the built one
// unless given.
pid_t StartProgram(const TTempDir& dir, const std::string& extraEnv = "", std::string program = "") {
  const std::string conf = dir.Path() + "/alsoft.conf";
  std::ofstream(conf) << "[general]\ndrivers=wave\n[wave]\nfile=" << dir.Path() << "/out.wav\n";
  // In a sanitizer build, leaks inside the desktop libraries (D-Bus, fontconfig)
  // would turn a clean end into exit code 1; the exit code is what is judged here.
  std::vector<std::string> env = {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + conf, "QT_QPA_PLATFORM=xcb",
                                  "ASAN_OPTIONS=detect_leaks=0"};
  if (!extraEnv.empty()) env.push_back(extraEnv);
  const size_t nOwn = env.size();
  for (char** e = environ; *e; ++e) {
    const std::string s = *e;
    bool bOverridden = false;
    for (size_t i = 0; i < nOwn; ++i) bOverridden |= s.compare(0, env[i].find('=') + 1, env[i], 0, env[i].find('=') + 1) == 0;
    if (!bOverridden) env.push_back(s);
  }
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  if (program.empty()) program = BuiltProgramDir() + "crv44";
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
    execle(program.c_str(), program.c_str(), static_cast<char*>(nullptr), envp.data());
    _exit(127);
  }
  return pid;
}

enum TWindow { MainWindow, CockpitWindow, AnyWindow };

// A shown top-level window: the main window covers the screen from its top,
// the cockpit window lies 20 pixels lower; any window is the top shown one.
xcb_window_t FindShownWindow(xcb_connection_t* c, TWindow which) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_query_tree_reply_t* pTree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
  if (!pTree) return 0;
  xcb_window_t found = 0;
  const xcb_window_t* pChildren = xcb_query_tree_children(pTree);
  for (int i = xcb_query_tree_children_length(pTree) - 1; i >= 0 && !found; --i) {
    xcb_get_window_attributes_reply_t* pAttr =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, pChildren[i]), nullptr);
    xcb_get_geometry_reply_t* pGeo = xcb_get_geometry_reply(c, xcb_get_geometry(c, pChildren[i]), nullptr);
    if (pAttr && pGeo && pAttr->map_state == XCB_MAP_STATE_VIEWABLE &&
        (which == AnyWindow || (pGeo->x == 0 && pGeo->width >= 1024 && pGeo->height >= 700 &&
                                (which == MainWindow ? pGeo->y == 0 : pGeo->y == 20))))
      found = pChildren[i];
    std::free(pAttr);
    std::free(pGeo);
  }
  std::free(pTree);
  return found;
}

// A program folder of its own: a copy of the built program beside the built
// flight model's files and an archive that is only its first bytes.
std::string ProgramWithDamagedArchive(const TTempDir& dir) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(dir.Path()) / "program";
  fs::create_directories(folder / "data");
  fs::copy_file(BuiltProgramDir() + "crv44", folder / "crv44");
  fs::create_directory_symlink(fs::path(BuiltProgramDir()) / "data" / "jsbsim", folder / "data" / "jsbsim");
  std::ofstream(folder / "data" / "crv44.bin") << "KX";
  return (folder / "crv44").string();
}
// The start-up dialog's Start button, in the dialog's window.
const int kStartX = 439 + 90, kStartY = 371 + 10;

void SendButton(xcb_connection_t* c, xcb_window_t window, uint8_t type) {
  xcb_button_press_event_t e{};
  e.response_type = type;
  e.detail = 1;
  e.root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  e.event = window;
  e.event_x = e.root_x = kStartX;
  e.event_y = e.root_y = kStartY;
  e.same_screen = 1;
  if (type == XCB_BUTTON_RELEASE) e.state = XCB_BUTTON_MASK_1;
  const uint32_t mask = type == XCB_BUTTON_PRESS ? XCB_EVENT_MASK_BUTTON_PRESS : XCB_EVENT_MASK_BUTTON_RELEASE;
  xcb_send_event(c, 0, window, mask, reinterpret_cast<const char*>(&e));
}

// Presses Start in the program's dialog as a click of another client does
// (again, should one be lost), until the dialog is gone; false when it never
// showed or stayed.
bool PressStart(xcb_connection_t* c, pid_t pid) {
  xcb_window_t dialog = 0;
  for (auto until = std::chrono::steady_clock::now() + 90s; !dialog && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(100ms);
    dialog = FindShownWindow(c, AnyWindow);
    if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
  }
  if (!dialog) return false;
  for (int nClick = 0; nClick < 10; ++nClick) {
    SendButton(c, dialog, XCB_BUTTON_PRESS);
    SendButton(c, dialog, XCB_BUTTON_RELEASE);
    xcb_flush(c);
    for (int i = 0; i < 40; ++i) {
      std::this_thread::sleep_for(50ms);
      if (FindShownWindow(c, AnyWindow) != dialog) return true;
    }
  }
  return false;
}
}  // namespace

TEST(EndRequests, EveryEndFromOutsideOrByARefusalClosesTheSoundDevice) {
  enum TAsk { Destroy, CutConnection, Term, Interrupt, HangUp };
  enum TStart { AtDialog, Flying, DamagedArchive, NoOpenGL };
  struct Case {
    const char* how;
    TStart start;
    TWindow window;  // waited for; the one destroyed or whose connection is cut
    TAsk ask;
    int nExitCode;
    int nSecondsToEnd;
  };
  const Case cases[] = {
      {"main window destroyed by another client", Flying, MainWindow, Destroy, 0, 20},
      {"cockpit window destroyed by another client", Flying, CockpitWindow, Destroy, 0, 20},
      {"SIGTERM", Flying, MainWindow, Term, 0, 20},
      {"SIGINT", Flying, MainWindow, Interrupt, 0, 20},
      {"SIGHUP (the terminal closed)", Flying, MainWindow, HangUp, 0, 20},
      {"SIGTERM with the start-up dialog open", AtDialog, AnyWindow, Term, 0, 20},
      {"X connection cut through the main window (xkill)", Flying, MainWindow, CutConnection, 1, 20},
      {"X connection cut through the cockpit window", Flying, CockpitWindow, CutConnection, 1, 20},
      {"damaged archive box answered", DamagedArchive, AnyWindow, Term, 1, 20},
      {"OpenGL box answered", NoOpenGL, AnyWindow, Term, 1, 20},
  };
  xcb_connection_t* c = xcb_connect(XDisplayName().c_str(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.how);
    TTempDir dir;
    const pid_t pid = StartProgram(dir, k.start == NoOpenGL ? "CRV44_EGL_PATH=none" : "",
                                   k.start == DamagedArchive ? ProgramWithDamagedArchive(dir) : "");
    ASSERT_GT(pid, 0);
    if (k.start != AtDialog && !PressStart(c, pid)) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      FAIL() << "Start could not be pressed";
    }
    xcb_window_t window = 0;
    for (auto until = std::chrono::steady_clock::now() + 90s; !window && std::chrono::steady_clock::now() < until;) {
      std::this_thread::sleep_for(100ms);
      window = FindShownWindow(c, k.window);
      if (waitpid(pid, nullptr, WNOHANG) == pid) break;
    }
    ASSERT_NE(window, 0u) << "the window never came";
    std::this_thread::sleep_for(1s);  // flying, or the dialog's sound playing
    if (k.ask == Destroy || k.ask == CutConnection) {
      if (k.ask == Destroy) xcb_destroy_window(c, window);
      else xcb_kill_client(c, window);
      xcb_flush(c);
    } else {
      kill(pid, k.ask == Term ? SIGTERM : k.ask == Interrupt ? SIGINT : SIGHUP);
    }
    int status = 0;
    bool bEnded = false;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(k.nSecondsToEnd);
         !bEnded && std::chrono::steady_clock::now() < until;) {
      bEnded = waitpid(pid, &status, WNOHANG) == pid;
      if (!bEnded) std::this_thread::sleep_for(50ms);
    }
    if (!bEnded) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "still running " << k.nSecondsToEnd << " s later";
      continue;
    }
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), k.nExitCode);
    }
    EXPECT_TRUE(WaveFileClosed(dir.Path() + "/out.wav")) << "the sound device was not closed";
  }
  xcb_disconnect(c);
}
