#include <QFile>

#include <memory>
#include <vector>

#include "CockpitFixture.h"
#include "platform/Resources.h"

namespace {
// Read at run time: the panel's boxes are initialised in its own unit.
const TRect* Boxes() {
  static const TRect boxes[] = {TMainPanelC172::PaintBoxCompass, TMainPanelC172::PaintBoxAirSpeed,
                        TMainPanelC172::PaintBoxAttitude, TMainPanelC172::PaintBoxAltimeter,
                        TMainPanelC172::PaintBoxVOR, TMainPanelC172::PaintBoxTurnSlip,
                        TMainPanelC172::PaintBoxDG, TMainPanelC172::PaintBoxVSpeed,
                        TMainPanelC172::PaintBoxADF};
  return boxes;
}
const char* const kHints[] = {"Bussola Magnetica", "Anemometro", "Orizzonte Artificiale", "Altimetro", "VOR",
                              "Coordinatore di Virata", "Girodirezionale", "Variometro", "ADF"};

TFrameGauge* Frame(TMainPanelC172& panel, int i) {
  TFrameGauge* frames[] = {panel.m_pCompass, panel.m_pAirSpeed, panel.m_pAttitude, panel.m_pAltimeter, panel.m_pVOR,
                           panel.m_pTurnSlip, panel.m_pDG, panel.m_pVSpeed, panel.m_pADF};
  return frames[i];
}
}  // namespace

class Panel : public TCockpitFixture {
 protected:
  void SetUp() override {
    TCockpitFixture::SetUp();
    m_pPanel.reset(new TMainPanelC172(nullptr));
    m_pPanel->SetPicture(FixturePicture());
  }
  void TearDown() override {
    m_pPanel.reset();
    TCockpitFixture::TearDown();
  }
  std::unique_ptr<TMainPanelC172> m_pPanel;
};

TEST_F(Panel, ShownPanelStandsEachFrameOnItsBoxWithItsHint) {
  m_pPanel->Show();
  ProcessEvents();
  EXPECT_EQ(m_pPanel->ClientWidth(), 1024);
  EXPECT_EQ(m_pPanel->ClientHeight(), 768);
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(kHints[i]);
    TFrameGauge* pFrame = Frame(*m_pPanel, i);
    ASSERT_NE(pFrame, nullptr);
    EXPECT_EQ(pFrame->Parent(), m_pPanel.get());
    EXPECT_TRUE(pFrame->Visible());
    EXPECT_EQ(pFrame->Left(), Boxes()[i].Left);
    EXPECT_EQ(pFrame->Top(), Boxes()[i].Top);
    EXPECT_EQ(pFrame->Width(), Boxes()[i].Width());
    EXPECT_EQ(pFrame->Height(), Boxes()[i].Height());
    EXPECT_EQ(pFrame->Gauge()->Width(), Boxes()[i].Width());
    EXPECT_EQ(pFrame->Gauge()->Height(), Boxes()[i].Height());
    // Hints are on for all nine, also for the two whose forms start without.
    EXPECT_EQ(pFrame->Hint(), kHints[i]);
    EXPECT_EQ(FormHint(pFrame), kHints[i]);
  }
  EXPECT_EQ(m_pPanel->m_pCompass->Width(), 80);
  EXPECT_EQ(m_pPanel->m_pCompass->Height(), 44);
  m_pPanel->SetGaugeHints(false);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(FormHint(Frame(*m_pPanel, i)), "") << kHints[i];
}

TEST_F(Panel, EachFrameButTheCompassGetsThePanelUnderItsBox) {
  m_pPanel->Show();
  ProcessEvents();
  for (int i = 1; i < 9; ++i) {
    SCOPED_TRACE(kHints[i]);
    TFrameGauge* pFrame = Frame(*m_pPanel, i);
    const QImage& image = pFrame->Image()->Image();
    for (QPoint p : {QPoint(0, 0), QPoint(115, 0), QPoint(0, 115), QPoint(115, 115), QPoint(57, 40)})
      EXPECT_EQ(image.pixelColor(p), PictureColour(Boxes()[i].Left + p.x(), Boxes()[i].Top + p.y())) << p.x() << "," << p.y();
    // The gauge is blank (black, left out), so the frame shows that picture.
    m_pPanel->RefreshGauges();
    EXPECT_EQ(Surface(pFrame).pixelColor(3, 3), PictureColour(Boxes()[i].Left + 3, Boxes()[i].Top + 3));
  }
  // The compass keeps its own black.
  m_pPanel->RefreshGauges();
  EXPECT_EQ(Surface(m_pPanel->m_pCompass).pixelColor(40, 20), QColor(Qt::black));
}

TEST_F(Panel, DragMovesThePanelOnReleaseAndNeverAboveItsParentsTop) {
  const struct { int Top, Press, Release, NewTop; } cases[] = {
      {0, 300, 350, 50}, {111, 300, 350, 161}, {111, 300, 100, 0}, {236, 300, 300, 236}, {351, 500, 151, 2}};
  for (const auto& c : cases) {
    m_pPanel->SetTop(c.Top);
    m_pPanel->ImageMouseDown(m_pPanel.get(), mbLeft, 0, 500, c.Press);
    EXPECT_EQ(m_pPanel->Top(), c.Top);
    m_pPanel->ImageMouseUp(m_pPanel.get(), mbLeft, 0, 500, c.Release);
    EXPECT_EQ(m_pPanel->Top(), c.NewTop) << c.Top << ": " << c.Press << " -> " << c.Release;
  }
}

