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
#include "ProgramOnServer.h"
#include "XServer.h"

extern char** environ;

namespace {
using namespace std::chrono_literals;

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
