// What the window system does to the running simulator: closing its windows,
// moving the keyboard focus, and windows that stand inside another.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <string>
#include <vector>

#include "StartedSimulator.h"
#include "TestSupport.h"
#include "instruments/TCockpitC172.h"
#include "platform/Application.h"
#include "platform/FormExtras.h"
#include "platform/WavePlayer.h"
#include "shell/TDlgAbout.h"
#include "shell/TFormRenderer.h"
#include "shell/TFormSettings.h"

extern TFormAbout* FormAbout;
extern TFormSettings* FormSettings;

namespace {
// Closes a form's window the way its close button, Alt+F4 or the task bar do.
void CloseThroughWindowSystem(TForm* pForm) {
  QWindow* w = pForm->Widget()->windowHandle();
  ASSERT_NE(w, nullptr);
  w->close();
  TApplication::ProcessMessages();
}

// A key typed by the user goes to whichever widget holds the focus.
void Type(Qt::Key key) {
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  QTest::keyClick(focus, key);
}

class WindowSystem : public TStartedSimulator {
 protected:
  void SetUp() override {
    TStartedSimulator::SetUp();
    m_pSM->Show();
    m_pSM->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_pSM->Widget()));
  }
};
}  // namespace

TEST_F(WindowSystem, ClosingTheMainWindowShutsDownOnceLikeEscape) {
  CloseThroughWindowSystem(m_pSM);
  EXPECT_TRUE(m_pSM->IsShutDown());
  EXPECT_FALSE(m_pSM->IsRunning());
  EXPECT_EQ(m_pSM->Cockpit(), nullptr);
  EXPECT_EQ(m_Sink.Sink.Quits, std::vector<int>{0});
  // A second close, or Escape after it, runs nothing more.
  m_pSM->Widget()->close();
  int key = VK_ESCAPE;
  m_pSM->FormKeyDown(key, 0);
  EXPECT_EQ(m_Sink.Sink.Quits, std::vector<int>{0});
}

TEST_F(WindowSystem, ClosingTheCockpitWindowLeavesTheProgramAsItWas) {
  int key = 'P';
  m_pSM->FormKeyDown(key, 0);
  ASSERT_FALSE(m_pSM->IsRunning());
  CloseThroughWindowSystem(m_pSM->Cockpit());
  EXPECT_TRUE(m_pSM->Cockpit()->Visible());
  EXPECT_TRUE(m_pSM->IsInside());
  EXPECT_FALSE(m_pSM->IsRunning());
  EXPECT_FALSE(m_pSM->IsShutDown());
  EXPECT_TRUE(m_Sink.Sink.Quits.empty());
}

// Whatever window takes the focus, and in whatever state, P and Escape still reach the main form.
TEST_F(WindowSystem, NoWindowKeepsTheKeysFromTheMainForm) {
  QWidget* view = m_pSM->Renderer()->Widget();
  struct Case { const char* how; std::function<void()> takeFocus; QWidget* holder; };
  const Case cases[] = {
      {"a click on the view", [&] { QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(300, 300)); }, view},
      {"Tab from the main form",
       [&] {
         m_pSM->SetFocus();
         Type(Qt::Key_Tab);
       },
       view},
      {"the about window's button inside the cockpit",
       [&] {
         FormAbout->Show();
         m_pSM->Cockpit()->Widget()->activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(m_pSM->Cockpit()->Widget()));
         FocusControl(FormAbout->ButtonClose);
       },
       FormAbout->ButtonClose->Widget()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Type(Qt::Key_P);  // paused before the focus moves
    ASSERT_FALSE(m_pSM->IsRunning());
    c.takeFocus();
    ASSERT_EQ(QApplication::focusWidget(), c.holder);
    Type(Qt::Key_P);
    EXPECT_TRUE(m_pSM->IsRunning());
    Type(Qt::Key_N);
    EXPECT_FALSE(m_pSM->IsDay());
    Type(Qt::Key_N);
    EXPECT_TRUE(m_pSM->IsDay());
    FormAbout->Hide();
    m_pSM->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_pSM->Widget()));
    m_pSM->SetFocus();
  }
  m_pSM->SetRunning(false);
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(10, 10));
  Type(Qt::Key_Escape);
  EXPECT_TRUE(m_pSM->IsShutDown());
  EXPECT_EQ(m_Sink.Sink.Quits, std::vector<int>{0});
}

// The about and settings windows stand inside the cockpit, which Escape releases: they outlive it.
TEST_F(WindowSystem, WindowsInsideTheCockpitOutliveItsRelease) {
  QPointer<QWidget> about = FormAbout->Widget(), settings = FormSettings->Widget();
  int key = VK_ESCAPE;
  m_pSM->FormKeyDown(key, 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  TApplication::ProcessMessages();
  ASSERT_FALSE(about.isNull());
  ASSERT_FALSE(settings.isNull());
  EXPECT_EQ(FormAbout->Parent(), nullptr);
  EXPECT_FALSE(FormAbout->Visible());
  FormAbout->Show();
  EXPECT_TRUE(FormAbout->Visible());
  EXPECT_EQ(FormAbout->Caption(), " About CRV44");
  FormAbout->Hide();
}

TEST(StartupDialog, ClosingItClosesItsSoundDevice) {
  for (bool start : {true, false}) {
    TDlgStartup dlg(nullptr);
    EXPECT_TRUE(WavePlayerOpen());
    TForm::s_OnModal = [&](TForm*) { start ? dlg.ButtonStartClick() : dlg.ButtonExitClick(); };
    dlg.ShowModal();
    TForm::s_OnModal = nullptr;
    EXPECT_FALSE(WavePlayerOpen()) << start;
  }
}
