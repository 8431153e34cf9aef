/*
 * Tests a TWindPowerPlant built under the fixture's root: its scene layout, where each hub ends
 * up, how rotor speeds follow the seeded random draws, showing and hiding, and what is left out
 * when the archive lacks models. The farm adds a shell transform, then for each group a transform
 * followed by that group's nine turbine switches, all as siblings of one another, so their
 * translations accumulate. RotorPaths finds the rotors in graph order and returns referenced
 * copies of their paths, which each test must unref. ModelOf recognises a model separator by its
 * trailing SoInfo and reads a number from that node's name.
 */
#include <gtest/gtest.h>

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoPath.h>
#include <Inventor/actions/SoGetMatrixAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoEnvironment.h>
#include <Inventor/nodes/SoInfo.h>
#include <Inventor/nodes/SoRotor.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTransform.h>

#include <cstdlib>
#include <memory>

#include "TerrainFixture.h"
#include "scenery/WindTurbines.h"

namespace {

// The farm's place as the shell passes it. The first root child must carry exactly this
// translation, and every hub is offset from it.
const SbVec3f kShellPosition(-4000, 1000, 0);
// Three groups of nine. The tests index the groups by t / 9 and the offsets by t % 9.
const int kTurbines = 27;

// Each group's place relative to the farm, and each turbine's within its group.
const SbVec3f kGroups[3] = {{0, 0, 0}, {-550, -570, 0}, {-1292.5f, -1282.5f, 0}};
// Each offset sits in the turbine's own transform and adds to its group's place, so turbine 4 of a
// group stands at (225, 225, 0) within that group.
const SbVec3f kOffsets[9] = {{0, 0, 0},     {0, 250, 0},   {0, 475, 0},  {175, 50, 0}, {225, 225, 0},
                             {200, 425, 0}, {350, -50, 0}, {375, 150, 0}, {425, 325, 0}};

// Returns 0 for anything that is not a separator ending in an SoInfo. Otherwise it returns the
// number parsed from that SoInfo's name after its first five characters. pTurned is set only once
// those checks pass: it is true when the separator holds exactly a transform and then the info
// node, so callers must initialise it.
int ModelOf(SoNode* pNode, bool* pTurned) {
  if (!pNode->isOfType(SoSeparator::getClassTypeId())) return 0;
  SoSeparator* pSep = static_cast<SoSeparator*>(pNode);
  const int n = pSep->getNumChildren();
  if (n < 1 || !pSep->getChild(n - 1)->isOfType(SoInfo::getClassTypeId())) return 0;
  *pTurned = n == 2 && pSep->getChild(0)->isOfType(SoTransform::getClassTypeId());
  return std::atoi(pSep->getChild(n - 1)->getName().getString() + 5);
}

class WindTurbineTest : public TLandmarkTest {
 protected:
  // The rotors in graph order, which is the turbines' creation order.
  std::vector<SoPath*> RotorPaths() {
    // setSearchingAll makes the search enter switches whatever their whichChild, so rotors are
    // found even while the farm is hidden.
    SoSearchAction search;
    search.setType(SoRotor::getClassTypeId());
    search.setInterest(SoSearchAction::ALL);
    search.setSearchingAll(TRUE);
    search.apply(m_pRoot);
    std::vector<SoPath*> paths;
    for (int i = 0; i < search.getPaths().getLength(); ++i) {
      // The action's path list belongs to the action. Each path is copied and referenced so that
      // it outlives the action, and the caller must unref every one.
      paths.push_back(search.getPaths()[i]->copy());
      paths.back()->ref();
    }
    return paths;
  }
};

TEST_F(WindTurbineTest, FarmAddsItsTransformsAndTurbinesAsSiblings) {
  TWindPowerPlant farm(m_pRoot, kShellPosition, 1.0);
  ASSERT_EQ(farm.GetNumTurbines(), kTurbines);
  // One shell transform, then for each of the three groups its transform and nine turbine
  // switches: 1 + 3 × 10 = 31 children.
  ASSERT_EQ(m_pRoot->getNumChildren(), 1 + 3 * 10);
  EXPECT_EQ(static_cast<SoTransform*>(m_pRoot->getChild(0))->translation.getValue(), kShellPosition);
  // Each group's transform is relative to the one before it, because sibling translations
  // accumulate. The third is kGroups[2] − kGroups[1] = (−1292.5 + 550, −1282.5 + 570) = (−742.5,
  // −712.5).
  const SbVec3f groupXf[3] = {{0, 0, 0}, {-550, -570, 0}, {-742.5f, -712.5f, 0}};
  for (int g = 0; g < 3; ++g) {
    // Group g's transform is child 1 + 10g, and its turbines follow at children 2 + 10g through 10
    // + 10g, as turbine 9g + i.
    SoNode* pXf = m_pRoot->getChild(1 + 10 * g);
    ASSERT_TRUE(pXf->isOfType(SoTransform::getClassTypeId())) << g;
    EXPECT_EQ(static_cast<SoTransform*>(pXf)->translation.getValue(), groupXf[g]) << g;
    for (int i = 0; i < 9; ++i)
      EXPECT_EQ(m_pRoot->getChild(2 + 10 * g + i), farm.GetTurbine(9 * g + i)->GetSwitch()) << g << "," << i;
  }

  // One turbine: environment, place, tower, hub height, rotor, blades.
  SoSeparator* pSep = static_cast<SoSeparator*>(farm.GetTurbine(4)->GetSwitch()->getChild(0));
  ASSERT_EQ(pSep->getNumChildren(), 6);
  ASSERT_TRUE(pSep->getChild(0)->isOfType(SoEnvironment::getClassTypeId()));
  SoEnvironment* pEnv = static_cast<SoEnvironment*>(pSep->getChild(0));
  EXPECT_EQ(pEnv->ambientColor.getValue(), SbColor(1, 1, 1));
  EXPECT_FLOAT_EQ(pEnv->ambientIntensity.getValue(), 0.5f);
  EXPECT_FALSE(pEnv->isOverride());
  EXPECT_EQ(pSep->getChild(1), farm.GetTurbine(4)->GetTransform());
  EXPECT_EQ(farm.GetTurbine(4)->GetTransform()->translation.getValue(), kOffsets[4]);
  bool turned = false;
  // The tower model is number 3230 and carries its own transform. The blades, 3235, come after the
  // hub-height translation and the rotor, so the rotor's rotation applies to them.
  EXPECT_EQ(ModelOf(pSep->getChild(2), &turned), 3230);
  EXPECT_TRUE(turned);
  // The hub stands 81 above the turbine's place, the same height the hub test adds.
  EXPECT_EQ(static_cast<SoTransform*>(pSep->getChild(3))->translation.getValue(), SbVec3f(0, 0, 81));
  EXPECT_TRUE(pSep->getChild(4)->isOfType(SoRotor::getClassTypeId()));
  EXPECT_EQ(ModelOf(pSep->getChild(5), &turned), 3235);
  EXPECT_TRUE(turned);
}

TEST_F(WindTurbineTest, HubsStandWhereTheGroupsAndOffsetsPutThem) {
  TWindPowerPlant farm(m_pRoot, kShellPosition, 1.0);
  farm.SetVisible(true);  // the matrix action stops at hidden switches
  std::vector<SoPath*> paths = RotorPaths();
  ASSERT_EQ(int(paths.size()), kTurbines);
  for (int t = 0; t < kTurbines; ++t) {
    SoGetMatrixAction action{SbViewportRegion(100, 100)};
    action.apply(paths[size_t(t)]);
    SbVec3f hub;
    action.getMatrix().multVecMatrix(SbVec3f(0, 0, 0), hub);
    // The translations along the path to the rotor add up to shell + group + offset + hub height.
    const SbVec3f want = kShellPosition + kGroups[t / 9] + kOffsets[t % 9] + SbVec3f(0, 0, 81);
    EXPECT_NEAR((hub - want).length(), 0.0f, 1e-3f) << "turbine " << t;
    // The first turbine of the third group, as the shell places the farm.
    if (t == 18) {
      // t = 18 is group 2 with offset 0: (−4000 − 1292.5, 1000 − 1282.5, 81) = (−5292.5, −282.5,
      // 81).
      EXPECT_NEAR((hub - SbVec3f(-5292.5f, -282.5f, 81)).length(), 0.0f, 1e-3f);
    }
    // Releases the reference that RotorPaths took.
    paths[size_t(t)]->unref();
  }
  EXPECT_EQ(farm.GetPosition(), kShellPosition);
}

TEST_F(WindTurbineTest, EachRotorTakesOneDrawInCreationOrderScaledByTheFactor) {
  for (double factor : {1.0, 2.0}) {
    // The generator is seeded before construction and again before the checks, so the checks
    // replay the same sequence. This holds only if construction takes exactly one draw per
    // turbine, in graph order.
    SeedRandom15(4242);
    TWindPowerPlant farm(m_pRoot, kShellPosition, factor);
    std::vector<SoPath*> paths = RotorPaths();
    ASSERT_EQ(int(paths.size()), kTurbines);
    SeedRandom15(4242);
    double lowest = 10, highest = 0;
    for (SoPath* pPath : paths) {
      SoRotor* pRotor = static_cast<SoRotor*>(pPath->getTail());
      // With factor 2 the speed can reach 1.1 instead of 0.6.
      const double want = 0.1 + RandomUnit() * 0.5 * factor;
      EXPECT_NEAR(pRotor->speed.getValue(), want, 1e-6) << "factor " << factor;
      lowest = std::min(lowest, double(pRotor->speed.getValue()));
      highest = std::max(highest, double(pRotor->speed.getValue()));
      EXPECT_TRUE(pRotor->on.getValue());
      SbVec3f axis;
      float angle;
      pRotor->rotation.getValue().getValue(axis, angle);
      axis.normalize();
      // The rotation field is 0.1 radians about +Y. The axis is normalised before the dot product
      // compares its direction.
      EXPECT_NEAR(axis.dot(SbVec3f(0, 1, 0)), 1.0f, 1e-4f);
      EXPECT_NEAR(angle, 0.1f, 1e-4f);
      pPath->unref();
    }
    EXPECT_GE(lowest, 0.1);
    EXPECT_LE(highest, 0.1 + 0.5 * factor + 1e-6);
    // Empties the root so that the next factor's farm is the only one the search finds. Otherwise
    // 54 rotors would come back.
    m_pRoot->removeAllChildren();
  }
}

TEST_F(WindTurbineTest, ShowsAndHidesEveryTurbine) {
  TWindPowerPlant farm(m_pRoot, kShellPosition, 1.0);
  // A new farm starts hidden, and so does each of its turbines.
  EXPECT_FALSE(farm.IsVisible());
  for (int t = 0; t < kTurbines; ++t) EXPECT_FALSE(farm.GetTurbine(t)->IsVisible());
  // Toggling through IsVisible shows that SetVisible reaches every turbine's switch: SO_SWITCH_ALL
  // when shown, SO_SWITCH_NONE when hidden.
  farm.SetVisible(!farm.IsVisible());
  EXPECT_TRUE(farm.IsVisible());
  for (int t = 0; t < kTurbines; ++t)
    EXPECT_EQ(farm.GetTurbine(t)->GetSwitch()->whichChild.getValue(), SO_SWITCH_ALL) << t;
  farm.SetVisible(!farm.IsVisible());
  EXPECT_FALSE(farm.IsVisible());
  for (int t = 0; t < kTurbines; ++t)
    EXPECT_EQ(farm.GetTurbine(t)->GetSwitch()->whichChild.getValue(), SO_SWITCH_NONE) << t;
}

TEST_F(WindTurbineTest, MissingModelsAreLeftOut) {
  // The fixture's archive is released before its replacement is built. The replacement holds only
  // a 2 × 2 palette picture and no model lists, so the tower and blade models are not found.
  m_pArchive.reset();
  m_pArchive.reset(new TSceneryArchive(MakePaletteBmp(2, 2, {127, 127, 127, 127}), {}));
  TWindPowerPlant farm(m_pRoot, kShellPosition, 1.0);
  SoSeparator* pSep = static_cast<SoSeparator*>(farm.GetTurbine(0)->GetSwitch()->getChild(0));
  EXPECT_EQ(pSep->getNumChildren(), 4);  // environment, place, hub height, rotor
}

}  // namespace
