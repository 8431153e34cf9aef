/*
 * Checks that the Cessna builds its scene graph from the archive and that its controls drive that
 * graph. The graph is three hidden switches under the root, then a body and six wrapper kits whose
 * transforms sit at hinge points, then one light batch. The tests also check that control commands
 * turn those transforms, that the propeller timer advances the shared g_PropellerAngle, that
 * lights move between hidden, steady and blinking, and that scene assembly hangs the plane under
 * the world. Every test runs on TCessnaFixture, which supplies m_pRoot, m_pPlane, m_pSim,
 * m_pCockpit, m_pSM and m_pBanker. Tests that build a second plane from another archive swap the
 * global g_pDataBanker and put m_pBanker back before they end.
 */
#include <gtest/gtest.h>

#include <Inventor/SoDB.h>
#include <Inventor/SoPath.h>
#include <Inventor/sensors/SoSensorManager.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/misc/SoBase.h>
#include <Inventor/nodekits/SoWrapperKit.h>
#include <Inventor/nodes/SoBlinker.h>
#include <Inventor/nodes/SoEnvironment.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTransform.h>
#include <Inventor/sensors/SoTimerSensor.h>

#include <FGFDMExec.h>
#include <models/FGPropagate.h>

#include <chrono>
#include <fstream>
#include <cmath>
#include <thread>

#include "CessnaFixture.h"
#include "CommonCode/FModSoundManager.h"
#include "aircraft/JSBSimModel.h"
#include "aircraft/TCessnaC172.h"
#include "archive/DataBanker.h"
#include "platform/CoinSystem.h"
#include "scenery/LightBatch.h"
#include "scenery/Lights.h"
#include "shell/TSceneManager.h"

