// Every row of the key table pressed in the main window of a started simulator:
// the state the row changes, and that nothing else moved.
#include <gtest/gtest.h>

#include <FGFDMExec.h>
#include <Inventor/nodes/SoEnvironment.h>
#include <Inventor/nodes/SoSwitch.h>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CommonCode/Billboards.h"
#include "StartedSimulator.h"
#include "aircraft/JSBSimModel.h"
#include "CommonCode/FModSoundManager.h"
#include "aircraft/TCessnaC172.h"
#include "instruments/TMainPanelC172.h"
#include "platform/Keys.h"
#include "scenery/ATZ.h"
#include "scenery/Balloons.h"
#include "scenery/Runways.h"
#include "scenery/Stars.h"
#include "scenery/TPapi.h"
#include "scenery/WindTurbines.h"
#include "shell/TFormRenderer.h"
#include "shell/TViewHandler.h"

namespace {

// Everything a key may change, by name, as text: a difference prints readably.
typedef std::map<std::string, std::string> TState;

// Every value goes into the map as text, so maps compare by their printed form: %.4f makes values
// equal to four decimals compare equal, e.g. 1.0/3 and the stored third both give "0.3333".
std::string Text(bool b) { return b ? "yes" : "no"; }
std::string Text(double v) {
  char s[64];
  std::snprintf(s, sizeof s, "%.4f", v);
  return s;
}
// Two decimals, so 152.4f and the restart's 500 ft in metres both print "152.40".
std::string Text(const SbVec3f& v) {
  char s[96];
  std::snprintf(s, sizeof s, "%.2f %.2f %.2f", v[0], v[1], v[2]);
  return s;
}
// Any child index, SO_SWITCH_ALL included, counts as shown; only SO_SWITCH_NONE is hidden.
bool Shown(SoSwitch* pSwitch) { return pSwitch->whichChild.getValue() != SO_SWITCH_NONE; }

class KeyRows : public TStartedSimulator {
 protected:
  // Without the timer, position and sounds could change between the reading before a press and the
  // reading after it, and the diff would report them.
  void SetUp() override {
    TStartedSimulator::SetUp();
    m_pSM->Timer().SetEnabled(false);  // nothing moves between the presses
  }
  // The cast keeps a null aircraft null, which Read relies on after the shut-down.
  TCessnaC172* Plane() { return static_cast<TCessnaC172*>(m_pSM->m_pAirplane); }
  // The key as the window system delivers it to the main window: Shift+1 comes
  // as '!' with the digit's scan code.
  void PressInTheWindow(int vk, TShiftState shift) {
    Qt::KeyboardModifiers mods;
    if (shift & ssShift) mods |= Qt::ShiftModifier;
    if (shift & ssCtrl) mods |= Qt::ControlModifier;
    int key = 0;
    quint32 scan = 0;
    if (vk >= '1' && vk <= '6') {
      static const int kShifted[] = {Qt::Key_Exclam, Qt::Key_At, Qt::Key_NumberSign, Qt::Key_Dollar,
                                     Qt::Key_Percent, Qt::Key_AsciiCircum};
      key = (shift & ssShift) ? kShifted[vk - '1'] : Qt::Key_1 + (vk - '1');
      scan = 10 + (vk - '1');
    } else if (vk >= 'A' && vk <= 'Z') {
      key = Qt::Key_A + (vk - 'A');
    } else if (vk >= VK_F1 && vk <= VK_F12) {
      key = Qt::Key_F1 + (vk - VK_F1);
    } else if (vk == VK_ESCAPE) {
      key = Qt::Key_Escape;
    }
    ASSERT_NE(key, 0) << vk;
    // The native scan code is filled in; the native virtual key and native modifiers are 0.
    QKeyEvent e(QEvent::KeyPress, key, mods, scan, 0, 0);
    QApplication::sendEvent(m_pSM->Widget(), &e);
  }
  // Reads a flight-model property by name from the current model's executive.
  double Property(const char* name) { return m_pSM->m_pSimEngine->GetExec()->GetPropertyValue(name); }

