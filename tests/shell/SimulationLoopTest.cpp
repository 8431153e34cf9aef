// The loop driven tick by tick with the real start-up.
#include <gtest/gtest.h>

#include <FGFDMExec.h>
#include <Inventor/nodes/SoSeparator.h>
#include <models/FGFCS.h>

#include <cstdio>
#include <string>

#include "StartedSimulator.h"
#include "aircraft/Aircrafts.h"
#include "aircraft/JSBSimModel.h"
#include "platform/Keys.h"
#include "shell/TFormRenderer.h"
#include "shell/TSceneManager.h"
#include "shell/Utils.h"

namespace {
class SimulationLoop : public TStartedSimulator {
 protected:
  void SetUp() override {
    TStartedSimulator::SetUp();
    m_pSM->Timer().SetEnabled(false);  // the test drives the ticks
    KeyStateClear();
  }
  void TearDown() override {
    KeyStateClear();
    TStartedSimulator::TearDown();
  }
  // Ticks n times; returns the ticks (1-based) on which a frame was rendered.
  std::vector<int> Ticks(int n) {
    std::vector<int> rendered;
    for (int i = 1; i <= n; ++i) {
      const int before = m_pSM->FrameCounter();
      m_pSM->Tick(0.008);
      if (before > 0 && m_pSM->FrameCounter() == 1) rendered.push_back(i);
    }
    return rendered;
  }
  JSBSim::FGFCS* FCS() { return m_pSM->m_pSimEngine->GetExec()->GetFCS().get(); }
};
}  // namespace

TEST_F(SimulationLoop, RendersEveryFourthTickFromTheFifth) {
  EXPECT_EQ(Ticks(13), (std::vector<int>{5, 9, 13}));
}

TEST_F(SimulationLoop, RendersEverySecondTickAtHighQuality) {
  m_pSM->m_nFrameDivider = 2;
  EXPECT_EQ(Ticks(7), (std::vector<int>{3, 5, 7}));
}

TEST_F(SimulationLoop, EachTickStepsTheFlightModelOnceAndUpdatesTheAircraft) {
  const double t0 = m_pSM->m_pSimEngine->GetExec()->GetSimTime();
  const SbVec3f p0 = m_pSM->m_pAirplane->GetPosition();
  Ticks(10);
  EXPECT_NEAR(m_pSM->m_pSimEngine->GetExec()->GetSimTime() - t0, 10.0 / 120, 1e-9);
  // The aircraft followed the flight model: at 90 kt it has moved.
  EXPECT_GT((m_pSM->m_pAirplane->GetPosition() - p0).length(), 1.0f);
}

TEST_F(SimulationLoop, OnlyTheFirstHeldControlKeyActs) {
  KeyStateDown(VK_LEFT);
  KeyStateDown(VK_UP);
  Ticks(2);
  EXPECT_DOUBLE_EQ(m_pSM->m_pAirplane->GetAileron(), 2 * double(0.025f));
  EXPECT_DOUBLE_EQ(m_pSM->m_pAirplane->GetElevator(), 0.0);
  KeyStateClear();
  KeyStateDown(VK_RIGHT);
  KeyStateDown(VK_DOWN);
  Ticks(4);
  EXPECT_NEAR(m_pSM->m_pAirplane->GetAileron(), -2 * 0.025, 1e-6);
  EXPECT_DOUBLE_EQ(m_pSM->m_pAirplane->GetElevator(), 0.0);
}

TEST_F(SimulationLoop, FortyTicksOfLeftReachFullAileronAndStayThere) {
  KeyStateDown(VK_LEFT);
  Ticks(40);
  EXPECT_NEAR(m_pSM->m_pAirplane->GetAileron(), 1.0, 1e-6);
  Ticks(5);
  EXPECT_DOUBLE_EQ(m_pSM->m_pAirplane->GetAileron(), 1.0);
}

TEST_F(SimulationLoop, EndAndPageDownDoNotBlockTheKeysAfterThem) {
  KeyStateDown(VK_END);
  KeyStateDown(VK_NEXT);
  KeyStateDown(VK_HOME);
  Ticks(4);
  EXPECT_NEAR(m_pSM->m_pAirplane->GetFlaps(), 4 * 0.025, 1e-6);
  KeyStateClear();
  KeyStateDown(VK_PRIOR);
  Ticks(8);
  EXPECT_DOUBLE_EQ(m_pSM->m_pAirplane->GetFlaps(), 0.0);  // clamped at 0
}

