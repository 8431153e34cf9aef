/*
 * Tests of the Cessna cockpit form: its fuchsia-keyed window, panel placement, gauge accessors,
 * refresh timer, key forwarding to the main form, release from inside a key handler, and the
 * window mask. Each test builds a fresh cockpit in SetUp with the fixture's encoded picture, so
 * mask checks can be reasoned from picture rows. Tests that route keys point the global
 * SceneManager at a local recorder, and TearDown clears it again after the cockpit is destroyed.
 */
#include <QBitmap>
#include <QKeyEvent>
#include <QRegion>

#include <memory>
#include <vector>

#include "CockpitFixture.h"
#include "shell/TSceneManager.h"

namespace {
// A main form that records the keys its handler receives.
class TKeyRecorder : public TSceneManager {
 public:
  // Each key with its shift state, in the order the handler received them.
  std::vector<std::pair<int, TShiftState>> Keys;
  std::function<void(int)> OnKey;
  void FormKeyDown(int& key, TShiftState shift) override {
    Keys.push_back({key, shift});
    // OnKey lets a test act from inside the main form's handler, as an ordinary handler would.
    if (OnKey) OnKey(key);
  }
};

class TProbeCockpit : public TCockpitC172 {
 public:
  explicit TProbeCockpit(bool* pDestroyed) : TCockpitC172(nullptr), m_pDestroyed(pDestroyed) {}
  // The flag shows the test exactly when deletion happens.
  ~TProbeCockpit() override { *m_pDestroyed = true; }

 private:
  bool* m_pDestroyed;
};

void PressKey(QWidget* pWidget, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent e(QEvent::KeyPress, key, mods);
  // sendEvent delivers at once to that widget, bypassing focus.
  QApplication::sendEvent(pWidget, &e);
}
}  // namespace

class Cockpit : public TCockpitFixture {
 protected:
  void SetUp() override {
    TCockpitFixture::SetUp();
    m_pCockpit.reset(new TCockpitC172(nullptr));
    // The fixture picture makes the mask predictable: rows 0..239 are see-through apart from the
    // compass box.
    m_pCockpit->m_pPanel->SetPicture(FixturePicture());
  }
  void TearDown() override {
    // The cockpit goes before SceneManager is cleared, and that recorder is a local that ends with
    // the test.
    m_pCockpit.reset();
    SceneManager = nullptr;
    TCockpitFixture::TearDown();
  }
  // Shows the cockpit as the main form places it over a 1024 x 768 view.
  void ShowOverTheView() {
    m_pCockpit->SetBorderStyle(bsNone);
    // The window starts 20 pixels down and covers a 1024 x 768 view.
    m_pCockpit->SetBounds(0, 20, 1024, 768);
    m_pCockpit->Show();
    ProcessEvents();
  }
  bool SeeThrough(int x, int y) {
    // A point outside the widget's mask is see-through.
    return !m_pCockpit->Widget()->mask().contains(QPoint(x, y));
  }
  std::unique_ptr<TCockpitC172> m_pCockpit;
};

TEST_F(Cockpit, FormIsAFuchsiaKeyedWindowCarryingThePanel) {
  EXPECT_EQ(m_pCockpit->Caption(), " Cockpit");
  EXPECT_EQ(m_pCockpit->ClientWidth(), 470);
  EXPECT_EQ(m_pCockpit->ClientHeight(), 345);
  EXPECT_EQ(m_pCockpit->Color(), clFuchsia);
  EXPECT_TRUE(m_pCockpit->TransparentColorKey());
  EXPECT_EQ(m_pCockpit->TransparentColorKeyValue(), clFuchsia);
  ASSERT_NE(m_pCockpit->m_pPanel, nullptr);
  EXPECT_EQ(m_pCockpit->m_pPanel->Parent(), m_pCockpit.get());
  EXPECT_EQ(m_pCockpit->Timer().Interval(), 200);
  EXPECT_FALSE(m_pCockpit->Timer().Enabled());
}

