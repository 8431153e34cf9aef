#include "TestSupport.h"

#include <Inventor/SoOutput.h>
#include <Inventor/actions/SoWriteAction.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

int TRecordingSink::ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  Boxes.push_back({text, caption, flags});
  return 1;
}
void TRecordingSink::Beep(int type) { Beeps.push_back(type); }
void TRecordingSink::Exit(int code) { throw TExitCalled(code); }
void TRecordingSink::Quit(int code) { Quits.push_back(code); }

TTempDir::TTempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "crv44-test-XXXXXX").string();
  char* p = mkdtemp(templ.data());
  m_Path = p ? p : "";
}
TTempDir::~TTempDir() {
  std::error_code ec;
  if (!m_Path.empty()) std::filesystem::remove_all(m_Path, ec);
}

static std::string EnvOr(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}
std::string SourceDir() { return EnvOr("CRV44_SOURCE_DIR", "."); }
std::string BuiltDataDir() { return EnvOr("CRV44_TEST_DATA", "data"); }
std::string BuiltProgramDir() { return std::filesystem::path(BuiltDataDir()).parent_path().string() + "/"; }

TSystemSink& PrintingSystemSink() {
  class TPrintingSink : public TSystemSink {
   public:
    int ShowMessageBox(const std::string& text, const std::string& caption, unsigned) override {
      std::fprintf(stderr, "[message box] %s: %s\n", caption.c_str(), text.c_str());
      return 1;
    }
    void Beep(int) override {}
  };
  static TPrintingSink s_Sink;
  return s_Sink;
}

std::string WrittenScene(SoNode* pNode) {
  SoOutput out;
  out.setBuffer(malloc(1024), 1024, realloc);
  SoWriteAction write(&out);
  write.apply(pNode);
  void* pBuf = nullptr;
  size_t nSize = 0;
  out.getBuffer(pBuf, nSize);
  const std::string text(static_cast<const char*>(pBuf), nSize);
  free(pBuf);
  return text;
}
