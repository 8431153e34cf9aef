// The EGL paths forced in turn, each in a child process: every path this
// machine offers draws the same frame, and one that cannot work ends the
// start-up with a box that gives the reason for each path tried.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <Inventor/SoOffscreenRenderer.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoCube.h>
#include <Inventor/nodes/SoDirectionalLight.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoRotationXYZ.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSphere.h>
#include <Inventor/nodes/SoTexture2.h>
#include <Inventor/nodes/SoTranslation.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "StartedSimulator.h"
#include "TestSupport.h"
#include "platform/CoinSystem.h"
#include "platform/EglChoice.h"
#include "shell/TFormRenderer.h"

namespace {

const char* const kFrameVariable = "CRV44_EGL_TEST_FRAME";
const int kW = 96, kH = 72;

// A lit cube, textured red and yellow, seen through a half-transparent sphere.
SoSeparator* MakeScene() {
  SoSeparator* scene = new SoSeparator;
  SoPerspectiveCamera* cam = new SoPerspectiveCamera;
  cam->position.setValue(0, 0, 6);
  scene->addChild(cam);
  scene->addChild(new SoDirectionalLight);
  SoRotationXYZ* turn = new SoRotationXYZ;
  turn->axis = SoRotationXYZ::Y;
  turn->angle = 0.6f;
  scene->addChild(turn);
  SoSeparator* box = new SoSeparator;
  scene->addChild(box);
  SoMaterial* white = new SoMaterial;
  white->diffuseColor.setValue(0.9f, 0.9f, 0.9f);
  box->addChild(white);
  // A 2 x 2 checker of red and yellow: texturing must work on every path.
  const unsigned char checker[] = {255, 0, 0, 255, 255, 0, 255, 255, 0, 255, 0, 0};
  SoTexture2* texture = new SoTexture2;
  texture->image.setValue(SbVec2s(2, 2), 3, checker);
  texture->model = SoTexture2::MODULATE;
  box->addChild(texture);
  box->addChild(new SoCube);
  SoTranslation* forward = new SoTranslation;
  forward->translation.setValue(0.8f, 0.3f, 1.5f);
  scene->addChild(forward);
  SoMaterial* glass = new SoMaterial;
  glass->diffuseColor.setValue(0.1f, 0.3f, 0.9f);
  glass->transparency = 0.5f;
  scene->addChild(glass);
  scene->addChild(new SoSphere);
  return scene;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs this test program's disabled test `name` with the environment `env`
// (and under `wrapper`, when given); returns its output and exit status.
std::string RunChild(const std::string& name, const std::string& env, const std::string& wrapper,
                     const std::string& folder, int& status) {
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string out = folder + "/output.txt";
  const std::string command = wrapper + " env -u CRV44_EGL_PATH " + env + " '" + exe +
                              "' --gtest_also_run_disabled_tests --gtest_filter=EglPath.DISABLED_" + name + " > '" +
                              out + "' 2>&1";
  status = std::system(command.c_str());
  return ReadFile(out);
}

std::string StartUpLine(const std::string& output) {
  const size_t at = output.find("CRV44: OpenGL con EGL ");
  return at == std::string::npos ? std::string() : output.substr(at, output.find('\n', at) - at);
}

}  // namespace

// Not run by itself: renders the scene with the 3-D view on the path the
// environment forces, checks it against the scene library's own renderer
// (on the same display) and writes the frame to the file kFrameVariable names.
TEST(EglPath, DISABLED_RenderScene) {
  const char* pFile = std::getenv(kFrameVariable);
  ASSERT_NE(pFile, nullptr);
  std::string error;
  ASSERT_TRUE(InitCoinSystem(&error)) << error;
  SoSeparator* scene = MakeScene();
  scene->ref();
  // The display each renderer draws on.
  std::vector<EGLDisplay> displays;
  SoCallback* probe = new SoCallback;
  probe->setCallback(
      [](void* p, SoAction* a) {
        if (a->isOfType(SoGLRenderAction::getClassTypeId()))
          static_cast<std::vector<EGLDisplay>*>(p)->push_back(eglGetCurrentDisplay());
      },
      &displays);
  scene->insertChild(probe, 0);
  TFormRendererMT r(nullptr, kW, kH);
  r.FormCreate();
  r.SetBackgroundColor(SbColor(0.2f, 0.3f, 0.1f));
  r.GetRoot()->addChild(scene);
  r.Render();
  const TBitmap* frame = r.GetFrame();
  const std::vector<EGLDisplay> viewDisplays = displays;
  displays.clear();

  SoOffscreenRenderer coin(SbViewportRegion(kW, kH));
  coin.setComponents(SoOffscreenRenderer::RGB);
  coin.setBackgroundColor(SbColor(0.2f, 0.3f, 0.1f));
  coin.getGLRenderAction()->setTransparencyType(SoGLRenderAction::SORTED_OBJECT_SORTED_TRIANGLE_BLEND);
  ASSERT_TRUE(coin.render(r.GetRoot()));
  const unsigned char* buf = coin.getBuffer();
  std::vector<unsigned char> rgb;
  int off = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const TColor c = frame->Pixel(x, y);
      const unsigned char* p = buf + (size_t(kH - 1 - y) * kW + x) * 3;
      off += std::abs(GetRValue(c) - p[0]) > 3 || std::abs(GetGValue(c) - p[1]) > 3 || std::abs(GetBValue(c) - p[2]) > 3;
      rgb.insert(rgb.end(), {uint8_t(GetRValue(c)), uint8_t(GetGValue(c)), uint8_t(GetBValue(c))});
    }
  EXPECT_EQ(off, 0) << "the view and the scene library's renderer differ";
  // Both on the one display of the path forced; Mesa hands out one handle per platform and native display.
  ASSERT_FALSE(viewDisplays.empty());
  ASSERT_FALSE(displays.empty());
  for (EGLDisplay d : displays) EXPECT_EQ(d, viewDisplays[0]);
  for (EGLDisplay d : viewDisplays) EXPECT_EQ(d, viewDisplays[0]);
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  const EGLDisplay surfaceless = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EXPECT_EQ(viewDisplays[0] == surfaceless, std::string(std::getenv(kEglPathVariable)) == "surfaceless");
  std::ofstream(pFile, std::ios::binary).write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
  scene->unref();
}

