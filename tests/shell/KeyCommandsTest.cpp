/*
 * Drives a started simulator's key handler directly through FormKeyDown, passing a key code and a
 * modifier set, then reads back the state the scene manager, view handler, renderer, environment,
 * aircraft and flight model expose. Each test starts from the fixture's freshly started simulator
 * and builds its own sequence of presses, so later expectations in a test rest on the earlier
 * presses. ExpectLook checks the background, fog type, fog colour and visibility together, so a
 * look is always judged as a whole. The AircraftKeys fixture adds accessors for the rows that act
 * on the aircraft, the panel and the flight model.
 */
#include <gtest/gtest.h>

#include <Inventor/nodes/SoEnvironment.h>
#include <Inventor/nodes/SoTransform.h>

#include "StartedSimulator.h"
#include "aircraft/TCessnaC172.h"
#include "platform/Keys.h"
#include "shell/TFormRenderer.h"
#include "shell/TSceneManager.h"
#include "shell/TViewHandler.h"

namespace {
class KeyCommands : public TStartedSimulator {
 protected:
  // FormKeyDown takes the key by reference, so a copy is passed and compared afterwards; a shift
  // of 0 means no modifier at all.
  void Press(int key, TShiftState shift = 0) {
    int k = key;
    m_pSM->FormKeyDown(k, shift);
    EXPECT_EQ(k, key) << "the handler never changes the key";
  }
  // Colours are compared with exact equality, so the expected constants must hold the very floats
  // the code stores; only the visibility gets a float tolerance.
  void ExpectLook(const SbColor& background, SoEnvironment::FogType fog, const SbColor& fogColour, float visibility) {
    SoEnvironment* env = m_pSM->Environment();
    EXPECT_EQ(m_pSM->Renderer()->BackgroundColor(), background);
    EXPECT_EQ(env->fogType.getValue(), fog);
    EXPECT_EQ(env->fogColor.getValue(), fogColour);
    EXPECT_FLOAT_EQ(env->fogVisibility.getValue(), visibility);
  }
};

// The day background, written to the float digit so the exact comparison in ExpectLook holds.
const SbColor kSky(0.5647059f, 0.7411765f, 0.9254902f);
const SbColor kBlack(0, 0, 0);
// Also the background by day while haze is on, as HazeByDayAndByNight expects.
const SbColor kDayFog(0.9f, 0.9f, 0.9f);
const SbColor kNightFog(0.1f, 0.1f, 0.1f);
}  // namespace

// The start is day with haze mode at 20000 and an overriding environment at ambient 4; each N
// flips to night (black, dark fog, ambient 0.25) and back.
TEST_F(KeyCommands, DayAndNightLooks) {
  SoEnvironment* env = m_pSM->Environment();
  ExpectLook(kSky, SoEnvironment::HAZE, kDayFog, 20000);
  EXPECT_FLOAT_EQ(env->ambientIntensity.getValue(), 4.0f);
  EXPECT_TRUE(env->isOverride());
  Press('N');
  EXPECT_FALSE(m_pSM->IsDay());
  ExpectLook(kBlack, SoEnvironment::HAZE, kNightFog, 20000);
  EXPECT_FLOAT_EQ(env->ambientIntensity.getValue(), 0.25f);
  Press('N');
  EXPECT_TRUE(m_pSM->IsDay());
  ExpectLook(kSky, SoEnvironment::HAZE, kDayFog, 20000);
}

// H turns HAZE at 20000 into FOG at 5000; by day the background takes the fog colour, by night it
// stays black, and the night ambient is untouched.
TEST_F(KeyCommands, HazeByDayAndByNight) {
  Press('H');
  ExpectLook(kDayFog, SoEnvironment::FOG, kDayFog, 5000);
  Press('H');
  ExpectLook(kSky, SoEnvironment::HAZE, kDayFog, 20000);
  Press('N');
  Press('H');
  ExpectLook(kBlack, SoEnvironment::FOG, kNightFog, 5000);
  Press('H');
  ExpectLook(kBlack, SoEnvironment::HAZE, kNightFog, 20000);
  EXPECT_FLOAT_EQ(m_pSM->Environment()->ambientIntensity.getValue(), 0.25f);
}

