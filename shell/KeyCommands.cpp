// The main form's keyboard commands, the day, night and haze looks and the
// preset situations.
#include <Inventor/nodes/SoEnvironment.h>

#include "aircraft/Aircrafts.h"
#include "instruments/TCockpitC172.h"
#include "scenery/ATZ.h"
#include "scenery/Balloons.h"
#include "scenery/Runways.h"
#include "scenery/Stars.h"
#include "scenery/WindTurbines.h"
#include "platform/Keys.h"
#include "platform/System.h"
#include "shell/TFormRenderer.h"
#include "shell/TSceneManager.h"
#include "shell/TViewHandler.h"

// The key actions are the main form's own: their checks name it.
#define SM_ASSERT(expr) KX_ASSERT_IN(expr, "TSceneManager")

namespace {
// The day sky is the renderer's starting background blue (144, 189, 236 over 255); fog is pale
// grey by day and near black by night.
const SbColor kDaySky(0.5647059f, 0.7411765f, 0.9254902f);
const SbColor kDayFog(0.9f, 0.9f, 0.9f);
const SbColor kNightFog(0.1f, 0.1f, 0.1f);
const SbColor kBlack(0.0f, 0.0f, 0.0f);
// Clear visibility applies whenever haze is off; the shorter one applies only with haze on.
const float kClearVisibility = 20000.0f;
const float kHazeVisibility = 5000.0f;
}  // namespace

// Keys are ignored once shut down. The step passed to NextView checks Ctrl first, so Ctrl or
// Ctrl+Shift gives 6, Shift alone 18 and no modifier 2.
void TSceneManager::FormKeyDown(int& key, TShiftState shift) {
  if (m_bShutDown) return;
  const bool ctrl = shift & ssCtrl;
  const bool shft = shift & ssShift;
  const float distance = ctrl ? 6.0f : shft ? 18.0f : 2.0f;

  // Digits of the main row: Shift wins over Ctrl.
  static const SbVec3f kShiftPositions[] = {SbVec3f(5000, 200, 300), SbVec3f(-500, -100, 100),
                                            SbVec3f(500, -100, 100), SbVec3f(500, 100, 100),
                                            SbVec3f(500, 100, 100), SbVec3f(-1000, -100, 100)};
  // Ctrl+1..Ctrl+6 pick situations through this table, so Ctrl+5 gives situation 5 and Ctrl+6
  // gives situation 4, the night view from (-1000, 0, 50).
  static const int kCtrlSituations[] = {0, 1, 2, 3, 5, 4};
  // Every digit 1..6 is consumed here even when it does nothing: unmodified 5 and 6 set no panel
  // position, since only indices 0..3 are passed on.
  if (key >= '1' && key <= '6') {
    const int i = key - '1';
    if (shft) SetAirplanePosition(kShiftPositions[i]);
    else if (ctrl) SetSituation(kCtrlSituations[i]);
    else if (i < 4) m_pCockpit->SetPanelPosition(i);
    return;
  }

  // Letters match their upper-case character codes; any key not listed reaches default and is
  // ignored.
  switch (key) {
    case VK_ESCAPE: ShutDown(); break;
    case 'A': ToggleAerodromeComplexity(); break;
    case 'B':
      if (ctrl) SetSituation(6);
      else ToggleBalloons();
      break;
    case 'C': ToggleCameraTracking(); break;
    case 'D': ToggleDirectionalAids(); break;
    // Forces can be toggled only from outside; in the cockpit F does nothing.
    case 'F':
      if (!m_bInside) ToggleForces();
      break;
    case 'H': ToggleHaze(); break;
    // Three light groups share one letter: Ctrl+Shift toggles the approach lights, Ctrl the runway
    // lights and plain L the aircraft's own.
    case 'L':
      if (ctrl && shft) ToggleApproachLights();
      else if (ctrl) ToggleRunwayLights();
      else ToggleAirplaneLights();
      break;
    case 'N': ToggleDayNight(); break;
    case 'P': TogglePause(); break;
    case 'R': Restart(); break;
    case 'S': ToggleInside(); break;
    case 'V': m_pViewHandler->NextView(distance); break;
    case 'W':
      if (ctrl) SetSituation(7);
      else ToggleWindTurbines();
      break;
    case VK_F1: ToggleShowText(); break;
    // F2..F5 set the throttle in quarters from 0.25 to full; F6..F9 set the flaps in thirds from 0
    // to 1.
    case VK_F2: m_pAirplane->SetThrottle(0.25); break;
    case VK_F3: m_pAirplane->SetThrottle(0.5); break;
    case VK_F4: m_pAirplane->SetThrottle(0.75); break;
    case VK_F5: m_pAirplane->SetThrottle(1.0); break;
    case VK_F6: m_pAirplane->SetFlaps(0.0); break;
    case VK_F7: m_pAirplane->SetFlaps(1.0 / 3.0); break;
    case VK_F8: m_pAirplane->SetFlaps(2.0 / 3.0); break;
    case VK_F9: m_pAirplane->SetFlaps(1.0); break;
    default: break;
  }
}

