/*
 * Tests TBalloons, a hideable group in which a balloon model turns and an airship circles it with
 * a spinning propeller. The tests check the graph layout, then move the scene library's global
 * realTime field and process the delay queue so that the two SoRotor nodes advance, and measure
 * positions through matrix actions along searched paths. ModelOf, PathTo and WorldOrigin turn
 * nodes into list ids, referenced paths and world points; TurnBetween turns two rotor states into
 * one angle.
 */
#include <gtest/gtest.h>

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoPath.h>
#include <Inventor/actions/SoGetMatrixAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/fields/SoSFTime.h>
#include <Inventor/nodes/SoEnvironment.h>
#include <Inventor/nodes/SoInfo.h>
#include <Inventor/nodes/SoRotor.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTransform.h>
#include <Inventor/sensors/SoSensorManager.h>

#include <cmath>
#include <memory>

#include "TerrainFixture.h"
#include "scenery/Balloons.h"

namespace {

// The position handed to TBalloons; the expected positions below are measured relative to it.
const SbVec3f kShellPosition(4000, -1000, 300);

// The archive model a child is (its list id), or 0; turned when it carries the Y-up to Z-up transform.
int ModelOf(SoNode* pNode, bool* pTurned = nullptr) {
  // A model is a separator whose last child is an info node; anything else gives 0.
  if (!pNode->isOfType(SoSeparator::getClassTypeId())) return 0;
  SoSeparator* pSep = static_cast<SoSeparator*>(pNode);
  const int n = pSep->getNumChildren();
  if (n < 1 || !pSep->getChild(n - 1)->isOfType(SoInfo::getClassTypeId())) return 0;
  // Turned only when the separator has exactly two children and the first is a transform, so a
  // bare model (the info node alone) reports false.
  if (pTurned) *pTurned = n == 2 && pSep->getChild(0)->isOfType(SoTransform::getClassTypeId());
  return std::atoi(pSep->getChild(n - 1)->getName().getString() + 5);
}

SoPath* PathTo(SoNode* pRoot, SoType type, int nIndex) {
  SoSearchAction search;
  search.setType(type);
  // ALL collects every match, and searching all also enters switches that show nothing, so an
  // index counts rotors in traversal order whether the group is shown or not.
  search.setInterest(SoSearchAction::ALL);
  search.setSearchingAll(TRUE);
  search.apply(pRoot);
  // An index past the matches gives null, which the callers assert against.
  if (nIndex >= search.getPaths().getLength()) return nullptr;
  // The path is copied and referenced so that it stays valid after the search action is destroyed;
  // the caller must unref it.
  SoPath* pPath = search.getPaths()[nIndex]->copy();
  pPath->ref();
  return pPath;
}

SbVec3f WorldOrigin(SoPath* pPath) {
  // The action accumulates the matrix along the path down to its tail; mapping the origin through
  // it gives the tail's world position.
  SoGetMatrixAction action{SbViewportRegion(100, 100)};
  action.apply(pPath);
  SbVec3f world;
  action.getMatrix().multVecMatrix(SbVec3f(0, 0, 0), world);
  return world;
}

// Moves the scene library's clock and lets the rotors follow it.
void SetRealTime(double t) {
  static_cast<SoSFTime*>(SoDB::getGlobalField("realTime"))->setValue(SbTime(t));
  // Rotors follow realTime through sensors; processing the delay queue brings their rotation
  // fields up to the new time before the test reads them.
  SoDB::getSensorManager()->processDelayQueue(FALSE);
}

double RealTime() { return static_cast<SoSFTime*>(SoDB::getGlobalField("realTime"))->getValue().getValue(); }

// The angle turned between two rotor states, about the line of axis (either way round).
float TurnBetween(const SbRotation& from, const SbRotation& to, const SbVec3f& axis) {
  SbVec3f a;
  float angle;
  (from.inverse() * to).getValue(a, angle);
  EXPECT_NEAR(std::fabs(a.dot(axis)), 1.0f, 1e-3f);
  return angle;
}

class BalloonTest : public TLandmarkTest {};

TEST_F(BalloonTest, GraphHoldsBalloonAndAirshipInOrder) {
  TBalloons balloons(m_pRoot, kShellPosition);
  ASSERT_EQ(m_pRoot->getNumChildren(), 1);
  ASSERT_EQ(m_pRoot->getChild(0), balloons.GetSwitch());
  SoSeparator* pSep = static_cast<SoSeparator*>(balloons.GetSwitch()->getChild(0));
  // Three children, checked in order below: environment, placing transform and the turning group.
  ASSERT_EQ(pSep->getNumChildren(), 3);

  ASSERT_TRUE(pSep->getChild(0)->isOfType(SoEnvironment::getClassTypeId()));
  SoEnvironment* pEnv = static_cast<SoEnvironment*>(pSep->getChild(0));
  EXPECT_EQ(pEnv->ambientColor.getValue(), SbColor(1, 1, 1));
  EXPECT_FLOAT_EQ(pEnv->ambientIntensity.getValue(), 0.5f);
  EXPECT_TRUE(pEnv->isOverride());
  ASSERT_TRUE(pSep->getChild(1)->isOfType(SoTransform::getClassTypeId()));
  EXPECT_EQ(static_cast<SoTransform*>(pSep->getChild(1))->translation.getValue(), kShellPosition);

  SoSeparator* pGroup = static_cast<SoSeparator*>(pSep->getChild(2));
  // The rotor comes first, so the balloon model, the offset transform and the airship after it all
  // turn with it.
  ASSERT_EQ(pGroup->getNumChildren(), 4);
  EXPECT_TRUE(pGroup->getChild(0)->isOfType(SoRotor::getClassTypeId()));
  bool turned = false;
  EXPECT_EQ(ModelOf(pGroup->getChild(1), &turned), 3210);
  EXPECT_TRUE(turned);
  ASSERT_TRUE(pGroup->getChild(2)->isOfType(SoTransform::getClassTypeId()));
  SoSeparator* pAirship = static_cast<SoSeparator*>(pGroup->getChild(3));
  // The airship holds its model, a transform to the propeller's place, the propeller's rotor and
  // then the propeller model, so that rotor turns only the propeller.
  ASSERT_EQ(pAirship->getNumChildren(), 4);
  EXPECT_EQ(ModelOf(pAirship->getChild(0), &turned), 3220);
  EXPECT_TRUE(turned);
  EXPECT_TRUE(pAirship->getChild(1)->isOfType(SoTransform::getClassTypeId()));
  EXPECT_TRUE(pAirship->getChild(2)->isOfType(SoRotor::getClassTypeId()));
  // The propeller is authored Z-up: not turned.
  EXPECT_EQ(ModelOf(pAirship->getChild(3), &turned), 3225);
  EXPECT_FALSE(turned);
}

TEST_F(BalloonTest, StartsHiddenTogglesAndKeepsItsPosition) {
  TBalloons balloons(m_pRoot, kShellPosition);
  EXPECT_FALSE(balloons.IsVisible());
  EXPECT_EQ(balloons.GetSwitch()->whichChild.getValue(), SO_SWITCH_NONE);
  balloons.SetVisible(!balloons.IsVisible());
  EXPECT_TRUE(balloons.IsVisible());
  EXPECT_EQ(balloons.GetSwitch()->whichChild.getValue(), SO_SWITCH_ALL);
  balloons.SetVisible(!balloons.IsVisible());
  EXPECT_FALSE(balloons.IsVisible());
  // Time passing while hidden leaves the reported position where it was built.
  SetRealTime(RealTime() + 500.0);
  EXPECT_EQ(balloons.GetPosition(), kShellPosition);
}

TEST_F(BalloonTest, AirshipOrbitsTheBalloonAndItsPropellerSpins) {
  TBalloons balloons(m_pRoot, kShellPosition);
  balloons.SetVisible(true);
  // Index 0 is the balloon's rotor and 1 the propeller's, in traversal order; both paths are
  // unreffed at the end.
  SoPath* pBalloonRotor = PathTo(m_pRoot, SoRotor::getClassTypeId(), 0);
  SoPath* pPropRotor = PathTo(m_pRoot, SoRotor::getClassTypeId(), 1);
  ASSERT_TRUE(pBalloonRotor && pPropRotor);
  SoRotor* pBalloon = static_cast<SoRotor*>(pBalloonRotor->getTail());
  SoRotor* pProp = static_cast<SoRotor*>(pPropRotor->getTail());

  // Neither rotor starts at angle 0, which would lose its axis.
  struct {
    SoRotor* pRotor;
    SbVec3f axis;
    float speed, start;
  } rotors[] = {{pBalloon, SbVec3f(0, 0, 1), 0.0005f, 0.0f}, {pProp, SbVec3f(1, 0, 0), 0.03f, -0.1f}};
  for (const auto& r : rotors) {
    SbVec3f axis;
    float angle;
    r.pRotor->rotation.getValue().getValue(axis, angle);
    axis.normalize();
    // getValue may return the axis either way round; flipping the angle with it puts the angle in
    // the sign convention of the expected axis.
    if (axis.dot(r.axis) < 0) angle = -angle;
    EXPECT_GT(std::fabs(angle), 1e-3f);
    EXPECT_NEAR(angle, r.start, 0.02f);
    EXPECT_NEAR(std::fabs(axis.dot(r.axis)), 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(r.pRotor->speed.getValue(), r.speed);
    EXPECT_TRUE(r.pRotor->on.getValue());
  }

  // One second past the current time, so the clock moves forward before the baseline states are
  // taken.
  const double t0 = RealTime() + 1.0;
  SetRealTime(t0);
  const SbRotation balloon0 = pBalloon->rotation.getValue();
  const SbRotation prop0 = pProp->rotation.getValue();
  // The propeller's hub: 100 m up, its airship turned 30 degrees on the circle.
  const SbVec3f hub = WorldOrigin(pPropRotor) - kShellPosition;
  SbVec3f want;
  // The hub in the shell's frame: the airship's offset (-200, 500), plus 20 along its heading
  // turned 30 degrees (cos 30 degrees, sin 30 degrees = 0.5), at height 106.75, all turned by the
  // balloon rotor's current rotation.
  pBalloon->rotation.getValue().multVec(SbVec3f(-200 + 20 * std::cos(M_PI / 6), 500 + 20 * 0.5f, 106.75f), want);
  EXPECT_NEAR((hub - want).length(), 0.0f, 0.01f);
  // The circle's radius: the square root of 200 squared plus 500 squared is about 538.5.
  EXPECT_NEAR(SbVec2f(-200, 500).length(), 538.5f, 0.05f);

  SetRealTime(t0 + 10.0);
  // Ten seconds at 0.03 revolutions per second is 0.3 of a turn, 0.3 × 2π radians about X.
  EXPECT_NEAR(TurnBetween(prop0, pProp->rotation.getValue(), SbVec3f(1, 0, 0)), 0.3 * 2 * M_PI, 1e-3);

  // In 1000 s the airship is half way round the balloon.
  SetRealTime(t0 + 1000.0);
  // 1000 s at 0.0005 revolutions per second is half a turn, π radians about Z.
  EXPECT_NEAR(TurnBetween(balloon0, pBalloon->rotation.getValue(), SbVec3f(0, 0, 1)), M_PI, 1e-3);
  const SbVec3f moved = WorldOrigin(pPropRotor) - kShellPosition;
  // Half a turn about Z negates the hub's x and y relative to the shell and leaves its height.
  EXPECT_NEAR(moved[0], -hub[0], 0.05f);
  EXPECT_NEAR(moved[1], -hub[1], 0.05f);
  EXPECT_NEAR(moved[2], hub[2], 1e-3f);

  pBalloonRotor->unref();
  pPropRotor->unref();
}

TEST_F(BalloonTest, MissingModelsAreLeftOut) {
  m_pArchive.reset();
  // An archive with no models, so every model child is left out of the graph.
  m_pArchive.reset(new TSceneryArchive(MakePaletteBmp(2, 2, {127, 127, 127, 127}), {}));
  TBalloons balloons(m_pRoot, kShellPosition);
  balloons.SetVisible(true);
  SoSeparator* pGroup = static_cast<SoSeparator*>(
      static_cast<SoSeparator*>(balloons.GetSwitch()->getChild(0))->getChild(2));
  // Three children are left: rotor, offset transform and the airship, which keeps only its
  // propeller offset and propeller rotor.
  ASSERT_EQ(pGroup->getNumChildren(), 3);
  EXPECT_EQ(static_cast<SoGroup*>(pGroup->getChild(2))->getNumChildren(), 2);  // offset and rotor
}

}  // namespace
