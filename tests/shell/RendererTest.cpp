#include <gtest/gtest.h>

#include <Inventor/SoOffscreenRenderer.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/nodes/SoCube.h>
#include <Inventor/nodes/SoDirectionalLight.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoRotationXYZ.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSphere.h>
#include <Inventor/nodes/SoTranslation.h>

#include <EGL/egl.h>
#include <dlfcn.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "RasteriserFence.h"
#include "platform/Application.h"
#include "platform/CoinSystem.h"
#include "platform/FrameText.h"
#include "shell/TFormRenderer.h"
#include "shell/TSceneManager.h"

namespace {
class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(InitCoinSystem()); }
};

const TColor kSkyBlue = RGBColor(144, 189, 236);

// While set, making this context current fails, as with a context the driver lost.
EGLContext g_RefusedContext = EGL_NO_CONTEXT;

// Red overlay ink in the top left corner, where line 0 prints.
int OverlayInk(const TFormRenderer& r) {
  int n = 0;
  const TBitmap shown = r.Grab();
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 120; ++x) n += GetRValue(shown.Pixel(x, y)) > 200 && GetBValue(shown.Pixel(x, y)) < 100;
  return n;
}

// Waits, outside the steps of the loop, until the rasteriser has finished the oldest queued frame.
bool WaitForRasteriser(const TFormRenderer& r) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!r.FrameDone() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return r.FrameDone();
}
}  // namespace

extern "C" EGLBoolean EGLAPIENTRY eglMakeCurrent(EGLDisplay d, EGLSurface draw, EGLSurface read, EGLContext c) {
  using TMakeCurrent = EGLBoolean(EGLAPIENTRY*)(EGLDisplay, EGLSurface, EGLSurface, EGLContext);
  static const auto s_pDriver = reinterpret_cast<TMakeCurrent>(dlsym(RTLD_NEXT, "eglMakeCurrent"));
  if (g_RefusedContext != EGL_NO_CONTEXT && c == g_RefusedContext) return EGL_FALSE;
  return s_pDriver(d, draw, read, c);
}

TEST_F(RendererTest, BandsSplitTheFrameAndTheLastTakesTheRest) {
  TFormRendererMT r(nullptr, 64, 190);
  r.FormCreate();
  int next = 0;
  for (int i = 0; i < MAXRENDERTHREADS; ++i) {
    EXPECT_EQ(r.Band(i)->m_nFirstRow, next);
    EXPECT_EQ(r.Band(i)->m_nRows, i < 7 ? 23 : 29) << "band " << i;
    next += r.Band(i)->m_nRows;
  }
  EXPECT_EQ(next, 190);
}

TEST_F(RendererTest, ConversionFlipsRowsAndKeepsTheWindowsByteOrder) {
  const int w = 3, h = 2;
  // Bottom row first, blue, green, red, 255: the bottom row is pure red, the top row pure blue.
  std::vector<unsigned char> buffer = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255,
                                       255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
  TBitmap frame;
  MakeOpaqueFrame(frame, w, h);
  ConvertRows(buffer.data(), w, h, 0, h, &frame);
  EXPECT_EQ(frame.Pixel(0, 0), clBlue);  // the window's top row is the buffer's last row
  EXPECT_EQ(frame.Pixel(2, 1), clRed);
  EXPECT_EQ(frame.ScanLine(1)[2], 255);  // scan lines hold blue, green, red
  EXPECT_EQ(frame.ScanLine(1)[0], 0);
}

TEST_F(RendererTest, EmptySceneRendersSkyBlueAtTheFrameSize) {
  TFormRendererMT r(nullptr, 256, 192);
  r.FormCreate();
  r.SetBounds(0, 0, 1024, 768);
  r.SetStretch(true);
  r.Render();
  TBitmap* frame = r.GetFrame();
  ASSERT_EQ(frame->Width(), 256);
  ASSERT_EQ(frame->Height(), 192);
  for (auto xy : {std::pair<int, int>{0, 0}, {128, 96}, {255, 191}}) EXPECT_EQ(frame->Pixel(xy.first, xy.second), kSkyBlue);
  // Stretched over the whole window.
  TBitmap shown = r.Grab();
  EXPECT_EQ(shown.Pixel(1023, 767), kSkyBlue);
  EXPECT_EQ(shown.Pixel(512, 700), kSkyBlue);
}

TEST_F(RendererTest, BackgroundColourTakesEffectOnTheNextRender) {
  TFormRendererMT r(nullptr, 64, 48);
  r.FormCreate();
  r.SetBackgroundColor(SbColor(0, 0, 0));
  r.Render();
  EXPECT_EQ(r.GetFrame()->Pixel(10, 10), clBlack);
}