void TSceneManager::TogglePause() { SetRunning(!IsRunning()); }

// The cockpit cannot be entered or left while the simulation is not running.
void TSceneManager::ToggleInside() {
  if (!m_bRunning) return;
  // Tracking first, so that the cockpit's first frame is seen from the seat.
  if (!m_bInside) m_pViewHandler->SetTracking(true);
  SetInside(!IsInside());
}

// Tracking changes only from outside; in the cockpit it stays as it was set.
void TSceneManager::ToggleCameraTracking() {
  if (!m_bInside) m_pViewHandler->SetTracking(!m_pViewHandler->IsTracking());
}

void TSceneManager::ToggleShowText() {
  m_bShowText = !m_bShowText;
  SM_ASSERT(m_pRenderer);
  m_pRenderer->SetShowText(m_bShowText);
}

// The flag is flipped and then the matching look is applied; ApplyTimeOfDay stores the same value
// again.
void TSceneManager::ToggleDayNight() {
  m_bDay = !m_bDay;
  if (m_bDay) SetDay();
  else SetNight();
}

// The fog, and the background it needs, for the haze flag and the time of day.
static void ApplyFog(SoEnvironment* pEnviron, TFormRenderer* pRenderer, bool haze, bool day, const SbColor& sky) {
  // With haze, the background is the day fog grey by day and black by night; without haze, it is
  // the given sky colour by day and black by night. Example: haze at day gives a 0.9 grey for both
  // background and fog, so distant shapes fade into the background.
  pRenderer->SetBackgroundColor(haze ? (day ? kDayFog : kBlack) : (day ? sky : kBlack));
  pEnviron->fogColor = day ? kDayFog : kNightFog;
  // Haze on selects FOG at 5000; haze off goes back to HAZE at 20000, the same settings
  // ApplyTimeOfDay starts from.
  pEnviron->fogType = haze ? SoEnvironment::FOG : SoEnvironment::HAZE;
  pEnviron->fogVisibility = haze ? kHazeVisibility : kClearVisibility;
}

// The day or night look; haze stays on across the switch until H is pressed again.
void TSceneManager::ApplyTimeOfDay(bool day) {
  SM_ASSERT(m_pEnviron);
  SM_ASSERT(m_pRenderer);
  m_bDay = day;
  if (day) {
    // The sun shows only by day; the moon and stars show only by night.
    m_pTheMoon->SetVisible(false);
    m_pTheStars->SetVisible(false);
    m_pTheSun->SetVisible(true);
  } else {
    m_pTheSun->SetVisible(false);
    m_pTheMoon->SetVisible(true);
    m_pTheStars->SetVisible(true);
  }
  // Ambient intensity is 4 by day and 0.25 by night.
  m_pEnviron->ambientColor = SbColor(1, 1, 1);
  m_pEnviron->ambientIntensity = day ? 4.0f : 0.25f;
  // The hazeless fog for the time of day is set first; if the haze flag is on, ApplyFog overrides
  // it at the end.
  m_pEnviron->fogType = SoEnvironment::HAZE;
  m_pEnviron->fogColor = day ? kDayFog : kNightFog;
  m_pEnviron->fogVisibility = kClearVisibility;
  // Override makes these environment values win over any environment node met later in the
  // traversal; BuildScene leaves override off until the first day or night look.
  m_pEnviron->setOverride(TRUE);
  // Each day switch resets m_SkyColor to the day blue; at night it is kept but not shown, since
  // the background is black.
  if (day) m_SkyColor = kDaySky;
  m_pRenderer->SetBackgroundColor(day ? m_SkyColor : kBlack);
  if (m_bHaze) ApplyFog(m_pEnviron, m_pRenderer, true, day, m_SkyColor);
}

void TSceneManager::SetDay() { ApplyTimeOfDay(true); }

void TSceneManager::SetNight() { ApplyTimeOfDay(false); }

// Haze uses the current day flag and sky colour, so it can be toggled at either time of day
// without touching the sun, moon or ambient light.
void TSceneManager::ToggleHaze() {
  SM_ASSERT(m_pEnviron);
  m_bHaze = !m_bHaze;
  ApplyFog(m_pEnviron, m_pRenderer, m_bHaze, IsDay(), m_SkyColor);
}

