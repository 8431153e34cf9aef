// The 3-D view's read-back: what it uses on a context, what it asks the
// driver for, and that every way of reading gives the same frame in the
// window's pixel layout.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoCube.h>
#include <Inventor/nodes/SoLightModel.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTranslation.h>
#include <EGL/egl.h>
#include <GL/glext.h>
#include <dlfcn.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "RasteriserFence.h"
#include "platform/CoinSystem.h"
#include "platform/EglChoice.h"
#include "platform/OffscreenView.h"
#include "platform/RasteriserThreads.h"

namespace {
// The pixel formats every read-back of this program asked the driver for.
std::vector<GLenum> g_ReadFormats;
// The flushes this program asked for.
int g_nFlushes = 0;
// While set, making any context current but this one fails.
EGLContext g_OnlyContext = EGL_NO_CONTEXT;
// A frame goes to the rasteriser with a flush before its fence and one after.
const int kHandOverFlushes = 2;

// A scene, referenced, seen unlit through a camera two units high at x looking
// down the z axis, for shapes in base colours.
SoSeparator* UnlitScene(int w, int h, float x) {
  SoSeparator* scene = new SoSeparator;
  scene->ref();
  SoOrthographicCamera* cam = new SoOrthographicCamera;
  cam->height = 2;
  cam->aspectRatio = float(w) / h;
  cam->position.setValue(x, 0, 5);
  scene->addChild(cam);
  SoLightModel* unlit = new SoLightModel;
  unlit->model = SoLightModel::BASE_COLOR;
  scene->addChild(unlit);
  return scene;
}

// The colour of a 32-bit window pixel (alpha highest, blue lowest).
SbColor ColourOfPixel(uint32_t c) {
  return SbColor(float((c >> 16) & 0xFF) / 255, float((c >> 8) & 0xFF) / 255, float(c & 0xFF) / 255);
}

bool AllPixelsAre(const std::vector<uint8_t>& frame, uint32_t c) {
  for (size_t i = 0; i < frame.size(); i += 4)
    if (std::memcmp(&frame[i], &c, 4) != 0) return false;
  return true;
}
}  // namespace

extern "C" void APIENTRY glFlush() {
  using TFlush = void(APIENTRY*)();
  static const auto s_pDriver = reinterpret_cast<TFlush>(dlsym(RTLD_NEXT, "glFlush"));
  ++g_nFlushes;
  s_pDriver();
}

extern "C" EGLBoolean EGLAPIENTRY eglMakeCurrent(EGLDisplay d, EGLSurface draw, EGLSurface read, EGLContext c) {
  using TMakeCurrent = EGLBoolean(EGLAPIENTRY*)(EGLDisplay, EGLSurface, EGLSurface, EGLContext);
  static const auto s_pDriver = reinterpret_cast<TMakeCurrent>(dlsym(RTLD_NEXT, "eglMakeCurrent"));
  if (g_OnlyContext != EGL_NO_CONTEXT && c != EGL_NO_CONTEXT && c != g_OnlyContext) return EGL_FALSE;
  return s_pDriver(d, draw, read, c);
}

