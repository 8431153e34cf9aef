#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "BmpFile.h"
#include "TestSupport.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/Keys.h"
#include "platform/Application.h"
#include "platform/System.h"
#include "platform/Timer.h"

TEST(AsyncKeyState, ReportsHeldKeysAndPressesSinceTheLastQuery) {
  KeyStateClear();
  EXPECT_EQ(GetAsyncKeyState(VK_LEFT), 0);
  KeyStateDown(VK_LEFT);
  KeyStateUp(VK_LEFT);
  // Released before the poll: still seen once.
  EXPECT_EQ(GetAsyncKeyState(VK_LEFT), 1);
  EXPECT_EQ(GetAsyncKeyState(VK_LEFT), 0);
  KeyStateDown(VK_UP);
  EXPECT_NE(GetAsyncKeyState(VK_UP) & 0x8000, 0);
  EXPECT_NE(GetAsyncKeyState(VK_UP) & 0x8000, 0);
  KeyStateClear();
  EXPECT_EQ(GetAsyncKeyState(VK_UP), 0);
  EXPECT_EQ(GetAsyncKeyState(-1), 0);
  EXPECT_EQ(GetAsyncKeyState(256), 0);
}

namespace {
class KeyRecorder : public TForm {
 public:
  std::vector<std::pair<int, TShiftState>> Keys;
  void FormKeyDown(int& key, TShiftState shift) override { Keys.push_back({key, shift}); }
};
}  // namespace

TEST(KeyEvents, ArriveAsVirtualKeysWithTheirModifiers) {
  struct Case { int qtKey; Qt::KeyboardModifiers mods; quint32 scan; int vk; TShiftState shift; };
  const Case cases[] = {
      {Qt::Key_Exclam, Qt::ShiftModifier, 10, '1', ssShift},                  // Shift+1 by its scan code
      {Qt::Key_Exclam, Qt::ShiftModifier | Qt::ControlModifier, 0, '1', ssShift | ssCtrl},
      {Qt::Key_5, Qt::NoModifier, 14, '5', 0},
      {Qt::Key_1, Qt::KeypadModifier, 87, VK_NUMPAD0 + 1, 0},                 // keypad digits are not digits
      {Qt::Key_Clear, Qt::KeypadModifier, 84, VK_CLEAR, 0},                   // keypad 5 without Num Lock
      {Qt::Key_V, Qt::ControlModifier, 55, 'V', ssCtrl},
      {Qt::Key_F7, Qt::NoModifier, 73, VK_F7, 0},
      {Qt::Key_Escape, Qt::NoModifier, 9, VK_ESCAPE, 0},
      {Qt::Key_PageUp, Qt::NoModifier, 112, VK_PRIOR, 0},
      {Qt::Key_Enter, Qt::KeypadModifier, 104, VK_RETURN, 0},
  };
  KeyRecorder form;
  for (const Case& c : cases) {
    form.Keys.clear();
    QKeyEvent ev(QEvent::KeyPress, c.qtKey, c.mods, c.scan, 0, 0);
    QApplication::sendEvent(form.Widget(), &ev);
    ASSERT_EQ(form.Keys.size(), 1u) << c.qtKey;
    EXPECT_EQ(form.Keys[0].first, c.vk) << c.qtKey;
    EXPECT_EQ(form.Keys[0].second, c.shift) << c.qtKey;
  }
}

TEST(KeyEvents, FeedTheAsyncKeyStateThroughTheApplication) {
  KeyStateClear();
  KeyRecorder form;
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  QApplication::sendEvent(form.Widget(), &down);
  EXPECT_NE(GetAsyncKeyState(VK_LEFT) & 0x8000, 0);
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
  QApplication::sendEvent(form.Widget(), &up);
  EXPECT_EQ(GetAsyncKeyState(VK_LEFT), 0);
}

