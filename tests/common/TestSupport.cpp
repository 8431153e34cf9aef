/*
 * Helpers shared by the test programs. They cover recording and printing system sinks, per-run
 * temporary folders handed down through TMPDIR, folder lookups from environment variables set by
 * the test main, a check that a WAV header has been completed, a loopback socket standing in for
 * an X display, and a comparison of a graph against the scene library's own reading of the same
 * text. The run folder must be made after InitGoogleTest, because a death-test child is recognised
 * by its gtest flag.
 */
#include "TestSupport.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoOutput.h>
#include <Inventor/actions/SoWriteAction.h>
#include <Inventor/misc/SoChildList.h>
#include <Inventor/nodes/SoSeparator.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

// Answers 1 as if the box had been accepted, so the code under test goes on.
int TRecordingSink::ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  Boxes.push_back({text, caption, flags});
  return 1;
}
void TRecordingSink::Beep(int type) { Beeps.push_back(type); }
// Throwing instead of ending the process lets a test catch TExitCalled and check the exit code.
void TRecordingSink::Exit(int code) { throw TExitCalled(code); }
void TRecordingSink::Quit(int code) { Quits.push_back(code); }

int LoopbackDisplaySocket(std::string& xName) {
  // The address is zeroed, so port 0 asks the kernel for a free port, and getsockname reads back
  // which one it chose.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), len);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  xName = "127.0.0.1:" + std::to_string(int(ntohs(a.sin_port)) - 6000);
  return fd;
}

TTempDir::TTempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "crv44-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place. If it fails, the path stays empty and the destructor
  // removes nothing.
  char* p = mkdtemp(templ.data());
  m_Path = p ? p : "";
}
TTempDir::~TTempDir() {
  std::error_code ec;
  if (!m_Path.empty()) std::filesystem::remove_all(m_Path, ec);
}

std::string MakeRunTempDir() {
  // A death-test child returns an empty path, so it keeps its parent's TMPDIR and RemoveRunTempDir
  // leaves that folder alone.
  if (!GTEST_FLAG_GET(internal_run_death_test).empty()) return "";
  std::error_code ec;
  std::string outer = std::filesystem::temp_directory_path(ec).string();
  if (ec) outer = "/tmp";
  // A test program run by a test keeps the outermost folder.
  setenv("CRV44_TEST_OUTER_TMPDIR", outer.c_str(), 0);
  std::string templ = outer + "/crv44-run-XXXXXX";
  if (!mkdtemp(templ.data())) return "";
  // Overwriting TMPDIR sends this run's temporary files, and those of its children, into the new
  // folder.
  setenv("TMPDIR", templ.c_str(), 1);
  return templ;
}
void RemoveRunTempDir(const std::string& path) {
  std::error_code ec;
  if (!path.empty()) std::filesystem::remove_all(path, ec);
}

static std::string EnvOr(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}
std::string SourceDir() { return EnvOr("CRV44_SOURCE_DIR", "."); }
std::string BuiltDataDir() { return EnvOr("CRV44_TEST_DATA", "data"); }
std::string OuterTempDir() { return EnvOr("CRV44_TEST_OUTER_TMPDIR", "/tmp"); }
// For a data folder "/build/data" this gives "/build/".
std::string BuiltProgramDir() { return std::filesystem::path(BuiltDataDir()).parent_path().string() + "/"; }

bool WaveFileClosed(const std::string& path) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  // A file that cannot be opened counts as size 0 and so as not closed.
  const long long size = f ? static_cast<long long>(f.tellg()) : 0;
  // 44 bytes is the length of a canonical WAV header.
  if (size < 44) return false;
  unsigned char head[8] = {};
  f.seekg(0);
  f.read(reinterpret_cast<char*>(head), 8);
  // Bytes 4 to 7 hold the little-endian RIFF size. The top byte is widened before shifting so that
  // a value of 128 or more does not overflow int.
  const long long riff = head[4] | head[5] << 8 | head[6] << 16 | (long long)head[7] << 24;
  // A closed 1044-byte file holds 1036 there: the size excludes the "RIFF" tag and the size field
  // itself.
  return std::memcmp(head, "RIFF", 4) == 0 && riff == size - 8;
}

TSystemSink& PrintingSystemSink() {
  class TPrintingSink : public TSystemSink {
   public:
    int ShowMessageBox(const std::string& text, const std::string& caption, unsigned) override {
      std::fprintf(stderr, "[message box] %s: %s\n", caption.c_str(), text.c_str());
      return 1;
    }
    void Beep(int) override {}
  };
  // One static sink serves the whole program and lives until exit.
  static TPrintingSink s_Sink;
  return s_Sink;
}

::testing::AssertionResult ReadAsTheLibraryReads(SoNode* pNode, const std::string& text) {
  if (!pNode) return ::testing::AssertionFailure() << "our reader read nothing";
  SoInput in;
  in.setBuffer(text.data(), text.size());
  // readAll wraps everything it reads in a new separator root.
  SoSeparator* pRoot = SoDB::readAll(&in);
  if (!pRoot) return ::testing::AssertionFailure() << "the library read nothing";
  pRoot->ref();
  // One separator read is the root itself; any other node comes under one.
  SoNode* pRead = pRoot;
  // If our node is a separator, it is compared with that root. Otherwise the library must have
  // read exactly one child, or the comparison is with an empty text.
  if (!pNode->isOfType(SoSeparator::getClassTypeId()))
    pRead = pRoot->getNumChildren() == 1 ? pRoot->getChild(0) : nullptr;
  // The reference is held while the graph is written out and then dropped without deleting, so a
  // node the caller never referenced survives at its earlier count.
  pNode->ref();
  const std::string ours = ComparableGraph(pNode), library = pRead ? ComparableGraph(pRead) : "";
  pNode->unrefNoDelete();
  pRoot->unref();
  if (ours == library) return ::testing::AssertionSuccess();
  // nAt is the first differing byte within the shorter text, or that text's length when one text
  // is a prefix of the other. With nAt 100, both excerpts start at byte 60.
  const size_t nAt = size_t(std::mismatch(ours.begin(), ours.begin() + long(std::min(ours.size(), library.size())),
                                          library.begin()).first - ours.begin());
  const size_t nFrom = nAt > 40 ? nAt - 40 : 0;
  return ::testing::AssertionFailure() << "at byte " << nAt << "\nours:          ..." << ours.substr(nFrom, 120)
                                       << "\nthe library's: ..." << library.substr(nFrom, 120);
}
