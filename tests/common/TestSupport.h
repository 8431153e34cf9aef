#pragma once
// Helpers shared by the test programs.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/System.h"
#include "tests/common/GraphText.h"

class SoNode;

// Thrown by TRecordingSink when the code under test ends the process.
struct TExitCalled : std::runtime_error {
  int nCode;
  explicit TExitCalled(int code) : std::runtime_error("exit"), nCode(code) {}
};

// Records boxes, beeps and quit requests; an exit throws TExitCalled.
class TRecordingSink : public TSystemSink {
 public:
  struct TBox { std::string Text, Caption; unsigned Flags; };
  std::vector<TBox> Boxes;
  std::vector<int> Beeps;
  std::vector<int> Quits;
  int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
  void Beep(int type) override;
  void Exit(int code) override;
  void Quit(int code) override;
};

// Installs a recorder for the scope of a test.
class TScopedSink {
 public:
  TScopedSink() : m_pPrev(SetSystemSink(&Sink)) {}
  ~TScopedSink() { SetSystemSink(m_pPrev); }
  TRecordingSink Sink;
 private:
  TSystemSink* m_pPrev;
};

// A fresh temporary folder, removed with its contents at scope end.
class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  const std::string& Path() const { return m_Path; }
 private:
  std::string m_Path;
};

// A folder of this run of a test program's own, inside the temporary folder
// it was given, with TMPDIR pointing at it: the temporary files of the run,
// of its death-test children and of its child processes (which end without
// running destructors) all go with it. A death-test child keeps its parent's
// and gets an empty path. Called after InitGoogleTest, before any test.
std::string MakeRunTempDir();
// Removes that folder with its contents (nothing for an empty path).
void RemoveRunTempDir(const std::string& path);
// The temporary folder the outermost run was given, for files meant to
// outlive the run (the pictures a failed check leaves to look at).
std::string OuterTempDir();

// The source tree and the built data folder, as the test command sets them.
std::string SourceDir();
std::string BuiltDataDir();
// The folder the built program stands in (the one holding data/).
std::string BuiltProgramDir();

// Whether a WAV file's header holds its real length, as OpenAL's wave driver
// writes it only when the device closes.
bool WaveFileClosed(const std::string& path);

// A TCP socket bound to a free loopback port, not yet listening, and in
// xName the X display ("127.0.0.1:n", port 6000 + n) that reaches it.
int LoopbackDisplaySocket(std::string& xName);

// The system sink of a test program: a box no one can answer would hang the
// run, so it is printed and the run goes on.
TSystemSink& PrintingSystemSink();


// Whether a graph is the one the scene library's own reader (SoInput and
// SoDB::readAll) makes of a text holding one node: written alike, and sharing
// its nodes alike (after a name defined twice, the written text does not say
// which node a USE means).
::testing::AssertionResult ReadAsTheLibraryReads(SoNode* pNode, const std::string& text);