// The haze setting outlives the N press: the night look comes up already in FOG at 5000.
TEST_F(KeyCommands, HazeStaysOnAcrossDayAndNight) {
  Press('H');
  Press('N');
  EXPECT_TRUE(m_pSM->IsHaze());
  ExpectLook(kBlack, SoEnvironment::FOG, kNightFog, 5000);
  Press('H');
  ExpectLook(kBlack, SoEnvironment::HAZE, kNightFog, 20000);
}

TEST_F(KeyCommands, PauseInsideTrackingAndOverlay) {
  TViewHandler* vh = m_pSM->ViewHandler();
  // Tracking starts on, and C in the cockpit leaves it so.
  Press('C');  // tracking is only toggled outside the cockpit
  EXPECT_TRUE(vh->IsTracking());
  Press('S');
  EXPECT_FALSE(m_pSM->IsInside());
  Press('C');
  EXPECT_FALSE(vh->IsTracking());
  Press('S');
  EXPECT_TRUE(m_pSM->IsInside());
  // Going back into the cockpit turns tracking on again, although C had turned it off outside.
  EXPECT_TRUE(vh->IsTracking());
  Press('P');
  EXPECT_FALSE(m_pSM->IsRunning());
  Press('S');  // S while paused does nothing
  EXPECT_TRUE(m_pSM->IsInside());
  Press('P', ssAlt);  // Alt is not looked at
  EXPECT_TRUE(m_pSM->IsRunning());
  // The overlay flag is checked both in the scene manager and in the renderer, which must agree.
  Press(VK_F1);
  EXPECT_FALSE(m_pSM->IsShowText());
  EXPECT_FALSE(m_pSM->Renderer()->ShowText());
  Press(VK_F1);
  EXPECT_TRUE(m_pSM->Renderer()->ShowText());
}

// Each V advances the view by one and turns tracking on; the distance depends on the modifiers:
// none 2, Shift 18, Ctrl 6, Ctrl beating Shift, and Alt ignored.
TEST_F(KeyCommands, ViewKeyDistanceFollowsTheModifiers) {
  struct Case { TShiftState shift; float distance; };
  const Case cases[] = {{0, 2.0f}, {ssShift, 18.0f}, {ssCtrl, 6.0f}, {ssCtrl | ssShift, 6.0f}, {ssAlt, 2.0f}};
  TViewHandler* vh = m_pSM->ViewHandler();
  int view = vh->GetView();
  for (const Case& c : cases) {
    // Tracking is turned off first so that each press visibly turns it back on.
    vh->SetTracking(false);
    Press('V', c.shift);
    // The expected view wraps from the last one back to 0.
    view = (view + 1) % vh->GetViewCount();
    EXPECT_EQ(vh->GetView(), view);
    EXPECT_FLOAT_EQ(vh->GetDistance(), c.distance) << c.shift;
    EXPECT_TRUE(vh->IsTracking());
  }
}

// Keypad 1 and 2, Z, the bare digits 5 and 6, F10 and F12 have no action: nothing toggles and no
// quit request reaches the sink.
TEST_F(KeyCommands, KeysWithoutARowAndKeypadDigitsDoNothing) {
  const bool running = m_pSM->IsRunning(), inside = m_pSM->IsInside(), day = m_pSM->IsDay();
  for (int key : {int(VK_NUMPAD0) + 1, int(VK_NUMPAD0) + 2, int('Z'), int('5'), int('6'), int(VK_F10), int(VK_F12)}) Press(key);
  EXPECT_EQ(m_pSM->IsRunning(), running);
  EXPECT_EQ(m_pSM->IsInside(), inside);
  EXPECT_EQ(m_pSM->IsDay(), day);
  EXPECT_TRUE(m_Sink.Sink.Quits.empty());
}

// Rows that act on the aircraft, the cockpit and the flight model.
#include <FGFDMExec.h>
#include <models/FGFCS.h>

#include "aircraft/Aircrafts.h"
#include "aircraft/JSBSimModel.h"
#include "instruments/TCockpitC172.h"
#include "instruments/TMainPanelC172.h"
#include "shell/Utils.h"

