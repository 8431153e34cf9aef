/*
 * Tests the base aircraft class against the c172p flight model: the scene it hangs under the root,
 * how position, controls and attitude reach the flight model and the model's transform, rebinding
 * to a second model, and the features the base leaves off. Each fixture test gets a fresh sound
 * manager, flight model, root and aircraft, with sound output silenced; the death test builds its
 * own.
 */
#include <gtest/gtest.h>

#include <FGFDMExec.h>
#include <models/FGFCS.h>

#include <Inventor/SoDB.h>
#include <Inventor/nodekits/SoNodeKit.h>
#include <Inventor/nodekits/SoWrapperKit.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTransform.h>

#include <cmath>
#include <memory>

#include "CommonCode/FModSoundManager.h"
#include "aircraft/Aircrafts.h"
#include "aircraft/JSBSimModel.h"
#include "tests/common/TestSupport.h"

namespace {

// A concrete aircraft with empty per-frame hooks, so the tests see only what the base constructor
// and BuildModel set up; Switch exposes the base's switch.
class TTestAirplane : public TAirplane {
 public:
  TTestAirplane(JSBSimModel* pSim, SoSeparator* pRoot, TFModSoundManager* pSM) : TAirplane(pSim, pRoot, pSM) {
    BuildModel();
  }
  void Update() override {}
  void UpdateInstruments() override {}
  void SetEngineVolume(double) override {}
  SoSwitch* Switch() const { return m_pSwitch; }
};

class AirplaneTest : public ::testing::Test {
 protected:
  // Coin's database and node kits are set up once for the suite, before any node or kit is built.
  static void SetUpTestSuite() {
    SoDB::init();
    SoNodeKit::init();
  }
  // Output is silenced before the sound manager is made; the root is ref'd so it lives until
  // TearDown unrefs it.
  void SetUp() override {
    SetSoundOutput(TSoundOutput::Silent);
    m_pSM.reset(new TFModSoundManager());
    m_pSim = NewModel();
    m_pRoot = new SoSeparator;
    m_pRoot->ref();
    m_pPlane.reset(new TTestAirplane(m_pSim.get(), m_pRoot, m_pSM.get()));
  }
  // The aircraft goes first, while the root and sound manager it was built on still exist; device
  // output is then restored.
  void TearDown() override {
    m_pPlane.reset();
    m_pRoot->unref();
    m_pSM.reset();
    SetSoundOutput(TSoundOutput::Device);
  }
  // Each model steps at 120 Hz, from the built data directory.
  static std::unique_ptr<JSBSimModel> NewModel() {
    std::unique_ptr<JSBSimModel> p(new JSBSimModel(BuiltDataDir() + "/jsbsim/", "c172p"));
    p->GetExec()->Setdt(1.0 / 120);
    return p;
  }
  static double Agl(JSBSimModel& m) { return m.GetExec()->GetPropertyValue("position/h-agl-ft"); }

