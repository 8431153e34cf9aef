#pragma once
// Operating-system services the simulator relies on: fatal assertions, message
// boxes, beeps, process exit and quit, the tick count and the shared random
// generator. Tests replace the sink to see boxes and exit codes.
#include <cstdint>
#include <string>

// A failed assertion names the expression and the source file without its extension.
#define KX_ASSERT(expr) ((expr) ? (void)0 : ::FatalAssert(#expr, __FILE__))
// For the few checks that name another unit than the file they stand in.
#define KX_ASSERT_IN(expr, unit) ((expr) ? (void)0 : ::FatalAssertUnit(#expr, unit))

[[noreturn]] void FatalAssert(const char* expr, const char* file);
[[noreturn]] void FatalAssertUnit(const char* expr, const char* unit);
// "dir/TSceneManager.cpp" -> "TSceneManager".
std::string UnitName(const char* file);

// Message box styles the system uses.
enum : unsigned {
  MB_OK = 0x0000,
  MB_ICONHAND = 0x0010,
  MB_ICONSTOP = MB_ICONHAND,
  MB_ICONEXCLAMATION = 0x0030,
  MB_ICONINFORMATION = 0x0040,
  MB_SYSTEMMODAL = 0x1000,
  MB_TASKMODAL = 0x2000,
};

// Where boxes, beeps, exits and quit requests go. The default shows a real
// message box and ends the process; tests install a recorder.
class TSystemSink {
 public:
  virtual ~TSystemSink() = default;
  virtual int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags);
  virtual void Beep(int type);
  // Ends the process at once with this code (no destructors run). A recorder
  // may throw instead to unwind the test.
  virtual void Exit(int code);
  // Asks the message loop to end with this code.
  virtual void Quit(int code);
};

// Installs a sink (nullptr restores the default); returns the previous one.
TSystemSink* SetSystemSink(TSystemSink* pSink);

int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
void MessageBeep(int type);
[[noreturn]] void ExitProcess(int code);
void PostQuitMessage(int code);

// Milliseconds since an arbitrary start; 32 bits, wraps like the system's.
uint32_t GetTickCount();
// Tests may drive the clock; nullptr restores the real one.
void SetTickCountSource(uint32_t (*pSource)());

// The shared generator: 0..32767, seeded by the program, independent of the C library's rand().
const int RANDOM15_MAX = 32767;
int Random15();
void SeedRandom15(unsigned seed);
// Random15() / 32767: 0 and 1 both occur.
double RandomUnit();

// Folder of the running executable, ending in '/'.
std::string ProgramFolder();
// Tests that run from elsewhere name the folder the program would stand in; "" restores.
void SetProgramFolder(const std::string& folder);