namespace {

// Whether a node named part<list> lies under node.
bool Holds(SoNode* pNode, int nListId) {
  // A null subtree counts as not holding the part, so callers can pass a kit's contents even when
  // getPart returned nothing.
  if (!pNode) return false;
  SoSearchAction search;
  // The searched name is "part" followed by the list id, so 3320 looks for a node named part3320.
  search.setName(SbName(("part" + std::to_string(nListId)).c_str()));
  // Searching all makes the action enter every child of a switch, not only the active one. The
  // plane's switches start at SO_SWITCH_NONE, so without this nothing under them would be found.
  search.setSearchingAll(TRUE);
  search.apply(pNode);
  // The action stops at the first match, so a non-null path only means at least one node carries
  // the name.
  return search.getPath() != nullptr;
}

// Walks a fixed layout: the plane switch's first child is the plane root, whose first child is a
// wrapper kit whose contents hold the model. FALSE keeps getPart from creating a missing part, so
// null comes back instead.
SoSeparator* ModelOf(TCessnaC172& plane) {
  auto* pPlaneRoot = static_cast<SoSeparator*>(plane.GetSwitch()->getChild(0));
  auto* pKit = static_cast<SoWrapperKit*>(pPlaneRoot->getChild(0));
  return static_cast<SoSeparator*>(pKit->getPart("contents", FALSE));
}

using CessnaModel = TCessnaFixture;

TEST_F(CessnaModel, BuildsBodyPartsAndLightsBesideTheTwoHiddenDisplays) {
  // The order matters: the plane switch first, then the wind rose switch, then the forces switch.
  ASSERT_EQ(3, m_pRoot->getNumChildren());
  EXPECT_EQ(m_pPlane->GetSwitch(), m_pRoot->getChild(0));
  EXPECT_EQ(m_pPlane->GetSwitchWRose(), m_pRoot->getChild(1));
  EXPECT_EQ(m_pPlane->GetSwitchForces(), m_pRoot->getChild(2));
  for (SoSwitch* pSwitch : {m_pPlane->GetSwitch(), m_pPlane->GetSwitchWRose(), m_pPlane->GetSwitchForces()})
    EXPECT_EQ(SO_SWITCH_NONE, pSwitch->whichChild.getValue());
  EXPECT_EQ(m_pPlane->GetWindRose(), m_pPlane->GetSwitchWRose()->getChild(0));
  EXPECT_EQ(m_pPlane->GetForces(), m_pPlane->GetSwitchForces()->getChild(0));

  SoSeparator* pModel = ModelOf(*m_pPlane);
  ASSERT_TRUE(pModel);
  // Eight children: the body at 0, the six movable kits at 1 to 6 and the lights at 7.
  ASSERT_EQ(8, pModel->getNumChildren());
  EXPECT_TRUE(Holds(pModel->getChild(0), 3310));

  struct {
    int nList;
    SoTransform* pXf;
    SbVec3f Hinge;
  } parts[] = {
      {3320, m_pPlane->GetXfLAileron(), SbVec3f(0.759811f, -3.28543f, 0.49931f)},
      {3330, m_pPlane->GetXfRAileron(), SbVec3f(0.758184f, 3.29555f, 0.49931f)},
      {3340, m_pPlane->GetXfFlaps(), SbVec3f(0.74292f, 0.00935137f, 0.407307f)},
      {3350, m_pPlane->GetXfElevator(), SbVec3f(4.83758f, 0.00193543f, -0.0936941f)},
      {3360, m_pPlane->GetXfRudder(), SbVec3f(5.01381f, 0.00193532f, 0.468751f)},
      {3370, m_pPlane->GetXfPropeller(), SbVec3f(0, 0, 0)},
  };
  // Kit i sits at child 1 + i. For example, i = 0 is child 1, which must hold list 3320 and use
  // the left aileron's transform.
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(parts[i].nList);
    auto* pKit = static_cast<SoWrapperKit*>(pModel->getChild(1 + i));
    ASSERT_TRUE(pKit->isOfType(SoWrapperKit::getClassTypeId()));
    EXPECT_TRUE(Holds(pKit->getPart("contents", FALSE), parts[i].nList));
    // The body list must appear only in child 0, never inside a movable kit.
    EXPECT_FALSE(Holds(pKit->getPart("contents", FALSE), 3310));
    EXPECT_EQ(parts[i].pXf, pKit->getPart("transform", FALSE));
    // The hinge point is the transform's translation, compared exactly. The propeller turns about
    // the origin.
    EXPECT_EQ(parts[i].Hinge, parts[i].pXf->translation.getValue());
  }

  // The lights: a brightening environment, then one batch for left, right,
  // tail and the two anti-collision lights, three sprites each.
  auto* pLights = static_cast<SoSeparator*>(pModel->getChild(7));
  ASSERT_EQ(2, pLights->getNumChildren());
  auto* pEnv = static_cast<SoEnvironment*>(pLights->getChild(0));
  ASSERT_TRUE(pEnv->isOfType(SoEnvironment::getClassTypeId()));
  // The ambient intensity of 5 is checked together with the override flag on the same node.
  EXPECT_FLOAT_EQ(5.0f, pEnv->ambientIntensity.getValue());
  EXPECT_TRUE(pEnv->isOverride());
  // The fourth and fifth points are equal, so the two anti-collision lights sit at the same place.
  const SbVec3f at[5] = {SbVec3f(-0.184386f, -4.81018f, 0.629198f), SbVec3f(-0.084387f, 4.8216f, 0.629198f),
                         SbVec3f(5.68549f, 0.00193539f, 1.21829f), SbVec3f(5.03638f, 0.00193531f, 1.33067f),
                         SbVec3f(5.03638f, 0.00193531f, 1.33067f)};
  auto* pBatch = dynamic_cast<TLightBatch*>(pLights->getChild(1));
  ASSERT_NE(nullptr, pBatch);
  // Five lights of three sprites each give 15 sprites.
  ASSERT_EQ(3 * 5, pBatch->GetCount());
  for (int i = 0; i < 5; ++i) {
    SbVec3f p;
    // Only the first sprite of each light, index 3 * i, is placed: its local position is carried
    // through its frame matrix into the model's space.
    pBatch->GetFrame(3 * i).multVecMatrix(pBatch->GetLocalPosition(3 * i), p);
    EXPECT_TRUE(p.equals(at[i], 1e-6f)) << i;
  }
  ASSERT_EQ(3u, m_pPlane->GetNavLights().size());
  ASSERT_EQ(2u, m_pPlane->GetAcLights().size());
  // The third sprite of the second anti-collision light lives in the same batch that is drawn
  // under the lights separator.
  EXPECT_EQ(pBatch, m_pPlane->GetAcLights()[1]->GetLights()[2]->GetBatch());
  // The navigation lights come in the order red, green, white.
  EXPECT_EQ(ltRed, m_pPlane->GetNavLights()[0]->GetLights()[0]->GetType());
  EXPECT_EQ(ltGreen, m_pPlane->GetNavLights()[1]->GetLights()[0]->GetType());
  EXPECT_EQ(ltWhite, m_pPlane->GetNavLights()[2]->GetLights()[0]->GetType());
}

