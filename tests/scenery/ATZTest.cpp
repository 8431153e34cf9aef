/*
 * Tests TATZ, a zone that hangs one switch under the fixture's root and, below it, a separator
 * holding a placing transform and four switches, each holding archive models. The tests walk the
 * scene graph to check that layout, then drive SetVisible and NextLevel and read each group
 * switch's whichChild to see which groups are on. ModelUnder and GroupsOf turn the graph back into
 * plain numbers that each case compares.
 */
#include <gtest/gtest.h>

#include <Inventor/nodes/SoInfo.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTransform.h>

#include <cstdlib>
#include <memory>

#include "TerrainFixture.h"
#include "scenery/ATZ.h"

namespace {

// Short names for the two switch values the tests compare: every child shown, or none.
const int ON = SO_SWITCH_ALL, OFF = SO_SWITCH_NONE;

// The list id of the archive model under a node (searched depth-first), or 0.
int ModelUnder(SoNode* pNode) {
  // An info node marks an archive model: atoi reads the number that follows the first five
  // characters of its name, and gives 0 when no digits follow.
  if (pNode->isOfType(SoInfo::getClassTypeId())) return std::atoi(pNode->getName().getString() + 5);
  // Any other leaf ends this branch of the search with 0.
  if (!pNode->isOfType(SoGroup::getClassTypeId())) return 0;
  SoGroup* pGroup = static_cast<SoGroup*>(pNode);
  // The first child, in order, whose subtree gives a non-zero id wins, so a group holding two
  // models reports the earlier one.
  for (int i = 0; i < pGroup->getNumChildren(); ++i)
    if (int id = ModelUnder(pGroup->getChild(i))) return id;
  return 0;
}

struct TagGroups {
  int apron, power, water, aircraft;
};

// Reads whichChild of the four group switches in the order apron, power, water, aircraft, the
// order of every expected TagGroups below.
TagGroups GroupsOf(const TATZ& zone) {
  return {zone.GetApron()->whichChild.getValue(), zone.GetPower()->whichChild.getValue(),
          zone.GetWater()->whichChild.getValue(), zone.GetAircrafts()->whichChild.getValue()};
}

void ExpectGroups(const TATZ& zone, const TagGroups& want, const char* when) {
  const TagGroups got = GroupsOf(zone);
  EXPECT_EQ(got.apron, want.apron) << when;
  EXPECT_EQ(got.power, want.power) << when;
  EXPECT_EQ(got.water, want.water) << when;
  EXPECT_EQ(got.aircraft, want.aircraft) << when;
}

class ATZTest : public TLandmarkTest {};

TEST_F(ATZTest, FourModelGroupsUnderOneSwitch) {
  TATZ zone(m_pRoot, SbVec3f(10, 20, 30));
  ASSERT_EQ(m_pRoot->getNumChildren(), 1);
  ASSERT_EQ(m_pRoot->getChild(0), zone.GetSwitch());
  SoSeparator* pSep = static_cast<SoSeparator*>(zone.GetSwitch()->getChild(0));
  // Five children: the placing transform, then the four group switches in the order checked below.
  ASSERT_EQ(pSep->getNumChildren(), 5);
  ASSERT_TRUE(pSep->getChild(0)->isOfType(SoTransform::getClassTypeId()));
  EXPECT_EQ(static_cast<SoTransform*>(pSep->getChild(0))->translation.getValue(), SbVec3f(10, 20, 30));

  struct {
    SoSwitch* pSwitch;
    int model;
  } groups[] = {{zone.GetApron(), 3110}, {zone.GetPower(), 3120}, {zone.GetWater(), 3125}, {zone.GetAircrafts(), 3115}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(pSep->getChild(1 + i), groups[i].pSwitch) << i;
    ASSERT_EQ(groups[i].pSwitch->getNumChildren(), 1) << i;
    EXPECT_EQ(ModelUnder(groups[i].pSwitch), groups[i].model);
    // Every model comes turned: its own separator starts with the turn.
    SoNode* pModel = groups[i].pSwitch->getChild(0);
    // The power group adds one separator level, so its model's own separator sits one step deeper
    // than in the other three groups.
    if (i == 1) pModel = static_cast<SoSeparator*>(pModel)->getChild(0);  // power has a separator of its own
    EXPECT_TRUE(static_cast<SoSeparator*>(pModel)->getChild(0)->isOfType(SoTransform::getClassTypeId())) << i;
  }
  SoNode* pPower = zone.GetPower()->getChild(0);
  ASSERT_TRUE(pPower->isOfType(SoSeparator::getClassTypeId()));
  EXPECT_EQ(static_cast<SoSeparator*>(pPower)->getNumChildren(), 1);

  EXPECT_EQ(zone.GetLevel(), 0);
  // A new zone is hidden and every group is off until the first SetVisible(true).
  EXPECT_EQ(zone.GetSwitch()->whichChild.getValue(), OFF);
  ExpectGroups(zone, {OFF, OFF, OFF, OFF}, "new");
}

TEST_F(ATZTest, LevelsAddOneGroupAtATimeAndWrapToTheApron) {
  TATZ zone(m_pRoot, SbVec3f(0, 0, 0));
  zone.SetVisible(true);
  EXPECT_EQ(zone.GetSwitch()->whichChild.getValue(), ON);
  EXPECT_EQ(zone.GetLevel(), 0);
  ExpectGroups(zone, {ON, OFF, OFF, OFF}, "shown");

  // Each step turns on one more group; after level 3 the level wraps to 0 and only the apron stays
  // on.
  const struct {
    int level;
    TagGroups groups;
  } steps[] = {{1, {ON, ON, OFF, OFF}}, {2, {ON, ON, ON, OFF}}, {3, {ON, ON, ON, ON}}, {0, {ON, OFF, OFF, OFF}},
               {1, {ON, ON, OFF, OFF}}};
  for (const auto& s : steps) {
    zone.NextLevel();
    EXPECT_EQ(zone.GetLevel(), s.level);
    ExpectGroups(zone, s.groups, ("level " + std::to_string(s.level)).c_str());
    EXPECT_EQ(zone.GetSwitch()->whichChild.getValue(), ON);
  }
}

TEST_F(ATZTest, LevelChangesWhileHiddenShowOnTheNextShow) {
  TATZ zone(m_pRoot, SbVec3f(0, 0, 0));
  zone.SetVisible(true);
  zone.NextLevel();
  zone.SetVisible(false);
  EXPECT_EQ(zone.GetSwitch()->whichChild.getValue(), OFF);
  ExpectGroups(zone, {ON, ON, OFF, OFF}, "hidden keeps the groups");
  zone.NextLevel();
  EXPECT_EQ(zone.GetSwitch()->whichChild.getValue(), OFF);
  zone.SetVisible(true);
  ExpectGroups(zone, {ON, ON, ON, OFF}, "shown again");
  EXPECT_EQ(zone.GetLevel(), 2);

  // A level stepped before the first show: the apron is forced on, the rest keep the level.
  SoSeparator* pOther = new SoSeparator;
  // Referenced by hand so that the separator outlives the zone built under it; the unref at the
  // end releases it.
  pOther->ref();
  TATZ fresh(pOther, SbVec3f(0, 0, 0));
  fresh.NextLevel();
  fresh.NextLevel();
  fresh.NextLevel();
  fresh.NextLevel();
  // Four steps from level 0 wrap back to level 0, so only the apron is on once shown.
  fresh.SetVisible(true);
  ExpectGroups(fresh, {ON, OFF, OFF, OFF}, "four steps then shown");
  pOther->unref();
}

TEST_F(ATZTest, MissingModelsLeaveEmptyGroups) {
  m_pArchive.reset();
  // The fixture's archive is released first, then replaced with one that holds only list id 3110,
  // so only the apron gets a model.
  m_pArchive.reset(new TSceneryArchive(MakePaletteBmp(2, 2, {127, 127, 127, 127}), {3110}));
  TATZ zone(m_pRoot, SbVec3f(0, 0, 0));
  EXPECT_EQ(zone.GetApron()->getNumChildren(), 1);
  EXPECT_EQ(zone.GetWater()->getNumChildren(), 0);
  EXPECT_EQ(zone.GetAircrafts()->getNumChildren(), 0);
  zone.SetVisible(true);
  // Four steps from level 0 still wrap back to 0 when three of the groups are empty.
  for (int i = 0; i < 4; ++i) zone.NextLevel();
  EXPECT_EQ(zone.GetLevel(), 0);
}

}  // namespace
