#include "platform/System.h"

#include "platform/Application.h"
#include "platform/SoundSystem.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

std::string UnitName(const char* file) {
  std::string s = file ? file : "";
  size_t slash = s.find_last_of("/\\");
  if (slash != std::string::npos) s = s.substr(slash + 1);
  size_t dot = s.find_last_of('.');
  if (dot != std::string::npos) s = s.substr(0, dot);
  return s;
}

int TSystemSink::ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  std::fprintf(stderr, "%s\n%s\n", caption.c_str(), text.c_str());
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 1;
  QMessageBox box;
  box.setWindowTitle(QString::fromStdString(caption));
  box.setText(QString::fromStdString(text));
  unsigned icon = flags & 0xF0;
  box.setIcon(icon == MB_ICONHAND ? QMessageBox::Critical
              : icon == MB_ICONEXCLAMATION ? QMessageBox::Warning
              : icon == MB_ICONINFORMATION ? QMessageBox::Information
                                           : QMessageBox::NoIcon);
  if (flags & MB_TASKMODAL) box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  return 1;
}

void TSystemSink::Beep(int) { QApplication::beep(); }

void TSystemSink::Exit(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  // No destructors: the scene and sound libraries are not torn down in order.
  // The sound device alone is closed, for a driver that finishes on close.
  CloseOpenSoundDevices();
  _exit(code);
}

void TSystemSink::Quit(int code) {
  // Queued, so that a quit asked for before the loop runs still ends it.
  if (QCoreApplication::instance())
    QTimer::singleShot(0, QCoreApplication::instance(), [code] { QCoreApplication::exit(code); });
}

static TSystemSink s_DefaultSink;
static TSystemSink* s_pSink = &s_DefaultSink;

TSystemSink* SetSystemSink(TSystemSink* pSink) {
  TSystemSink* prev = s_pSink;
  s_pSink = pSink ? pSink : &s_DefaultSink;
  return prev;
}

int MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  return s_pSink->ShowMessageBox(text, caption, flags);
}
void MessageBeep(int type) { s_pSink->Beep(type); }
void ExitProcess(int code) {
  s_pSink->Exit(code);
  _exit(code);  // a sink that returns still ends the process
}
void PostQuitMessage(int code) { s_pSink->Quit(code); }

void FatalAssertUnit(const char* expr, const char* unit) {
  std::string text = std::string("Assertion failed: ") + expr + ", file " + unit;
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  // The user sees why the program stops; an assertion raised while that box
  // is up (its own event loop runs) does not stack another one.
  static bool s_bFailing = false;
  if (!s_bFailing) {
    s_bFailing = true;
    try {
      s_pSink->ShowMessageBox(text, TApplication::Title(), MB_TASKMODAL | MB_ICONHAND);
    } catch (...) {
    }
  }
  std::fflush(stdout);
  std::fflush(stderr);
  CloseOpenSoundDevices();
  // Exit code 1 rather than abort: no core file, and the same in every build.
  _exit(1);
}

void FatalAssert(const char* expr, const char* file) { FatalAssertUnit(expr, UnitName(file).c_str()); }

static uint32_t RealTickCount() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
static uint32_t (*s_pTickSource)() = nullptr;

uint32_t GetTickCount() { return s_pTickSource ? s_pTickSource() : RealTickCount(); }
void SetTickCountSource(uint32_t (*pSource)()) { s_pTickSource = pSource; }

// A linear congruential generator with its own state and 15-bit output, so a
// seed gives the same values on every machine.
static uint32_t s_nRandomState = 1;
int Random15() {
  s_nRandomState = s_nRandomState * 214013u + 2531011u;
  return int((s_nRandomState >> 16) & 0x7FFF);
}
void SeedRandom15(unsigned seed) { s_nRandomState = seed; }
double RandomUnit() { return Random15() / double(RANDOM15_MAX); }

static std::string s_ProgramFolder;

void SetProgramFolder(const std::string& folder) {
  s_ProgramFolder = folder;
  if (!s_ProgramFolder.empty() && s_ProgramFolder.back() != '/') s_ProgramFolder += '/';
}

std::string ProgramFolder() {
  if (!s_ProgramFolder.empty()) return s_ProgramFolder;
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "./";
  std::string dir = exe.parent_path().string();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}