  // Cockpit and aircraft entries are written only while those objects exist, so after the
  // shut-down their keys are missing from the map rather than stale.
  TState Read() {
    TSceneManager* sm = m_pSM;
    TState s;
    s["shut down"] = Text(sm->IsShutDown());
    s["quits"] = std::to_string(m_Sink.Sink.Quits.size());
    s["running"] = Text(sm->IsRunning());
    s["inside"] = Text(sm->IsInside());
    s["tracking"] = Text(sm->ViewHandler()->IsTracking());
    s["view"] = std::to_string(sm->ViewHandler()->GetView());
    s["view distance"] = Text(sm->ViewHandler()->GetDistance());
    s["overlay"] = Text(sm->IsShowText()) + "/" + Text(sm->Renderer()->ShowText());
    s["day"] = Text(sm->IsDay());
    s["haze"] = Text(sm->IsHaze());
    s["sun"] = Text(Shown(sm->m_pTheSun->GetBillboard()->GetSwitch()));
    s["moon"] = Text(Shown(sm->m_pTheMoon->GetBillboard()->GetSwitch()));
    s["stars"] = Text(Shown(sm->m_pTheStars->GetSwitch()));
    const SbColor bg = sm->Renderer()->BackgroundColor();
    s["background"] = Text(SbVec3f(bg[0], bg[1], bg[2]));
    s["fog"] = std::to_string(sm->Environment()->fogType.getValue()) + " " +
               Text(double(sm->Environment()->fogVisibility.getValue()));
    s["ambient"] = Text(double(sm->Environment()->ambientIntensity.getValue()));
    s["runway lights"] = Text(sm->m_pRunway->IsRunwayLightsOn());
    s["PAPI"] = Text(sm->m_pRunway->GetPapis()[0]->IsOn());
    s["Calvert"] = Text(sm->m_pRunway->IsCalvertOn());
    s["SFL"] = Text(sm->m_pRunway->IsSFLOn());
    s["balloons"] = Text(sm->m_pBalloons->IsVisible());
    s["wind farm"] = Text(sm->m_pWindPowerPlant->IsVisible());
    s["aerodrome level"] = std::to_string(sm->m_pATZ->GetLevel());
    if (sm->Cockpit()) {
      s["cockpit shown"] = Text(sm->Cockpit()->Visible());
      s["panel top"] = std::to_string(sm->Cockpit()->m_pPanel->Top());
    }
    if (Plane()) {
      s["aircraft shown"] = Text(Shown(Plane()->GetSwitch()));
      s["aircraft lights"] = Text(Plane()->GetLights());
      s["forces"] = Text(Plane()->IsForcesVisible());
      s["wind rose"] = Text(Plane()->IsWindRoseVisible());
      // What is heard: the audible engine sound and its volume.
      float volume = -1;
      Plane()->GetAudibleEngine()->GetChannel()->GetVolume(&volume);
      s["engine volume"] = Text(double(volume));
      // Stores the index, 0 to 3, of the engine sound that is audible; the entry is left out when
      // none matches.
      for (int i = 0; i < 4; ++i)
        if (Plane()->GetAudibleEngine() == Plane()->GetEngineSound(i)) s["engine sound"] = std::to_string(i);
      s["position"] = Text(Plane()->GetPosition());
      s["throttle"] = Text(Property("fcs/throttle-cmd-norm"));
      s["flaps"] = Text(Property("fcs/flap-cmd-norm"));
    }
    return s;
  }
};

const SbVec3f kSkyBlue(0.5647059f, 0.7411765f, 0.9254902f);

// The day or the night look with its sky objects, haze off.
void Day(TState& s, bool day) {
  s["day"] = Text(day);
  s["sun"] = Text(day);
  s["moon"] = Text(!day);
  s["stars"] = Text(!day);
  s["background"] = Text(day ? kSkyBlue : SbVec3f(0, 0, 0));
  s["fog"] = std::to_string(int(SoEnvironment::HAZE)) + " " + Text(20000.0);
  s["ambient"] = Text(day ? 4.0 : 0.25);
}

// The outside or the cockpit view as SetInside leaves it while running.
void Inside(TState& s, bool inside) {
  s["inside"] = Text(inside);
  s["cockpit shown"] = Text(inside);
  s["aircraft shown"] = Text(!inside);
  s["engine volume"] = Text(inside ? 0.75 : 1.0);
}

// What every Ctrl situation switches on: the four runway light groups and the aircraft's lights.
void AllLightsOn(TState& s) {
  for (const char* k : {"runway lights", "PAPI", "Calvert", "SFL", "aircraft lights"}) s[k] = "yes";
}

// A situation's view comes with distance 2 and tracking on.
void View(TState& s, int view) {
  s["view"] = std::to_string(view);
  s["view distance"] = Text(2.0);
  s["tracking"] = "yes";
}

}  // namespace