void TSceneManager::ToggleAirplaneLights() { m_pAirplane->SetLights(!m_pAirplane->GetLights()); }

void TSceneManager::ToggleForces() {
  SM_ASSERT(m_pAirplane);
  m_pAirplane->ShowForces(!m_pAirplane->IsForcesVisible());
}

void TSceneManager::ToggleDirectionalAids() {
  SM_ASSERT(m_pAirplane);
  m_pAirplane->ShowWindRose(!m_pAirplane->IsWindRoseVisible());
}

void TSceneManager::ToggleRunwayLights() { m_pRunway->SwitchRunwayLights(!m_pRunway->IsRunwayLightsOn()); }

// Each group flips on its own: if only one was on, they swap.
void TSceneManager::ToggleApproachLights() {
  SM_ASSERT(m_pRunway);
  m_pRunway->SwitchCalvert(!m_pRunway->IsCalvertOn());
  m_pRunway->SwitchSFL(!m_pRunway->IsSFLOn());
}

void TSceneManager::ToggleBalloons() {
  SM_ASSERT(m_pBalloons);
  m_pBalloons->SetVisible(!m_pBalloons->IsVisible());
}

void TSceneManager::ToggleWindTurbines() {
  SM_ASSERT(m_pWindPowerPlant);
  m_pWindPowerPlant->SetVisible(!m_pWindPowerPlant->IsVisible());
}

void TSceneManager::ToggleAerodromeComplexity() {
  SM_ASSERT(m_pATZ);
  m_pATZ->NextLevel();
}

void TSceneManager::SetAirplanePosition(const SbVec3f& position) {
  SM_ASSERT(m_pAirplane);
  m_pAirplane->SetPosition(position);
}

// Numbers outside 0..7 are ignored. Situations 0..5 first switch on every runway light group
// (PAPI, SFL, runway, Calvert) and the aircraft lights; 6 and 7 leave all lights as they are.
void TSceneManager::SetSituation(int n) {
  if (n < 0 || n > 7) return;
  if (n <= 5) {
    m_pRunway->SwitchPapi(true);
    m_pRunway->SwitchSFL(true);
    m_pRunway->SwitchRunwayLights(true);
    m_pRunway->SwitchCalvert(true);
    m_pAirplane->SetLights(true);
  }
  switch (n) {
    case 0:
      SetAirplanePosition(SbVec3f(5000, 1000, 300));
      SetInside(false);
      m_pViewHandler->SetView(3, 2.0f);
      SetDay();
      break;
    // Cases 1 and 2 are the cockpit ones: they set the view and panel position before going
    // inside, while every other case leaves the cockpit before setting the view.
    case 1:
      SetAirplanePosition(SbVec3f(3000, 100, 300));
      m_pViewHandler->SetView(3, 2.0f);
      m_pCockpit->SetPanelPosition(0);
      SetInside(true);
      SetDay();
      break;
    case 2:
      SetAirplanePosition(SbVec3f(-1000, 0, 50));
      m_pViewHandler->SetView(2, 2.0f);
      m_pCockpit->SetPanelPosition(1);
      SetInside(true);
      SetDay();
      break;
    case 3:
      SetAirplanePosition(SbVec3f(-2000, -100, 100));
      SetInside(false);
      m_pViewHandler->SetView(2, 2.0f);
      SetDay();
      break;
    case 4:
      SetAirplanePosition(SbVec3f(-1000, 0, 50));
      SetInside(false);
      m_pViewHandler->SetView(2, 2.0f);
      SetNight();
      break;
    case 5:
      SetAirplanePosition(SbVec3f(3000, 500, 200));
      SetInside(false);
      m_pViewHandler->SetView(3, 2.0f);
      SetNight();
      break;
    // The balloons are made visible and the aircraft is placed at a fixed offset from their
    // reported position, so this situation follows them wherever they stand; case 7 does the same
    // with the wind turbines.
    case 6:
      m_pBalloons->SetVisible(true);
      SetAirplanePosition(m_pBalloons->GetPosition() + SbVec3f(1500, 10, 100));
      SetInside(false);
      m_pViewHandler->SetView(3, 2.0f);
      SetDay();
      break;
    case 7:
      m_pWindPowerPlant->SetVisible(true);
      SetAirplanePosition(m_pWindPowerPlant->GetPosition() + SbVec3f(2000, 100, 100));
      SetInside(false);
      m_pViewHandler->SetView(3, 2.0f);
      SetDay();
      break;
  }
}
