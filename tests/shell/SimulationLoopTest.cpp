// The loop driven tick by tick with the real start-up.
#include <gtest/gtest.h>

#include <FGFDMExec.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <Inventor/nodes/SoSeparator.h>
#include <models/FGFCS.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "RasteriserFence.h"
#include "StartedSimulator.h"
#include "CommonCode/FModSoundManager.h"
#include "aircraft/Aircrafts.h"
#include "aircraft/JSBSimModel.h"
#include "aircraft/TCessnaC172.h"
#include "platform/Keys.h"
#include "shell/TFormRenderer.h"
#include "shell/TSceneManager.h"
#include "shell/TViewHandler.h"
#include "scenery/Runways.h"
#include "shell/Utils.h"

namespace {
// Waits, outside the ticks, until the rasteriser has finished the queued frame.
bool WaitForRasteriser(TFormRenderer* r) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!r->FrameDone() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return r->FrameDone();
}

class SimulationLoop : public TStartedSimulator {
 protected:
  void SetUp() override {
    TStartedSimulator::SetUp();
    m_pSM->Timer().SetEnabled(false);  // the test drives the ticks
    KeyStateClear();
  }
  void TearDown() override {
    HoldRasteriserFences(false);
    KeyStateClear();
    TStartedSimulator::TearDown();
  }
  // Ticks n times; returns the ticks (1-based) on which a frame was rendered.
  // Ticks come back to back here: a frame held behind one the rasteriser is
  // still drawing is handed over before the next, as the view's own poll
  // does in the time between two ticks, unless the test holds the fences.
  std::vector<int> Ticks(int n) {
    std::vector<int> rendered;
    for (int i = 1; i <= n; ++i) {
      TFormRenderer* r = m_pSM->Renderer();
      if (r->Full() && !RasteriserFencesHeld() && WaitForRasteriser(r)) r->PollFrame();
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
  // The help line moves on by one character every second frame.
  const std::string help = TSceneManager::KeyHelpText;
  for (int frame = 1; frame <= 6; ++frame) {
    Ticks(frame == 1 ? 5 : 4);
    const size_t shift = size_t(frame / 2);
    EXPECT_EQ(m_pSM->Renderer()->Text(0), help.substr(shift) + help.substr(0, shift)) << "frame " << frame;
  }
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
}


namespace {
uint32_t s_nClock = 0;
uint32_t TestClock() { return s_nClock; }

// The loop with the system clock replaced by one the test moves.
class SimulationClock : public SimulationLoop {
 protected:
  void SetUp() override {
    SimulationLoop::SetUp();
    SetTickCountSource(&TestClock);
  }
  void TearDown() override {
    SetTickCountSource(nullptr);
    SimulationLoop::TearDown();
  }
  // One timer event ms milliseconds after the previous one.
  void EventAfter(uint32_t ms) {
    s_nClock += ms;
    m_pSM->TimerTimer();
  }
};
}  // namespace

// The interval a tick gets is the time since the previous timer event, whether
// that event ran a tick or only took the time while paused.
TEST_F(SimulationClock, IntervalIsTheTimeSinceTheLastEventRunningOrPaused) {
  s_nClock = 0u - 767u;  // the last step crosses the wrap of the 32-bit count
  m_pSM->TimerTimer();
  const double t0 = m_pSM->m_pSimEngine->GetExec()->GetSimTime();
  struct Step { const char* what; bool running; uint32_t ms; double interval; int steps; };
  const Step steps[] = {
      {"running", true, 8, 0.008, 1},
      {"running, a slow event", true, 50, 0.050, 2},
      {"paused", false, 300, 0.050, 2},  // a paused event leaves the last interval
      {"still paused", false, 300, 0.050, 2},
      {"resumed: one event's time, not the pause", true, 9, 0.009, 3},
      {"across the wrap of the count", true, 200, 0.200, 4},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    m_pSM->SetRunning(st.running);
    EventAfter(st.ms);
    EXPECT_DOUBLE_EQ(g_dDeltaTime, st.interval);
    EXPECT_NEAR(m_pSM->m_pSimEngine->GetExec()->GetSimTime() - t0, st.steps / 120.0, 1e-9)
        << "one fixed step per running event, whatever the interval";
  }
  EXPECT_LT(s_nClock, 0x1000u) << "the clock wrapped";
}

// The counter is fed every tick's interval: 120 events 12.5 ms apart read 80.0.
TEST_F(SimulationClock, TickRateIsTheAverageOfTheIntervalsFed) {
  m_pSM->SetRunning(false);
  s_nClock = 5000;
  m_pSM->TimerTimer();
  EventAfter(4000);  // a long pause counts for nothing
  m_pSM->SetRunning(true);
  for (int i = 0; i < 120; ++i) EventAfter(i % 2 ? 10 : 15);
  EXPECT_NEAR(m_pSM->FpsCounter()->GetFps(), 80.0, 1e-9);
}

// The listener hears from where the camera stood before this tick placed it.
TEST_F(SimulationLoop, ListenerTakesTheCameraOfThePreviousTick) {
  m_pSM->SetInside(false);
  m_pSM->ViewHandler()->SetView(1, 18.0f);
  m_pSM->ViewHandler()->SetTracking(true);
  SbVec3f before = m_pSM->Camera()->position.getValue();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    m_pSM->Tick(0.008);
    const SbVec3f now = m_pSM->Camera()->position.getValue();
    ASSERT_GT((now - before).length(), 0.1f) << "the camera follows the moving aircraft";
    EXPECT_EQ(m_pSM->m_pListener->GetPosition(), before);
    before = now;
  }
}

#include <functional>

#include "instruments/TCockpitC172.h"
#include "instruments/TFrameAirSpeed.h"
#include "instruments/TFrameAltimeter.h"
#include "instruments/TFrameAttitude.h"
#include "instruments/TFrameCompass.h"
#include "instruments/TFrameDG.h"
#include "instruments/TFrameTurnSlip.h"
#include "instruments/TFrameVSpeed.h"
#include "instruments/TGaugeAirSpeed.h"
#include "instruments/TGaugeAltimeter.h"
#include "instruments/TGaugeAttitude.h"
#include "instruments/TGaugeCompass.h"
#include "instruments/TGaugeDG.h"
#include "instruments/TGaugeTurnSlip.h"
#include "instruments/TGaugeVSpeed.h"
#include "instruments/TMainPanelC172.h"

namespace {
const TColor kMarker = RGBColor(1, 254, 3);

// The seven fed gauges with their frames: each set far from any value the
// flight gives and drawn so, then its frame painted over, so that a tick's feed
// must move every needle and a redraw shows on the frame.
class GaugeFeed : public SimulationLoop {
 protected:
  struct TagGauge {
    const char* name;
    TForm* frame;
    std::function<double()> value;
    std::function<void()> displace;  // sets and draws a value far from the flight's
    bool drawnByTheTick;
  };
  void SetUp() override {
    SimulationLoop::SetUp();
    TCockpitC172* c = m_pSM->Cockpit();
    c->Timer().SetEnabled(false);  // only the tick draws
    TMainPanelC172* p = c->m_pPanel;
    m_Gauges = {
        {"airspeed", p->m_pAirSpeed, [c] { return c->GetAirSpeed()->GetSpeed(); },
         [c] { c->GetAirSpeed()->SetSpeed(190); c->GetAirSpeed()->Draw(); }, true},
        {"attitude", p->m_pAttitude, [c] { return c->GetAttitude()->GetRoll(); },
         [c] { c->GetAttitude()->SetRoll(60); c->GetAttitude()->SetPitch(-40); c->GetAttitude()->Draw(); }, true},
        {"altimeter", p->m_pAltimeter, [c] { return c->GetAltimeter()->GetAltitude(); },
         [c] { c->GetAltimeter()->SetAltitude(7250); c->GetAltimeter()->Draw(); }, true},
        {"turn coordinator", p->m_pTurnSlip, [c] { return c->GetTurnSlip()->GetTurn(); },
         [c] { c->GetTurnSlip()->SetTurn(40); c->GetTurnSlip()->Draw(); }, false},
        {"directional gyro", p->m_pDG, [c] { return c->GetDG()->GetHeading(); },
         [c] { c->GetDG()->SetHeading(c->GetDG()->GetHeading() + 180); c->GetDG()->Draw(); }, true},
        {"vertical speed", p->m_pVSpeed, [c] { return c->GetVSpeed()->GetValue(); },
         [c] { c->GetVSpeed()->SetValue(-1500); c->GetVSpeed()->Draw(); }, true},
        {"compass", p->m_pCompass, [c] { return c->GetCompass()->GetHeading(); },
         [c] { c->GetCompass()->SetHeading(c->GetCompass()->GetHeading() + 180); c->GetCompass()->Draw(); }, true},
    };
  }
  void DisplaceAndPaint() {
    for (TagGauge& g : m_Gauges) {
      g.displace();
      g.frame->Canvas()->BrushColor = kMarker;
      g.frame->Canvas()->FillRect(TRect(0, 0, g.frame->ClientWidth(), g.frame->ClientHeight()));
    }
  }
  static int MarkerPixels(TForm* frame) {
    const QImage& img = *frame->Canvas()->Target();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixelColor(x, y) == QColor(1, 254, 3)) ++n;
    return n;
  }
  std::vector<TagGauge> m_Gauges;
};
}  // namespace

