// Every test program runs inside one GUI application on Qt's offscreen platform.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "TestSupport.h"
#include "platform/Application.h"
#include "platform/System.h"

int main(int argc, char** argv) {
  // The headless platform, its 1024 x 768 screen and the silent sound device,
  // whatever the caller's environment holds: the tests are written for them.
  // A test that needs an X display starts its child under Xvfb with CRV44_TEST_QPA=xcb.
  const char* qpa = std::getenv("CRV44_TEST_QPA");
  setenv("QT_QPA_PLATFORM", qpa && *qpa ? qpa : "offscreen:configfile=" CRV44_TEST_SCREEN, 1);
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  setenv("ALSOFT_DRIVERS", "null", 1);
  setenv("JSBSIM_DEBUG", "0", 0);
  setenv("CRV44_TEST_DATA", CRV44_TEST_DATA_DIR, 0);
  setenv("CRV44_SOURCE_DIR", CRV44_TEST_SOURCE_DIR, 0);
  SetSystemSink(&PrintingSystemSink());
  ::testing::InitGoogleTest(&argc, argv);
  const std::string tempDir = MakeRunTempDir();
  // Death tests fork; "threadsafe" re-runs the binary, which suits a GUI process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Listing the tests needs no windows (and may run where there is no screen).
  if (!GTEST_FLAG_GET(list_tests)) TApplication::Initialize(argc, argv);
  int result = RUN_ALL_TESTS();
  // The scene library and the windows are never torn down in order, as in the program.
  std::fflush(stdout);
  std::fflush(stderr);
  RemoveRunTempDir(tempDir);
  _exit(result);
}