TEST_F(RendererTest, WithoutStretchOnlyTheTopLeftIsPainted) {
  TFormRendererMT r(nullptr, 64, 48);
  r.FormCreate();
  r.SetColor(clBlack);
  r.SetBounds(0, 0, 200, 100);
  r.Render();
  TBitmap shown = r.Grab();
  EXPECT_EQ(shown.Pixel(10, 10), kSkyBlue);
  EXPECT_EQ(shown.Pixel(150, 80), clBlack);
}

TEST_F(RendererTest, OverlayLinesKeepTheirTextAndPrintOnlyWhenShown) {
  TFormRendererMT r(nullptr, 256, 192);
  r.FormCreate();
  r.SetText(0, "WWWWWWWW");
  r.SetText(-1, "bad");
  r.SetText(5, "bad");
  EXPECT_EQ(r.Text(0), "WWWWWWWW");
  for (int i = 1; i < 5; ++i) EXPECT_EQ(r.Text(i), "");
  r.SetBounds(0, 0, 256, 192);
  auto redPixels = [&] { return OverlayInk(r); };
  r.Render();
  EXPECT_EQ(redPixels(), 0);
  r.SetShowText(true);
  r.Render();
  EXPECT_GT(redPixels(), 20);
}

TEST(RendererDeathTest, AFrameLowerThanEightRowsIsRefused) {
  ASSERT_TRUE(InitCoinSystem());
  EXPECT_DEATH(
      {
        TFormRendererMT r(nullptr, 64, 7);
        r.FormCreate();
      },
      "nH > 0, file TFormRenderer");
}

TEST_F(RendererTest, AStartedFrameReachesTheWindowOnlyWhenFinished) {
  TFormRendererMT r(nullptr, 64, 48);
  r.FormCreate();
  r.SetBounds(0, 0, 128, 96);
  r.SetStretch(true);
  r.SetBackgroundColor(SbColor(0, 0, 0));
  r.Render();
  EXPECT_FALSE(r.FramePending());
  EXPECT_EQ(r.Grab().Pixel(100, 80), clBlack);
  r.SetBackgroundColor(SbColor(144 / 255.0f, 189 / 255.0f, 236 / 255.0f));
  r.StartFrame();
  EXPECT_TRUE(r.FramePending());
  EXPECT_EQ(r.Grab().Pixel(100, 80), clBlack) << "the window shows the last finished frame";
  EXPECT_TRUE(r.FinishFrame());
  EXPECT_FALSE(r.FramePending());
  EXPECT_EQ(r.Grab().Pixel(100, 80), kSkyBlue);
  EXPECT_FALSE(r.FinishFrame()) << "nothing left to show";
}

// The view's own render path draws what the scene library's off-screen
// renderer draws: lighting, depth, and sorted transparency.
TEST_F(RendererTest, DrawsTheSamePixelsAsTheSceneLibrarysOffscreenRenderer) {
  const int w = 96, h = 72;
  SoSeparator* scene = new SoSeparator;
  scene->ref();
  SoPerspectiveCamera* cam = new SoPerspectiveCamera;
  cam->position.setValue(0, 0, 6);
  scene->addChild(cam);
  scene->addChild(new SoDirectionalLight);
  SoRotationXYZ* turn = new SoRotationXYZ;
  turn->axis = SoRotationXYZ::Y;
  turn->angle = 0.6f;
  scene->addChild(turn);
  SoMaterial* red = new SoMaterial;
  red->diffuseColor.setValue(0.9f, 0.1f, 0.1f);
  scene->addChild(red);
  scene->addChild(new SoCube);
  SoTranslation* forward = new SoTranslation;
  forward->translation.setValue(0.8f, 0.3f, 1.5f);
  scene->addChild(forward);
  SoMaterial* glass = new SoMaterial;
  glass->diffuseColor.setValue(0.1f, 0.3f, 0.9f);
  glass->transparency = 0.5f;
  scene->addChild(glass);
  scene->addChild(new SoSphere);

  TFormRendererMT r(nullptr, w, h);
  r.FormCreate();
  r.SetBackgroundColor(SbColor(0.2f, 0.3f, 0.1f));
  r.GetRoot()->addChild(scene);
  r.Render();
  const TBitmap* frame = r.GetFrame();

  SoOffscreenRenderer coin(SbViewportRegion(w, h));
  coin.setComponents(SoOffscreenRenderer::RGB);
  coin.setBackgroundColor(SbColor(0.2f, 0.3f, 0.1f));
  coin.getGLRenderAction()->setTransparencyType(SoGLRenderAction::SORTED_OBJECT_SORTED_TRIANGLE_BLEND);
  ASSERT_TRUE(coin.render(r.GetRoot()));
  const unsigned char* buf = coin.getBuffer();
  int lit = 0, blended = 0, off = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = buf + (size_t(h - 1 - y) * w + x) * 3;
      const TColor c = frame->Pixel(x, y);
      off += std::abs(GetRValue(c) - p[0]) > 3 || std::abs(GetGValue(c) - p[1]) > 3 ||
             std::abs(GetBValue(c) - p[2]) > 3;
      lit += GetRValue(c) > 100 && GetBValue(c) < 60;
      blended += GetRValue(c) > 60 && GetBValue(c) > 60;
    }
  EXPECT_GT(lit, 100) << "the lit cube";
  EXPECT_GT(blended, 20) << "the cube through the glass";
  EXPECT_EQ(off, 0);
  scene->unref();
}

