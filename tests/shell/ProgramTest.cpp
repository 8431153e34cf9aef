// The built program itself, started as a user would.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "TestSupport.h"

namespace {
// Runs a shell command; returns its exit code and what it printed.
int RunCommand(const std::string& command, std::string& output) {
  output.clear();
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  std::array<char, 256> buf;
  while (fgets(buf.data(), buf.size(), p)) output += buf.data();
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

TEST(Program, WithoutADisplaySaysSoAndFails) {
  std::string out;
  int code = RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" + BuiltProgramDir() + "crv44'", out);
  EXPECT_EQ(code, 1);
  EXPECT_NE(out.find("no display"), std::string::npos) << out;
}