TEST_F(CessnaModel, ModelListsTheArchiveLacksAreLeftOut) {
  TTempDir dir;
  // The written archive leaves out lists 3310, 3330 and 3370, as the assertions below show: no
  // body, and empty contents for the right aileron and the propeller.
  TDataBanker banker(WriteCessnaArchive(dir.Path(), {3310, 3330, 3370}));
  // The plane reads from the global banker, so it is pointed at the reduced archive here and
  // restored to the fixture's banker at the end.
  g_pDataBanker = &banker;
  SoSeparator* pRoot = new SoSeparator;
  // The root is referenced so it outlives the plane built into it. It is unreferenced only after
  // the plane's scope closes.
  pRoot->ref();
  {
    TCessnaC172 plane(m_pCockpit.get(), m_pSim.get(), pRoot, m_pSM.get());
    SoSeparator* pModel = ModelOf(plane);
    // No body: the six kits come first, all of them still there to be turned.
    ASSERT_EQ(7, pModel->getNumChildren());
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(pModel->getChild(i)->isOfType(SoWrapperKit::getClassTypeId())) << i;
    auto contents = [&](int i) { return static_cast<SoWrapperKit*>(pModel->getChild(i))->getPart("contents", FALSE); };
    EXPECT_TRUE(Holds(contents(0), 3320));
    EXPECT_FALSE(Holds(contents(1), 3330));
    EXPECT_TRUE(Holds(contents(2), 3340));
    EXPECT_FALSE(Holds(contents(5), 3370));
    // Turning surfaces whose contents are missing must still work: the transforms exist even
    // though nothing is drawn under them.
    plane.SetAileron(1.0);
    plane.SpinPropeller();
    EXPECT_FALSE(SameRotation(SbRotation::identity(), plane.GetXfRAileron()->rotation.getValue()));
  }
  pRoot->unref();
  g_pDataBanker = m_pBanker.get();
}