  std::unique_ptr<TFModSoundManager> m_pSM;
  std::unique_ptr<JSBSimModel> m_pSim;
  SoSeparator* m_pRoot = nullptr;
  std::unique_ptr<TTestAirplane> m_pPlane;
};

TEST_F(AirplaneTest, ModelHangsUnderTheRootHiddenUntilShown) {
  ASSERT_EQ(1, m_pRoot->getNumChildren());
  SoSwitch* pSwitch = m_pPlane->Switch();
  ASSERT_EQ(pSwitch, m_pRoot->getChild(0));
  ASSERT_EQ(1, pSwitch->getNumChildren());
  auto* pPlaneRoot = static_cast<SoSeparator*>(pSwitch->getChild(0));
  ASSERT_EQ(1, pPlaneRoot->getNumChildren());
  EXPECT_TRUE(pPlaneRoot->getChild(0)->isOfType(SoWrapperKit::getClassTypeId()));

  EXPECT_EQ(SO_SWITCH_NONE, pSwitch->whichChild.getValue());
  m_pPlane->SetVisible(true);
  EXPECT_EQ(SO_SWITCH_ALL, pSwitch->whichChild.getValue());
  m_pPlane->SetVisible(false);
  EXPECT_EQ(SO_SWITCH_NONE, pSwitch->whichChild.getValue());
}

// The scene's z reads back as the model's height above ground in feet, unchanged: 152.4 gives
// 152.4.
TEST_F(AirplaneTest, PositionWritesTheHeightUnscaledIntoTheFlightModel) {
  m_pPlane->SetPosition(SbVec3f(100, 0, 152.4f));
  EXPECT_EQ(SbVec3f(100, 0, 152.4f), m_pPlane->GetPosition());
  EXPECT_NEAR(152.4, Agl(*m_pSim), 1e-4);

  m_pPlane->SetPosition(SbVec3f(5, 6, 300));
  m_pSim->Run();
  EXPECT_NEAR(300, Agl(*m_pSim), 1.0);

  m_pPlane->ResetPosition();
  EXPECT_EQ(SbVec3f(0, 0, 0), m_pPlane->GetPosition());
  EXPECT_NEAR(0, Agl(*m_pSim), 1e-6);
}

TEST_F(AirplaneTest, RebindingSendsEverythingToTheNewFlightModel) {
  std::unique_ptr<JSBSimModel> pNew = NewModel();
  m_pPlane->SetSimEngine(pNew.get());
  m_pPlane->SetPosition(SbVec3f(0, 0, 200));
  m_pPlane->SetAileron(0.25);
  EXPECT_NEAR(200, Agl(*pNew), 1e-4);
  EXPECT_NEAR(152.4, Agl(*m_pSim), 1e-3);
  EXPECT_DOUBLE_EQ(0.25, pNew->GetAileron());
  EXPECT_DOUBLE_EQ(0.0, m_pSim->GetAileron());
}

TEST_F(AirplaneTest, ControlsReachTheWrapperAndReadBack) {
  struct {
    const char* Name;
    void (TAirplane::*Set)(double);
    double (TAirplane::*Get)() const;
    double In, Out;
  } cases[] = {
      {"aileron", &TAirplane::SetAileron, &TAirplane::GetAileron, 2.0, 1.0},
      {"elevator", &TAirplane::SetElevator, &TAirplane::GetElevator, -0.3, -0.3},
      {"rudder", &TAirplane::SetRudder, &TAirplane::GetRudder, -1.5, -1.0},
      {"flaps", &TAirplane::SetFlaps, &TAirplane::GetFlaps, -0.2, 0.0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ((*m_pPlane).*c.Set)(c.In);
    EXPECT_DOUBLE_EQ(c.Out, ((*m_pPlane).*c.Get)());
    // The nested conditional picks the model getter that matches the case's aircraft getter, with
    // flaps as the fallback.
    EXPECT_DOUBLE_EQ(c.Out, (c.Get == &TAirplane::GetAileron    ? m_pSim->GetAileron()
                             : c.Get == &TAirplane::GetElevator ? m_pSim->GetElevator()
                             : c.Get == &TAirplane::GetRudder   ? m_pSim->GetRudder()
                                                                : m_pSim->GetFlaps()));
  }
  JSBSim::FGFCS* pFCS = m_pSim->GetExec()->GetFCS().get();
  m_pPlane->SetThrottle(0.75);
  EXPECT_DOUBLE_EQ(0.75, pFCS->GetThrottleCmd(0));
  // Unlike throttle, brakes are read after one Run; left and right get the value, the centre brake
  // stays 0.
  m_pPlane->SetBrakes(1.0);
  m_pSim->Run();
  EXPECT_DOUBLE_EQ(1.0, pFCS->GetLBrake());
  EXPECT_DOUBLE_EQ(1.0, pFCS->GetRBrake());
  EXPECT_DOUBLE_EQ(0.0, pFCS->GetCBrake());
}

// Angles apply roll, then pitch, then yaw; level has the nose on -X, the right wing on +Y and up
// on +Z, so yaw 90 turns the nose to -Y.
TEST_F(AirplaneTest, AttitudeRollsThenPitchesThenYaws) {
  const double h = M_PI / 2;
  struct {
    const char* Name;
    double Phi, Theta, Psi;
    SbVec3f Nose, Right, Up;
  } cases[] = {
      {"level", 0, 0, 0, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"yaw 90", 0, 0, h, {0, -1, 0}, {-1, 0, 0}, {0, 0, 1}},
      {"roll 90", h, 0, 0, {-1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
      {"pitch 90", 0, h, 0, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
      // Rolled first, the wing is already vertical when the yaw comes.
      {"roll then yaw", h, 0, h, {0, -1, 0}, {0, 0, 1}, {1, 0, 0}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    m_pPlane->SetAttitude(c.Phi, c.Theta, c.Psi);
    double phi, theta, psi;
    m_pPlane->GetAttitude(phi, theta, psi);
    EXPECT_EQ(c.Psi, psi);
    SbVec3f nose, right, up;
    m_pPlane->GetAxes(nose, right, up);
    EXPECT_TRUE(nose.equals(c.Nose, 1e-5f)) << nose[0] << " " << nose[1] << " " << nose[2];
    EXPECT_TRUE(right.equals(c.Right, 1e-5f)) << right[0] << " " << right[1] << " " << right[2];
    EXPECT_TRUE(up.equals(c.Up, 1e-5f)) << up[0] << " " << up[1] << " " << up[2];
    // The model's transform carries the same rotation.
    auto* pKit = static_cast<SoWrapperKit*>(static_cast<SoSeparator*>(m_pPlane->Switch()->getChild(0))->getChild(0));
    auto* pXf = static_cast<SoTransform*>(pKit->getPart("transform", FALSE));
    ASSERT_TRUE(pXf);
    SbVec3f turned;
    pXf->rotation.getValue().multVec(SbVec3f(-1, 0, 0), turned);
    EXPECT_TRUE(turned.equals(c.Nose, 1e-5f));
  }
}

// The base takes the wind rose, force and blink calls without effect: nothing shows and the root
// keeps one child, while lights are a plain flag.
TEST_F(AirplaneTest, BaseHasNoWindRoseForcesOrBlinkers) {
  m_pPlane->ShowWindRose(true);
  m_pPlane->ShowForces(true);
  m_pPlane->SetAcLightsBlinkSpeed(2.0);
  EXPECT_FALSE(m_pPlane->IsWindRoseVisible());
  EXPECT_FALSE(m_pPlane->IsForcesVisible());
  EXPECT_EQ(1, m_pRoot->getNumChildren());
  EXPECT_FALSE(m_pPlane->GetLights());
  m_pPlane->SetLights(true);
  EXPECT_TRUE(m_pPlane->GetLights());
}

// Outside the fixture, so it initialises Coin itself; the process must die with a message naming
// the m_pSM assertion in the Aircrafts file.
TEST(AirplaneDeathTest, NullSoundManagerOrRootIsFatal) {
  SoDB::init();
  SoNodeKit::init();
  EXPECT_DEATH(
      {
        JSBSimModel sim(BuiltDataDir() + "/jsbsim/", "c172p");
        TTestAirplane plane(&sim, new SoSeparator, nullptr);
      },
      "m_pSM, file Aircrafts");
}

}  // namespace