TEST_F(GaugeFeed, CockpitViewFeedsEveryTickAndRedrawsAllButTheTurnCoordinator) {
  ASSERT_TRUE(m_pSM->IsInside());
  for (int tick = 0; tick < 3; ++tick) {
    DisplaceAndPaint();
    std::vector<double> displaced;
    std::vector<int> painted;
    for (TagGauge& g : m_Gauges) {
      displaced.push_back(g.value());
      painted.push_back(MarkerPixels(g.frame));
    }
    m_pSM->Tick(0.008);
    std::vector<double> fed;
    for (size_t i = 0; i < m_Gauges.size(); ++i) {
      const TagGauge& g = m_Gauges[i];
      SCOPED_TRACE(g.name);
      fed.push_back(g.value());
      EXPECT_NE(fed[i], displaced[i]) << "fed on tick " << tick;
      if (g.drawnByTheTick) {
        EXPECT_LT(MarkerPixels(g.frame), painted[i] / 2) << "redrawn on tick " << tick;
      } else {
        EXPECT_EQ(MarkerPixels(g.frame), painted[i]) << "left to the cockpit's refresh";
      }
    }
    // What was fed is the aircraft's own feed of the state the tick reached.
    m_pSM->m_pAirplane->UpdateInstruments();
    for (size_t i = 0; i < m_Gauges.size(); ++i) EXPECT_EQ(m_Gauges[i].value(), fed[i]) << m_Gauges[i].name;
  }
}

