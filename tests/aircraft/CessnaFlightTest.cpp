/*
 * Drives the Cessna fixture through its frame updates and checks what scene, sound and cockpit
 * take from the flight model: motion per update, attitude, the engine loop and volume chosen by
 * throttle, the force arrows and their display, the wind rose's ring and labels, and each
 * instrument's value. Most tests set the model's state with SetFlightState, call Update or
 * UpdateInstruments, then compare against the library's own values.
 */
#include <gtest/gtest.h>

#include <FGFDMExec.h>
#include <models/FGAircraft.h>
#include <models/FGAuxiliary.h>
#include <models/FGFCS.h>
#include <models/FGPropagate.h>

#include <Inventor/nodekits/SoWrapperKit.h>
#include <Inventor/nodes/SoCone.h>
#include <Inventor/nodes/SoCylinder.h>
#include <Inventor/nodes/SoFont.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSphere.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoText3.h>
#include <Inventor/nodes/SoTransform.h>
#include <Inventor/nodes/SoTransparencyType.h>

#include <cmath>

#include "CessnaFixture.h"
#include "instruments/TGaugeAirSpeed.h"
#include "instruments/TGaugeAltimeter.h"
#include "instruments/TGaugeAttitude.h"
#include "instruments/TGaugeCompass.h"
#include "instruments/TGaugeDG.h"
#include "instruments/TGaugeTurnSlip.h"
#include "instruments/TGaugeVSpeed.h"
#include "scenery/Shapes.h"