namespace {
// Reaches into the scene manager's members for the aircraft, the flight control system and the
// cockpit panel.
class AircraftKeys : public KeyCommands {
 protected:
  TAirplane* Airplane() { return m_pSM->m_pAirplane; }
  // Fetched anew on each call, because R builds a new flight model and a pointer kept from before
  // would belong to the old one.
  JSBSim::FGFCS* FCS() { return m_pSM->m_pSimEngine->GetExec()->GetFCS().get(); }
  int PanelTop() { return m_pSM->Cockpit()->m_pPanel->Top(); }
};

// Each axis is allowed 1e-3, and a failure prints the axis index.
void ExpectAt(const SbVec3f& got, const SbVec3f& want) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-3) << i;
}
}  // namespace

// Shift plus a digit jumps to a fixed point, and adding Ctrl does not turn the press into a Ctrl
// situation: the view stays in the cockpit. Digits 4 and 5 share one point.
TEST_F(AircraftKeys, ShiftDigitsMoveTheAircraftAndWinOverCtrl) {
  struct Case { int key; SbVec3f at; };
  const Case cases[] = {{'1', SbVec3f(5000, 200, 300)},   {'2', SbVec3f(-500, -100, 100)},
                        {'3', SbVec3f(500, -100, 100)},   {'4', SbVec3f(500, 100, 100)},
                        {'5', SbVec3f(500, 100, 100)},    {'6', SbVec3f(-1000, -100, 100)}};
  for (const Case& c : cases) {
    for (TShiftState s : {TShiftState(ssShift), TShiftState(ssShift | ssCtrl)}) {
      Press(c.key, s);
      ExpectAt(Airplane()->GetPosition(), c.at);
      EXPECT_TRUE(m_pSM->IsInside()) << "no situation was chosen";
    }
  }
}

// Bare digits 1 to 4 give panel tops 351, 236, 111 and 0.
TEST_F(AircraftKeys, DigitsOneToFourMoveThePanel) {
  const int tops[] = {351, 236, 111, 0};
  for (int i = 0; i < 4; ++i) {
    Press('1' + i);
    EXPECT_EQ(PanelTop(), tops[i]);
  }
}

// F2 to F5 set the throttle in quarters and F6 to F9 the flaps in thirds, Ctrl+Shift changing
// nothing; exact equality holds because 1/3 and 2/3 are the same doubles the handler computes.
TEST_F(AircraftKeys, FunctionKeysSetThrottleAndFlaps) {
  struct Case { int key; const char* property; double value; };
  const Case cases[] = {{VK_F2, "fcs/throttle-cmd-norm", 0.25}, {VK_F3, "fcs/throttle-cmd-norm", 0.5},
                        {VK_F4, "fcs/throttle-cmd-norm", 0.75}, {VK_F5, "fcs/throttle-cmd-norm", 1.0},
                        {VK_F6, "fcs/flap-cmd-norm", 0.0},      {VK_F7, "fcs/flap-cmd-norm", 0.3333333333333333},
                        {VK_F8, "fcs/flap-cmd-norm", 0.6666666666666666}, {VK_F9, "fcs/flap-cmd-norm", 1.0}};
  for (const Case& c : cases) {
    Press(c.key, ssCtrl | ssShift);
    EXPECT_EQ(m_pSM->m_pSimEngine->GetExec()->GetPropertyValue(c.property), c.value) << c.property;
  }
  // F9 came last, so the aircraft's own flaps read full.
  EXPECT_EQ(Airplane()->GetFlaps(), 1.0);
}

TEST_F(AircraftKeys, LightsForcesAndWindRose) {
  const bool lights = Airplane()->GetLights();
  Press('L');
  EXPECT_NE(Airplane()->GetLights(), lights);
  Press('L', ssShift);
  EXPECT_EQ(Airplane()->GetLights(), lights);
  Press('L', ssCtrl);  // the runway's lights, not the aircraft's
  EXPECT_EQ(Airplane()->GetLights(), lights);

  Press('F');  // in the cockpit view: nothing
  EXPECT_FALSE(Airplane()->IsForcesVisible());
  Press('S');
  Press('F');
  EXPECT_TRUE(Airplane()->IsForcesVisible());
  Press('D');
  EXPECT_TRUE(Airplane()->IsWindRoseVisible());
  Press('D');
  EXPECT_FALSE(Airplane()->IsWindRoseVisible());
}

