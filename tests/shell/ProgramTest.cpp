// The built program itself, started as a user would.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// What the program says when it cannot reach a display.
const char* const kNoDisplay = "Errore: nessun display raggiungibile.";
}  // namespace

TEST(Program, WithoutADisplaySaysSoAndFails) {
  std::string out;
  int code = RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" + BuiltProgramDir() + "crv44'", out);
  EXPECT_EQ(code, 1);
  EXPECT_NE(out.find(kNoDisplay), std::string::npos) << out;
}

// A Wayland desktop without an X display: the window system is asked whether
// it can open the windows (Qt's own words come first); when it cannot, the
// program says so and ends with code 1 rather than Qt's abort.
TEST(Program, AWaylandDisplayIsLeftToTheWindowSystemAndItsFailureIsNoDisplay) {
  std::string out;
  const int code = RunCommand("env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=crv44-test-wayland timeout -s KILL 60 '" +
                                  BuiltProgramDir() + "crv44'",
                              out);
  const size_t qt = out.find("qt.qpa"), said = out.find(kNoDisplay);
  EXPECT_NE(qt, std::string::npos) << out;
  EXPECT_NE(said, std::string::npos) << out;
  EXPECT_LT(qt, said) << out;
  EXPECT_EQ(code, 1) << out;
}

namespace {
// A local TCP port for an X display "127.0.0.1:n" (port 6000 + n). Listening,
// connections are accepted by the system and never answered; else nothing listens.
class TDeafDisplay {
 public:
  explicit TDeafDisplay(bool listen) {
    m_nSocket = LoopbackDisplaySocket(m_Name);
    if (listen) ::listen(m_nSocket, 8);
    else close(m_nSocket), m_nSocket = -1;
  }
  ~TDeafDisplay() {
    if (m_nSocket >= 0) close(m_nSocket);
  }
  const std::string& Name() const { return m_Name; }

 private:
  int m_nSocket = -1;
  std::string m_Name;
};
}  // namespace

TEST(Program, ADisplayThatDoesNotAnswerIsLikeNoDisplay) {
  for (bool listening : {false, true}) {
    TDeafDisplay display(listening);
    std::string out;
    // Killed if it hangs: a display that never answers must not hold the program.
    int code = RunCommand("env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=" + display.Name() +
                              " timeout -s KILL 60 '" + BuiltProgramDir() + "crv44'",
                          out);
    EXPECT_EQ(code, 1) << display.Name() << (listening ? " (silent)" : " (refusing)") << "\n" << out;
    EXPECT_NE(out.find(kNoDisplay), std::string::npos) << out;
  }
}

namespace {
void WriteScript(const std::string& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}
}  // namespace

// The run command builds what it starts, the program and its data archive, not
// the tests, fuzz helpers and benchmarks (the test command builds those), and
// then starts the program it built.
TEST(Program, TheRunCommandBuildsOnlyTheProgramAndItsData) {
  TTempDir dir;
  const std::string bin = dir.Path() + "/bin", build = dir.Path() + "/build", log = dir.Path() + "/log.txt";
  const std::string jsbsim = dir.Path() + "/cache/jsbsim-1.3.3";
  for (const std::string& d : {bin, build, jsbsim + "/prefix/lib", jsbsim + "/data/aircraft/c172p"})
    std::filesystem::create_directories(d);
  // Stand-ins for the build tool, the package list and the program, each writing down its call.
  WriteScript(bin + "/cmake", "echo \"cmake $*\" >> '" + log + "'");
  WriteScript(bin + "/dpkg-query", "echo 'install ok installed'");
  WriteScript(build + "/crv44", "echo started >> '" + log + "'");
  std::ofstream(jsbsim + "/prefix/lib/libJSBSim.a");
  std::ofstream(jsbsim + "/data/aircraft/c172p/c172p.xml");
  std::string out;
  const int code = RunCommand("PATH='" + bin + "':\"$PATH\" CRV44_BUILD_DIR='" + build + "' CRV44_CACHE_DIR='" +
                                  dir.Path() + "/cache' CRV44_JOBS=3 bash '" + SourceDir() + "/tools/run.sh'",
                              out);
  EXPECT_EQ(code, 0) << out;
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u) << out;
  EXPECT_EQ(lines[0].rfind("cmake -S " + SourceDir(), 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "cmake --build " + build + " -j 3 --target crv44 crv44_archive_file");
  EXPECT_EQ(lines[2], "started");
}