// Stands in front of the driver's glReadPixels for the whole test program:
// notes the format asked for, then reads as the driver does.
extern "C" void APIENTRY glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                                      void* pixels) {
  using TReadPixels = void(APIENTRY*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
  static const auto s_pDriver = reinterpret_cast<TReadPixels>(dlsym(RTLD_NEXT, "glReadPixels"));
  g_ReadFormats.push_back(format);
  s_pDriver(x, y, width, height, format, type, pixels);
}

TEST(OffscreenView, ReadBackFollowsTheVersionAndExtensionsTheContextReports) {
  struct TagCase {
    const char* Version;
    const char* Extensions;
    bool Bgra, TopFirst, Fence;
  };
  const TagCase cases[] = {
      {"4.5 (Compatibility Profile) Mesa 22.3.6", "GL_ARB_multisample GL_MESA_pack_invert GL_MESA_window_pos", true, true,
       true},
      {"4.6.0 NVIDIA 535.129.03", nullptr, true, false, true},
      {"3.2.0", "", true, false, true},
      {"3.1 Mesa", "GL_ARB_sync GL_MESA_pack_invert", true, true, true},
      {"3.1 Mesa", "GL_ARB_sync_objects", true, false, false},
      {"2.1 Mesa 7.0.4", "GL_MESA_pack_invert", true, true, false},
      {"10.0", "", true, false, true},
      {"2.0", "GL_MESA_pack_invert_extra GL_ARB_pixel_buffer_object", true, false, false},
      {"1.2.1", "", true, false, false},
      {"1.1 Mesa", "GL_EXT_bgra GL_MESA_pack_invert", false, true, false},
      {"OpenGL ES 3.2", "GL_MESA_pack_invert GL_ARB_sync", false, false, false},
      {nullptr, nullptr, false, false, false},
  };
  for (const TagCase& c : cases) {
    const TagReadBack r = ReadBackFor(c.Version, c.Extensions);
    const std::string what = std::string(c.Version ? c.Version : "null") + " / " + (c.Extensions ? c.Extensions : "null");
    EXPECT_EQ(r.Bgra, c.Bgra) << what;
    EXPECT_EQ(r.TopFirst, c.TopFirst) << what;
    EXPECT_EQ(r.Fence, c.Fence) << what;
  }
}

// A known colour on the left half and the background on the right, read back
// straight into an image, top row first, and into the view's own memory with
// and without BGRA reads (a context that lacks them is never asked for them).
TEST(OffscreenView, EveryReadBackGivesTheSameFrameInTheWindowsLayout) {
  ASSERT_TRUE(InitCoinSystem());
  const int w = 40, h = 30;
  // The cube's right face on the middle column.
  SoSeparator* scene = UnlitScene(w, h, 1.0f);
  SoBaseColor* colour = new SoBaseColor;
  colour->rgb.setValue(1.0f, 0.5f, 0.0f);
  scene->addChild(colour);
  SoCube* cube = new SoCube;
  cube->width = 2;
  cube->height = 4;
  scene->addChild(cube);
  // The lower half of the picture a shade darker, so rows read upside down show.
  SoSeparator* lower = new SoSeparator;
  SoBaseColor* dark = new SoBaseColor;
  dark->rgb.setValue(0.5f, 0.25f, 0.0f);
  lower->addChild(dark);
  SoTranslation* down = new SoTranslation;
  down->translation.setValue(0.0f, -1.0f, 0.0f);
  lower->addChild(down);
  SoCube* bottom = new SoCube;
  bottom->width = 2;
  bottom->height = 2;
  bottom->depth = 4;  // in front of the first cube
  lower->addChild(bottom);
  scene->addChild(lower);

  const TagReadBack limits[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  std::vector<std::vector<uint8_t>> frames;  // rows top first
  for (const TagReadBack& limit : limits) {
    TOffscreenView view(w, h, limit);
    ASSERT_TRUE(view.Ok());
    EXPECT_EQ(view.ReadBack().Bgra, limit.Bgra) << "Mesa reads BGRA";
    EXPECT_EQ(view.ReadBack().TopFirst, limit.TopFirst) << "Mesa reads top row first";
    EXPECT_EQ(view.ReadsStraight(), limit.Bgra && limit.TopFirst);
    view.SetBackgroundColor(SbColor(0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(view.Start(scene));
    g_ReadFormats.clear();
    std::vector<uint8_t> frame(size_t(w) * h * 4);
    if (view.ReadsStraight()) {
      ASSERT_TRUE(view.ReadInto(frame.data()));
    } else {
      EXPECT_FALSE(view.ReadInto(frame.data())) << "only a view that reads straight reads into an image";
      const uint8_t* p = view.ReadPixels();
      ASSERT_NE(p, nullptr);
      for (int y = 0; y < h; ++y) std::memcpy(&frame[size_t(y) * w * 4], p + size_t(h - 1 - y) * w * 4, size_t(w) * 4);
    }
    EXPECT_FALSE(view.Pending());
    EXPECT_EQ(view.ReadPixels(), nullptr) << "a frame is read back once";
    ASSERT_EQ(g_ReadFormats.size(), 1u);
    EXPECT_EQ(g_ReadFormats[0], GLenum(limit.Bgra ? GL_BGRA : GL_RGBA)) << limit.Bgra << limit.TopFirst;
    frames.push_back(frame);
  }
  // 32-bit pixels, alpha highest and blue lowest: the cube orange above, darker
  // below, the background blue, all opaque.
  auto pixel = [&](const std::vector<uint8_t>& f, int x, int y) {
    uint32_t v;
    std::memcpy(&v, &f[(size_t(y) * w + x) * 4], 4);
    return v;
  };
  const uint32_t orange = pixel(frames[0], 5, 3), darker = pixel(frames[0], 5, h - 4), blue = pixel(frames[0], 35, 15);
  EXPECT_EQ(orange & 0xFFFF00FFu, 0xFFFF0000u) << std::hex << orange;
  EXPECT_NEAR(double((orange >> 8) & 0xFF), 127.5, 1.0) << std::hex << orange;
  EXPECT_NEAR(double((darker >> 16) & 0xFF), 127.5, 1.0) << std::hex << darker;
  EXPECT_EQ(blue, 0xFF0000FFu) << std::hex << blue;
  for (size_t i = 1; i < frames.size(); ++i) EXPECT_TRUE(frames[i] == frames[0]) << "read-back " << i;
  scene->unref();
}

// Done asks the driver's fence without waiting: a frame the rasteriser is
// still drawing is not done, and is read all the same when the caller must
// have it; where the context has no fences every started frame counts as done.
TEST(OffscreenView, DoneAsksTheRasteriserWithoutWaitingAndAFrameIsReadWheneverAsked) {
  ASSERT_TRUE(InitCoinSystem());
  SoSeparator* scene = new SoSeparator;
  scene->ref();
  scene->addChild(new SoOrthographicCamera);
  const int w = 16, h = 12;
  const uint32_t colours[] = {0xFF0000FFu, 0xFF00FF00u};  // blue, green
  auto background = ColourOfPixel;
  auto allOf = AllPixelsAre;
  {
    TOffscreenView view(w, h);
    ASSERT_TRUE(view.Ok());
    ASSERT_TRUE(view.ReadBack().Fence) << "Mesa has fences";
    std::vector<uint8_t> frame(size_t(w) * h * 4);
    FenceQueries() = {};
    EXPECT_FALSE(view.Done()) << "nothing started";

    // Held busy: never done, and read when asked, waiting for it.
    HoldRasteriserFences(true);
    view.SetBackgroundColor(background(colours[0]));
    ASSERT_TRUE(view.Start(scene));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(view.Done());
    EXPECT_TRUE(view.Pending());
    ASSERT_TRUE(view.ReadInto(frame.data()));
    EXPECT_TRUE(allOf(frame, colours[0]));
    EXPECT_FALSE(view.Done()) << "read";

    // Let go: done once the rasteriser has finished, then read.
    HoldRasteriserFences(false);
    view.SetBackgroundColor(background(colours[1]));
    ASSERT_TRUE(view.Start(scene));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!view.Done() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(view.Done());
    ASSERT_TRUE(view.ReadInto(frame.data()));
    EXPECT_TRUE(allOf(frame, colours[1]));
    EXPECT_GE(FenceQueries().Count, 5);
    EXPECT_EQ(FenceQueries().LongestTimeout, 0u) << "Done never waits on the fence, nor a read of the latest frame";
  }
  {
    TagReadBack noFences;
    noFences.Bgra = noFences.TopFirst = true;
    TOffscreenView view(w, h, noFences);
    ASSERT_TRUE(view.Ok());
    EXPECT_FALSE(view.ReadBack().Fence);
    HoldRasteriserFences(true);
    FenceQueries() = {};
    EXPECT_FALSE(view.Done());
    ASSERT_TRUE(view.Start(scene));
    EXPECT_TRUE(view.Done()) << "without fences a started frame is read at once";
    EXPECT_EQ(FenceQueries().Count, 0);
    HoldRasteriserFences(false);
    std::vector<uint8_t> frame(size_t(w) * h * 4);
    EXPECT_TRUE(view.ReadInto(frame.data()));
  }
  scene->unref();
}

// On a rasteriser on the CPU some frames start with tiny scenes flushed in a
// row; those frames, and the others, are whole: a shape over the whole frame,
// in a new colour each frame, covers every pixel, none left of the background
// or of the frame before.
TEST(OffscreenView, TheDriverSceneCycleLeavesEveryFrameWhole) {
  ASSERT_TRUE(InitCoinSystem());
  const int w = 40, h = 30;
  SoSeparator* scene = UnlitScene(w, h, 0.0f);
  SoBaseColor* colour = new SoBaseColor;
  scene->addChild(colour);
  SoCube* cover = new SoCube;
  cover->width = 4;
  cover->height = 4;
  scene->addChild(cover);

  TOffscreenView view(w, h);
  ASSERT_TRUE(view.Ok());
  const bool bSoftware = IsSoftwareRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  view.SetBackgroundColor(SbColor(0.0f, 0.0f, 1.0f));
  std::vector<uint8_t> frame(size_t(w) * h * 4);
  int cycled = 0;
  for (int i = 0; i < 10; ++i) {
    const uint8_t red = uint8_t(40 + 20 * i);
    colour->rgb.setValue(float(red) / 255.0f, 1.0f, 0.0f);
    g_nFlushes = 0;
    ASSERT_TRUE(view.Start(scene));
    // More flushes than a frame's own hand-over: the tiny scenes.
    cycled += g_nFlushes > kHandOverFlushes;
    ASSERT_TRUE(view.ReadInto(frame.data()));
    int wrong = 0;
    for (size_t p = 0; p < frame.size(); p += 4)
      wrong += frame[p] != 0 || frame[p + 1] != 255 || frame[p + 2] != red || frame[p + 3] != 255;
    EXPECT_EQ(wrong, 0) << "frame " << i << ": pixels not of the shape, the first " << int(frame[0]) << ","
                        << int(frame[1]) << "," << int(frame[2]);
  }
  if (bSoftware) {
    EXPECT_GT(cycled, 0) << "no frame here started with the tiny scenes";
  }
  scene->unref();
}

// While a frame's scene pass runs, the software rasteriser's workers draw
// only on cores it leaves idle; before and after it they have the ordinary
// policy, as has the thread that renders.
TEST(OffscreenView, TheRasterisersWorkersTakeOnlyIdleCoresDuringTheScenePass) {
  ASSERT_TRUE(InitCoinSystem());
  const int w = 40, h = 30;
  SoSeparator* scene = UnlitScene(w, h, 0.0f);
  std::vector<int> seen;
  SoCallback* probe = new SoCallback;
  probe->setCallback(
      [](void* pSeen, SoAction* action) {
        if (!action->isOfType(SoGLRenderAction::getClassTypeId())) return;
        for (int id : RasteriserThreads()) static_cast<std::vector<int>*>(pSeen)->push_back(sched_getscheduler(id));
        static_cast<std::vector<int>*>(pSeen)->push_back(sched_getscheduler(0) == SCHED_OTHER ? -1 : -2);
      },
      &seen);
  scene->addChild(probe);
  scene->addChild(new SoCube);
  TOffscreenView view(w, h);
  ASSERT_TRUE(view.Ok());
  if (!IsSoftwareRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)))) {
    scene->unref();
    GTEST_SKIP() << "no rasteriser on the CPU";
  }
  const std::vector<int> threads = RasteriserThreads();
  ASSERT_FALSE(threads.empty()) << "no workers found by their names";
  std::vector<uint8_t> frame(size_t(w) * h * 4);
  for (int i = 0; i < 3; ++i) {
    seen.clear();
    ASSERT_TRUE(view.Start(scene));
    std::vector<int> idle(threads.size(), SCHED_IDLE);
    idle.push_back(-1);
    EXPECT_EQ(seen, idle) << "frame " << i << ": the workers' policies in the pass, then the renderer's";
    for (int id : threads) EXPECT_EQ(sched_getscheduler(id), SCHED_OTHER) << "thread " << id << " after frame " << i;
    ASSERT_TRUE(view.ReadInto(frame.data()));
  }
  scene->unref();
}

// An ordinary user (no CAP_SYS_NICE, the nice limit at 0) cannot give a thread
// the ordinary policy back once it is idle: there the workers are left alone,
// or they would stay idle and starve beside any other program.
// Run as an ordinary user; its exit code names the first check that failed.
[[noreturn]] void WorkersOfAnOrdinaryUser() {
  const rlimit none{0, 0};
  if (setrlimit(RLIMIT_NICE, &none) != 0) std::_Exit(10);
  if (geteuid() == 0 && setuid(65534) != 0) std::_Exit(11);
  // The fault the guard keeps out: idle, a thread stays idle (one of its own,
  // as threads it starts would inherit the policy).
  int fault = 0;
  std::thread([&fault] {
    const sched_param param{};
    if (sched_setscheduler(0, SCHED_IDLE, &param) != 0) fault = 12;
    else if (sched_setscheduler(0, SCHED_OTHER, &param) == 0) fault = 13;
  }).join();
  if (fault) std::_Exit(fault);
  if (MayLeaveIdle()) std::_Exit(14);
  if (!InitCoinSystem()) std::_Exit(15);
  const int w = 40, h = 30;
  SoSeparator* scene = UnlitScene(w, h, 0.0f);
  scene->addChild(new SoCube);
  TOffscreenView view(w, h);
  if (!view.Ok()) std::_Exit(16);
  std::vector<uint8_t> frame(size_t(w) * h * 4);
  if (!view.Start(scene) || !view.ReadInto(frame.data())) std::_Exit(17);
  for (int id : RasteriserThreads())
    if (sched_getscheduler(id) == SCHED_IDLE) std::_Exit(18);
  std::_Exit(0);
}

TEST(OffscreenViewDeathTest, WithoutLeaveToTakeTheOrdinaryPolicyBackTheWorkersAreLeftAlone) {
  EXPECT_EXIT(WorkersOfAnOrdinaryUser(), ::testing::ExitedWithCode(0), "");
}

// A frame started while the one before is still pending is drawn on the other
// target and held back until that one is read, so the read waits for the
// frame it reads and not for the new one; the drawing context keeps unflushed
// work while the reading one is current. The frames come out whole, each
// once and in the order started, round after round, a frame the rasteriser
// is still drawing too; where the reading context cannot be made current the
// drawing context reads. Without a second target the new frame is drawn over
// the pending one.
TEST(OffscreenView, AFrameStartedBesideAPendingOneGoesToTheRasteriserAfterThatOneIsRead) {
  ASSERT_TRUE(InitCoinSystem());
  const int w = 256, h = 192;
  SoSeparator* scene = UnlitScene(w, h, 0.0f);
  // Frame colours: the background of frame i, and over it, when `layers` is
  // on, 400 layers over the whole view, each nearer than the one before, the
  // last in the layer colour: work for the rasteriser.
  SoSwitch* layers = new SoSwitch;
  scene->addChild(layers);
  SoSeparator* stack = new SoSeparator;
  layers->addChild(stack);
  SoBaseColor* layerColour = new SoBaseColor;
  stack->addChild(layerColour);
  for (int i = 0; i < 400; ++i) {
    SoTranslation* t = new SoTranslation;
    t->translation.setValue(0, 0, 0.005f);
    stack->addChild(t);
    SoCube* c = new SoCube;
    c->width = 4;
    c->height = 4;
    c->depth = 0;
    stack->addChild(c);
  }
  const uint32_t kLayers = 0xFF10E040u;
  layerColour->rgb.setValue(float(0x10) / 255, float(0xE0) / 255, float(0x40) / 255);
  auto colourOf = [](int i) { return 0xFF0000FFu | uint32_t(10 * i) << 16 | uint32_t(200 - 10 * i) << 8; };
  auto background = [&](int i) { return ColourOfPixel(colourOf(i)); };
  auto allOf = AllPixelsAre;
  std::vector<uint8_t> frame(size_t(w) * h * 4);
  {
    TOffscreenView view(w, h);
    ASSERT_TRUE(view.Ok());
    ASSERT_TRUE(view.ReadBack().Overlap) << "Mesa has fences and contexts that keep unflushed work";
    auto start = [&](int i, bool bLayers) {
      view.SetBackgroundColor(background(i));
      layers->whichChild = bLayers ? SO_SWITCH_ALL : SO_SWITCH_NONE;
      EXPECT_TRUE(view.Start(scene)) << "frame " << i;
    };
    start(0, true);
    GLint release = -1;
    glGetIntegerv(GL_CONTEXT_RELEASE_BEHAVIOR, &release);
    EXPECT_EQ(release, GL_NONE) << "the drawing context keeps unflushed work";
    for (int i = 1; i <= 10; ++i) {
      start(i, i % 2 == 0);
      EXPECT_EQ(view.Queued(), 2) << "frame " << i;
      EXPECT_TRUE(view.Frames().NewestHeld()) << "frame " << i << " is held back until the one before is read";
      ASSERT_TRUE(view.ReadInto(frame.data()));
      EXPECT_TRUE(allOf(frame, i % 2 == 1 ? kLayers : colourOf(i - 1))) << "frame " << i - 1;
      EXPECT_EQ(view.Queued(), 1);
      EXPECT_FALSE(view.Frames().NewestHeld()) << "frame " << i << " goes to the rasteriser once that one is read";
      if (i % 3 == 0) {  // read at once too: the targets take turns either way
        ASSERT_TRUE(view.ReadInto(frame.data()));
        EXPECT_TRUE(allOf(frame, i % 2 == 0 ? kLayers : colourOf(i))) << "frame " << i;
        start(i, i % 2 == 0);
      }
    }
    // Every target holds a frame: the newest is drawn over.
    start(11, false);
    EXPECT_EQ(view.Queued(), 2);
    start(12, false);
    EXPECT_EQ(view.Queued(), 2);
    for (uint32_t c : {kLayers, colourOf(12)}) {
      ASSERT_TRUE(view.ReadInto(frame.data()));
      EXPECT_TRUE(allOf(frame, c)) << std::hex << c;
    }
    EXPECT_FALSE(view.Pending());

    // No reading context: the drawing context reads, each frame whole.
    start(13, true);
    g_OnlyContext = eglGetCurrentContext();
    start(14, false);
    ASSERT_TRUE(view.ReadInto(frame.data()));
    EXPECT_TRUE(allOf(frame, kLayers));
    ASSERT_TRUE(view.ReadInto(frame.data()));
    EXPECT_TRUE(allOf(frame, colourOf(14)));
    g_OnlyContext = EGL_NO_CONTEXT;
  }
  {
    TagReadBack noOverlap{true, true, true, false};
    TOffscreenView view(w, h, noOverlap);
    ASSERT_TRUE(view.Ok());
    EXPECT_FALSE(view.ReadBack().Overlap);
    layers->whichChild = SO_SWITCH_NONE;
    view.SetBackgroundColor(background(1));
    ASSERT_TRUE(view.Start(scene));
    view.SetBackgroundColor(background(2));
    ASSERT_TRUE(view.Start(scene));
    EXPECT_EQ(view.Queued(), 1) << "drawn over the pending frame";
    EXPECT_FALSE(view.Frames().NewestHeld()) << "to the rasteriser at once";
    ASSERT_TRUE(view.ReadInto(frame.data()));
    EXPECT_TRUE(allOf(frame, colourOf(2)));
  }
  scene->unref();
}
