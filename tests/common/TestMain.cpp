// Every test program runs inside one GUI application on Qt's offscreen platform.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "platform/Application.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Death tests fork; "threadsafe" re-runs the binary, which suits a GUI process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TApplication::Initialize(argc, argv);
  int result = RUN_ALL_TESTS();
  // The scene library and the windows are never torn down in order, as in the program.
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(result);
}