// Ctrl plus a digit picks a situation. Lights and tracking are turned off before each press, so
// the situation's turning them on shows; a panelTop of -1 marks an outside view, where the panel
// is not checked.
TEST_F(AircraftKeys, SituationsPlaceTheAircraftViewAndTimeOfDay) {
  struct Case { int key; SbVec3f at; bool inside; int view; bool day; int panelTop; };
  const Case cases[] = {
      {'1', SbVec3f(5000, 1000, 300), false, 3, true, -1},  {'2', SbVec3f(3000, 100, 300), true, 3, true, 351},
      {'3', SbVec3f(-1000, 0, 50), true, 2, true, 236},     {'4', SbVec3f(-2000, -100, 100), false, 2, true, -1},
      {'6', SbVec3f(-1000, 0, 50), false, 2, false, -1},    {'5', SbVec3f(3000, 500, 200), false, 3, false, -1},
  };
  for (const Case& c : cases) {
    Airplane()->SetLights(false);
    m_pSM->ViewHandler()->SetTracking(false);
    Press(c.key, ssCtrl);
    ExpectAt(Airplane()->GetPosition(), c.at);
    EXPECT_EQ(m_pSM->IsInside(), c.inside) << char(c.key);
    EXPECT_EQ(m_pSM->ViewHandler()->GetView(), c.view) << char(c.key);
    EXPECT_FLOAT_EQ(m_pSM->ViewHandler()->GetDistance(), 2.0f);
    EXPECT_TRUE(m_pSM->ViewHandler()->IsTracking());
    EXPECT_EQ(m_pSM->IsDay(), c.day) << char(c.key);
    EXPECT_TRUE(Airplane()->GetLights());
    if (c.panelTop >= 0) {
      EXPECT_EQ(PanelTop(), c.panelTop) << char(c.key);
    }
    // The situation is chosen while running, and running it stays.
    EXPECT_TRUE(m_pSM->IsRunning()) << "a situation neither pauses nor resumes";
  }
}

// The parts turn only when commanded: after a restart they show the new
// flight model's commands, not the old one's.
TEST_F(AircraftKeys, AfterARestartTheMovingPartsShowTheNewFlightModel) {
  // Relies on the started simulator flying the Cessna model.
  auto* pCessna = static_cast<TCessnaC172*>(Airplane());
  const struct {
    const char* pName;
    SoTransform* pXf;
  } parts[] = {{"left aileron", pCessna->GetXfLAileron()}, {"right aileron", pCessna->GetXfRAileron()},
               {"elevator", pCessna->GetXfElevator()},     {"rudder", pCessna->GetXfRudder()},
               {"flaps", pCessna->GetXfFlaps()}};
  // Full flaps and deflected controls turn every part first; the assert makes sure the check after
  // the restart can fail.
  Press(VK_F9);
  Airplane()->SetAileron(0.6);
  Airplane()->SetElevator(-0.4);
  Airplane()->SetRudder(0.5);
  for (const auto& p : parts) ASSERT_FALSE(p.pXf->rotation.getValue().equals(SbRotation::identity(), 1e-4f)) << p.pName;
  // Restart: every control reads 0 and every part's rotation is back to identity within 1e-4.
  Press('R');
  ASSERT_EQ(Airplane()->GetFlaps(), 0.0);
  ASSERT_EQ(Airplane()->GetAileron(), 0.0);
  ASSERT_EQ(Airplane()->GetElevator(), 0.0);
  ASSERT_EQ(Airplane()->GetRudder(), 0.0);
  for (const auto& p : parts)
    EXPECT_TRUE(p.pXf->rotation.getValue().equals(SbRotation::identity(), 1e-4f)) << p.pName << " still drawn turned";
}

// View, time of day, pause, position and flaps are all changed before R, so what the restart
// resets and what it keeps can be told apart.
TEST_F(AircraftKeys, RestartPutsTheAircraftBackAndKeepsTheSettings) {
  Press('S');
  Press('V');
  Press('N');
  Press('P');
  Press('1', ssShift);
  Press(VK_F7);
  Press('R');
  // 500 ft converted to metres, 152.4.
  ExpectAt(Airplane()->GetPosition(), SbVec3f(100, 0, float(FT2M * 500)));
  // R resumes a paused simulation.
  EXPECT_TRUE(m_pSM->IsRunning());
  EXPECT_FALSE(m_pSM->IsInside());
  EXPECT_FALSE(m_pSM->IsDay());
  EXPECT_EQ(m_pSM->ViewHandler()->GetView(), 1);
  EXPECT_EQ(Airplane()->GetFlaps(), 0.0) << "the flaps belonged to the old flight model";
}
