// A gauge's name shows after the usual delay while the pointer rests on it,
// though the cockpit window is not the active one (the main form is).
#include <QElapsedTimer>
#include <QToolTip>
#include <QWindow>

#include <memory>

#include "CockpitFixture.h"

using GaugeHint = TCockpitFixture;

// The window system's own mouse report, as Qt's test library sends it.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);

namespace {
// Milliseconds from `since` to the tip showing the text, or -1 when it has not
// within limitMs. Load can only make the answer later.
qint64 ToolTipAfter(const QElapsedTimer& since, int limitMs, const std::string& text) {
  while (since.elapsed() < limitMs) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (QToolTip::isVisible() && QToolTip::text().toStdString() == text) return since.elapsed();
  }
  return -1;
}
}  // namespace

TEST_F(GaugeHint, NameShowsOverTheInactiveCockpitAfterTheUsualDelay) {
  std::unique_ptr<TCockpitC172> cockpit(new TCockpitC172(nullptr));
  cockpit->m_pPanel->SetPicture(FixturePicture());
  cockpit->SetBounds(0, 20, 1024, 768);
  cockpit->Show();
  TForm main;  // stands for the main form, which keeps the focus
  main.SetBounds(0, 0, 200, 100);
  main.Show();
  main.Widget()->activateWindow();
  ProcessEvents();
  ASSERT_EQ(QApplication::activeWindow(), main.Widget());

  struct { TFrameGauge* pFrame; QPoint at; } const cases[] = {
      {cockpit->m_pPanel->m_pAltimeter, {60, 30}},
      {cockpit->m_pPanel->m_pAttitude, {60, 95}},  // over its knob area, which has no hint of its own
  };
  int timestamp = 1000;
  for (const auto& c : cases) {
    // Onto the gauge and a pixel further, where the pointer then rests.
    QWidget* pTop = c.pFrame->Widget()->window();
    QElapsedTimer rest;  // started before the pointer arrives
    rest.start();
    for (int dx : {0, 1}) {
      const QPoint local = c.pFrame->Widget()->mapTo(pTop, c.at + QPoint(dx, 0));
      qt_handleMouseEvent(pTop->windowHandle(), local, pTop->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                          QEvent::MouseMove, Qt::NoModifier, timestamp += 20);
    }
    // The first tip waits for the pointer to rest; one right after it follows at once, as Qt's tips do.
    const qint64 ms = ToolTipAfter(rest, 10000, c.pFrame->Hint());
    EXPECT_GE(ms, 0) << c.pFrame->Hint() << ": no tip";
    if (c.pFrame == cockpit->m_pPanel->m_pAltimeter) {
      EXPECT_GE(ms, 200) << "shown at once";
    }
    QToolTip::hideText();
    ProcessEvents();
  }
}