TEST(Random15, CoversItsRangeAndRepeatsForASeed) {
  SeedRandom15(1234);
  std::vector<int> first;
  int lo = RANDOM15_MAX, hi = 0;
  for (int i = 0; i < 200000; ++i) {
    int v = Random15();
    if (i < 10) first.push_back(v);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, RANDOM15_MAX);
  SeedRandom15(1234);
  for (int v : first) EXPECT_EQ(Random15(), v);
}

TEST(TickCount, CanBeDrivenByATest) {
  SetTickCountSource([]() -> uint32_t { return 0xFFFFFFFFu; });
  EXPECT_EQ(GetTickCount(), 0xFFFFFFFFu);
  SetTickCountSource(nullptr);
  uint32_t a = GetTickCount();
  EXPECT_LE(uint32_t(GetTickCount() - a), 1000u);
}

namespace {
const TTimer* s_pWatched = nullptr;
int s_nReadsStopped = 0, s_nReadsRunning = 0;
uint32_t s_nWatchedTicks = 0;
uint32_t WatchingTicks() {
  ++(s_pWatched->Enabled() ? s_nReadsRunning : s_nReadsStopped);
  return s_nWatchedTicks;
}
}  // namespace

// The start of the schedule is read before the timer runs: read after, it can
// be a millisecond later than the timer's own start, and an event on time is
// then taken for one of the period before while a late one is not.
TEST(Timer, ReadsItsStartBeforeRunningAndCountsWholeIntervalsFromIt) {
  TTimer timer;
  timer.SetInterval(15013);
  s_pWatched = &timer;
  s_nWatchedTicks = 0u - 5000u;
  SetTickCountSource(&WatchingTicks);
  timer.SetEnabled(true);
  EXPECT_EQ(s_nReadsRunning, 0);
  EXPECT_GE(s_nReadsStopped, 1);
  // Any time within a period gives the tick it began at, across the wrap of the count.
  struct Case { uint32_t after, due; };
  const Case cases[] = {{0, 0}, {15012, 0}, {15013, 15013}, {30025, 15013}, {30026, 30026}};
  for (const Case& c : cases) {
    s_nWatchedTicks = 0u - 5000u + c.after;
    EXPECT_EQ(timer.DueTickCount(), 0u - 5000u + c.due) << c.after;
  }
  timer.SetEnabled(false);
  SetTickCountSource(nullptr);
  s_pWatched = nullptr;
}

TEST(SystemSink, RecordsBoxesAndExits) {
  TScopedSink s;
  MessageBox("text", "caption", MB_ICONHAND);
  EXPECT_THROW(ExitProcess(3), TExitCalled);
  ASSERT_EQ(s.Sink.Boxes.size(), 1u);
  EXPECT_EQ(s.Sink.Boxes[0].Caption, "caption");
}

TEST(AssertionDeathTest, NamesTheExpressionAndTheUnit) {
  int* m_pRoot = nullptr;
  EXPECT_DEATH(KX_ASSERT(m_pRoot), "m_pRoot, file PlatformTest");
  EXPECT_EQ(UnitName("a/b/TSceneManager.cpp"), "TSceneManager");
}

// Prints what a box would show, flags included, so the dying child can be read.
class TPrintingSink : public TSystemSink {
 public:
  int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags) override {
    std::fprintf(stderr, "box %#x [%s] %s\n", flags, caption.c_str(), text.c_str());
    return 1;
  }
};

TEST(AssertionDeathTest, ShowsAStopBoxWithTheProgramsCaptionThenExitsWithCodeOne) {
  // Exit code 1, not an abort: no core file, and the user has read the box.
  EXPECT_EXIT(
      {
        TPrintingSink sink;
        SetSystemSink(&sink);
        TApplication::SetTitle("CRV44 Flight Simulator");
        int* pTex = nullptr;
        KX_ASSERT(pTex);
      },
      ::testing::ExitedWithCode(1), "box 0x2010 \\[CRV44 Flight Simulator\\] Assertion failed: pTex, file PlatformTest");
}

