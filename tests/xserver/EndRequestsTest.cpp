// The program asked to end from outside its own controls (its window destroyed
// by another client, SIGTERM, SIGINT) ends as Escape ends it: exit code 0, the
// sound device closed. Run as a child process on the test's X server.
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
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "XServer.h"

extern char** environ;

namespace {
using namespace std::chrono_literals;

// The program started as a user starts it, at its start-up dialog, or past it,
// flying (the benchmarks' build, the same program with Start pressed for it);
// its sound goes to a WAV file that OpenAL completes only when the device closes.
pid_t StartProgram(const TTempDir& dir, bool bPastDialog) {
  const std::string conf = dir.Path() + "/alsoft.conf";
  std::ofstream(conf) << "[general]\ndrivers=wave\n[wave]\nfile=" << dir.Path() << "/out.wav\n";
  // In a sanitizer build, leaks inside the desktop libraries (D-Bus, fontconfig)
  // would turn a clean end into exit code 1; the exit code is what is judged here.
  std::vector<std::string> env = {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + conf, "QT_QPA_PLATFORM=xcb",
                                  "ASAN_OPTIONS=detect_leaks=0"};
  if (bPastDialog)
    env.insert(env.end(), {"CRV44_BENCH_QUALITY=1", "CRV44_BENCH_SECONDS=600", "CRV44_BENCH_STATS=" + dir.Path() + "/stats.txt"});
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
  // Past the dialog: the benchmarks' build of the program, which presses Start itself.
  const std::string program = BuiltProgramDir() + (bPastDialog ? "bench_loop" : "crv44");
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
    execle(program.c_str(), program.c_str(), static_cast<char*>(nullptr), envp.data());
    _exit(127);
  }
  return pid;
}

// The shown top-level window at the top of the screen: the main window (the
// cockpit starts lower); with bAny, the top shown window wherever it stands.
xcb_window_t FindShownWindow(xcb_connection_t* c, bool bAny) {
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
        (bAny || (pGeo->x <= 512 && pGeo->x + pGeo->width > 512 && pGeo->y <= 10 && pGeo->y + pGeo->height > 10 &&
                  pGeo->width >= 1024)))
      found = pChildren[i];
    std::free(pAttr);
    std::free(pGeo);
  }
  std::free(pTree);
  return found;
}

// Whether the WAV file's header holds its real length, as OpenAL writes it when the device closes.
bool WaveFileClosed(const std::string& path) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  const long long size = f ? static_cast<long long>(f.tellg()) : 0;
  if (size < 44) return false;
  unsigned char head[8] = {};
  f.seekg(0);
  f.read(reinterpret_cast<char*>(head), 8);
  const long long riff = head[4] | head[5] << 8 | head[6] << 16 | (long long)head[7] << 24;
  return std::memcmp(head, "RIFF", 4) == 0 && riff == size - 8;
}
}  // namespace

TEST(EndRequests, DestroyedMainWindowAndTerminationSignalsEndTheProgramLikeEscape) {
  enum TAsk { Destroy, Term, Interrupt };
  struct Case { const char* how; TAsk ask; bool bFlying; };
  const Case cases[] = {{"main window destroyed by another client", Destroy, true},
                        {"SIGTERM", Term, true},
                        {"SIGINT", Interrupt, true},
                        {"SIGTERM with the start-up dialog open", Term, false}};
  xcb_connection_t* c = xcb_connect(XDisplayName().c_str(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.how);
    TTempDir dir;
    const pid_t pid = StartProgram(dir, k.bFlying);
    ASSERT_GT(pid, 0);
    xcb_window_t main = 0;
    for (auto until = std::chrono::steady_clock::now() + 90s; !main && std::chrono::steady_clock::now() < until;) {
      std::this_thread::sleep_for(100ms);
      main = FindShownWindow(c, !k.bFlying);
      if (waitpid(pid, nullptr, WNOHANG) == pid) break;
    }
    ASSERT_NE(main, 0u) << "the window never came";
    std::this_thread::sleep_for(1s);  // flying, or the dialog's sound playing
    if (k.ask == Destroy) {
      xcb_destroy_window(c, main);
      xcb_flush(c);
    } else {
      kill(pid, k.ask == Term ? SIGTERM : SIGINT);
    }
    int status = 0;
    bool bEnded = false;
    for (auto until = std::chrono::steady_clock::now() + 20s; !bEnded && std::chrono::steady_clock::now() < until;) {
      bEnded = waitpid(pid, &status, WNOHANG) == pid;
      if (!bEnded) std::this_thread::sleep_for(50ms);
    }
    if (!bEnded) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "still running 20 s later";
      continue;
    }
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_TRUE(WaveFileClosed(dir.Path() + "/out.wav")) << "the sound device was not closed";
  }
  xcb_disconnect(c);
}