TEST_F(CessnaModel, SurfacesTurnByTheClampedCommandAboutTheirHinges) {
  // Each hinge axis is the difference of two points on the hinge line. The right axis mirrors the
  // left in y.
  const SbVec3f axisL = SbVec3f(0.514823f, -4.61044f, 0.564789f) - SbVec3f(1.0048f, -1.96043f, 0.433831f);
  const SbVec3f axisR = SbVec3f(0.512757f, 4.62038f, 0.564789f) - SbVec3f(1.00361f, 1.97072f, 0.433831f);
  const SbVec3f axisRudder = SbVec3f(5.19236f, 0.00193529f, 1.0102f) - SbVec3f(4.83527f, 0.00193534f, -0.0727021f);
  const SbVec3f axisY(0, 1, 0);
  // Full command gives one k for ailerons and rudder and 2k for the elevator. Flaps map command 0
  // to 1 onto 0 to 2k, so 0.5 gives k.
  const double k = M_PI / 12;  // 15 degrees
  enum { Aileron, Elevator, Rudder, Flaps };
  struct {
    int nSurface;
    double Command;
    double Angle;
  } cases[] = {
      {Aileron, -1.0, -k}, {Aileron, 0.5, 0.5 * k}, {Aileron, 1.0, k}, {Aileron, 2.0, k},
      {Elevator, -1.0, -2 * k}, {Elevator, 0.5, k}, {Elevator, 1.0, 2 * k}, {Elevator, -0.5, -k}, {Elevator, 2.0, 2 * k},
      {Rudder, -1.0, -k}, {Rudder, 0.5, 0.5 * k}, {Rudder, 1.0, k}, {Rudder, -3.0, -k},
      {Flaps, -1.0, 0.0}, {Flaps, 0.5, k}, {Flaps, 1.0, 2 * k},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "surface " << c.nSurface << " command " << c.Command);
    switch (c.nSurface) {
      case Aileron:
        m_pPlane->SetAileron(c.Command);
        // Both ailerons receive the same signed angle about their own axes. Because the axes
        // mirror each other, their trailing edges move in opposite senses.
        EXPECT_TRUE(SameRotation(SbRotation(axisL, float(c.Angle)), m_pPlane->GetXfLAileron()->rotation.getValue()));
        EXPECT_TRUE(SameRotation(SbRotation(axisR, float(c.Angle)), m_pPlane->GetXfRAileron()->rotation.getValue()));
        break;
      case Elevator:
        m_pPlane->SetElevator(c.Command);
        EXPECT_TRUE(SameRotation(SbRotation(axisY, float(c.Angle)), m_pPlane->GetXfElevator()->rotation.getValue()));
        break;
      case Rudder:
        m_pPlane->SetRudder(c.Command);
        EXPECT_TRUE(SameRotation(SbRotation(axisRudder, float(c.Angle)), m_pPlane->GetXfRudder()->rotation.getValue()));
        break;
      case Flaps:
        m_pPlane->SetFlaps(c.Command);
        EXPECT_TRUE(SameRotation(SbRotation(axisY, float(c.Angle)), m_pPlane->GetXfFlaps()->rotation.getValue()));
        break;
    }
  }
  // The same command moves the two ailerons' trailing edges in opposite senses.
  m_pPlane->SetAileron(1.0);
  SbVec3f left, right;
  // Turning the x axis by each aileron's rotation shows how each trailing edge is moved. Its z
  // components must be opposite and larger than 0.2.
  m_pPlane->GetXfLAileron()->rotation.getValue().multVec(SbVec3f(1, 0, 0), left);
  m_pPlane->GetXfRAileron()->rotation.getValue().multVec(SbVec3f(1, 0, 0), right);
  EXPECT_NEAR(left[2], -right[2], 1e-3);
  EXPECT_GT(std::fabs(left[2]), 0.2);
  // The command also reaches the flight model, clamped the same way.
  EXPECT_DOUBLE_EQ(1.0, m_pSim->GetAileron());
}

TEST_F(CessnaModel, PropellerTurnsATenthOfARadianPerTimerEvent) {
  SoTimerSensor* pTimer = m_pPlane->GetPropellerTimer();
  ASSERT_TRUE(pTimer);
  EXPECT_TRUE(pTimer->isScheduled());
  // The timer is already scheduled when the fixture's plane is built, and it fires every 0.1 s.
  EXPECT_EQ(SbTime(0.1f), pTimer->getInterval());

  // The scene library's queue turns it, paused or not, as soon as an interval has passed.
  g_PropellerAngle = 0.0;
  // Sleeping 150 ms passes at least one interval. Pumping then lets the timer fire once or more,
  // so the angle is checked only for being a positive multiple of 0.1.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  PumpCoinQueues();
  const double fired = g_PropellerAngle;
  EXPECT_GE(fired, 0.1 - 1e-12);
  EXPECT_NEAR(0.0, std::remainder(fired, 0.1), 1e-9);

  g_PropellerAngle = 0.0;
  // Each direct call adds 0.1 rad, so ten calls add up to 1.0.
  for (int i = 0; i < 10; ++i) m_pPlane->SpinPropeller();
  EXPECT_NEAR(1.0, g_PropellerAngle, 1e-12);
  // The transform shows the angle before the last step.
  EXPECT_TRUE(SameRotation(SbRotation(SbVec3f(1, 0, 0), 0.9f), m_pPlane->GetXfPropeller()->rotation.getValue()));
}