// A 2 x 2 24-bit BMP: bottom row blue, white; top row red, green.
static std::vector<uint8_t> TinyBmp() {
  std::vector<uint8_t> b = BmpFile(2, 2, 24);
  const uint8_t rows[] = {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0};
  std::copy(rows, rows + sizeof rows, b.begin() + 54);
  return b;
}

TEST(Bitmap, DecodesABmpFromMemoryTopRowFirst) {
  std::vector<uint8_t> bmp = TinyBmp();
  TBitmap b;
  ASSERT_TRUE(b.LoadFromMemory(bmp.data(), bmp.size()));
  EXPECT_EQ(b.Width(), 2);
  EXPECT_EQ(b.Height(), 2);
  EXPECT_EQ(b.Pixel(0, 0), clRed);
  EXPECT_EQ(b.Pixel(1, 0), clLime);
  EXPECT_EQ(b.Pixel(0, 1), clBlue);
  EXPECT_EQ(b.Pixel(1, 1), clWhite);
  // Truncated or empty data is refused.
  TBitmap bad;
  EXPECT_FALSE(bad.LoadFromMemory(bmp.data(), 20));
  EXPECT_FALSE(bad.LoadFromMemory(nullptr, 0));
}

TEST(Canvas, StretchesAndPrintsText) {
  TBitmap src(2, 2, pf24bit);
  src.Canvas()->BrushColor = clRed;
  src.Canvas()->FillRect(TRect(0, 0, 2, 2));
  TBitmap dst(8, 8, pf24bit);
  dst.Canvas()->StretchBlt(TRect(0, 0, 8, 8), src, TRect(0, 0, 2, 2));
  EXPECT_EQ(dst.Pixel(7, 7), clRed);
  TBitmap text(100, 20, pf24bit);
  text.Canvas()->Font.Color = clWhite;
  text.Canvas()->TransparentText = true;
  text.Canvas()->TextOut(2, 2, "HELLO");
  int lit = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 100; ++x) lit += text.Pixel(x, y) != clBlack;
  EXPECT_GT(lit, 10);
}

namespace {
// Sets (or, with null, unsets) an environment variable for a scope.
class TScopedEnv {
 public:
  TScopedEnv(const char* name, const char* value) : m_Name(name) {
    const char* old = std::getenv(name);
    m_bHad = old != nullptr;
    if (old) m_Old = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~TScopedEnv() {
    if (m_bHad) setenv(m_Name.c_str(), m_Old.c_str(), 1);
    else unsetenv(m_Name.c_str());
  }

 private:
  std::string m_Name, m_Old;
  bool m_bHad = false;
};
}  // namespace

// Whether the program may hand over to the window system: a Wayland desktop
// with no X display is a display; no X display means none only where X is
// the platform. No case here names an X display, which would be dialled.
TEST(WindowSystemCheck, AWaylandDisplayCountsWhereNoPlatformIsNamed) {
  const struct {
    const char *platform, *display, *wayland;
    bool reachable;
  } cases[] = {
      {nullptr, nullptr, nullptr, false},
      {nullptr, "", "", false},
      {nullptr, nullptr, "wayland-0", true},
      {nullptr, "", "/run/user/1000/wayland-1", true},
      {"", nullptr, "wayland-0", true},  // an empty name names nothing
      {"wayland", nullptr, nullptr, true},
      {"offscreen", nullptr, nullptr, true},
      {"xcb", nullptr, "wayland-0", false},  // X asked for by name: Wayland does not help
      {"xcb:no-grab", "", nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "QT_QPA_PLATFORM=" << (c.platform ? c.platform : "(unset)")
                                    << " DISPLAY=" << (c.display ? c.display : "(unset)")
                                    << " WAYLAND_DISPLAY=" << (c.wayland ? c.wayland : "(unset)"));
    TScopedEnv platform("QT_QPA_PLATFORM", c.platform), display("DISPLAY", c.display),
        wayland("WAYLAND_DISPLAY", c.wayland);
    EXPECT_EQ(TApplication::WindowSystemReachable(), c.reachable);
  }
}