TEST_F(GaugeFeed, OutsideViewNeitherFeedsNorDrawsAndTheGaugesKeepTheirValues) {
  int key = 'S';
  m_pSM->FormKeyDown(key, 0);
  ASSERT_FALSE(m_pSM->IsInside());
  DisplaceAndPaint();
  std::vector<double> kept;
  std::vector<int> painted;
  for (TagGauge& g : m_Gauges) {
    kept.push_back(g.value());
    painted.push_back(MarkerPixels(g.frame));
  }
  const SbVec3f p0 = m_pSM->m_pAirplane->GetPosition();
  Ticks(8);
  ASSERT_GT((m_pSM->m_pAirplane->GetPosition() - p0).length(), 1.0f) << "the flight went on";
  for (size_t i = 0; i < m_Gauges.size(); ++i) {
    SCOPED_TRACE(m_Gauges[i].name);
    EXPECT_EQ(m_Gauges[i].value(), kept[i]);
    EXPECT_EQ(MarkerPixels(m_Gauges[i].frame), painted[i]);
  }
  // Back in the cockpit the next tick feeds them again.
  key = 'S';
  m_pSM->FormKeyDown(key, 0);
  m_pSM->Tick(0.008);
  for (size_t i = 0; i < m_Gauges.size(); ++i) EXPECT_NE(m_Gauges[i].value(), kept[i]) << m_Gauges[i].name;
}