TEST_F(SimulationLoop, ClearCentresTheControlsButKeepsTheBrakes) {
  KeyStateDown(VK_DELETE);
  KeyStateUp(VK_DELETE);
  Ticks(1);
  EXPECT_EQ(FCS()->GetLBrake(), 1.0);
  EXPECT_EQ(FCS()->GetRBrake(), 1.0);
  m_pSM->m_pAirplane->SetAileron(0.5);
  m_pSM->m_pAirplane->SetElevator(-0.5);
  m_pSM->m_pAirplane->SetRudder(0.3);
  m_pSM->m_pAirplane->SetFlaps(0.6);
  KeyStateDown(VK_CLEAR);
  Ticks(2);
  for (double v : {m_pSM->m_pAirplane->GetAileron(), m_pSM->m_pAirplane->GetElevator(),
                   m_pSM->m_pAirplane->GetRudder(), m_pSM->m_pAirplane->GetFlaps()})
    EXPECT_EQ(v, 0.0);
  KeyStateClear();
  Ticks(30);
  EXPECT_EQ(FCS()->GetLBrake(), 1.0);  // nothing in the loop releases them
  m_pSM->Restart();
  EXPECT_EQ(FCS()->GetLBrake(), 0.0);
}

TEST_F(SimulationLoop, LeavingTheFifteenKilometreSquareRestarts) {
  struct Case { float x, y, z; bool restarts; };
  const Case cases[] = {{15000, 0, 100, true},   {-15000, 0, 100, true}, {0, 15000, 100, true},
                        {0, -15000, 3000, true}, {14999.9f, 0, 100, false}, {0, -14999.9f, 5000, false}};
  for (const Case& c : cases) {
    m_pSM->m_pAirplane->SetPosition(SbVec3f(c.x, c.y, c.z));
    const double t0 = m_pSM->m_pSimEngine->GetExec()->GetSimTime();
    m_pSM->Tick(0.008);
    const SbVec3f p = m_pSM->m_pAirplane->GetPosition();
    if (c.restarts) {
      EXPECT_EQ(p, SbVec3f(100, 0, float(FT2M * 500))) << c.x << "," << c.y;
      EXPECT_TRUE(m_pSM->IsRunning());
    } else {
      EXPECT_NEAR(m_pSM->m_pSimEngine->GetExec()->GetSimTime() - t0, 1.0 / 120, 1e-9) << c.x << "," << c.y;
    }
  }
}

TEST_F(SimulationLoop, OverlayShowsTheHelpLineAndTheTickRate) {
  Ticks(5);
  const std::string line0 = m_pSM->Renderer()->Text(0);
  EXPECT_EQ(line0.size(), std::string(TSceneManager::KeyHelpText).size());
  EXPECT_NE(std::string(TSceneManager::KeyHelpText) + TSceneManager::KeyHelpText, "");
  EXPECT_NE((std::string(TSceneManager::KeyHelpText) + TSceneManager::KeyHelpText).find(line0), std::string::npos);
  EXPECT_EQ(m_pSM->Renderer()->Text(1), " 0.0 fps");  // no complete window yet
  Ticks(120);
  char expected[32];
  std::snprintf(expected, sizeof expected, " %3.1f fps", 1 / 0.008);
  EXPECT_EQ(m_pSM->Renderer()->Text(1), expected);
  EXPECT_EQ(m_pSM->Renderer()->Text(2), "");
}

TEST_F(SimulationLoop, PausedTimerEventsOnlyTakeTheTime) {
  m_pSM->SetRunning(false);
  KeyStateDown(VK_LEFT);
  const double t0 = m_pSM->m_pSimEngine->GetExec()->GetSimTime();
  for (int i = 0; i < 5; ++i) m_pSM->TimerTimer();
  EXPECT_EQ(m_pSM->m_pSimEngine->GetExec()->GetSimTime(), t0);
  EXPECT_EQ(m_pSM->m_pAirplane->GetAileron(), 0.0);
  m_pSM->SetRunning(true);
  m_pSM->TimerTimer();
  EXPECT_NEAR(m_pSM->m_pSimEngine->GetExec()->GetSimTime() - t0, 1.0 / 120, 1e-9);
  EXPECT_LT(g_dDeltaTime, 1.0);  // the interval since the last event, not the pause
}
