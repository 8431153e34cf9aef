#include <gtest/gtest.h>

#include <Inventor/nodes/SoEnvironment.h>

#include "StartedSimulator.h"
#include "platform/Keys.h"
#include "shell/TFormRenderer.h"
#include "shell/TSceneManager.h"
#include "shell/TViewHandler.h"

namespace {
class KeyCommands : public TStartedSimulator {
 protected:
  void Press(int key, TShiftState shift = 0) {
    int k = key;
    m_pSM->FormKeyDown(k, shift);
    EXPECT_EQ(k, key) << "the handler never changes the key";
  }
  void ExpectLook(const SbColor& background, SoEnvironment::FogType fog, const SbColor& fogColour, float visibility) {
    SoEnvironment* env = m_pSM->Environment();
    EXPECT_EQ(m_pSM->Renderer()->BackgroundColor(), background);
    EXPECT_EQ(env->fogType.getValue(), fog);
    EXPECT_EQ(env->fogColor.getValue(), fogColour);
    EXPECT_FLOAT_EQ(env->fogVisibility.getValue(), visibility);
  }
};

const SbColor kSky(0.5647059f, 0.7411765f, 0.9254902f);
const SbColor kBlack(0, 0, 0);
const SbColor kDayFog(0.9f, 0.9f, 0.9f);
const SbColor kNightFog(0.1f, 0.1f, 0.1f);
}  // namespace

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
  Press('C');  // tracking is only toggled outside the cockpit
  EXPECT_TRUE(vh->IsTracking());
  Press('S');
  EXPECT_FALSE(m_pSM->IsInside());
  Press('C');
  EXPECT_FALSE(vh->IsTracking());
  Press('S');
  EXPECT_TRUE(m_pSM->IsInside());
  EXPECT_TRUE(vh->IsTracking());
  Press('P');
  EXPECT_FALSE(m_pSM->IsRunning());
  Press('S');  // S while paused does nothing
  EXPECT_TRUE(m_pSM->IsInside());
  Press('P', ssAlt);  // Alt is not looked at
  EXPECT_TRUE(m_pSM->IsRunning());
  Press(VK_F1);
  EXPECT_FALSE(m_pSM->IsShowText());
  EXPECT_FALSE(m_pSM->Renderer()->ShowText());
  Press(VK_F1);
  EXPECT_TRUE(m_pSM->Renderer()->ShowText());
}

TEST_F(KeyCommands, ViewKeyDistanceFollowsTheModifiers) {
  struct Case { TShiftState shift; float distance; };
  const Case cases[] = {{0, 2.0f}, {ssShift, 18.0f}, {ssCtrl, 6.0f}, {ssCtrl | ssShift, 6.0f}, {ssAlt, 2.0f}};
  TViewHandler* vh = m_pSM->ViewHandler();
  int view = vh->GetView();
  for (const Case& c : cases) {
    vh->SetTracking(false);
    Press('V', c.shift);
    view = (view + 1) % vh->GetViewCount();
    EXPECT_EQ(vh->GetView(), view);
    EXPECT_FLOAT_EQ(vh->GetDistance(), c.distance) << c.shift;
    EXPECT_TRUE(vh->IsTracking());
  }
}

TEST_F(KeyCommands, KeysWithoutARowAndKeypadDigitsDoNothing) {
  const bool running = m_pSM->IsRunning(), inside = m_pSM->IsInside(), day = m_pSM->IsDay();
  for (int key : {int(VK_NUMPAD0) + 1, int(VK_NUMPAD0) + 2, int('Z'), int('5'), int('6'), int(VK_F10), int(VK_F12)}) Press(key);
  EXPECT_EQ(m_pSM->IsRunning(), running);
  EXPECT_EQ(m_pSM->IsInside(), inside);
  EXPECT_EQ(m_pSM->IsDay(), day);
  EXPECT_TRUE(m_Sink.Sink.Quits.empty());
}