// Each overlay line's ink stays within its own band: the help line's lowest
// descender above the rate line's highest ascender, both from x = 10 on.
TEST_F(RendererTest, OverlayLinesPrintOneBelowTheOtherWithoutOverlapping) {
  TFormRendererMT r(nullptr, 256, 192);
  r.FormCreate();
  r.SetBounds(0, 0, 256, 192);
  r.SetBackgroundColor(SbColor(0, 0, 0));
  r.SetShowText(true);
  struct TInk {
    int top = 1000, bottom = -1, left = 1000;
  };
  // Where the ink of the line lies when it is printed alone.
  auto InkOf = [&](int line, const std::string& text) {
    for (int i = 0; i < OVERLAY_LINES; ++i) r.SetText(i, i == line ? text : "");
    r.Render();
    const TBitmap shown = r.Grab();
    TInk ink;
    for (int y = 0; y < 192; ++y)
      for (int x = 0; x < 256; ++x)
        if (shown.Pixel(x, y) != clBlack) ink = {std::min(ink.top, y), std::max(ink.bottom, y), std::min(ink.left, x)};
    return ink;
  };
  // The deepest descenders and the tallest ascenders and accents the lines can hold.
  const std::string deep = "gjpqy_,;Q", tall = "|^`'\"WfbdhklT0123456789";
  const TInk help = InkOf(0, deep + tall + TSceneManager::KeyHelpText), rate = InkOf(1, deep + tall + " 120.0 fps");
  ASSERT_GE(help.bottom, help.top) << "the help line prints";
  ASSERT_GE(rate.bottom, rate.top) << "the rate line prints";
  EXPECT_GE(help.top, 8);
  EXPECT_LT(help.bottom, rate.top);
  EXPECT_GE(rate.top, 20);
  EXPECT_GE(help.left, 10 - 1);
  EXPECT_GE(rate.left, 10 - 1);
}

// The overlay printed on a frame is the one set when the frame was started,
// however the lines change before it is shown; two frames in flight each
// keep their own.
TEST_F(RendererTest, AFrameShowsTheOverlaySetWhenItWasStarted) {
  TFormRendererMT r(nullptr, 256, 192);
  r.FormCreate();
  r.SetBounds(0, 0, 256, 192);
  r.SetBackgroundColor(SbColor(0, 0, 0));
  r.SetShowText(true);
  const std::string ink = "WWWWWWWW";
  HoldRasteriserFences(true);  // both frames still being drawn as the second starts
  r.SetText(0, ink);
  ASSERT_TRUE(r.StartFrame());
  r.SetText(0, "");
  ASSERT_TRUE(r.StartFrame());
  ASSERT_EQ(r.FramesPresented(), 0u) << "neither is shown before the rasteriser is done with it";
  HoldRasteriserFences(false);
  ASSERT_TRUE(r.FinishFrame());
  EXPECT_GT(OverlayInk(r), 20) << "the first frame carries the line it was started with";
  r.SetText(0, ink);
  ASSERT_TRUE(r.FinishFrame());
  EXPECT_EQ(OverlayInk(r), 0) << "the second frame was started with an empty line";
  // The switch too is the frame's own.
  r.SetShowText(false);
  ASSERT_TRUE(r.StartFrame());
  r.SetShowText(true);
  ASSERT_TRUE(r.FinishFrame());
  EXPECT_EQ(OverlayInk(r), 0) << "started with the overlay off";
}

