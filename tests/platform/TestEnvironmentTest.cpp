// The test programs make their own headless environment, whatever the caller's holds.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Application.h"

// The screen size the test program gives itself; the second test reruns only this test in child
// processes to check that the size holds whatever the caller sets.
TEST(TestEnvironment, IsTheOffscreenPlatformWithA1024x768Screen) {
  EXPECT_EQ(TApplication::ScreenWidth(), 1024);
  EXPECT_EQ(TApplication::ScreenHeight(), 768);
}

TEST(TestEnvironment, DoesNotDependOnTheCallersQtSettings) {
  const char* settings[] = {"QT_QPA_PLATFORM=offscreen", "QT_QPA_PLATFORM=xcb DISPLAY="};
  // Each run starts the program's own executable, found through /proc/self/exe, with the given Qt
  // variables set by env.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  for (const char* s : settings) {
    const std::string command = std::string("env ") + s + " '" + self +
                                "' --gtest_filter=TestEnvironment.IsTheOffscreenPlatformWithA1024x768Screen"
                                " >/dev/null 2>&1";
    // std::system returns a wait status, so a case passes only when the child exited normally with
    // code 0; a crash or a signal fails it too.
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << s;
  }
}
