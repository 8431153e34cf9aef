/*
 * Checks TViewHandler, which places a camera relative to an aircraft: its starting state, how
 * views are chosen, and where the camera stands outside and in the cockpit. Each test builds a
 * fresh scene manager, a handler bound to it, a minimal aircraft under a referenced root, and a
 * camera. The tests then pick a view and distance, set the aircraft's pose and the manager's
 * m_bInside flag, and call UpdateCamera, which writes the camera's position and orientation. The
 * JSBSim model is loaded once per suite and shared by every test's aircraft.
 */
#include <gtest/gtest.h>

#include <Inventor/SbRotation.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <cmath>
#include <memory>
#include <vector>

#include "aircraft/Aircrafts.h"
#include "aircraft/JSBSimModel.h"
#include "platform/CoinSystem.h"
#include "shell/TSceneManager.h"
#include "shell/TViewHandler.h"
#include "TestSupport.h"

namespace {

// The base aircraft only keeps the sound manager for a concrete aircraft's sources.
int s_SoundStandIn;
TFModSoundManager* SoundStandIn() { return reinterpret_cast<TFModSoundManager*>(&s_SoundStandIn); }

// The aircraft interface with nothing of its own: position and axes come from the base.
class TTestAirplane : public TAirplane {
 public:
  // The three overrides do nothing, so the aircraft's pose comes only from the tests' SetPosition
  // and SetAttitude calls.
  TTestAirplane(JSBSimModel* pSimEngine, SoSeparator* pRoot) : TAirplane(pSimEngine, pRoot, SoundStandIn()) {
    BuildModel();
  }
  void Update() override {}
  void UpdateInstruments() override {}
  void SetEngineVolume(double) override {}
};

// Compares each axis separately against the same absolute tolerance, so a failure shows which
// component is off.
void ExpectVec(const SbVec3f& got, const SbVec3f& want, float tol = 1e-4f) {
  EXPECT_NEAR(got[0], want[0], tol);
  EXPECT_NEAR(got[1], want[1], tol);
  EXPECT_NEAR(got[2], want[2], tol);
}

// Open Inventor cameras look down -Z with +Y up, so rotating (0,0,-1) gives the look direction,
// (0,1,0) the camera's up and (1,0,0) its right.
SbVec3f Rotated(const SoPerspectiveCamera& cam, const SbVec3f& v) {
  SbVec3f r;
  cam.orientation.getValue().multVec(v, r);
  return r;
}

class ViewHandlerTest : public ::testing::Test {
 protected:
  // Coin must be initialised before any node below is created.
  static void SetUpTestSuite() {
    ASSERT_TRUE(InitCoinSystem());
    s_pSimEngine = new JSBSimModel(BuiltDataDir() + "/jsbsim/", "c172p");
  }
  static void TearDownTestSuite() {
    delete s_pSimEngine;
    s_pSimEngine = nullptr;
  }
  // Root and camera are ref'd so they live until the matching unref in TearDown.
  void SetUp() override {
    m_pSM = std::make_unique<TSceneManager>();
    m_pHandler = std::make_unique<TViewHandler>(m_pSM.get());
    m_pRoot = new SoSeparator;
    m_pRoot->ref();
    m_pAirplane = std::make_unique<TTestAirplane>(s_pSimEngine, m_pRoot);
    m_pCamera = new SoPerspectiveCamera;
    m_pCamera->ref();
  }
  // The aircraft is destroyed while the root it was built under is still referenced.
  void TearDown() override {
    m_pCamera->unref();
    m_pAirplane.reset();
    m_pRoot->unref();
  }