// A restart at the edge replaces the flight and keeps everything else.
TEST_F(SimulationLoop, RestartAtTheEdgeKeepsTheSettingsAndRendersNoFrame) {
  TViewHandler* vh = m_pSM->ViewHandler();
  m_pSM->SetInside(false);
  vh->SetView(2, 18.0f);
  vh->SetTracking(false);
  m_pSM->SetNight();
  m_pSM->ToggleHaze();
  m_pSM->ToggleRunwayLights();
  m_pSM->m_pAirplane->SetLights(true);
  m_pSM->Cockpit()->SetPanelPosition(0);
  m_pSM->m_pAirplane->SetThrottle(0.25);
  m_pSM->m_pAirplane->SetFlaps(0.5);
  m_pSM->m_pAirplane->SetBrakes(1.0);
  Ticks(2);
  TAirplane* plane = m_pSM->m_pAirplane;
  JSBSimModel* oldModel = m_pSM->m_pSimEngine;
  const int frames = m_pSM->FrameCounter();
  const SbVec3f camera = m_pSM->Camera()->position.getValue();

  m_pSM->m_pAirplane->SetPosition(SbVec3f(-3000, -15000, 400));
  m_pSM->Tick(0.008);

  EXPECT_NE(m_pSM->m_pSimEngine, oldModel) << "a new flight model";
  EXPECT_EQ(m_pSM->m_pAirplane, plane) << "the same aircraft";
  EXPECT_EQ(plane->GetPosition(), SbVec3f(100, 0, float(FT2M * 500)));
  EXPECT_EQ(plane->GetFlaps(), 0.0);
  EXPECT_EQ(FCS()->GetLBrake(), 0.0);
  EXPECT_EQ(m_pSM->m_pSimEngine->GetExec()->GetSimTime(), 0.0) << "the restart tick takes no step";
  EXPECT_EQ(m_pSM->FrameCounter(), frames + 1) << "the frame counter runs on";
  EXPECT_EQ(m_pSM->Camera()->position.getValue(), camera) << "and no camera placement or frame on that tick";
  EXPECT_TRUE(m_pSM->IsRunning());
  EXPECT_FALSE(m_pSM->IsInside());
  EXPECT_EQ(vh->GetView(), 2);
  EXPECT_FLOAT_EQ(vh->GetDistance(), 18.0f);
  EXPECT_FALSE(vh->IsTracking());
  EXPECT_FALSE(m_pSM->IsDay());
  EXPECT_TRUE(m_pSM->IsHaze());
  EXPECT_TRUE(m_pSM->m_pRunway->IsRunwayLightsOn());
  EXPECT_TRUE(plane->GetLights());
  EXPECT_EQ(m_pSM->Cockpit()->m_pPanel->Top(), 351);
  // The engine sound stays as the throttle key left it; the new model is at full throttle.
  auto* cessna = static_cast<TCessnaC172*>(plane);
  EXPECT_EQ(cessna->GetAudibleEngine(), cessna->GetEngineSound(1));
  float volume = -1;
  cessna->GetAudibleEngine()->GetChannel()->GetVolume(&volume);
  EXPECT_FLOAT_EQ(volume, 1.0f) << "outside, running";
}