// Driven as the loop drives it, a frame due every second tick, with the
// rasteriser finishing frames at once or still drawing them over several
// ticks: every frame started reaches the window once, in the order started,
// the newest last, and none while the rasteriser is still drawing it (a tick
// that showed it would have waited for the rasteriser).
TEST_F(RendererTest, FramesReachTheWindowInOrderEachOnceAndNoneBeforeTheRasteriserIsDone) {
  TFormRendererMT r(nullptr, 64, 48);
  r.FormCreate();
  r.SetBounds(0, 0, 64, 48);
  // Frame i is all of one colour, its red 8 * i.
  auto frameOfPixel = [](TColor c) { return (GetRValue(c) + 4) / 8; };
  std::vector<int> started, shown;
  int busyShown = 0;
  unsigned long presented = 0;
  auto note = [&](bool bBusy) {
    for (; presented < r.FramesPresented(); ++presented) {
      shown.push_back(frameOfPixel(r.Grab().Pixel(32, 24)));
      busyShown += bBusy;
    }
  };
  // One letter a tick: '.' the rasteriser finishes what it has by the next
  // step, 'B' it is still drawing. Busy runs of up to five ticks hold a frame
  // behind one still being drawn and leave frames due while both are taken.
  const std::string ticks = "......B..BB..BBB..BBBBB...B.B.BBBB..........BBBBB.B..";
  for (size_t t = 0; t < ticks.size(); ++t) {
    const bool bBusy = ticks[t] == 'B';
    HoldRasteriserFences(bBusy);
    if (!bBusy && r.FramePending()) {
      ASSERT_TRUE(WaitForRasteriser(r)) << "tick " << t;
    }
    if (r.FrameTick(t % 2 == 0)) {
      const int i = int(started.size()) + 1;
      r.SetBackgroundColor(SbColor(float(8 * i) / 255, 0.5f, 0.25f));
      ASSERT_TRUE(r.StartFrame()) << "tick " << t;
      started.push_back(i);
    }
    note(bBusy);
    // The poll between ticks.
    if (r.Full() && r.PollFrame()) note(bBusy);
  }
  HoldRasteriserFences(false);
  while (r.FramePending()) {
    ASSERT_TRUE(r.FinishFrame());
    note(false);
  }
  ASSERT_GT(started.size(), 15u);
  EXPECT_EQ(shown, started) << "every frame once, in order";
  EXPECT_EQ(busyShown, 0) << "frames shown while the rasteriser was still drawing them";
  EXPECT_EQ(frameOfPixel(r.Grab().Pixel(5, 40)), started.back()) << "the window ends on the newest frame";
}

// A drawing context that cannot be made current while a held frame is polled
// ends the program as the other rendering failures do: the box, then code 1.
TEST(RendererDeathTest, ADrawingContextThatCannotBeMadeCurrentEndsWithTheRenderingFailureBox) {
  ASSERT_TRUE(InitCoinSystem());
  EXPECT_EXIT(
      {
        TFormRendererMT r(nullptr, 64, 48);
        r.FormCreate();
        HoldRasteriserFences(true);
        r.StartFrame();
        r.StartFrame();
        if (!r.Full()) std::_Exit(3);
        // Another renderer's context is current, and this one cannot be made so again.
        g_RefusedContext = eglGetCurrentContext();
        eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        HoldRasteriserFences(false);
        r.PollFrame();
        std::_Exit(2);
      },
      ::testing::ExitedWithCode(1),
      "\\[message box\\]  CRV44:: Errore: OpenGL non disponibile: impossibile rendere corrente il contesto di "
      "rendering fuori schermo \\(EGL\\)\\.\n\nPremere un tasto per terminare");
}

// A started frame is read and shown by the view itself once the rasteriser
// is done, between ticks: the next frame tick has no read-back to do.
TEST_F(RendererTest, AFinishedFrameIsShownBetweenTicksWithoutAnotherCall) {
  TFormRendererMT r(nullptr, 64, 48);
  r.FormCreate();
  r.SetBounds(0, 0, 128, 96);
  r.SetStretch(true);
  r.SetBackgroundColor(SbColor(0, 0, 0));
  r.Render();
  r.SetBackgroundColor(SbColor(144 / 255.0f, 189 / 255.0f, 236 / 255.0f));
  const unsigned long presented = r.FramesPresented();
  ASSERT_TRUE(r.StartFrame());
  for (int i = 0; i < 5000 && r.FramesPresented() == presented; ++i) {
    TApplication::ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(r.FramesPresented(), presented + 1) << "shown by the view's own poll";
  EXPECT_FALSE(r.FramePending());
  EXPECT_EQ(r.Grab().Pixel(100, 80), kSkyBlue);
}
