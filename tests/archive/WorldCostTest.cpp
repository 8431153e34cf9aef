#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"
#include "archive/CostTable.h"
#include "archive/DataBanker.h"
#include "archive/ViewFill.h"
#include "platform/CoinSystem.h"
#include "scenery/WindFarm.h"

// The shipped world, every copy as the check weighs it, keeps to a quarter of
// each budget, and the table's column of the shipped world's counts is what
// the check counts of it.
TEST(WorldCost, TheShippedWorldTakesAQuarterOfEachBudgetAsTheTableSays) {
  ASSERT_TRUE(InitCoinSystem());
  TDataBanker banker(BuiltDataDir() + "/crv44.bin");
  banker.CheckArchive();
  const auto& world = banker.WorldWork();
  for (int q = 0; q < KX_QUALITIES; ++q) {
    SCOPED_TRACE(q);
    EXPECT_LE(FrameMs(world, q), ModelFrameBudgetMs(q) / 4);
    EXPECT_LE(FirstFrameMs(world, q), ModelFirstFrameBudgetMs() / 4);
  }
  for (const TagCostKind& k : KX_COST_TABLE) {
    SCOPED_TRACE(k.pName);
    EXPECT_NEAR(world[k.Kind], k.dShipped, 0.05 * k.dShipped + 0.05);
  }
}

namespace {
// The two triangles of a square of side d at height z, across Z.
void Square(std::vector<TagFillTriangle>& v, double x, double y, double z, double d) {
  const float a = float(x), b = float(y), c = float(z), s = float(d);
  v.push_back({{{a, b, c}, {a + s, b, c}, {a + s, b + s, c}}});
  v.push_back({{{a, b, c}, {a + s, b + s, c}, {a, b + s, c}}});
}
}  // namespace

// The wind farm's copies are weighed where it places them: 27 turbines 170 m
// and more apart lay about as many layers as one, where copies laid over one
// another lay 27 times as many. The copies the check counts are the farm's.
TEST(WorldCost, TheWindFarmsCopiesAreWeighedWhereItPlacesThem) {
  EXPECT_EQ(TDataBanker::ModelCopies(KX_WIND_TOWER_MODEL), KX_WIND_TURBINES);
  EXPECT_EQ(TDataBanker::ModelCopies(KX_WIND_BLADE_MODEL), KX_WIND_TURBINES);
  EXPECT_EQ(TDataBanker::ModelCopies(3110), 1);
  const std::vector<TWindPoint> at = WindFarmPlacements(KX_WIND_TOWER_MODEL);
  ASSERT_EQ(at.size(), size_t(KX_WIND_TURBINES));
  // A panel of 4 m, as the tower's model faces.
  std::vector<TagFillTriangle> one, placed, stacked;
  Square(one, -2, -2, 0, 4);
  for (const TWindPoint& p : at) Square(placed, p[0] - 2, p[1] - 2, p[2], 4);
  for (size_t i = 0; i < at.size(); ++i) Square(stacked, -2, -2, 0.01 * double(i), 4);
  const double w[KX_FILL_CLASSES] = {1, 1, 1, 1};
  const double dOne = ViewFill(one, w, 4000000).Total();
  EXPECT_NEAR(dOne, 1, 0.05);
  EXPECT_LT(ViewFill(placed, w, 4000000).Total(), 1.5 * dOne);
  EXPECT_GT(ViewFill(stacked, w, 4000000).Total(), 0.9 * KX_WIND_TURBINES * dOne);
}