// What the engine sounds like as the view and the pause change.
TEST_F(SimulationLoop, EngineVolumeFollowsTheViewAndThePause) {
  auto* plane = static_cast<TCessnaC172*>(m_pSM->m_pAirplane);
  auto heard = [&] {
    float v = -1;
    plane->GetAudibleEngine()->GetChannel()->GetVolume(&v);
    return v;
  };
  const struct { const char* what; std::function<void()> act; float volume; } steps[] = {
      {"cockpit, running", [] {}, 0.75f},
      {"outside", [&] { m_pSM->SetInside(false); }, 1.0f},
      {"paused", [&] { m_pSM->SetRunning(false); }, 0.0f},
      {"resumed outside", [&] { m_pSM->SetRunning(true); }, 1.0f},
      {"cockpit", [&] { m_pSM->SetInside(true); }, 0.75f},
      {"paused in the cockpit", [&] { m_pSM->SetRunning(false); }, 0.0f},
      {"resumed in the cockpit", [&] { m_pSM->SetRunning(true); }, 0.75f},
      {"a throttle key sets the throttle's volume", [&] { int k = VK_F2; m_pSM->FormKeyDown(k, 0); }, 0.25f},
      {"until the view changes", [&] { m_pSM->SetInside(false); }, 1.0f},
  };
  for (const auto& s : steps) {
    s.act();
    EXPECT_FLOAT_EQ(heard(), s.volume) << s.what;
  }
  for (int i = 0; i < 4; ++i)
    if (plane->GetEngineSound(i) != plane->GetAudibleEngine()) {
      float v = -1;
      plane->GetEngineSound(i)->GetChannel()->GetVolume(&v);
      EXPECT_EQ(v, 0.0f) << "only one engine sound is heard";
    }
}

// Runs the event loop, outside the ticks, until done() or 5 s have passed.
bool RunEventsUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

// The frame tick hands the frame to the rasteriser; no tick waits for it: the
// ticks after show it once the rasteriser has finished it. Still being drawn
// at the next frame tick, it has that tick's frame drawn beside it and held
// back, and the view shows it as soon as the rasteriser is done, with no tick.
TEST_F(SimulationLoop, AFrameIsShownByTheFirstTickAfterTheRasteriserFinishesItAndNoTickWaitsForIt) {
  TFormRenderer* r = m_pSM->Renderer();
  struct TagCase {
    const char* What;
    int BusyTicks;  // ticks after the frame tick while the rasteriser is still drawing
    bool PastNextFrameTick;
  };
  const TagCase cases[] = {
      {"finished before the next tick", 0, false},
      {"finished after two ticks", 2, false},
      {"still drawing at the next frame tick", 3, true},
  };
  Ticks(4);
  for (const TagCase& c : cases) {
    ASSERT_EQ(m_pSM->FrameCounter(), 4) << c.What;
    const TBitmap before = r->Grab();
    const unsigned long presented = r->FramesPresented();
    HoldRasteriserFences(true);
    FenceQueries() = {};
    EXPECT_EQ(Ticks(1), (std::vector<int>{1})) << c.What;
    EXPECT_TRUE(r->FramePending()) << c.What;
    for (int i = 0; i < c.BusyTicks; ++i) {
      Ticks(1);
      EXPECT_TRUE(r->FramePending()) << c.What << ", tick " << i + 2;
      EXPECT_TRUE(r->Grab().Image() == before.Image()) << c.What << ": the window waits, tick " << i + 2;
    }
    if (c.PastNextFrameTick) {
      EXPECT_EQ(Ticks(1), (std::vector<int>{1})) << c.What;
      EXPECT_EQ(FenceQueries().LongestTimeout, 0u) << c.What << ": a tick waited for the rasteriser";
      EXPECT_EQ(r->FramesPresented(), presented) << c.What << ": not shown by the frame tick";
      EXPECT_TRUE(r->Full()) << c.What << ": the next frame is held back";
      HoldRasteriserFences(false);
      EXPECT_TRUE(RunEventsUntil([&] { return r->FramesPresented() == presented + 1; }))
          << c.What << ": shown once done, with no tick";
      EXPECT_FALSE(r->Full()) << c.What << ": the next frame is handed over";
      EXPECT_FALSE(r->Grab().Image() == before.Image()) << c.What;
      ASSERT_TRUE(WaitForRasteriser(r));
      Ticks(4 - 1);  // shows it, and on to the next frame tick
      EXPECT_EQ(r->FramesPresented(), presented + 2) << c.What;
      continue;
    }
    HoldRasteriserFences(false);
    ASSERT_TRUE(WaitForRasteriser(r)) << c.What;
    EXPECT_TRUE(Ticks(1).empty()) << c.What;
    EXPECT_FALSE(r->FramePending()) << c.What;
    EXPECT_EQ(r->FramesPresented(), presented + 1) << c.What;
    EXPECT_FALSE(r->Grab().Image() == before.Image()) << c.What << ": the new frame, with the help line, is shown";
    Ticks(4 - 2 - c.BusyTicks);
  }
}