TEST_F(Cockpit, PanelPositionFollowsTheCockpitSize) {
  // Sizes 0 to 3 lift the panel from top 351 to 0. Sizes outside that range (-1, 4, 7) place it as
  // size 3 does.
  const struct { int Size, Top; } cases[] = {{0, 351}, {1, 236}, {2, 111}, {3, 0}, {-1, 0}, {4, 0}, {7, 0}};
  for (const auto& c : cases) {
    m_pCockpit->SetPanelPosition(c.Size);
    EXPECT_EQ(m_pCockpit->m_pPanel->Top(), c.Top) << c.Size;
    EXPECT_EQ(m_pCockpit->m_pPanel->Left(), 0);
  }
}

// Each accessor's gauge is the one drawn on the panel where that instrument stands.
TEST_F(Cockpit, AccessorsReachTheGaugeShownOnTheirInstrumentsPlace) {
  ShowOverTheView();
  // Expected frame positions on the panel and gauge sizes; the compass is the only non-square
  // gauge.
  const struct { const char* name; TDWGauge* gauge; int left, top, width, height; } cases[] = {
      {"airspeed", m_pCockpit->GetAirSpeed(), 299, 272, 116, 116},
      {"attitude", m_pCockpit->GetAttitude(), 431, 270, 116, 116},
      {"altimeter", m_pCockpit->GetAltimeter(), 559, 270, 116, 116},
      {"turn and slip", m_pCockpit->GetTurnSlip(), 299, 400, 116, 116},
      {"directional gyro", m_pCockpit->GetDG(), 431, 400, 116, 116},
      {"vertical speed", m_pCockpit->GetVSpeed(), 561, 400, 116, 116},
      {"compass", m_pCockpit->GetCompass(), 787, 152, 80, 44},
  };
  const std::vector<TFrameGauge*> frames = m_pCockpit->m_pPanel->Frames();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.gauge, nullptr);
    TFrameGauge* pHost = nullptr;
    // Every frame is scanned, so a gauge hosted by two frames fails the check.
    for (TFrameGauge* f : frames)
      if (f->Gauge() == c.gauge) {
        EXPECT_EQ(pHost, nullptr) << "one frame per gauge";
        pHost = f;
      }
    ASSERT_NE(pHost, nullptr);
    EXPECT_EQ(pHost->Left(), c.left);
    EXPECT_EQ(pHost->Top(), c.top);
    EXPECT_EQ(c.gauge->Width(), c.width);
    EXPECT_EQ(c.gauge->Height(), c.height);
  }
}

TEST_F(Cockpit, ShowingStartsTheRefreshWhichHidingDoesNotStop) {
  ShowOverTheView();
  EXPECT_TRUE(m_pCockpit->Timer().Enabled());
  m_pCockpit->Hide();
  ProcessEvents();
  EXPECT_TRUE(m_pCockpit->Timer().Enabled());
  // The refresh redraws the instruments of the hidden window.
  TFrameGauge* pDG = m_pCockpit->m_pPanel->m_pDG;
  // The gauge is painted red by hand, so only a redraw by TimerTimer can change pixel (2, 2) while
  // the window is hidden.
  pDG->Canvas()->BrushColor = clRed;
  pDG->Canvas()->FillRect(TRect(0, 0, 116, 116));
  m_pCockpit->TimerTimer();
  EXPECT_NE(Surface(pDG).pixelColor(2, 2), QColor(Qt::red));
}

TEST_F(Cockpit, KeysPressedAnywhereInTheWindowReachTheMainFormsHandler) {
  TKeyRecorder main;
  SceneManager = &main;
  ShowOverTheView();
  // Keys go to three depths (the window, the panel, one gauge), and each must reach the main form
  // with Qt modifiers mapped to ssShift or ssCtrl.
  PressKey(m_pCockpit->Widget(), Qt::Key_P);
  PressKey(m_pCockpit->m_pPanel->Widget(), Qt::Key_S, Qt::ShiftModifier);
  PressKey(m_pCockpit->m_pPanel->m_pAltimeter->Widget(), Qt::Key_F2, Qt::ControlModifier);
  ASSERT_EQ(main.Keys.size(), 3u);
  EXPECT_EQ(main.Keys[0].first, 'P');
  EXPECT_EQ(main.Keys[0].second, 0u);
  EXPECT_EQ(main.Keys[1].first, 'S');
  EXPECT_EQ(main.Keys[1].second, unsigned(ssShift));
  EXPECT_EQ(main.Keys[2].first, VK_F2);
  EXPECT_EQ(main.Keys[2].second, unsigned(ssCtrl));
}

