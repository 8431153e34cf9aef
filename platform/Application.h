#pragma once
// The application object and its message loop.
#include <string>

class TApplication {
 public:
  // Creates the GUI application once; later calls do nothing. When Qt cannot
  // reach the window system, pNoWindowSystem (which must not return) is called
  // instead of Qt's abort.
  static void Initialize(int& argc, char** argv, void (*pNoWindowSystem)() = nullptr);
  static bool Initialized();
  // False when Qt could not open its windows: no display named, or an X display
  // that has not answered within 15 s (a dropped or refused connection is
  // tried again for 10 s). Asked before Initialize; the connection that
  // answered is kept until Initialize has Qt's own.
  static bool WindowSystemReachable();
  static void SetTitle(const std::string& title);
  static std::string Title();
  // Runs the message loop until a quit message; returns its exit code.
  static int Run();
  // Handles pending events (a modal loop or a test's wait).
  static void ProcessMessages();
  static int ScreenWidth();
  static int ScreenHeight();
  // Tests pretend another screen size; (0, 0) gives the real one back.
  static void OverrideScreenSize(int width, int height);
  // Shows an exception's message the way the application reports errors.
  static void ShowException(const std::string& message);
};