// At a frame tick the frame before, if the rasteriser has finished it, is
// shown before the scene pass; if it is still being drawn, the pass runs
// while the rasteriser finishes it and the tick returns without it. While
// both frames wait, frame ticks start no frame; the first tick after the
// older one is shown does.
TEST_F(SimulationLoop, AFrameStillBeingDrawnAtTheNextFrameTickIsShownAfterThatTicksScenePass) {
  TFormRenderer* r = m_pSM->Renderer();
  struct TagSeen {
    TFormRenderer* R;
    std::vector<unsigned long> Presented;  // frames shown when the pass came by
  } seen{r, {}};
  SoCallback* probe = new SoCallback;
  probe->setCallback(
      [](void* p, SoAction* a) {
        if (!a->isOfType(SoGLRenderAction::getClassTypeId())) return;
        auto* s = static_cast<TagSeen*>(p);
        s->Presented.push_back(s->R->FramesPresented());
      },
      &seen);
  r->GetRoot()->addChild(probe);
  struct TagCase {
    const char* What;
    bool StillDrawing;
  };
  const TagCase cases[] = {{"finished before the frame tick", false}, {"still drawing at the frame tick", true}};
  Ticks(4);
  for (const TagCase& c : cases) {
    ASSERT_EQ(m_pSM->FrameCounter(), 4) << c.What;
    HoldRasteriserFences(true);
    EXPECT_EQ(Ticks(4), (std::vector<int>{1})) << c.What;
    ASSERT_TRUE(r->FramePending()) << c.What;
    const unsigned long presented = r->FramesPresented();
    if (!c.StillDrawing) {
      HoldRasteriserFences(false);
      ASSERT_TRUE(WaitForRasteriser(r)) << c.What;
    }
    seen.Presented.clear();
    EXPECT_EQ(Ticks(1), (std::vector<int>{1})) << c.What;
    ASSERT_EQ(seen.Presented.size(), 1u) << c.What;
    EXPECT_EQ(seen.Presented[0], presented + (c.StillDrawing ? 0 : 1)) << c.What << ": frames shown at the pass";
    EXPECT_EQ(r->FramesPresented(), presented + (c.StillDrawing ? 0 : 1)) << c.What << ": shown by the tick";
    EXPECT_TRUE(r->FramePending()) << c.What << ": the new frame";
    EXPECT_EQ(r->Full(), c.StillDrawing) << c.What;
    if (c.StillDrawing) {
      EXPECT_TRUE(Ticks(8).empty()) << c.What << ": a frame started with both targets taken";
      EXPECT_EQ(seen.Presented.size(), 1u) << c.What << ": a scene pass with both targets taken";
      EXPECT_EQ(m_pSM->FrameCounter(), 9) << c.What << ": the frame is due";
      HoldRasteriserFences(false);
      ASSERT_TRUE(WaitForRasteriser(r)) << c.What;
      EXPECT_EQ(Ticks(1), (std::vector<int>{1})) << c.What << ": started by the first tick with room";
      ASSERT_EQ(seen.Presented.size(), 2u) << c.What;
      EXPECT_GE(seen.Presented[1], presented + 1) << c.What << ": the older frame is shown before the next pass";
    }
    HoldRasteriserFences(false);
    ASSERT_TRUE(WaitForRasteriser(r)) << c.What;
    while (r->FramePending()) r->FinishFrame();
    Ticks(3);
  }
  r->GetRoot()->removeChild(probe);
}

