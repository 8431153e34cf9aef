// The test programs that need a real window system start their own X server
// (Xvfb, 1024 x 768, 24 bits) and run on Qt's X platform over it.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "TestSupport.h"
#include "XServer.h"
#include "platform/Application.h"
#include "platform/System.h"

namespace {
// The display main starts, which every test reads through XDisplayName(); it is empty until then.
std::string s_Display;
}  // namespace

std::string StartXServer(pid_t& pid, bool bResetWhenEmpty, const std::string& screen) {
  int fds[2];
  // Xvfb writes its chosen display number to the pipe's write end (-displayfd), and the parent
  // reads it from the read end.
  if (pipe(fds) != 0) return "";
  pid = fork();
  if (pid < 0) return "";
  if (pid == 0) {
    // The server goes with the test program, however that ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    // Without bResetWhenEmpty the list ends with -noreset; with it, the null in that place ends
    // the list early, so Xvfb keeps its default reset.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
           bResetWhenEmpty ? static_cast<char*>(nullptr) : "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // Reads one byte at a time until a newline, an error, end of file, or 20 s with nothing to read;
  // "1\n" gives ":1".
  while (poll(&p, 1, 20000) > 0) {
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  return number.empty() ? "" : ":" + number;
}

const std::string& XDisplayName() { return s_Display; }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no server, so it returns before one is started.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  const std::string tempDir = MakeRunTempDir();
  pid_t server = -1;
  s_Display = StartXServer(server, false);
  if (s_Display.empty()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    RemoveRunTempDir(tempDir);
    return 1;
  }
  setenv("DISPLAY", s_Display.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  setenv("ALSOFT_DRIVERS", "null", 1);
  // With 0 as the last argument, a value already in the environment is kept for these three; the
  // ones above are always overwritten.
  setenv("JSBSIM_DEBUG", "0", 0);
  setenv("CRV44_TEST_DATA", CRV44_TEST_DATA_DIR, 0);
  setenv("CRV44_SOURCE_DIR", CRV44_TEST_SOURCE_DIR, 0);
  SetSystemSink(&PrintingSystemSink());
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TApplication::Initialize(argc, argv);
  const int result = RUN_ALL_TESTS();
  std::fflush(stdout);
  std::fflush(stderr);
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  RemoveRunTempDir(tempDir);
  // _exit skips static destructors and the flushing of stdio, which is why both streams are
  // flushed by hand above.
  _exit(result);
}