  static JSBSimModel* s_pSimEngine;
  std::unique_ptr<TSceneManager> m_pSM;
  std::unique_ptr<TViewHandler> m_pHandler;
  std::unique_ptr<TTestAirplane> m_pAirplane;
  SoSeparator* m_pRoot = nullptr;
  SoPerspectiveCamera* m_pCamera = nullptr;
};
JSBSimModel* ViewHandlerTest::s_pSimEngine = nullptr;

TEST_F(ViewHandlerTest, StartsOnTheFirstViewTrackingAtUnitDistance) {
  EXPECT_EQ(m_pHandler->GetView(), 0);
  EXPECT_FLOAT_EQ(m_pHandler->GetDistance(), 1.0f);
  EXPECT_TRUE(m_pHandler->IsTracking());
  ASSERT_EQ(m_pHandler->GetViewCount(), 5);
  // The last two views share the same offset; each has a z of 1.
  const SbVec3f offsets[5] = {{4.990134f, 0.3139526f, 1}, {-4.990134f, 0.3139526f, 1},
                              {-4.990134f, -0.3139526f, 1}, {4.990134f, -0.3139526f, 1},
                              {4.990134f, -0.3139526f, 1}};
  for (int i = 0; i < 5; i++) {
    SCOPED_TRACE(i);
    ExpectVec(m_pHandler->GetViewInfo(i).Offset, offsets[i], 1e-5f);
  }
}

TEST_F(ViewHandlerTest, NullSceneManagerIsFatal) {
  // The death message must name m_pSM and the handler's source file.
  EXPECT_DEATH(TViewHandler(nullptr), "m_pSM, file TViewHandler");
}

TEST_F(ViewHandlerTest, NextViewWrapsAfterFiveAndTurnsTrackingOn) {
  // Starting from view 0, six steps give 1, 2, 3 and 4, wrap to 0, then reach 1.
  const int expected[] = {1, 2, 3, 4, 0, 1};
  for (int i = 0; i < 6; i++) {
    // Tracking is switched off first, so the check below proves NextView turns it back on.
    m_pHandler->SetTracking(false);
    m_pHandler->NextView(2.0f + i);
    EXPECT_EQ(m_pHandler->GetView(), expected[i]);
    EXPECT_FLOAT_EQ(m_pHandler->GetDistance(), 2.0f + i);
    EXPECT_TRUE(m_pHandler->IsTracking());
  }
}

TEST_F(ViewHandlerTest, SetViewIgnoresIndicesOutsideTheList) {
  m_pHandler->SetView(3, 2.0f);
  m_pHandler->SetTracking(false);
  // Five is one past the last valid index.
  for (int bad : {-1, 5, 100}) {
    SCOPED_TRACE(bad);
    m_pHandler->SetView(bad, 7.0f);
    EXPECT_EQ(m_pHandler->GetView(), 3);
    EXPECT_FLOAT_EQ(m_pHandler->GetDistance(), 2.0f);
    EXPECT_FALSE(m_pHandler->IsTracking());
  }
  // A valid index sets the view, the distance and tracking together.
  m_pHandler->SetView(4, 6.0f);
  EXPECT_EQ(m_pHandler->GetView(), 4);
  EXPECT_FLOAT_EQ(m_pHandler->GetDistance(), 6.0f);
  EXPECT_TRUE(m_pHandler->IsTracking());
}

TEST_F(ViewHandlerTest, OutsideEyeStandsAtTheScaledOffsetAndLooksAtTheAircraft) {
  m_pSM->m_bInside = false;
  const SbVec3f p(100, -40, 152.4f);
  m_pAirplane->SetPosition(p);
  // The outside views are world-aligned: the attitude must not move them.
  m_pAirplane->SetAttitude(0.2, 0.1, 0.7);
  const SbVec3f offsets[5] = {{4.990134f, 0.3139526f, 1}, {-4.990134f, 0.3139526f, 1},
                              {-4.990134f, -0.3139526f, 1}, {4.990134f, -0.3139526f, 1},
                              {4.990134f, -0.3139526f, 1}};
  for (float distance : {2.0f, 6.0f, 18.0f}) {
    for (int view = 0; view < 5; view++) {
      SCOPED_TRACE(testing::Message() << "view " << view << " distance " << distance);
      m_pHandler->SetView(view, distance);
      m_pHandler->UpdateCamera(m_pCamera, m_pAirplane.get());
      // Offset times distance: view 1 at distance 6 gives p + (-29.9408, 1.8837, 6).
      const SbVec3f eye = p + offsets[view] * distance;
      ExpectVec(m_pCamera->position.getValue(), eye, 1e-3f);
      SbVec3f dir = p - eye;
      dir.normalize();
      ExpectVec(Rotated(*m_pCamera, SbVec3f(0, 0, -1)), dir, 1e-5f);
      const SbVec3f up = Rotated(*m_pCamera, SbVec3f(0, 1, 0));
      // A right vector with no z means the camera has no roll. Up stays above 0.9 because the eye
      // looks down only slightly toward the aircraft.
      EXPECT_GT(up[2], 0.9f);
      EXPECT_NEAR(Rotated(*m_pCamera, SbVec3f(1, 0, 0))[2], 0.0f, 1e-5);
    }
  }
  // The example of factor 2 on the first view, in figures.
  m_pHandler->SetView(0, 2.0f);
  m_pHandler->UpdateCamera(m_pCamera, m_pAirplane.get());
  ExpectVec(m_pCamera->position.getValue() - p, SbVec3f(9.980268f, 0.6279052f, 2.0f), 1e-3f);
}

// The case names show that phi rolls, theta pitches and psi turns the heading.
struct CockpitCase {
  const char* name;
  double phi, theta, psi;
  SbVec3f eyeOffset, look, up;
};

TEST_F(ViewHandlerTest, CockpitEyeSitsAtThePilotsSeatLookingAlongTheNose) {
  const double half = M_PI / 2;
  // The seat is p - 0.35 nose - 0.25 wing + 0.25 up. Level, with the nose along -X, the wing is
  // +Y, giving (0.35, -0.25, 0.25). Turned a quarter, the nose is -Y and the wing -X, giving
  // (0.25, 0.35, 0.25).
  const std::vector<CockpitCase> cases = {
      {"level, nose -X", 0, 0, 0, {0.35f, -0.25f, 0.25f}, {-1, 0, 0}, {0, 0, 1}},
      {"heading turned a quarter", 0, 0, half, {0.25f, 0.35f, 0.25f}, {0, -1, 0}, {0, 0, 1}},
      {"rolled a quarter", half, 0, 0, {0.35f, -0.25f, -0.25f}, {-1, 0, 0}, {0, -1, 0}},
  };
  m_pSM->m_bInside = true;
  const SbVec3f p(-300, 25, 80);
  m_pAirplane->SetPosition(p);
  for (const CockpitCase& c : cases) {
    // The cockpit eye ignores the distance: each distance must give the same position.
    for (float distance : {2.0f, 6.0f, 18.0f}) {
      SCOPED_TRACE(testing::Message() << c.name << ", distance " << distance);
      m_pHandler->SetView(1, distance);
      m_pAirplane->SetAttitude(c.phi, c.theta, c.psi);
      m_pHandler->UpdateCamera(m_pCamera, m_pAirplane.get());
      ExpectVec(m_pCamera->position.getValue(), p + c.eyeOffset, 1e-4f);
      ExpectVec(Rotated(*m_pCamera, SbVec3f(0, 0, -1)), c.look, 1e-5f);
      ExpectVec(Rotated(*m_pCamera, SbVec3f(0, 1, 0)), c.up, 1e-5f);
    }
  }
}

TEST_F(ViewHandlerTest, CockpitEyeFollowsPitch) {
  m_pSM->m_bInside = true;
  m_pAirplane->SetPosition(SbVec3f(0, 0, 100));
  // No SetView call is made, so this uses the starting view at distance 1.
  m_pAirplane->SetAttitude(0, 0.3, 0);
  SbVec3f nose, wing, up;
  m_pAirplane->GetAxes(nose, wing, up);
  m_pHandler->UpdateCamera(m_pCamera, m_pAirplane.get());
  ExpectVec(m_pCamera->position.getValue(), SbVec3f(0, 0, 100) - 0.35f * nose - 0.25f * wing + 0.25f * up);
  ExpectVec(Rotated(*m_pCamera, SbVec3f(0, 0, -1)), nose, 1e-5f);
  ExpectVec(Rotated(*m_pCamera, SbVec3f(0, 1, 0)), up, 1e-5f);
  // Pitched, the view no longer runs level.
  EXPECT_GT(std::fabs(nose[2]), 0.25f);
}

TEST_F(ViewHandlerTest, TrackingOffLeavesTheCameraWhereItIs) {
  for (bool inside : {false, true}) {
    SCOPED_TRACE(inside ? "cockpit" : "outside");
    m_pSM->m_bInside = inside;
    m_pHandler->SetView(2, 6.0f);
    m_pAirplane->SetPosition(SbVec3f(0, 0, 50));
    m_pHandler->UpdateCamera(m_pCamera, m_pAirplane.get());
    const SbVec3f placed = m_pCamera->position.getValue();
    const SbRotation turned = m_pCamera->orientation.getValue();

    // Nothing in the camera changes while tracking is off, even though the aircraft moves and
    // turns.
    m_pHandler->SetTracking(false);
    m_pAirplane->SetPosition(SbVec3f(500, -200, 300));
    m_pAirplane->SetAttitude(0.1, 0.2, 1.0);
    m_pHandler->UpdateCamera(m_pCamera, m_pAirplane.get());
    EXPECT_EQ(m_pCamera->position.getValue(), placed);
    EXPECT_TRUE(m_pCamera->orientation.getValue() == turned);

    // Tracking on again: the next update catches up with the aircraft.
    m_pHandler->SetTracking(true);
    m_pHandler->UpdateCamera(m_pCamera, m_pAirplane.get());
    EXPECT_NE(m_pCamera->position.getValue(), placed);
    // Levels the aircraft again so the cockpit pass starts from the same attitude as the outside
    // pass.
    m_pAirplane->SetAttitude(0, 0, 0);
  }
}

}  // namespace