// Paused straight after a frame tick: the frame it started is shown by the
// first timer event after the rasteriser has finished it, and the paused
// events after that show nothing new.
TEST_F(SimulationLoop, AFrameStartedBeforeAPauseIsShownOnceTheRasteriserFinishesIt) {
  TFormRenderer* r = m_pSM->Renderer();
  Ticks(4);
  const TBitmap before = r->Grab();
  HoldRasteriserFences(true);
  EXPECT_EQ(Ticks(1), (std::vector<int>{1}));
  ASSERT_TRUE(r->FramePending());
  m_pSM->SetRunning(false);
  m_pSM->TimerTimer();
  EXPECT_TRUE(r->FramePending()) << "still being drawn";
  EXPECT_TRUE(r->Grab().Image() == before.Image());
  HoldRasteriserFences(false);
  ASSERT_TRUE(WaitForRasteriser(r));
  m_pSM->TimerTimer();
  EXPECT_FALSE(r->FramePending());
  const TBitmap shown = r->Grab();
  EXPECT_FALSE(shown.Image() == before.Image()) << "the started frame, with the help line, is shown";
  const int counter = m_pSM->FrameCounter();
  for (int i = 0; i < 3; ++i) m_pSM->TimerTimer();
  EXPECT_EQ(m_pSM->FrameCounter(), counter);
  EXPECT_FALSE(r->FramePending());
  EXPECT_TRUE(r->Grab().Image() == shown.Image());
}

// The overlay shown with a frame is the one of the tick that started it: F1
// pressed while the rasteriser is still drawing a frame takes the overlay off
// the frames started after it, and not off that one.
TEST_F(SimulationLoop, AFrameShowsTheOverlayOfTheTickThatStartedIt) {
  TFormRenderer* r = m_pSM->Renderer();
  // Red overlay ink at the top left, where the help line and the rate print.
  auto ink = [r] {
    const TBitmap shown = r->Grab();
    int n = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 400; ++x) n += GetRValue(shown.Pixel(x, y)) > 200 && GetBValue(shown.Pixel(x, y)) < 100;
    return n;
  };
  // Ticks, waiting outside them for the rasteriser, until n more frames are shown.
  auto showFrames = [&](unsigned long n) {
    const unsigned long target = r->FramesPresented() + n;
    for (int i = 0; i < 16 && r->FramesPresented() < target; ++i) {
      if (r->FramePending()) WaitForRasteriser(r);
      Ticks(1);
    }
    return r->FramesPresented() == target;
  };
  ASSERT_TRUE(r->ShowText());
  Ticks(4);
  HoldRasteriserFences(true);
  ASSERT_EQ(Ticks(1), (std::vector<int>{1})) << "a frame started with the overlay on";
  int key = VK_F1;
  m_pSM->FormKeyDown(key, 0);
  ASSERT_FALSE(r->ShowText());
  HoldRasteriserFences(false);
  ASSERT_TRUE(showFrames(1));
  EXPECT_GT(ink(), 20) << "the frame carries the overlay of its own tick";
  ASSERT_TRUE(showFrames(1));
  EXPECT_EQ(ink(), 0) << "the next frame was started with the overlay off";
}
