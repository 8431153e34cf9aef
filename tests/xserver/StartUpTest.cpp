// Start-ups against an X server that resets whenever its last client leaves
// (Xvfb without -noreset, as xvfb-run starts it), with another client
// connecting and leaving all the while, as a window watcher does, and against
// one that drops every connection for seconds: every start reaches its
// dialog; none aborts, none gives up on the display. At the dialog the
// display probe is gone and the program holds one connection to the display.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "XServer.h"

extern char** environ;

namespace {
using namespace std::chrono_literals;

pid_t StartProgramOn(const std::string& display, const std::string& extraEnv = "") {
  std::vector<std::string> env = {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "ALSOFT_DRIVERS=null",
                                  "ASAN_OPTIONS=detect_leaks=0"};
  if (!extraEnv.empty()) env.push_back(extraEnv);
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
// Waits for the program's first shown window, watching as a client of a
// moment, or for its end; a program still without a window after the limit is
// killed. What happened, as a failure's text ("" when the window showed).
std::string WaitForWindow(pid_t pid, const std::string& display, std::chrono::seconds limit) {
  int status = 0;
  for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
    if (WindowShownBriefly(display)) return "";
    if (waitpid(pid, &status, WNOHANG) == pid)
      return (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                  : "ended with code " + std::to_string(WEXITSTATUS(status))) +
             " before its dialog";
    std::this_thread::sleep_for(20ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return "no dialog within " + std::to_string(limit.count()) + " s";
}

// Ends a program at its dialog with SIGTERM; its exit status, or -1 when it
// was still running 20 s later (it is killed then).
int Terminate(pid_t pid) {
  int status = 0;
  kill(pid, SIGTERM);
  for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(50ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// A display on a local TCP port ("127.0.0.1:n") that drops every connection
// for a while from the first one on, as a resetting server does, and then
// carries each to the X server's own socket.
class TDroppingDisplay {
 public:
  TDroppingDisplay(const std::string& xDisplay, std::chrono::milliseconds dropFor)
      : m_ServerPath("/tmp/.X11-unix/X" + xDisplay.substr(1)), m_DropFor(dropFor) {
    m_nListener = LoopbackDisplaySocket(m_Name);
    listen(m_nListener, 16);
    m_Accepter = std::thread([this] { Accept(); });
  }
  ~TDroppingDisplay() {
    shutdown(m_nListener, SHUT_RDWR);  // wakes the accept
    m_Accepter.join();
    for (int fd : m_Connections) shutdown(fd, SHUT_RDWR);
    for (std::thread& t : m_Carriers) t.join();
    for (int fd : m_Connections) close(fd);
    close(m_nListener);
  }
  const std::string& Name() const { return m_Name; }
  int Dropped() const { return m_nDropped; }

 private:
  void Accept() {
    for (;;) {
      const int c = accept(m_nListener, nullptr, nullptr);
      if (c < 0) {
        if (errno == EINTR) continue;
        return;
      }
      const auto now = std::chrono::steady_clock::now();
      if (!m_bTried) {
        m_bTried = true;
        m_DropUntil = now + m_DropFor;
      }
      if (now < m_DropUntil) {
        close(c);
        ++m_nDropped;
        continue;
      }
      const int s = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un u{};
      u.sun_family = AF_UNIX;
      std::strncpy(u.sun_path, m_ServerPath.c_str(), sizeof u.sun_path - 1);
      if (connect(s, reinterpret_cast<sockaddr*>(&u), sizeof u) != 0) {
        close(c);
        close(s);
        continue;
      }
      m_Connections.insert(m_Connections.end(), {c, s});
      m_Carriers.emplace_back(Carry, c, s);
      m_Carriers.emplace_back(Carry, s, c);
    }
  }
  static void Carry(int from, int to) {
    char buf[65536];
    ssize_t n;
    while ((n = recv(from, buf, sizeof buf, 0)) > 0) {
      for (ssize_t done = 0; done < n;) {
        const ssize_t w = send(to, buf + done, size_t(n - done), MSG_NOSIGNAL);
        if (w <= 0) {
          shutdown(to, SHUT_WR);
          return;
        }
        done += w;
      }
    }
    shutdown(to, SHUT_WR);
  }

  std::string m_ServerPath, m_Name;
  std::chrono::milliseconds m_DropFor;
  int m_nListener = -1;
  bool m_bTried = false;
  std::chrono::steady_clock::time_point m_DropUntil;
  std::atomic<int> m_nDropped{0};
  std::thread m_Accepter;
  std::vector<std::thread> m_Carriers;
  std::vector<int> m_Connections;  // written by the accepting thread, read once it has ended
};

// The processes whose parent is pid.
std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(e.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == pid)
      children.push_back(pid_t(std::stoi(name)));
  }
  return children;
}

// How many of the process's sockets are connected to the X server of display
// (":n"), as their peer's address tells; -1 when its sockets cannot be looked at.
int ConnectionsTo(pid_t pid, const std::string& display) {
  const std::string serverPath = "/tmp/.X11-unix/X" + display.substr(1);
  const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) return -1;
  int n = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    if (std::filesystem::read_symlink(e.path(), ec).string().rfind("socket:", 0) != 0) continue;
    const int fd = int(syscall(SYS_pidfd_getfd, pidfd, std::stoi(e.path().filename().string()), 0));
    if (fd < 0) {
      n = -1;
      break;
    }
    sockaddr_un a{};
    socklen_t len = sizeof a;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0 && a.sun_family == AF_UNIX &&
        len > offsetof(sockaddr_un, sun_path)) {
      // An abstract address starts with a zero byte.
      std::string path(a.sun_path, len - offsetof(sockaddr_un, sun_path));
      if (!path.empty() && path[0] == '\0') path.erase(0, 1);
      if (std::string(path.c_str()) == serverPath) ++n;
    }
    close(fd);
  }
  close(pidfd);
  return n;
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
    const std::string failure = WaitForWindow(pid, display, 60s);
    if (failure.empty()) {
      ++nReached;
      const int status = Terminate(pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    } else {
      ADD_FAILURE() << failure;
    }
  }
  EXPECT_EQ(nReached, kStarts);
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
}

// A server that drops every connection for seconds after the first, as one
// resetting on a loaded machine does, is tried again until it answers.
TEST(StartUp, AServerThatDropsEveryConnectionForSecondsIsReached) {
  TDroppingDisplay display(XDisplayName(), 4s);
  // Shared memory travels beside the connection, which the stand-in cannot carry.
  const pid_t pid = StartProgramOn(display.Name(), "QT_XCB_NO_MITSHM=1");
  ASSERT_GT(pid, 0);
  const std::string failure = WaitForWindow(pid, XDisplayName(), 60s);
  EXPECT_GT(display.Dropped(), 0);
  if (!failure.empty()) FAIL() << failure;
  const int status = Terminate(pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// The probe that found the display answering has ended by the time the dialog
// shows, and with it its connection: the program holds Qt's alone.
TEST(StartUp, AtItsDialogTheProgramHoldsOneConnectionAndNoProbe) {
  const pid_t pid = StartProgramOn(XDisplayName());
  ASSERT_GT(pid, 0);
  const std::string failure = WaitForWindow(pid, XDisplayName(), 60s);
  if (!failure.empty()) FAIL() << failure;
  EXPECT_EQ(ChildrenOf(pid), std::vector<pid_t>{}) << "the display probe still runs";
  EXPECT_EQ(ConnectionsTo(pid, XDisplayName()), 1);
  const int status = Terminate(pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}
