#pragma once
// Shared by the fuzz targets: a box or an exit from the code under test is a
// finding, so it aborts and libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/System.h"

class TFuzzSink : public TSystemSink {
 public:
  int ShowMessageBox(const std::string& text, const std::string& caption, unsigned) override {
    std::fprintf(stderr, "message box: %s: %s\n", caption.c_str(), text.c_str());
    std::abort();
  }
  void Beep(int) override {}
  void Exit(int code) override {
    std::fprintf(stderr, "exit %d\n", code);
    std::abort();
  }
  void Quit(int) override {}
};

inline void InstallFuzzSink() {
  static TFuzzSink s_Sink;
  SetSystemSink(&s_Sink);
}