TEST(EglPath, EveryForcedPathDrawsTheSameFrame) {
  struct TagPath {
    const char* Name;
    const char* Wrapper;  // the window system's display is Xvfb's
    const char* Env;
  };
  // Server numbers start apart for each run, so that runs side by side do not race for one.
  const std::string xvfb =
      "xvfb-run -a -n " + std::to_string(100 + getpid() % 800) + " -s '-screen 0 1024x768x24'";
  const TagPath paths[] = {
      {"device", "", ""},
      {"surfaceless", "", ""},
      {"window", xvfb.c_str(), "CRV44_TEST_QPA=xcb"},
  };
  TTempDir dir;
  std::vector<std::string> frames;
  for (const TagPath& p : paths) {
    SCOPED_TRACE(p.Name);
    const std::string file = dir.Path() + "/" + p.Name + ".rgb";
    int status = 0;
    const std::string output = RunChild("RenderScene",
                                        std::string(kEglPathVariable) + "=" + p.Name + " " + kFrameVariable + "='" +
                                            file + "' " + p.Env,
                                        p.Wrapper, dir.Path(), status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    const std::string line = StartUpLine(output);
    EXPECT_EQ(line.rfind(std::string("CRV44: OpenGL con EGL ") + p.Name, 0), 0u) << output;
    if (IsSoftwareRenderer(line)) {
      EXPECT_NE(line.find("rendering software"), std::string::npos) << line;
    }
    frames.push_back(ReadFile(file));
    ASSERT_EQ(frames.back().size(), size_t(kW) * kH * 3);
  }
  // The frame shows the scene: the checker's red and yellow, lit, and the blend through the glass.
  int lit = 0, yellowish = 0, blended = 0;
  for (size_t i = 0; i < frames[0].size(); i += 3) {
    const int r = uint8_t(frames[0][i]), g = uint8_t(frames[0][i + 1]), b = uint8_t(frames[0][i + 2]);
    lit += r > 100 && b < 60 && g < 60;
    yellowish += r > 100 && g > 60 && b < 40;
    blended += r > 60 && b > 60;
  }
  EXPECT_GT(lit, 50);
  EXPECT_GT(yellowish, 50);
  EXPECT_GT(blended, 20);
  for (size_t f = 1; f < frames.size(); ++f) {
    int off = 0;
    for (size_t i = 0; i < frames[0].size(); ++i) off += std::abs(int(uint8_t(frames[f][i])) - uint8_t(frames[0][i])) > 3;
    EXPECT_EQ(off, 0) << paths[f].Name << " against " << paths[0].Name;
  }
}

// Not run by itself: the program's start-up, on whatever EGL the environment leaves it.
TEST(EglPath, DISABLED_StartUp) { StartUpAndExit(BuiltProgramDir()); }

TEST(EglPath, NoContextEndsTheStartUpWithTheReasonForEachPathTried) {
  struct TagCase {
    const char* Name;
    std::string Env;
    std::vector<std::string> Lines;  // the box's lines after its first, each starting so
  };
  // With no EGL driver to hand out, the dispatch library finds no display on any path.
  const std::string noDriver = "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/egl_vendor.json";
  const TagCase cases[] = {
      {"window under the offscreen platform", "CRV44_EGL_PATH=window",
       {"window: la piattaforma a finestre \"offscreen\" non ha un display X11"}},
      {"a path of an unknown name", "CRV44_EGL_PATH=vulkan",
       {"CRV44_EGL_PATH=\"vulkan\": percorso sconosciuto (device, surfaceless o window)"}},
      {"no EGL driver", noDriver, {"device: ", "surfaceless: ", "window: "}},
      {"device forced with no EGL driver", noDriver + " CRV44_EGL_PATH=device", {"device: "}},
  };
  TTempDir dir;
  for (const TagCase& c : cases) {
    SCOPED_TRACE(c.Name);
    int status = 0;
    const std::string output = RunChild("StartUp", c.Env, "", dir.Path(), status);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
    EXPECT_EQ(output.find("start-up went through"), std::string::npos);
    const std::string head = "[message box]  CRV44:: Errore: OpenGL non disponibile: "
                             "impossibile creare un contesto di rendering fuori schermo (EGL).\n";
    const size_t at = output.find(head);
    ASSERT_NE(at, std::string::npos) << output;
    size_t line = at + head.size();
    for (const std::string& expected : c.Lines) {
      const size_t end = output.find('\n', line);
      const std::string text = output.substr(line, end - line);
      EXPECT_EQ(text.rfind("  " + expected, 0), 0u) << text;
      if (expected.back() == ' ') {
        EXPECT_GT(text.size(), expected.size() + 2) << "a reason follows the path";
      }
      line = end + 1;
    }
    EXPECT_EQ(output.substr(line, 1), "\n") << "one line per path tried, no more";
  }
}