namespace {

const double kDeg = M_PI / 180.0;

void ExpectVec(const SbVec3f& want, const SbVec3f& got, float tol) {
  EXPECT_NEAR(want[0], got[0], tol) << "x";
  EXPECT_NEAR(want[1], got[1], tol) << "y";
  EXPECT_NEAR(want[2], got[2], tol) << "z";
}

// Returns -1 when the source has no channel, so a missing channel cannot pass as silence.
float ChannelVolume(TFModSoundSource* pSnd) {
  float v = -1.0f;
  if (pSnd->GetChannel()) pSnd->GetChannel()->GetVolume(&v);
  return v;
}

// The vector an arrow shows: its kit turns +Y onto the direction, shaft and head make up the length.
SbVec3f ArrowVector(TKXVector* pVec) {
  auto* pXf = static_cast<SoTransform*>(pVec->GetShape()->getPart("transform", FALSE));
  SbVec3f dir;
  pXf->rotation.getValue().multVec(SbVec3f(0, 1, 0), dir);
  return dir * (pVec->GetBody()->height.getValue() + pVec->GetArrow()->height.getValue());
}

using CessnaFlight = TCessnaFixture;

// Each update moves the scene four times the model's step: 100 ft/s over 1/120 s is 0.8333 ft, or
// 0.254 m, and four times that is 1.016 m along -X; a down speed lowers z the same way.
TEST_F(CessnaFlight, SceneMovesFourTimesTheLibraryStepWithNorthOnMinusXAndEastOnMinusY) {
  struct {
    double vNorth, vEast, vDown;
    SbVec3f Step;
  } cases[] = {
      {100, 0, 0, SbVec3f(-1.016f, 0, 0)},
      {0, 100, 0, SbVec3f(0, -1.016f, 0)},
      {0, 0, 10, SbVec3f(0, 0, -0.1016f)},
      {-50, 30, -10, SbVec3f(0.508f, -0.3048f, 0.1016f)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.vNorth << " " << c.vEast << " " << c.vDown);
    SetFlightState(0, 0, 0, c.vNorth, c.vEast, c.vDown);
    JSBSim::FGPropagate* pProp = m_pSim->GetExec()->GetPropagate().get();
    ASSERT_NEAR(c.vNorth, pProp->GetVel(1), 1e-6);
    ASSERT_NEAR(c.vEast, pProp->GetVel(2), 1e-6);
    ASSERT_NEAR(c.vDown, pProp->GetVel(3), 1e-6);

    const SbVec3f start(100.0f, 20.0f, 152.4f);
    m_pPlane->SetPosition(start);
    m_pPlane->Update();
    const SbVec3f p = m_pPlane->GetPosition();
    ExpectVec(start + c.Step, p, 1e-4f);
    // The library's height above ground follows the scene, unscaled.
    EXPECT_NEAR(p[2], pProp->GetDistanceAGL(), 1e-4);

    // The engine is heard at the aircraft, moving at the library's speed without the factor four.
    TFModSoundSource* pSnd = m_pPlane->GetAudibleEngine();
    ExpectVec(p, pSnd->GetPosition(), 1e-6f);
    // Sound velocity is the step over one dt without the factor four: step × 120 / 4 = step × 30.
    ExpectVec(c.Step * 30.0f, pSnd->GetVelocity(), 1e-3f);
  }
}

// The library's Euler angles are copied to within 1e-12, and a heading of 300 degrees is kept, not
// wrapped to -60.
TEST_F(CessnaFlight, UpdateTakesTheLibraryAttitudeUnchanged) {
  SetFlightState(10 * kDeg, -5 * kDeg, 300 * kDeg, 0, 0, 0);
  m_pPlane->Update();
  double phi, theta, psi;
  m_pPlane->GetAttitude(phi, theta, psi);
  JSBSim::FGPropagate* pProp = m_pSim->GetExec()->GetPropagate().get();
  EXPECT_NEAR(pProp->GetEuler(1), phi, 1e-12);
  EXPECT_NEAR(pProp->GetEuler(2), theta, 1e-12);
  EXPECT_NEAR(pProp->GetEuler(3), psi, 1e-12);
  EXPECT_NEAR(10 * kDeg, phi, 1e-6);
  EXPECT_NEAR(300 * kDeg, psi, 1e-6);
}

// Every loop is loaded and silent before any throttle is set, with loop 0 chosen.
TEST_F(CessnaFlight, ThrottleBandChoosesTheAudibleEngineLoopAtTheThrottleVolume) {
  for (int i = 0; i < ENGINE_SOUNDS; ++i) {
    ASSERT_TRUE(m_pPlane->GetEngineSound(i)->GetChannel()) << "loop " << i << " not loaded";
    EXPECT_EQ(0.0f, ChannelVolume(m_pPlane->GetEngineSound(i)));
  }
  EXPECT_EQ(m_pPlane->GetEngineSound(0), m_pPlane->GetAudibleEngine());

  // From the cases: loop 0 below 0.25, loop 1 from 0.25, loop 2 from 0.6 up to 0.74, loop 3 from
  // 0.75; -0.1 picks loop 3 and its channel reads 0, though GetEngineVolume still reports -0.1.
  struct {
    double Throttle;
    int nSound;
    float Volume;
  } cases[] = {
      {0.2, 0, 0.2f},  {0.3, 1, 0.3f},  {0.6, 2, 0.6f},  {0.9, 3, 0.9f},  {0.0, 0, 0.0f},
      {0.25, 1, 0.25f}, {0.74, 2, 0.74f}, {0.75, 3, 0.75f}, {1.0, 3, 1.0f}, {-0.1, 3, 0.0f},
  };
  JSBSim::FGFCS* pFCS = m_pSim->GetExec()->GetFCS().get();
  for (auto& c : cases) {
    SCOPED_TRACE(c.Throttle);
    EXPECT_EQ(c.nSound, TCessnaC172::EngineSoundIndex(c.Throttle));
    m_pPlane->SetThrottle(c.Throttle);
    EXPECT_EQ(m_pPlane->GetEngineSound(c.nSound), m_pPlane->GetAudibleEngine());
    EXPECT_EQ(c.Throttle, m_pPlane->GetEngineVolume());
    // The model's throttle command is clamped at 0, so -0.1 arrives as 0.
    EXPECT_DOUBLE_EQ(std::max(0.0, c.Throttle), pFCS->GetThrottleCmd(0));
    for (int i = 0; i < ENGINE_SOUNDS; ++i)
      EXPECT_FLOAT_EQ(i == c.nSound ? c.Volume : 0.0f, ChannelVolume(m_pPlane->GetEngineSound(i))) << i;
  }

  // The volume falls silent with the same loop chosen; the next throttle brings it back.
  m_pPlane->SetThrottle(0.6);
  // SetEngineVolume sets the chosen loop's volume without changing the choice; the next throttle
  // sets it from the throttle again, 0.5 still in loop 2.
  m_pPlane->SetEngineVolume(0.0);
  EXPECT_EQ(m_pPlane->GetEngineSound(2), m_pPlane->GetAudibleEngine());
  EXPECT_EQ(0.0f, ChannelVolume(m_pPlane->GetEngineSound(2)));
  m_pPlane->SetEngineVolume(0.75);
  EXPECT_FLOAT_EQ(0.75f, ChannelVolume(m_pPlane->GetEngineSound(2)));
  m_pPlane->SetThrottle(0.5);
  EXPECT_FLOAT_EQ(0.5f, ChannelVolume(m_pPlane->GetEngineSound(2)));
}

// ForceArrows is static, so no fixture is needed. The cases give X = -F1 / 200, Y = F2 / 200 and Z
// = -F3 / 2000 (cruise 500 gives -2.5), and a component that is zero or tiny becomes a short fixed
// arrow instead (-5e-9, 5e-9, -5e-10); a[3] is their sum.
TEST(CessnaForces, ArrowsScaleTheBodyForceAndKeepADirectionWhenItVanishes) {
  struct {
    const char* Name;
    double F[3];
    SbVec3f X, Y, Z;
  } cases[] = {
      {"cruise", {500, 0, -2400}, SbVec3f(-2.5f, 0, 0), SbVec3f(0, 5e-9f, 0), SbVec3f(0, 0, 1.2f)},
      {"none", {0, 0, 0}, SbVec3f(-5e-9f, 0, 0), SbVec3f(0, 5e-9f, 0), SbVec3f(0, 0, -5e-10f)},
      {"tiny negative", {-1e-7, 200, 3e-7}, SbVec3f(-5e-9f, 0, 0), SbVec3f(0, 1.0f, 0), SbVec3f(0, 0, -5e-10f)},
      {"sideways and down", {-100, -300, 1000}, SbVec3f(0.5f, 0, 0), SbVec3f(0, -1.5f, 0), SbVec3f(0, 0, -0.5f)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SbVec3f a[4];
    TCessnaC172::ForceArrows(c.F[0], c.F[1], c.F[2], a);
    for (int i = 0; i < 3; ++i) {
      const SbVec3f& want = i == 0 ? c.X : i == 1 ? c.Y : c.Z;
      // A tolerance of one part in a million plus 1e-12 still checks the 5e-9 and 5e-10 lengths.
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(want[k], a[i][k], std::fabs(want[k]) * 1e-6 + 1e-12) << i << k;
    }
    ExpectVec(c.X + c.Y + c.Z, a[3], 1e-7f);
  }
}

// Arrows keep their lengths while hidden; once shown, Update sets them from the model's body
// forces through ForceArrows, placed at the aircraft and turned by heading alone, so psi 90 gives
// a quarter turn about Z despite roll 20 and pitch 10.
TEST_F(CessnaFlight, ForceDisplayFollowsHeadingAndShowsTheLibraryForceOnlyWhileShown) {
  TKXVector* pSum = m_pPlane->GetVector(3);
  const SbVec3f before = ArrowVector(pSum);
  SetFlightState(20 * kDeg, 10 * kDeg, 90 * kDeg, 0, 0, 0);
  m_pPlane->Update();
  EXPECT_TRUE(before.equals(ArrowVector(pSum), 1e-6f)) << "hidden arrows keep their lengths";

  m_pPlane->ShowForces(true);
  EXPECT_TRUE(m_pPlane->IsForcesVisible());
  m_pPlane->Update();
  const JSBSim::FGColumnVector3 F = m_pSim->GetExec()->GetAircraft()->GetForces();
  SbVec3f want[4];
  TCessnaC172::ForceArrows(F(1), F(2), F(3), want);
  for (int i = 0; i < 4; ++i) ExpectVec(want[i], ArrowVector(m_pPlane->GetVector(i)), 1e-3f);

  // At the aircraft, turned by its heading alone.
  const SbVec3f p = m_pPlane->GetPosition();
  EXPECT_EQ(p, m_pPlane->GetXfForces()->translation.getValue());
  EXPECT_TRUE(SameRotation(SbRotation(SbVec3f(0, 0, 1), float(M_PI / 2)), m_pPlane->GetXfForces()->rotation.getValue()));

  // Hiding the aircraft hides the arrows; showing it does not bring them back.
  m_pPlane->ShowWindRose(true);
  m_pPlane->SetVisible(true);
  m_pPlane->SetVisible(false);
  EXPECT_EQ(SO_SWITCH_NONE, m_pPlane->GetSwitch()->whichChild.getValue());
  EXPECT_FALSE(m_pPlane->IsForcesVisible());
  EXPECT_TRUE(m_pPlane->IsWindRoseVisible());
  m_pPlane->SetVisible(true);
  EXPECT_EQ(SO_SWITCH_ALL, m_pPlane->GetSwitch()->whichChild.getValue());
  EXPECT_FALSE(m_pPlane->IsForcesVisible());

  // A hidden display stays where it was.
  m_pPlane->SetPosition(SbVec3f(1, 2, 3));
  EXPECT_EQ(p, m_pPlane->GetXfForces()->translation.getValue());
  EXPECT_EQ(SbVec3f(1, 2, 3), m_pPlane->GetXfWindRose()->translation.getValue());
}

// Labels run counter-clockwise from north every 30 degrees on a radius of 500, so 330 sits at
// (-250, 433.013); letters are size 60, numbers 20, each 7.5 up.
TEST_F(CessnaFlight, WindRoseRingsTheAircraftWithLabelsAtTheirBearings) {
  struct {
    const char* Text;
    float X, Y;
    float Size;
  } labels[WIND_ROSE_LABELS] = {
      {"N", 0, 500, 60},           {"330", -250, 433.013f, 20},  {"300", -433.013f, 250, 20},
      {"W", -500, 0, 60},          {"240", -433.013f, -250, 20}, {"210", -250, -433.013f, 20},
      {"S", 0, -500, 60},          {"150", 250, -433.013f, 20},  {"120", 433.013f, -250, 20},
      {"E", 500, 0, 60},           {"60", 433.013f, 250, 20},    {"30", 250, 433.013f, 20},
  };
  auto* pRose = static_cast<SoSeparator*>(m_pPlane->GetWindRose()->getPart("contents", FALSE));
  ASSERT_TRUE(pRose);
  // Three leading nodes, the second a blend type, then one sphere per label, then one label group
  // per label.
  ASSERT_EQ(3 + 2 * WIND_ROSE_LABELS, pRose->getNumChildren());
  // The transparent text is blended object by object (see the render check of the shell tests).
  auto* pBlend = dynamic_cast<SoTransparencyType*>(pRose->getChild(1));
  ASSERT_TRUE(pBlend);
  EXPECT_EQ(SoTransparencyType::SORTED_OBJECT_BLEND, pBlend->value.getValue());
  for (int i = 0; i < WIND_ROSE_LABELS; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(labels[i].Text, g_WindRoseLabels[i].pszText);
    EXPECT_EQ(SbVec3f(0, 0, 7.5f), g_WindRoseLabels[i].Offset);
    EXPECT_EQ(labels[i].Size, g_WindRoseLabels[i].FontSize);

    // The twelve spheres, every 30 degrees from +X.
    auto* pBall = static_cast<SoSeparator*>(pRose->getChild(3 + i));
    ExpectVec(SbVec3f(500 * std::cos(i * M_PI / 6), 500 * std::sin(i * M_PI / 6), 0),
              static_cast<SoTransform*>(pBall->getChild(0))->translation.getValue(), 1e-3f);
    EXPECT_EQ(5.0f, static_cast<SoSphere*>(pBall->getChild(1))->radius.getValue());

    auto* pLabel = static_cast<SoSeparator*>(pRose->getChild(3 + WIND_ROSE_LABELS + i));
    ASSERT_EQ(4, pLabel->getNumChildren());
    EXPECT_EQ(labels[i].Size, static_cast<SoFont*>(pLabel->getChild(0))->size.getValue());
    auto* pAt = static_cast<SoTransform*>(pLabel->getChild(1));
    auto* pTurn = static_cast<SoTransform*>(pLabel->getChild(2));
    // The label's place is the sum of its two transforms' translations, checked within 0.01.
    ExpectVec(SbVec3f(labels[i].X, labels[i].Y, 7.5f), pAt->translation.getValue() + pTurn->translation.getValue(),
              1e-2f);
    auto* pText = static_cast<SoText3*>(pLabel->getChild(3));
    EXPECT_EQ(SbString(labels[i].Text), pText->string[0]);
    EXPECT_EQ(SoText3::CENTER, pText->justification.getValue());
    EXPECT_EQ(SoText3::ALL, int(pText->parts.getValue()));
    // Upright, its front toward the centre of the ring.
    SbVec3f front, up;
    pTurn->rotation.getValue().multVec(SbVec3f(0, 0, 1), front);
    pTurn->rotation.getValue().multVec(SbVec3f(0, 1, 0), up);
    // Front is +Z turned, and must point from the label to the centre, (-X, -Y) / 500.
    ExpectVec(SbVec3f(-labels[i].X, -labels[i].Y, 0) / 500.0f, front, 1e-4f);
    ExpectVec(SbVec3f(0, 0, 1), up, 1e-5f);
  }

  // Shown, the ring is centred on the aircraft at its height and never turns.
  m_pPlane->SetPosition(SbVec3f(7, 8, 9));
  EXPECT_EQ(SbVec3f(0, 0, 0), m_pPlane->GetXfWindRose()->translation.getValue());
  m_pPlane->ShowWindRose(true);
  EXPECT_TRUE(m_pPlane->IsWindRoseVisible());
  SetFlightState(0, 0, 45 * kDeg, 100, 0, 0);
  m_pPlane->Update();
  EXPECT_EQ(m_pPlane->GetPosition(), m_pPlane->GetXfWindRose()->translation.getValue());
  EXPECT_TRUE(SameRotation(SbRotation::identity(), m_pPlane->GetXfWindRose()->rotation.getValue()));
  m_pPlane->ShowWindRose(false);
  EXPECT_FALSE(m_pPlane->IsWindRoseVisible());
}

// The DG reads 270 - psi (0 gives 270, 90 gives 180, 300 gives -30), and only the compass wraps to
// 330.
TEST_F(CessnaFlight, InstrumentFeedShowsTheSceneConventions) {
  struct {
    double PsiDeg;
    double Heading, Compass;
  } headings[] = {{0, 270, 270}, {90, 180, 180}, {300, -30, 330}};
  for (auto& h : headings) {
    SCOPED_TRACE(h.PsiDeg);
    SetFlightState(10 * kDeg, 5 * kDeg, h.PsiDeg * kDeg, 100, 0, 10, 20 * kDeg);
    m_pPlane->SetPosition(SbVec3f(0, 0, 152.4f));
    m_pPlane->UpdateInstruments();

    const double vc = m_pSim->GetExec()->GetAuxiliary()->GetVcalibratedKTS();
    ASSERT_GT(vc, 40.0);
    EXPECT_NEAR(vc, m_pCockpit->GetAirSpeed()->GetSpeed(), 1e-9);
    // Roll shows with its sign flipped, phi 10 reading -10, while pitch 5 reads 5.
    EXPECT_NEAR(-10.0, m_pCockpit->GetAttitude()->GetRoll(), 1e-4);
    EXPECT_NEAR(5.0, m_pCockpit->GetAttitude()->GetPitch(), 1e-4);
    // Scene height 152.4 feeds the altimeter as 152.4 / 0.3048 = 500.
    EXPECT_NEAR(500.0, m_pCockpit->GetAltimeter()->GetAltitude(), 1e-3);
    // With only a roll rate of 20 degrees a second set, the turn needle reads a quarter of it,
    // with the sign flipped.
    EXPECT_NEAR(-5.0, m_pCockpit->GetTurnSlip()->GetTurn(), 1e-6);
    EXPECT_NEAR(h.Heading, m_pCockpit->GetDG()->GetHeading(), 1e-4);
    EXPECT_NEAR(h.Compass, m_pCockpit->GetCompass()->GetHeading(), 1e-4);
    // A descent of 10 ft/s shows as +600.
    EXPECT_NEAR(600.0, m_pCockpit->GetVSpeed()->GetValue(), 1e-6);
  }
}

}  // namespace
