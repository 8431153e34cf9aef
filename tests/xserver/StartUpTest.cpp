// Start-ups against an X server that resets whenever its last client leaves
// (Xvfb without -noreset, as xvfb-run starts it), with another client
// connecting and leaving all the while, as a window watcher does: every start
// reaches its dialog; none aborts, none gives up on the display.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "XServer.h"

extern char** environ;

namespace {
using namespace std::chrono_literals;

pid_t StartProgramOn(const std::string& display) {
  std::vector<std::string> env = {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "ALSOFT_DRIVERS=null",
                                  "ASAN_OPTIONS=detect_leaks=0"};
  for (char** e = environ; *e; ++e) {
    const std::string s = *e;
    if (s.rfind("DISPLAY=", 0) != 0 && s.rfind("QT_QPA_PLATFORM=", 0) != 0 && s.rfind("ALSOFT_DRIVERS=", 0) != 0 &&
        s.rfind("ASAN_OPTIONS=", 0) != 0 && s.rfind("CRV44_BENCH_", 0) != 0)
      env.push_back(s);
  }
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  const std::string program = BuiltProgramDir() + "crv44";
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    execle(program.c_str(), program.c_str(), static_cast<char*>(nullptr), envp.data());
    _exit(127);
  }
  return pid;
}

// Connects, looks for a shown top-level window and leaves: a client of a
// moment, whose leaving resets the server when no one else is connected.
bool WindowShownBriefly(const std::string& display) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  bool bShown = false;
  if (!xcb_connection_has_error(c)) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (xcb_query_tree_reply_t* pTree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
      const xcb_window_t* pChildren = xcb_query_tree_children(pTree);
      for (int i = 0; i < xcb_query_tree_children_length(pTree) && !bShown; ++i) {
        xcb_get_window_attributes_reply_t* pAttr =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, pChildren[i]), nullptr);
        bShown = pAttr && pAttr->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(pAttr);
      }
      std::free(pTree);
    }
  }
  xcb_disconnect(c);
  return bShown;
}
}  // namespace

TEST(StartUp, AServerThatResetsWhenItsLastClientLeavesIsReachedEveryTime) {
  pid_t server = -1;
  const std::string display = StartXServer(server, true);
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  const int kStarts = 100;
  int nReached = 0;
  for (int i = 0; i < kStarts; ++i) {
    SCOPED_TRACE(testing::Message() << "start " << i + 1);
    const pid_t pid = StartProgramOn(display);
    ASSERT_GT(pid, 0);
    int status = 0;
    bool bEnded = false, bShown = false;
    for (auto until = std::chrono::steady_clock::now() + 60s;
         !bShown && !bEnded && std::chrono::steady_clock::now() < until;) {
      bShown = WindowShownBriefly(display);
      bEnded = waitpid(pid, &status, WNOHANG) == pid;
      std::this_thread::sleep_for(20ms);
    }
    if (bShown) {
      ++nReached;
      kill(pid, SIGTERM);
      waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    } else if (bEnded) {
      ADD_FAILURE() << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                            : "ended with code " + std::to_string(WEXITSTATUS(status)))
                    << " before its dialog";
    } else {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      ADD_FAILURE() << "no dialog within 60 s";
    }
  }
  EXPECT_EQ(nReached, kStarts);
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
}