TEST_F(Panel, ReleaseRedrawsAllGaugesEvenWithoutAMove) {
  m_pPanel->Show();
  ProcessEvents();
  // The compass has no picture of its own to restore; the other eight do.
  for (int i = 1; i < 9; ++i) {
    Frame(*m_pPanel, i)->Canvas()->BrushColor = clRed;
    Frame(*m_pPanel, i)->Canvas()->FillRect(TRect(0, 0, 116, 116));
  }
  m_pPanel->ImageMouseDown(m_pPanel.get(), mbLeft, 0, 500, 300);
  m_pPanel->ImageMouseUp(m_pPanel.get(), mbLeft, 0, 500, 300);
  EXPECT_EQ(m_pPanel->Top(), 0);
  for (int i = 1; i < 9; ++i) EXPECT_NE(Surface(Frame(*m_pPanel, i)).pixelColor(2, 2), QColor(Qt::red)) << kHints[i];
}

TEST_F(Panel, RealMouseDragOnThePictureMovesThePanel) {
  Mouse(m_pPanel->Widget(), QEvent::MouseButtonPress, 600, 300);
  Mouse(m_pPanel->Widget(), QEvent::MouseMove, 600, 330);
  EXPECT_EQ(m_pPanel->Top(), 0);  // nothing moves until the release
  Mouse(m_pPanel->Widget(), QEvent::MouseButtonRelease, 600, 340);
  EXPECT_EQ(m_pPanel->Top(), 40);
  // A press on a gauge does not start a panel drag.
  Mouse(m_pPanel->m_pDG->Widget(), QEvent::MouseButtonPress, 50, 50);
  EXPECT_EQ(m_pPanel->m_ptMouseDown.y, 300);
}

TEST_F(Panel, IdentPlateCarriesNoFrameAndShowsThePicture) {
  m_pPanel->Show();
  ProcessEvents();
  const TRect id = TMainPanelC172::PaintBoxIdent;
  const QImage shown = m_pPanel->Grab().Image();
  for (QPoint p : {QPoint(id.Left, id.Top), QPoint(id.Right - 1, id.Bottom - 1), QPoint(id.Left + 40, id.Top + 12)})
    EXPECT_EQ(shown.pixelColor(p), PictureColour(p.x(), p.y())) << p.x() << "," << p.y();
}

// A blend of the see-through colour with the panel's own (greys, trim, text):
// red and blue both well above green. The see-through mask keeps it, so it
// shows as a pink fringe over the 3-D view.
static bool NearFuchsia(TColor c) {
  return c != clFuchsia && GetRValue(c) - GetGValue(c) > 16 && GetBValue(c) - GetGValue(c) > 16;
}

// Checks a panel picture: a windscreen of exact fuchsia above row 499, none
// below it and none in any instrument box, and nothing near fuchsia anywhere.
static void ExpectPanelPicture(const TBitmap& bmp) {
  ASSERT_EQ(bmp.Width(), 1024);
  ASSERT_EQ(bmp.Height(), 768);
  int nWindscreen = 0, nNear = 0;
  for (int y = 0; y < 768; ++y)
    for (int x = 0; x < 1024; ++x) {
      const TColor c = bmp.Pixel(x, y);
      if (c == clFuchsia) {
        ASSERT_LE(y, TMainPanelC172::WindscreenLastRow) << x << "," << y;
        ++nWindscreen;
      }
      if (NearFuchsia(c) && nNear++ < 5)
        ADD_FAILURE() << "near fuchsia at " << x << "," << y << ": " << GetRValue(c) << " " << GetGValue(c) << " "
                      << GetBValue(c);
    }
  EXPECT_EQ(nNear, 0);
  EXPECT_GT(nWindscreen, 100000);
  std::vector<TRect> boxes(Boxes(), Boxes() + 9);
  boxes.push_back(TMainPanelC172::PaintBoxIdent);
  for (const TRect& b : boxes)
    for (int y = b.Top; y < b.Bottom; ++y)
      for (int x = b.Left; x < b.Right; ++x) ASSERT_NE(bmp.Pixel(x, y), clFuchsia) << x << "," << y;
}

TEST(PanelPicture, PlainPictureKeepsTheWindscreenSeeThroughAndTheBoxesSolid) {
  ExpectPanelPicture(TMainPanelC172::PlainPicture());
}

TEST(PanelPicture, BuiltPictureKeepsTheWindscreenSeeThroughAndTheBoxesSolid) {
  std::vector<uint8_t> data = LoadResourceData(TMainPanelC172::PictureResource);
  if (data.empty()) {
    QFile f(QString::fromStdString(BuiltProgramDir() + "assets/resources/MainPanelC172.bmp"));
    if (f.open(QIODevice::ReadOnly)) {
      QByteArray bytes = f.readAll();
      data.assign(bytes.begin(), bytes.end());
    }
  }
  if (data.empty()) GTEST_SKIP() << "no built panel picture";
  TBitmap bmp;
  ASSERT_TRUE(bmp.LoadFromMemory(data.data(), data.size()));
  ExpectPanelPicture(bmp);
}