TEST_F(CessnaModel, AReleasedAircraftIsNoLongerCalledByItsPropellerTimer) {
  m_pPlane.reset();
  // The value 5.0 is a sentinel: any call from a timer left behind would change it.
  g_PropellerAngle = 5.0;
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  PumpCoinQueues();
  EXPECT_EQ(5.0, g_PropellerAngle);
}

// A sprite as the next frame reads it: hidden, steady or blinking.
enum { kHidden, kSteady, kBlinking };
// A sprite that is off counts as hidden whatever its blink flag says.
int Shown(const TLight* p) { return !p->IsOn() ? kHidden : p->IsBlinking() ? kBlinking : kSteady; }
// Blink speed lives in the batch, read at the sprite's own index.
float BlinkSpeed(const TLight* p) { return p->GetBatch()->GetBlinkSpeed(p->GetIndex()); }

TEST_F(CessnaModel, LightsShowSteadyNavigationAndBlinkingAntiCollision) {
  auto sprites = [](const TVecPtrFixedLights& lights) {
    std::vector<TLight*> all;
    for (TFixedLight* pFixed : lights)
      for (TLight* pLight : pFixed->GetLights()) all.push_back(pLight);
    return all;
  };
  const auto nav = sprites(m_pPlane->GetNavLights());
  const auto ac = sprites(m_pPlane->GetAcLights());
  // Three navigation lights and two anti-collision lights, each of three sprites, give 9 and 6.
  ASSERT_EQ(9u, nav.size());
  ASSERT_EQ(6u, ac.size());
  for (auto* list : {&nav, &ac})
    for (TLight* p : *list) EXPECT_EQ(kHidden, Shown(p));
  // One batch draws them all.
  for (auto* list : {&nav, &ac})
    for (TLight* p : *list) EXPECT_EQ(nav[0]->GetBatch(), p->GetBatch());

  // Switching the lights on twice must leave the same state, so SetLights(true) can be repeated.
  for (int n = 0; n < 2; ++n) {
    m_pPlane->SetLights(true);
    EXPECT_TRUE(m_pPlane->GetLights());
    for (TLight* p : nav) EXPECT_EQ(kSteady, Shown(p));
    for (TLight* p : ac) EXPECT_EQ(kBlinking, Shown(p));
  }
  m_pPlane->SetLights(false);
  EXPECT_FALSE(m_pPlane->GetLights());
  for (auto* list : {&nav, &ac})
    for (TLight* p : *list) EXPECT_EQ(kHidden, Shown(p));

  for (int i = 0; i < 3; ++i) {
    // The two anti-collision lights differ in speed: the first three sprites blink at 1.05 and the
    // next three at 1.55.
    EXPECT_FLOAT_EQ(1.05f, BlinkSpeed(ac[i]));
    EXPECT_FLOAT_EQ(1.55f, BlinkSpeed(ac[3 + i]));
  }
  // The factor multiplies each light's base speed, so 1.05 * 2 = 2.1 and 1.55 * 2 = 3.1.
  m_pPlane->SetAcLightsBlinkSpeed(2.0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(2.1f, BlinkSpeed(ac[i]));
    EXPECT_FLOAT_EQ(3.1f, BlinkSpeed(ac[3 + i]));
  }
}

TEST(CessnaModelDeathTest, ANullCockpitIsFatal) {
  // The death test runs its statement in a child process, so it sets up the scene library, silent
  // sound and a flight model of its own instead of using the fixture.
  EXPECT_DEATH(
      {
        InitCoinSystem();
        SetSoundOutput(TSoundOutput::Silent);
        TFModSoundManager sm;
        JSBSimModel sim(BuiltDataDir() + "/jsbsim/", "c172p");
        TCessnaC172 plane(nullptr, &sim, new SoSeparator, &sm);
      },
      "m_pCockpit, file TCessnaC172");
}

}  // namespace

