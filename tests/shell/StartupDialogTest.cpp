/*
 * Tests the start-up dialog: its layout and four quality entries, how Start and Exit set the modal
 * result and the chosen quality, how random values pick a splash or chatter name, and how the
 * chatter sound follows the dialog's timer. Clicks are made through the TForm::s_OnModal hook,
 * which fires when ShowModal opens and is cleared after each use so it cannot answer a later
 * dialog. One chatter test swaps in a test clock through SetTickCountSource and restores the real
 * one at its end. The last tests run the whole start-up, answering Exit or picking the highest
 * entry.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <cstdint>
#include <functional>
#include <string>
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
  // The list shows entry 0, yet m_nQuality starts at 2; the next test shows Exit leaves it there.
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
  // Start with the list untouched yields index 0, Start after picking 3 yields 3, and Exit after
  // picking 3 returns mrCancel and keeps the initial 2.
  const Case cases[] = {{true, -1, mrOk, 0}, {true, 3, mrOk, 3}, {false, 3, mrCancel, 2}};
  for (const Case& c : cases) {
    TDlgStartup dlg(nullptr);
    if (c.pick >= 0) dlg.ComboBoxRunConfig->SetItemIndex(c.pick);
    // The hook captures c and dlg by reference, so it is cleared before this loop's dlg is
    // destroyed.
    TForm::s_OnModal = [&](TForm*) { c.start ? dlg.ButtonStartClick() : dlg.ButtonExitClick(); };
    EXPECT_EQ(dlg.ShowModal(), c.result);
    TForm::s_OnModal = nullptr;
    EXPECT_EQ(dlg.m_nQuality, c.quality);
    EXPECT_FALSE(dlg.Visible());
  }
}

TEST(StartupDialog, RandomValuesPickEveryNameAndNoneBeyond) {
  struct Case { int r, n, index; };
  // With n = 10, values up to 3276 give 1 and 3277 gives 2, while 32766 and 32767 both give 10, so
  // no value reaches 11.
  const Case cases[] = {{0, 10, 1}, {3276, 10, 1}, {3277, 10, 2}, {16383, 10, 5}, {32766, 10, 10},
                        {32767, 10, 10}, {0, 60, 1}, {32767, 60, 60}, {32766, 60, 60}};
  for (const Case& c : cases) EXPECT_EQ(TDlgStartup::PickIndex(c.r, c.n), c.index) << c.r << "/" << c.n;
}

TEST(StartupDialog, ChatterCutsOffTheStartupSoundAndClosingSilences) {
  TDlgStartup dlg(nullptr);
  // The start-up sound plays as soon as the dialog is constructed, before it is shown.
  EXPECT_EQ(CurrentWave(), "SND_STARTUP");
  dlg.Show();
  dlg.PlayRandomChatter();
  EXPECT_EQ(CurrentWave().substr(0, 12), "SND_CHATTER_");
  dlg.Hide();
  EXPECT_EQ(CurrentWave(), "");
  EXPECT_FALSE(dlg.Timer.Enabled());
}

namespace {
// A test clock: the test sets s_nTicks and the dialog reads it through TestTicks.
uint32_t s_nTicks = 0;
uint32_t TestTicks() { return s_nTicks; }
}  // namespace

// On a loaded machine the dialog's timer event comes late: on the scheduler's
// beat, or anywhere within its period. Chatter must still come every other
// period. The test holds the clock and hands each event its arrival time.
TEST(StartupDialog, ChatterPlaysEveryOtherPeriodHoweverLateTheEventArrives) {
  const uint32_t kPeriod = 15013;
  const int kBeat = -1;  // arrives on the next beat of a 100 Hz scheduler: an even tick count
  struct Case { const char* what; uint32_t start; std::vector<int> late; };
  // In the last case the start wraps below zero: 4294927296 plus three periods passes 2^32, so the
  // third event's time is 5039.
  const Case cases[] = {
      {"on time", 1000, {0, 0, 0, 0, 0, 0}},
      {"on the scheduler's beat", 1003, {kBeat, kBeat, kBeat, kBeat, kBeat, kBeat, kBeat, kBeat}},
      {"jittered, now and then on time", 7, {0, 1, 15012, 0, 9, 0, 7506, 2, 0, 15011, kBeat, 0}},
      {"across the wrap of the count", 0u - 40000u, {kBeat, 0, 3, 15012, 0, kBeat, 1}},
  };
  SetTickCountSource(&TestTicks);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s_nTicks = c.start;
    TDlgStartup dlg(nullptr);
    std::vector<bool> played;
    for (size_t k = 1; k <= c.late.size(); ++k) {
      const uint32_t due = c.start + uint32_t(k) * kPeriod;
      // A beat rounds up to the next multiple of 10: start 1003 gives due 16016 and arrival 16020;
      // otherwise the lateness in ticks is added to the due time.
      s_nTicks = c.late[k - 1] == kBeat ? (due / 10 + 1) * 10 : due + uint32_t(c.late[k - 1]);
      // Silencing first means CurrentWave reports only what this one event started.
      StopWave();
      dlg.Timer.OnTimer();
      played.push_back(CurrentWave().substr(0, 12) == "SND_CHATTER_");
    }
    // Each pair of neighbouring periods must differ, which is what every-other-period chatter
    // means.
    for (size_t k = 1; k < played.size(); ++k)
      EXPECT_NE(played[k], played[k - 1]) << "periods " << k << " and " << k + 1 << " alike";
  }
  SetTickCountSource(nullptr);
  StopWave();
}

// The real timer reaches the dialog: with a short period, chatter and silence
// both come. Nothing here depends on how late the events arrive.
TEST(StartupDialog, RealTimerBringsChatterAndSilence) {
  TDlgStartup dlg(nullptr);
  bool bChatter = false, bSilence = false;
  // The dialog's own handler is kept and wrapped, so each real event is still handled by it.
  const std::function<void()> tick = dlg.Timer.OnTimer;
  dlg.Timer.OnTimer = [&] {
    StopWave();
    tick();
    (CurrentWave().substr(0, 12) == "SND_CHATTER_" ? bChatter : bSilence) = true;
  };
  // A 7 ms period brings both outcomes quickly; the wait gives up after 60 seconds.
  dlg.Timer.SetInterval(7);
  EXPECT_TRUE(QTest::qWaitFor([&] { return bChatter && bSilence; }, 60000))
      << "chatter " << bChatter << ", silence " << bSilence;
  dlg.Hide();
}

TEST(StartupDialog, ExitEndsTheProgramBeforeAnythingIsMade) {
  TScopedSink s;
  // Exit makes FormCreate end with quit code 0 before any renderer is made or the timer is
  // enabled.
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
  // Left empty so the base does not start with the default entry; TearDown still stops what the
  // test started.
  void SetUp() override {}  // the test picks the entry
};
}  // namespace

TEST_F(StartupDialogStart, HighQualityGivesTheFullFrameAndDividerTwo) {
  Start(3);
  TSceneManager* sm = m_pSM;
  EXPECT_EQ(sm->Quality(), 3);
  // Only the highest entry gives the full 1024 by 768 frame and a divider of 2 instead of 4.
  EXPECT_EQ(sm->Renderer()->FrameSize().cx, 1024);
  EXPECT_EQ(sm->Renderer()->FrameSize().cy, 768);
  EXPECT_EQ(sm->FrameDivider(), 2);
}
