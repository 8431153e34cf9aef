// The built program itself, started as a user would.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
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

// A value of this build's own configuration ("" when absent).
std::string BuiltCacheValue(const std::string& name) {
  std::ifstream in(BuiltProgramDir() + "CMakeCache.txt");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(name + ":", 0) == 0 && line.find('=') != std::string::npos) return line.substr(line.find('=') + 1);
  return "";
}

QJsonObject ReadJson(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(f.readAll()).object();
}

// The targets of a configured build folder, by CMake's own account of it (its
// file API, asked for before the configuration): each one's source folder and
// the targets it needs built first.
struct TTarget {
  std::string SourceDir;
  std::vector<std::string> Needs;
};
std::map<std::string, TTarget> ConfiguredTargets(const std::string& build) {
  namespace fs = std::filesystem;
  const fs::path reply = fs::path(build) / ".cmake/api/v1/reply";
  std::string index;
  if (fs::is_directory(reply))
    for (const auto& e : fs::directory_iterator(reply))
      if (e.path().filename().string().rfind("index-", 0) == 0) index = e.path().string();
  std::map<std::string, TTarget> targets;
  if (index.empty()) return targets;
  const QString model = ReadJson(index)["reply"].toObject()["codemodel-v2"].toObject()["jsonFile"].toString();
  const QJsonArray configs = ReadJson((reply / model.toStdString()).string())["configurations"].toArray();
  if (configs.isEmpty()) return targets;
  std::map<std::string, std::string> names;  // by id
  std::vector<QJsonObject> objects;
  for (const QJsonValue& t : configs[0].toObject()["targets"].toArray()) {
    objects.push_back(ReadJson((reply / t.toObject()["jsonFile"].toString().toStdString()).string()));
    names[objects.back()["id"].toString().toStdString()] = objects.back()["name"].toString().toStdString();
  }
  for (const QJsonObject& o : objects) {
    TTarget& t = targets[o["name"].toString().toStdString()];
    t.SourceDir = o["paths"].toObject()["source"].toString().toStdString();
    for (const QJsonValue& d : o["dependencies"].toArray()) t.Needs.push_back(names[d.toObject()["id"].toString().toStdString()]);
  }
  return targets;
}

// What `cmake --build <folder> ...` builds, by its arguments: the targets
// named and all they need, or every target when none is named.
std::set<std::string> BuiltBy(const std::vector<std::string>& args, const std::map<std::string, TTarget>& targets) {
  std::vector<std::string> asked;
  for (size_t i = 0; i < args.size() && args[i] != "--"; ++i)
    if (args[i] == "--target" || args[i] == "-t")
      while (i + 1 < args.size() && args[i + 1][0] != '-') asked.push_back(args[++i]);
  std::set<std::string> built;
  if (asked.empty() || std::count(asked.begin(), asked.end(), "all")) {
    for (const auto& t : targets) built.insert(t.first);
    return built;
  }
  while (!asked.empty()) {
    const std::string name = asked.back();
    asked.pop_back();
    if (!built.insert(name).second) continue;
    const auto t = targets.find(name);
    if (t != targets.end()) asked.insert(asked.end(), t->second.Needs.begin(), t->second.Needs.end());
  }
  return built;
}
}  // namespace

// The run command leaves the program and its data archive built, not the
// tests, fuzz targets or benchmarks (the test command builds those), and then
// starts the program it built. The configuration is CMake's own, in a folder
// of the test's; what the build step would make is read from it, so any way of
// asking for the program and its data passes.
TEST(Program, TheRunCommandBuildsOnlyTheProgramAndItsData) {
  TTempDir dir;
  const std::string bin = dir.Path() + "/bin", build = dir.Path() + "/build", log = dir.Path() + "/log.txt";
  const std::string cmake = BuiltCacheValue("CMAKE_COMMAND"), jsbsim = BuiltCacheValue("JSBSIM_ROOT");
  ASSERT_FALSE(cmake.empty());
  ASSERT_TRUE(std::filesystem::exists(jsbsim + "/prefix/lib/libJSBSim.a")) << jsbsim;
  for (const std::string& d : {bin, build + "/.cmake/api/v1/query", dir.Path() + "/cache"})
    std::filesystem::create_directories(d);
  std::ofstream(build + "/.cmake/api/v1/query/codemodel-v2");
  std::filesystem::create_directory_symlink(jsbsim, dir.Path() + "/cache/jsbsim-1.3.3");
  // The build tool configures for real and writes down each call, one argument
  // a line; its build step builds nothing. The package list says all is there;
  // the program writes down that it was started.
  WriteScript(bin + "/cmake", "{ echo '--call'; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } >> '" + log +
                                  "'\ncase \" $* \" in *' --build '*) exit 0 ;; esac\nexec '" + cmake + "' \"$@\"");
  WriteScript(bin + "/dpkg-query", "echo 'install ok installed'");
  WriteScript(build + "/crv44", "echo --started >> '" + log + "'");
  std::string out;
  const int code = RunCommand("PATH='" + bin + "':\"$PATH\" CRV44_BUILD_DIR='" + build + "' CRV44_CACHE_DIR='" +
                                  dir.Path() + "/cache' CRV44_JOBS=3 bash '" + SourceDir() + "/tools/run.sh'",
                              out);
  EXPECT_EQ(code, 0) << out;
  std::vector<std::vector<std::string>> calls;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line == "--call" || line == "--started") calls.push_back({line});
    else if (!calls.empty()) calls.back().push_back(line);
  }
  ASSERT_GE(calls.size(), 2u) << out;
  // The program is started last, once; the build before it is of the run's folder.
  EXPECT_EQ(calls.back(), std::vector<std::string>{"--started"}) << out;
  EXPECT_EQ(std::count(calls.begin(), calls.end(), std::vector<std::string>{"--started"}), 1) << out;
  const std::map<std::string, TTarget> targets = ConfiguredTargets(build);
  ASSERT_TRUE(targets.count("crv44") && targets.count("test_shell")) << "no account of the configuration\n" << out;
  std::set<std::string> built;
  for (const auto& call : calls) {
    const auto at = std::find(call.begin(), call.end(), "--build");
    if (at == call.end()) continue;
    EXPECT_TRUE(at + 1 != call.end() && std::filesystem::equivalent(*(at + 1), build)) << "builds elsewhere";
    const std::set<std::string> step = BuiltBy({at + 2, call.end()}, targets);
    built.insert(step.begin(), step.end());
  }
  EXPECT_TRUE(built.count("crv44")) << "the program is not built";
  EXPECT_TRUE(built.count("crv44_archive_file")) << "the data archive is not built";
  std::string extra;
  for (const std::string& name : built) {
    const auto t = targets.find(name);
    const std::string from = t == targets.end() ? "" : t->second.SourceDir;
    if (from.rfind("tests", 0) == 0 || from.rfind("bench", 0) == 0 || from.rfind("fuzz", 0) == 0) extra += " " + name;
  }
  EXPECT_EQ(extra, "") << "built too";
}