// Rows run in the order listed, each starting from the state the earlier rows left, so the order
// is part of the test: "Ctrl+C outside" depends on "C outside", "Shift+H" on "H by day", "S while
// paused" on "P". The whole state map is compared after each press, so any entry that should not
// move shows up as a difference.
TEST_F(KeyRows, EachRowChangesItsStateAndNothingElse) {
  TSceneManager* sm = m_pSM;
  TViewHandler* vh = sm->ViewHandler();
  TRunway* rwy = sm->m_pRunway;
  const int views = vh->GetViewCount();
  // Sets a state the row must visibly change: everything off, the other time of day, another view.
  auto beforeSituation = [&](bool day, bool inside) {
    rwy->SwitchPapi(false);
    rwy->SwitchSFL(false);
    rwy->SwitchRunwayLights(false);
    rwy->SwitchCalvert(false);
    Plane()->SetLights(false);
    day ? sm->SetNight() : sm->SetDay();
    sm->SetInside(!inside);
    vh->SetView(0, 9.0f);
    vh->SetTracking(false);
    sm->Cockpit()->SetPanelPosition(3);
  };
  // Makes a change that only moves the expected position.
  auto at = [](const SbVec3f& p) { return [p](TState& s) { s["position"] = Text(p); }; };

  struct Row {
    const char* what;
    int key;
    TShiftState shift;
    std::function<void()> before;        // may be empty
    std::function<void(TState&)> change;  // from the state read before the press
  };
  // The bare digits 5 and 6 and the Shift digits leave the panel alone. Before Ctrl+B the PAPI,
  // and before Ctrl+W the aircraft lights, are switched on, and their rows expect them to stay so:
  // those situations set no lights. Before Ctrl+Shift+B and Ctrl+Shift+W the balloons or the wind
  // farm are hidden first, so that the press visibly shows them.
  const Row rows[] = {
      // Digits of the main row: the panel, Shift's fixed points (Shift wins over Ctrl), Ctrl's situations.
      {"1", '1', 0, nullptr, [](TState& s) { s["panel top"] = "351"; }},
      {"2", '2', 0, nullptr, [](TState& s) { s["panel top"] = "236"; }},
      {"4", '4', 0, nullptr, [](TState& s) { s["panel top"] = "0"; }},
      {"3", '3', 0, nullptr, [](TState& s) { s["panel top"] = "111"; }},
      {"5", '5', 0, nullptr, [](TState&) {}},
      {"6", '6', 0, nullptr, [](TState&) {}},
      {"Shift+1", '1', ssShift, nullptr, at(SbVec3f(5000, 200, 300))},
      {"Shift+4", '4', ssShift, nullptr, at(SbVec3f(500, 100, 100))},
      {"Shift+2", '2', ssShift, nullptr, at(SbVec3f(-500, -100, 100))},
      {"Shift+5", '5', ssShift, nullptr, at(SbVec3f(500, 100, 100))},
      {"Shift+3", '3', ssShift, nullptr, at(SbVec3f(500, -100, 100))},
      {"Shift+6", '6', ssShift, nullptr, at(SbVec3f(-1000, -100, 100))},
      {"Ctrl+Shift+1", '1', ssCtrl | ssShift, nullptr, at(SbVec3f(5000, 200, 300))},
      {"Ctrl+Shift+6", '6', ssCtrl | ssShift, nullptr, at(SbVec3f(-1000, -100, 100))},
      {"Ctrl+1", '1', ssCtrl, [&] { beforeSituation(true, false); },
       [](TState& s) { AllLightsOn(s); s["position"] = Text(SbVec3f(5000, 1000, 300)); Inside(s, false); View(s, 3); Day(s, true); }},
      {"Ctrl+2", '2', ssCtrl, [&] { beforeSituation(true, true); },
       [](TState& s) { AllLightsOn(s); s["position"] = Text(SbVec3f(3000, 100, 300)); View(s, 3); s["panel top"] = "351"; Inside(s, true); Day(s, true); }},
      {"Ctrl+3", '3', ssCtrl, [&] { beforeSituation(true, true); },
       [](TState& s) { AllLightsOn(s); s["position"] = Text(SbVec3f(-1000, 0, 50)); View(s, 2); s["panel top"] = "236"; Inside(s, true); Day(s, true); }},
      {"Ctrl+4", '4', ssCtrl, [&] { beforeSituation(true, false); },
       [](TState& s) { AllLightsOn(s); s["position"] = Text(SbVec3f(-2000, -100, 100)); Inside(s, false); View(s, 2); Day(s, true); }},
      {"Ctrl+5", '5', ssCtrl, [&] { beforeSituation(false, false); },
       [](TState& s) { AllLightsOn(s); s["position"] = Text(SbVec3f(3000, 500, 200)); Inside(s, false); View(s, 3); Day(s, false); }},
      {"Ctrl+6", '6', ssCtrl, [&] { beforeSituation(false, false); },
       [](TState& s) { AllLightsOn(s); s["position"] = Text(SbVec3f(-1000, 0, 50)); Inside(s, false); View(s, 2); Day(s, false); }},
      // Letters.
      {"A", 'A', 0, nullptr, [&](TState& s) { s["aerodrome level"] = std::to_string((sm->m_pATZ->GetLevel() + 1) % 4); }},
      {"Ctrl+Shift+A", 'A', ssCtrl | ssShift, nullptr, [&](TState& s) { s["aerodrome level"] = std::to_string((sm->m_pATZ->GetLevel() + 1) % 4); }},
      {"B", 'B', 0, nullptr, [](TState& s) { s["balloons"] = "yes"; }},
      {"Shift+B", 'B', ssShift, nullptr, [](TState& s) { s["balloons"] = "no"; }},
      {"Ctrl+B", 'B', ssCtrl, [&] { beforeSituation(true, false); rwy->SwitchPapi(true); },
       [](TState& s) { s["balloons"] = "yes"; s["position"] = Text(SbVec3f(5500, -990, 400)); Inside(s, false); View(s, 3); Day(s, true); }},
      {"Ctrl+Shift+B", 'B', ssCtrl | ssShift, [&] { beforeSituation(true, false); sm->m_pBalloons->SetVisible(false); },
       [](TState& s) { s["balloons"] = "yes"; s["position"] = Text(SbVec3f(5500, -990, 400)); Inside(s, false); View(s, 3); Day(s, true); }},
      {"W", 'W', 0, nullptr, [](TState& s) { s["wind farm"] = "yes"; }},
      {"Shift+W", 'W', ssShift, nullptr, [](TState& s) { s["wind farm"] = "no"; }},
      {"Ctrl+W", 'W', ssCtrl, [&] { beforeSituation(true, false); Plane()->SetLights(true); },
       [](TState& s) { s["wind farm"] = "yes"; s["position"] = Text(SbVec3f(-2000, 1100, 100)); Inside(s, false); View(s, 3); Day(s, true); }},
      {"Ctrl+Shift+W", 'W', ssCtrl | ssShift, [&] { beforeSituation(true, false); sm->m_pWindPowerPlant->SetVisible(false); },
       [](TState& s) { s["wind farm"] = "yes"; s["position"] = Text(SbVec3f(-2000, 1100, 100)); Inside(s, false); View(s, 3); Day(s, true); }},
      {"C outside", 'C', 0, [&] { sm->SetInside(false); vh->SetTracking(true); }, [](TState& s) { s["tracking"] = "no"; }},
      {"Ctrl+C outside", 'C', ssCtrl, nullptr, [](TState& s) { s["tracking"] = "yes"; }},
      {"C in the cockpit", 'C', 0, [&] { sm->SetInside(true); }, [](TState&) {}},
      {"D", 'D', 0, nullptr, [](TState& s) { s["wind rose"] = "yes"; }},
      {"Shift+D", 'D', ssShift, nullptr, [](TState& s) { s["wind rose"] = "no"; }},
      {"F in the cockpit", 'F', 0, nullptr, [](TState&) {}},
      {"F outside", 'F', 0, [&] { sm->SetInside(false); }, [](TState& s) { s["forces"] = "yes"; }},
      {"Ctrl+F outside", 'F', ssCtrl, nullptr, [](TState& s) { s["forces"] = "no"; }},
      {"H by day", 'H', 0, [&] { sm->SetDay(); },
       [](TState& s) { s["haze"] = "yes"; s["background"] = Text(SbVec3f(0.9f, 0.9f, 0.9f)); s["fog"] = std::to_string(int(SoEnvironment::FOG)) + " " + Text(5000.0); }},
      {"Shift+H", 'H', ssShift, nullptr, [](TState& s) { Day(s, true); s["haze"] = "no"; }},
      {"L", 'L', 0, [&] { Plane()->SetLights(false); }, [](TState& s) { s["aircraft lights"] = "yes"; }},
      {"Shift+L", 'L', ssShift, nullptr, [](TState& s) { s["aircraft lights"] = "no"; }},
      {"Ctrl+L", 'L', ssCtrl, [&] { rwy->SwitchRunwayLights(false); rwy->SwitchPapi(true); rwy->SwitchSFL(true); }, [](TState& s) { s["runway lights"] = "yes"; }},
      {"Ctrl+L again", 'L', ssCtrl, nullptr, [](TState& s) { s["runway lights"] = "no"; }},
      {"Ctrl+Shift+L, one group on: they swap", 'L', ssCtrl | ssShift,
       [&] { rwy->SwitchCalvert(true); rwy->SwitchSFL(false); }, [](TState& s) { s["Calvert"] = "no"; s["SFL"] = "yes"; }},
      {"Ctrl+Shift+L, both on", 'L', ssCtrl | ssShift, [&] { rwy->SwitchCalvert(true); },
       [](TState& s) { s["Calvert"] = "no"; s["SFL"] = "no"; }},
      {"N", 'N', 0, [&] { sm->SetDay(); }, [](TState& s) { Day(s, false); }},
      {"Ctrl+N", 'N', ssCtrl, nullptr, [](TState& s) { Day(s, true); }},
      {"V", 'V', 0, [&] { vh->SetView(0, 9.0f); vh->SetTracking(false); },
       [&](TState& s) { s["view"] = std::to_string(1 % views); s["view distance"] = Text(2.0); s["tracking"] = "yes"; }},
      {"Shift+V", 'V', ssShift, nullptr,
       [&](TState& s) { s["view"] = std::to_string((vh->GetView() + 1) % views); s["view distance"] = Text(18.0); }},
      {"Ctrl+V", 'V', ssCtrl, nullptr,
       [&](TState& s) { s["view"] = std::to_string((vh->GetView() + 1) % views); s["view distance"] = Text(6.0); }},
      {"Ctrl+Shift+V", 'V', ssCtrl | ssShift, [&] { vh->SetView(0, 9.0f); },
       [&](TState& s) { s["view"] = std::to_string(1 % views); s["view distance"] = Text(6.0); }},
      {"F1", VK_F1, 0, nullptr, [](TState& s) { s["overlay"] = "no/no"; }},
      {"Ctrl+F1", VK_F1, ssCtrl, nullptr, [](TState& s) { s["overlay"] = "yes/yes"; }},
      {"F2", VK_F2, 0, nullptr, [](TState& s) { s["throttle"] = Text(0.25); s["engine volume"] = Text(0.25); s["engine sound"] = "1"; }},
      {"F3", VK_F3, ssShift, nullptr, [](TState& s) { s["throttle"] = Text(0.5); s["engine volume"] = Text(0.5); s["engine sound"] = "2"; }},
      {"F5", VK_F5, ssCtrl, nullptr, [](TState& s) { s["throttle"] = Text(1.0); s["engine volume"] = Text(1.0); s["engine sound"] = "3"; }},
      {"F4", VK_F4, 0, nullptr, [](TState& s) { s["throttle"] = Text(0.75); s["engine volume"] = Text(0.75); }},
      {"F9", VK_F9, 0, nullptr, [](TState& s) { s["flaps"] = Text(1.0); }},
      {"F7", VK_F7, ssCtrl | ssShift, nullptr, [](TState& s) { s["flaps"] = Text(1.0 / 3); }},
      {"F8", VK_F8, 0, nullptr, [](TState& s) { s["flaps"] = Text(2.0 / 3); }},
      {"F6", VK_F6, ssShift, nullptr, [](TState& s) { s["flaps"] = Text(0.0); }},
      // Pause, view and restart.
      {"S outside", 'S', 0, [&] { sm->SetInside(false); vh->SetTracking(false); },
       [](TState& s) { Inside(s, true); s["tracking"] = "yes"; }},
      {"Shift+S", 'S', ssShift, nullptr, [](TState& s) { Inside(s, false); }},
      {"P", 'P', 0, nullptr, [](TState& s) { s["running"] = "no"; s["engine volume"] = Text(0.0); }},
      {"S while paused", 'S', 0, nullptr, [](TState&) {}},
      {"Ctrl+P", 'P', ssCtrl, nullptr, [](TState& s) { s["running"] = "yes"; s["engine volume"] = Text(1.0); }},
      {"R while paused", 'R', 0, [&] { sm->SetRunning(false); Plane()->SetFlaps(0.5); Plane()->SetPosition(SbVec3f(7, 8, 9)); },
       [](TState& s) {
         // Only what belongs to the flight model goes back: the new model starts at full throttle.
         s["running"] = "yes";
         // The press resumes a paused run; the view is outside after Shift+S, so the volume is 1.
         s["engine volume"] = Text(1.0);
         // The restart point, 500 ft in metres.
         s["position"] = Text(SbVec3f(100, 0, 152.4f));
         // Flaps back to 0 though 0.5 was set before the press.
         s["flaps"] = Text(0.0);
         s["throttle"] = Text(1.0);
       }},
      {"Ctrl+Shift+Escape", VK_ESCAPE, ssCtrl | ssShift, nullptr,
       [](TState& s) {
         // The shut-down releases the aircraft and the cockpit: their states go with them.
         for (const char* k : {"aircraft shown", "aircraft lights", "forces", "wind rose", "engine volume", "engine sound", "position",
                               "throttle", "flaps", "cockpit shown", "panel top"})
           s.erase(k);
         // The shut-down stops running and sends exactly one quit request to the sink; the
         // following P row then expects nothing to change.
         s["shut down"] = "yes";
         s["running"] = "no";
         s["quits"] = "1";
       }},
      {"P after the shut-down", 'P', 0, nullptr, [](TState&) {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    if (r.before) r.before();
    // Read after the row's set-up, so the set-up's own effects are part of the baseline.
    TState want = Read();
    r.change(want);
    PressInTheWindow(r.key, r.shift);
    EXPECT_EQ(Read(), want);
  }
}

namespace {
// A frame of the airfield from short final at night.
std::vector<unsigned char> Frame(TSceneManager* sm) {
  // A fixed viewpoint, so frames taken before and after a press differ only by what the press
  // changed.
  sm->SetViewpoint(SbVec3f(-1500, -560, 40), SbVec3f(0, 0, 0));
  const TSize size = sm->Renderer()->FrameSize();
  TBitmap* frame = sm->Renderer()->GetFrame();
  std::vector<unsigned char> v;
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x) v.insert(v.end(), frame->ScanLine(y) + x * 4, frame->ScanLine(y) + x * 4 + 3);
  return v;
}
// Pixels that differ clearly between two frames.
int Changed(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  int n = 0;
  for (size_t i = 0; i + 2 < a.size(); i += 3)
    if (std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 90) ++n;
  return n;
}
}  // namespace

// The light keys change what the frame shows, not only a flag.
TEST_F(KeyRows, LightKeysChangeWhatIsDrawn) {
  TSceneManager* sm = m_pSM;
  sm->SetNight();
  sm->SetInside(false);
  sm->m_pAirplane->SetVisible(false);  // its own lights blink on their own
  sm->ViewHandler()->SetTracking(false);
  TRunway* rwy = sm->m_pRunway;
  rwy->SwitchPapi(false);
  rwy->SwitchRunwayLights(false);
  rwy->SwitchCalvert(false);
  rwy->SwitchSFL(false);
  const std::vector<unsigned char> dark = Frame(sm);
  auto press = [&](TShiftState shift) {
    int key = 'L';
    sm->FormKeyDown(key, shift);
    return Frame(sm);
  };
  // Each press is compared against the dark frame, not against the frame before it.
  const int runway = Changed(press(ssCtrl), dark);
  EXPECT_GT(runway, 30) << "Ctrl+L lit the runway lights";
  // A second Ctrl+L must give back a frame with no clearly changed pixel.
  EXPECT_EQ(Changed(press(ssCtrl), dark), 0) << "Ctrl+L again put them out";
  // Starts with Calvert and SFL both off; the key-table test shows the same press turning both off
  // when both are on.
  const int approach = Changed(press(ssCtrl | ssShift), dark);
  EXPECT_GT(approach, 30) << "Ctrl+Shift+L lit the approach lights";
  EXPECT_EQ(Changed(press(ssCtrl | ssShift), dark), 0) << "Ctrl+Shift+L again put them out";
}
