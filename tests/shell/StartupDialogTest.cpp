#include <gtest/gtest.h>

#include <QTest>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "StartedSimulator.h"
#include "TestSupport.h"
#include "platform/WavePlayer.h"
#include "shell/TDlgStartup.h"
#include "shell/TFormRenderer.h"
#include "shell/TSceneManager.h"

TEST(StartupDialog, OffersTheFourQualitiesWithTheFirstSelected) {
  TDlgStartup dlg(nullptr);
  EXPECT_EQ(dlg.Caption(), " CRV44 Startup :");
  EXPECT_EQ(dlg.ClientWidth(), 640);
  EXPECT_EQ(dlg.ClientHeight(), 400);
  ASSERT_EQ(dlg.ComboBoxRunConfig->Count(), 4);
  const char* texts[] = {" Please, choose render quality", " Render quality: Poor", " Render quality: Medium",
                         " Render quality: High [fastest PC]"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(dlg.ComboBoxRunConfig->Item(i), texts[i]);
  EXPECT_EQ(dlg.ComboBoxRunConfig->ItemIndex(), 0);
  EXPECT_EQ(dlg.m_nQuality, 2);
  EXPECT_EQ(dlg.ButtonStart->Left(), 439);
  EXPECT_EQ(dlg.ButtonExit->Left(), 14);
  EXPECT_EQ(dlg.Timer.Interval(), 15013);
  // A splash picture of the ten, at the dialog's size.
  EXPECT_EQ(dlg.m_SplashName.substr(0, 11), "BMP_SPLASH_");
  EXPECT_EQ(dlg.Image->Picture().Width(), 640);
  EXPECT_EQ(dlg.Image->Picture().Height(), 400);
}

TEST(StartupDialog, StartReturnsTheChosenIndexAndExitKeepsTheDefault) {
  struct Case { bool start; int pick; int result; int quality; };
  const Case cases[] = {{true, -1, mrOk, 0}, {true, 3, mrOk, 3}, {false, 3, mrCancel, 2}};
  for (const Case& c : cases) {
    TDlgStartup dlg(nullptr);
    if (c.pick >= 0) dlg.ComboBoxRunConfig->SetItemIndex(c.pick);
    TForm::s_OnModal = [&](TForm*) { c.start ? dlg.ButtonStartClick() : dlg.ButtonExitClick(); };
    EXPECT_EQ(dlg.ShowModal(), c.result);
    TForm::s_OnModal = nullptr;
    EXPECT_EQ(dlg.m_nQuality, c.quality);
    EXPECT_FALSE(dlg.Visible());
  }
}

TEST(StartupDialog, RandomValuesPickEveryNameAndNoneBeyond) {
  struct Case { int r, n, index; };
  const Case cases[] = {{0, 10, 1}, {3276, 10, 1}, {3277, 10, 2}, {16383, 10, 5}, {32766, 10, 10},
                        {32767, 10, 10}, {0, 60, 1}, {32767, 60, 60}, {32766, 60, 60}};
  for (const Case& c : cases) EXPECT_EQ(TDlgStartup::PickIndex(c.r, c.n), c.index) << c.r << "/" << c.n;
}

TEST(StartupDialog, ChatterCutsOffTheStartupSoundAndClosingSilences) {
  TDlgStartup dlg(nullptr);
  EXPECT_EQ(CurrentWave(), "SND_STARTUP");
  dlg.Show();
  dlg.PlayRandomChatter();
  EXPECT_EQ(CurrentWave().substr(0, 12), "SND_CHATTER_");
  dlg.Hide();
  EXPECT_EQ(CurrentWave(), "");
  EXPECT_FALSE(dlg.Timer.Enabled());
}

// With every core kept busy the dialog's thread gets to run on the scheduler's
// beat, not when its timer is due: chatter must still come every other period.
TEST(StartupDialog, ChatterPlaysEveryOtherPeriodWithEveryCoreBusy) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> busy;
  for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
    busy.emplace_back([&stop] {
      volatile unsigned long n = 0;
      while (!stop) ++n;
    });
  TDlgStartup dlg(nullptr);
  std::vector<bool> played;
  const std::function<void()> tick = dlg.Timer.OnTimer;
  dlg.Timer.OnTimer = [&] {
    tick();
    played.push_back(CurrentWave().substr(0, 12) == "SND_CHATTER_");
    StopWave();
  };
  // The real timer with a shorter period, odd as the dialog's own.
  dlg.Timer.SetInterval(101);
  const int kPeriods = 60;
  const bool bAll = QTest::qWaitFor([&] { return played.size() >= size_t(kPeriods); }, 30000);
  stop = true;
  for (std::thread& t : busy) t.join();
  ASSERT_TRUE(bAll) << played.size() << " periods in 30 s";
  int plays = 0, silentRun = 0, longestSilence = 0;
  for (bool b : played) {
    plays += b;
    silentRun = b ? 0 : silentRun + 1;
    longestSilence = std::max(longestSilence, silentRun);
  }
  EXPECT_GE(plays, int(played.size()) * 4 / 10) << plays << " of " << played.size();
  EXPECT_LE(plays, int(played.size()) * 6 / 10) << plays << " of " << played.size();
  EXPECT_LE(longestSilence, 2) << plays << " of " << played.size();
  dlg.Hide();
}

TEST(StartupDialog, ExitEndsTheProgramBeforeAnythingIsMade) {
  TScopedSink s;
  AnswerStartupDialog(false);
  TSceneManager sm;
  sm.FormCreate();
  TForm::s_OnModal = nullptr;
  EXPECT_EQ(s.Sink.Quits, std::vector<int>{0});
  EXPECT_EQ(sm.Renderer(), nullptr);
  EXPECT_FALSE(sm.Timer().Enabled());
}

namespace {
class StartupDialogStart : public TStartedSimulator {
 protected:
  void SetUp() override {}  // the test picks the entry
};
}  // namespace

TEST_F(StartupDialogStart, HighQualityGivesTheFullFrameAndDividerTwo) {
  Start(3);
  TSceneManager* sm = m_pSM;
  EXPECT_EQ(sm->Quality(), 3);
  EXPECT_EQ(sm->Renderer()->FrameSize().cx, 1024);
  EXPECT_EQ(sm->Renderer()->FrameSize().cy, 768);
  EXPECT_EQ(sm->FrameDivider(), 2);
}