TEST_F(Cockpit, CockpitReleasedFromItsOwnKeyHandlerGoesAfterTheHandler) {
  bool bDestroyed = false;
  TProbeCockpit* pCockpit = new TProbeCockpit(&bDestroyed);
  TKeyRecorder main;
  SceneManager = &main;
  main.OnKey = [&](int key) {
    // The release happens inside the handler that is still running for this cockpit's own key.
    if (key == VK_ESCAPE) ReleaseForm(pCockpit);
  };
  pCockpit->Show();
  ProcessEvents();
  PressKey(pCockpit->m_pPanel->m_pVOR->Widget(), Qt::Key_Escape);
  // The release hides the form at once, but deletion waits until events are processed, after the
  // handler has returned.
  EXPECT_FALSE(bDestroyed);
  EXPECT_FALSE(pCockpit->Visible());
  ProcessEvents();
  EXPECT_TRUE(bDestroyed);
}

TEST_F(Cockpit, FuchsiaIsSeeThroughAndTheInstrumentsAreNot) {
  ShowOverTheView();
  m_pCockpit->SetPanelPosition(0);  // panel at 351: the window above it is bare
  EXPECT_TRUE(SeeThrough(500, 10));
  // Window row 451 is picture row 100, inside the fuchsia windscreen. Row 651 is picture row 300,
  // below it.
  EXPECT_TRUE(SeeThrough(500, 351 + 100));  // the windscreen
  EXPECT_FALSE(SeeThrough(500, 351 + 300));
  for (const TRect& b : {TMainPanelC172::PaintBoxAirSpeed, TMainPanelC172::PaintBoxVOR}) {
    // Gauge rectangles are in panel coordinates, so they are shifted by 351. Offsets 2 and 58 lie
    // inside a 116-pixel gauge.
    EXPECT_FALSE(SeeThrough(b.Left + 2, 351 + b.Top + 2));
    EXPECT_FALSE(SeeThrough(b.Left + 58, 351 + b.Top + 58));
  }
  m_pCockpit->SetPanelPosition(3);  // the whole panel
  EXPECT_TRUE(SeeThrough(500, 10));
  EXPECT_FALSE(SeeThrough(500, 600));
  const TRect c = TMainPanelC172::PaintBoxCompass;
  // With the panel at top 0, the compass centre (40, 22 into its 80 x 44 box) is opaque, while 20
  // rows above the box is windscreen.
  EXPECT_FALSE(SeeThrough(c.Left + 40, c.Top + 22));
  EXPECT_TRUE(SeeThrough(c.Left + 40, c.Top - 20));
}

TEST_F(Cockpit, DraggedPanelReshapesTheWindow) {
  ShowOverTheView();
  m_pCockpit->SetPanelPosition(2);
  // At size 2 the panel top is 111, so window row 611 is picture row 500, which is opaque.
  EXPECT_FALSE(SeeThrough(500, 111 + 500));
  m_pCockpit->m_pPanel->ImageMouseDown(m_pCockpit->m_pPanel, mbLeft, 0, 500, 600);
  m_pCockpit->m_pPanel->ImageMouseUp(m_pCockpit->m_pPanel, mbLeft, 0, 500, 700);
  // Dragging from y 600 to 700 moves the panel down by 100, from 111 to 211.
  EXPECT_EQ(m_pCockpit->m_pPanel->Top(), 211);
  // Window row 411 is now picture row 200, inside the windscreen, where before it was picture row
  // 300.
  EXPECT_TRUE(SeeThrough(500, 111 + 300));  // was panel, now windscreen
  EXPECT_FALSE(SeeThrough(500, 211 + 500));
}