namespace {

TEST_F(CessnaModel, SceneAssemblyHangsTheCessnaLastUnderTheWorldAtTheOrigin) {
  TSceneManager form;
  form.m_pSM = m_pSM.get();
  form.m_pCockpit = m_pCockpit.get();
  form.m_pSimEngine = m_pSim.get();
  form.m_pRoot = new SoSeparator;
  form.m_pRoot->ref();
  // The settings, the terrain and the scenery after it.
  SoNode* pSettings = new SoSeparator;
  form.m_pRootTerrain = new SoSeparator;
  SoNode* pAfter = new SoSeparator;
  for (SoNode* p : {pSettings, static_cast<SoNode*>(form.m_pRootTerrain), pAfter}) form.m_pRoot->addChild(p);
  // The height above ground is raised to 500 first, so that placing the plane's reset to 0 can be
  // seen.
  m_pSim->GetExec()->GetPropagate()->SetDistanceAGL(500.0);

  form.CreateAirplane();
  // CreateAirplane appends the plane root as the fourth child, after the settings, the terrain and
  // the scenery already present.
  ASSERT_EQ(4, form.m_pRoot->getNumChildren());
  EXPECT_EQ(pSettings, form.m_pRoot->getChild(0));
  EXPECT_EQ(form.m_pRootTerrain, form.m_pRoot->getChild(1));
  EXPECT_EQ(pAfter, form.m_pRoot->getChild(2));
  EXPECT_EQ(form.m_pRootPlane, form.m_pRoot->getChild(3));
  auto* pPlane = dynamic_cast<TCessnaC172*>(form.m_pAirplane);
  ASSERT_TRUE(pPlane);
  EXPECT_EQ(pPlane->GetSwitch(), form.m_pRootPlane->getChild(0));
  EXPECT_EQ(SbVec3f(0, 0, 0), pPlane->GetPosition());
  EXPECT_NEAR(0.0, m_pSim->GetExec()->GetPropagate()->GetDistanceAGL(), 1e-9);

  // The test deletes the airplane itself before releasing the root the plane was built into.
  delete form.m_pAirplane;
  form.m_pAirplane = nullptr;
  form.m_pRoot->unref();
  form.m_pRoot = nullptr;
}

}  // namespace

namespace {

TEST_F(CessnaModel, TheBuiltArchiveHoldsEveryModelAndEngineLoop) {
  const std::string path = BuiltDataDir() + "/crv44.bin";
  // The test is skipped, not failed, when no archive has been built.
  if (!std::ifstream(path).good()) GTEST_SKIP() << "no built archive at " << path;
  TDataBanker banker(path);
  g_pDataBanker = &banker;
  SoSeparator* pRoot = new SoSeparator;
  pRoot->ref();
  {
    TCessnaC172 plane(m_pCockpit.get(), m_pSim.get(), pRoot, m_pSM.get());
    SoSeparator* pModel = ModelOf(plane);
    ASSERT_EQ(8, pModel->getNumChildren());
    EXPECT_TRUE(pModel->getChild(0)->isOfType(SoSeparator::getClassTypeId()));
    // Every kit must have contents, so each surface list is present in the archive.
    for (int i = 1; i <= 6; ++i)
      EXPECT_TRUE(static_cast<SoWrapperKit*>(pModel->getChild(i))->getPart("contents", FALSE)) << i;
    // Each engine sound must have a channel, so every engine loop was found and loaded.
    for (int i = 0; i < ENGINE_SOUNDS; ++i) EXPECT_TRUE(plane.GetEngineSound(i)->GetChannel()) << i;
  }
  pRoot->unref();
  g_pDataBanker = m_pBanker.get();
}

}  // namespace
