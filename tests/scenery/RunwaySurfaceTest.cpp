/*
 * Checks the runway surface built by TRunway: which textured tiles it draws, where they lie and
 * which way their images face, for several headings, centres and requested lengths. A callback
 * action walks the scene graph: OnFaceSet starts a TagTile for each face set and OnTriangle then
 * fills that same tile with its corners in the runway frame. CollectTiles keeps tiles whose id is
 * 5800 or more, derives their extents and image direction, and sorts them along the runway. The
 * expected tile sequence for one end comes from kEnd; the other end is the same table mirrored,
 * with whole kQuarter-long centre tiles between the two ends.
 */
#include <gtest/gtest.h>

#include <Inventor/SbLinear.h>
#include <Inventor/SoFullPath.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodekits/SoBaseKit.h>
#include <Inventor/nodekits/SoWrapperKit.h>
#include <Inventor/nodes/SoFaceSet.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTexture2.h>
#include <Inventor/nodes/SoTransform.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "RunwayFixture.h"
#include "archive/DataBanker.h"
#include "platform/CoinSystem.h"
#include "scenery/Runways.h"
#include "scenery/TSFL.h"

namespace {

const float kAirfieldHeading = 0.3490658f;
const float kTol = 2e-3f;

// One drawn tile as seen in the runway frame.
struct TagTile {
  int nUserId = -1;
  // The extremes start inverted so the first corner replaces them in CollectTiles.
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f, z0 = 1e9f, z1 = -1e9f;
  SbVec3f up = SbVec3f(0, 0, 0);  // where the image's top points
  // The texture t coordinate is kept so CollectTiles can tell the image's top corners (t above
  // 0.5) from its bottom ones.
  std::vector<std::pair<SbVec3f, float>> vertices;  // position, texture t
};

struct TagCollect {
  SbMatrix toRunway;  // world to runway frame
  std::vector<TagTile> tiles;
};

// The pre-callback runs once for each face set before its triangles, so pushing a tile here lets
// OnTriangle append to tiles.back(). The id is 5700 plus the first texel byte of the current
// texture; an untextured face set keeps -1 and is dropped later.
SoCallbackAction::Response OnFaceSet(void* pData, SoCallbackAction* pAction, const SoNode*) {
  SbVec2s size;
  int nComponents = 0;
  const unsigned char* pTexels = pAction->getTextureImage(size, nComponents);
  TagTile tile;
  if (pTexels) tile.nUserId = 5700 + pTexels[0];
  static_cast<TagCollect*>(pData)->tiles.push_back(tile);
  return SoCallbackAction::CONTINUE;
}

void OnTriangle(void* pData, SoCallbackAction* pAction, const SoPrimitiveVertex* v1, const SoPrimitiveVertex* v2,
                const SoPrimitiveVertex* v3) {
  TagCollect* pCollect = static_cast<TagCollect*>(pData);
  TagTile& tile = pCollect->tiles.back();
  for (const SoPrimitiveVertex* v : {v1, v2, v3}) {
    SbVec3f world, local;
    // A corner goes first to world space through the model matrix, then into the runway frame
    // through toRunway.
    pAction->getModelMatrix().multVecMatrix(v->getPoint(), world);
    pCollect->toRunway.multVecMatrix(world, local);
    // Corners shared by the two triangles count once.
    const bool seen = std::any_of(tile.vertices.begin(), tile.vertices.end(),
                                  [&](const std::pair<SbVec3f, float>& c) { return c.first.equals(local, 1e-3f); });
    // Matching uses a 1e-3 tolerance, so a quad drawn as two triangles keeps four corners, not
    // six.
    if (!seen) tile.vertices.push_back({local, v->getTextureCoords()[1]});
  }
}

// The runway tiles (textures of lists 5800 and 5900) drawn under root, by
// their near edge along the runway; a hidden tile is not drawn.
std::vector<TagTile> CollectTiles(SoNode* pRoot, float heading, const SbVec3f& centre) {
  TagCollect collect;
  SbMatrix toWorld;
  // The runway frame is centred on centre and turned by heading about Z; its inverse maps world
  // points onto a runway lying along X.
  toWorld.setTransform(centre, SbRotation(SbVec3f(0, 0, 1), heading), SbVec3f(1, 1, 1));
  collect.toRunway = toWorld.inverse();
  SoCallbackAction action;
  action.addPreCallback(SoFaceSet::getClassTypeId(), OnFaceSet, &collect);
  action.addTriangleCallback(SoFaceSet::getClassTypeId(), OnTriangle, &collect);
  // Nodes under a switch set to none are not traversed, so a hidden surface yields no tiles.
  action.apply(pRoot);

  std::vector<TagTile> tiles;
  for (TagTile& tile : collect.tiles) {
    // Anything below 5800, including untextured faces at -1, is not a runway tile.
    if (tile.nUserId < 5800) continue;
    SbVec3f top(0, 0, 0), bottom(0, 0, 0);
    int nTop = 0, nBottom = 0;
    for (const auto& v : tile.vertices) {
      tile.x0 = std::min(tile.x0, v.first[0]);
      tile.x1 = std::max(tile.x1, v.first[0]);
      tile.y0 = std::min(tile.y0, v.first[1]);
      tile.y1 = std::max(tile.y1, v.first[1]);
      tile.z0 = std::min(tile.z0, v.first[2]);
      tile.z1 = std::max(tile.z1, v.first[2]);
      if (v.second > 0.5f) {
        top += v.first;
        ++nTop;
      } else {
        bottom += v.first;
        ++nBottom;
      }
    }
    // The up vector is the mean top corner minus the mean bottom corner; max(n, 1) keeps an empty
    // side from dividing by zero.
    tile.up = top / float(std::max(nTop, 1)) - bottom / float(std::max(nBottom, 1));
    tile.up.normalize();
    tiles.push_back(tile);
  }
  // Sorting by near edge puts the first end at indices 0 to 18, the centre tiles next and the
  // second end last.
  std::sort(tiles.begin(), tiles.end(), [](const TagTile& a, const TagTile& b) { return a.x0 < b.x0; });
  return tiles;
}

// One end, from its extremity inward: image and distance of the tile's start.
struct TagEndRow {
  int nUserId;  // 0: the end's designator
  float from;
};
// Each row runs from its own from to the next row's from, the last to kEndLength: row 0 spans 0 to
// 76.2 and row 1 spans 76.2 to 95.25. Eleven rows use 5850.
const TagEndRow kEnd[] = {{5821, 0},        {0, 76.2f},       {5850, 95.25f},  {5833, 133.35f}, {5850, 209.55f},
                          {5850, 247.65f},  {5840, 285.75f},  {5850, 361.95f}, {5850, 400.05f}, {5832, 438.15f},
                          {5850, 514.35f},  {5850, 552.45f},  {5832, 590.55f}, {5850, 666.75f}, {5850, 704.85f},
                          {5831, 742.95f},  {5850, 819.15f},  {5850, 857.25f}, {5831, 895.35f}};
// Two ends together are 1943.1 long, the shortest runway built.
const float kEndLength = 971.55f;
const float kQuarter = 38.1f;

class RunwaySurfaceTest : public TRunwayTest {};

// Every tile lies flat at z = 0 in the runway frame and spans the full width, centred on the
// runway's axis.
void ExpectSpan(const TagTile& tile, float x0, float x1, float halfWidth) {
  EXPECT_NEAR(tile.x0, x0, kTol);
  EXPECT_NEAR(tile.x1, x1, kTol);
  EXPECT_NEAR(tile.y0, -halfWidth, kTol);
  EXPECT_NEAR(tile.y1, halfWidth, kTol);
  EXPECT_NEAR(tile.z0, 0.0f, kTol);
  EXPECT_NEAR(tile.z1, 0.0f, kTol);
}

TEST_F(RunwaySurfaceTest, AirfieldTilesAlongTheRunwayInBothLays) {
  struct {
    float heading;
    SbVec3f centre;
  } lays[] = {{0.0f, SbVec3f(0, 0, 0)}, {kAirfieldHeading, SbVec3f(0, 0, 0.5f)}, {-2.0f, SbVec3f(120, -40, 3)}};
  for (const auto& lay : lays) {
    SCOPED_TRACE(lay.heading);
    SoSeparator* pRoot = new SoSeparator;
    pRoot->ref();
    TRunway runway(pRoot, SbVec2f(2450, 45), lay.heading, lay.centre);
    EXPECT_FLOAT_EQ(runway.GetLength(), 2476.5f);
    EXPECT_FLOAT_EQ(runway.GetWidth(), 45.0f);
    runway.ShowRunway(true);

    const std::vector<TagTile> tiles = CollectTiles(pRoot, lay.heading, lay.centre);
    ASSERT_EQ(tiles.size(), 52u);
    const float half = 2476.5f / 2;
    for (int i = 0; i < 19; ++i) {
      SCOPED_TRACE(i);
      const TagEndRow& row = kEnd[i];
      // The last row ends at kEndLength, 971.55 from the extremity.
      const float to = i + 1 < 19 ? kEnd[i + 1].from : kEndLength;
      // First end: from its extremity toward +X, images upright toward the middle.
      const TagTile& a = tiles[i];
      EXPECT_EQ(a.nUserId, row.nUserId ? row.nUserId : 5907);
      // With half = 1238.25, the first end ends at -1238.25 + 971.55 = -266.7, where the centre
      // tiles begin.
      ExpectSpan(a, -half + row.from, -half + to, 22.5f);
      EXPECT_NEAR(a.up[0], 1.0f, 1e-4f);
      // Second end: the same row mirrored, turned round.
      const TagTile& b = tiles[51 - i];
      EXPECT_EQ(b.nUserId, row.nUserId ? row.nUserId : 5925);
      ExpectSpan(b, half - to, half - row.from, 22.5f);
      EXPECT_NEAR(b.up[0], -1.0f, 1e-4f);
    }
    for (int i = 0; i < 14; ++i) {
      SCOPED_TRACE(i);
      const TagTile& c = tiles[19 + i];
      EXPECT_EQ(c.nUserId, 5850);
      // Fourteen tiles of 38.1 span 533.4, from -266.7 to 266.7.
      ExpectSpan(c, -266.7f + kQuarter * i, -266.7f + kQuarter * (i + 1), 22.5f);
    }
    pRoot->unref();
  }
}

// The cases fix how the centre count follows from the remainder over 1943.1: a positive remainder
// gives floor(remainder / 38.1) + 1 tiles, and zero or less gives none. For 2450, 506.9 / 38.1 is
// 13.3, so 14 tiles are built and the length is 1943.1 + 14 * 38.1 = 2476.5. An exact 76.2 still
// gives 3.
TEST_F(RunwaySurfaceTest, BuiltLengthIsTheEndsPlusWholeQuarterSegments) {
  struct {
    float requested;
    int nCentre;
    float built;
  } cases[] = {
      {2450.0f, 14, 2476.5f},  // remainder 506.9 m
      {2000.0f, 2, 2019.3f},   // remainder 56.9 m
      {1943.2f, 1, 1981.2f},   // just past the ends
      {2019.3f, 3, 2057.4f},   // exactly two quarter segments past the ends: one tile more
      {2133.6f, 6, 2171.7f},   // exactly five
      {1943.1f, 0, 1943.1f},   // the ends alone
      {500.0f, 0, 1943.1f},
      {0.0f, 0, 1943.1f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.requested);
    SoSeparator* pRoot = new SoSeparator;
    pRoot->ref();
    TRunway runway(pRoot, SbVec2f(c.requested, 30), 0.0f, SbVec3f(0, 0, 0));
    EXPECT_NEAR(runway.GetLength(), c.built, 1e-3f);
    EXPECT_GE(runway.GetLength(), c.requested);
    SoSeparator* pSurface = static_cast<SoSeparator*>(runway.GetRunway()->getPart("contents", FALSE));
    ASSERT_NE(pSurface, nullptr);
    // The surface separator holds two children plus one for each centre tile.
    EXPECT_EQ(pSurface->getNumChildren(), 2 + c.nCentre);

    runway.ShowRunway(true);
    const std::vector<TagTile> tiles = CollectTiles(pRoot, 0.0f, SbVec3f(0, 0, 0));
    ASSERT_EQ(tiles.size(), size_t(38 + c.nCentre));
    // Tiles meet without gaps from one extremity to the other.
    EXPECT_NEAR(tiles.front().x0, -c.built / 2, kTol);
    EXPECT_NEAR(tiles.back().x1, c.built / 2, kTol);
    for (size_t i = 1; i < tiles.size(); ++i) EXPECT_NEAR(tiles[i].x0, tiles[i - 1].x1, kTol) << i;
    // Tile 18 is the last tile of the first end, and the centre tiles are centred on zero.
    EXPECT_NEAR(tiles[18].x1, -kQuarter * c.nCentre / 2, kTol) << "first end stops where the centre begins";
    EXPECT_NEAR(tiles[0].y1 - tiles[0].y0, 30.0f, kTol);
    pRoot->unref();
  }
}

TEST_F(RunwaySurfaceTest, GraphAndSurfaceSwitch) {
  TRunway runway(m_pRoot, SbVec2f(2450, 45), kAirfieldHeading, SbVec3f(0, 0, 0.5f));
  ASSERT_EQ(m_pRoot->getNumChildren(), 1);
  SoSeparator* pComm = runway.GetCommRoot();
  ASSERT_EQ(m_pRoot->getChild(0), pComm);
  ASSERT_EQ(pComm->getNumChildren(), 6);
  EXPECT_EQ(pComm->getChild(0), runway.GetCommXf());
  EXPECT_EQ(pComm->getChild(1), runway.GetSwitch());
  EXPECT_EQ(pComm->getChild(2), runway.GetRootLights());
  EXPECT_EQ(pComm->getChild(3), runway.GetRootPapi());
  EXPECT_EQ(pComm->getChild(4), runway.GetRootCalvert());
  EXPECT_EQ(pComm->getChild(5), runway.GetRootSFL());

  SbVec3f axis;
  float angle = 0.0f;
  runway.GetCommXf()->rotation.getValue(axis, angle);
  EXPECT_NEAR(angle, kAirfieldHeading, 1e-6f);
  EXPECT_NEAR(axis[2], 1.0f, 1e-6f);
  EXPECT_EQ(runway.GetCommXf()->translation.getValue(), SbVec3f(0, 0, 0.5f));

  SoSwitch* pSwitch = runway.GetSwitch();
  ASSERT_EQ(pSwitch->getNumChildren(), 1);
  SoSeparator* pRwy = static_cast<SoSeparator*>(pSwitch->getChild(0));
  ASSERT_EQ(pRwy->getNumChildren(), 1);
  EXPECT_EQ(pRwy->getChild(0), runway.GetRunway());

  // Hidden when new; the switch governs the surface only.
  EXPECT_EQ(pSwitch->whichChild.getValue(), SO_SWITCH_NONE);
  // A new runway's switch is set to none, so the callback action reaches no tile.
  EXPECT_TRUE(CollectTiles(m_pRoot, 0.0f, SbVec3f(0, 0, 0)).empty());
  runway.ShowRunway(true);
  EXPECT_EQ(pSwitch->whichChild.getValue(), SO_SWITCH_ALL);
  EXPECT_EQ(CollectTiles(m_pRoot, 0.0f, SbVec3f(0, 0, 0)).size(), 52u);
  runway.SwitchRunwayLights(true);
  runway.ShowRunway(false);
  EXPECT_EQ(pSwitch->whichChild.getValue(), SO_SWITCH_NONE);
  EXPECT_TRUE(CollectTiles(m_pRoot, 0.0f, SbVec3f(0, 0, 0)).empty());
  // Hiding the surface leaves the light states as they were set.
  EXPECT_TRUE(runway.IsRunwayLightsOn());
  EXPECT_TRUE(runway.IsSFLOn());
  EXPECT_FALSE(runway.IsCalvertOn());
}

// Tiles that show the same image share one texture node: the surface reads and
// decodes each of its eight images once.
TEST_F(RunwaySurfaceTest, EveryTileShowsItsImageFromOneNodePerImage) {
  TRunway runway(m_pRoot, SbVec2f(2450, 45), 0.0f, SbVec3f(0, 0, 0));
  const SbBool searching = SoBaseKit::isSearchingChildren();
  // Searching children is a global setting; it is needed here to reach textures inside node kits,
  // and the earlier value is restored straight after.
  SoBaseKit::setSearchingChildren(TRUE);
  SoSearchAction search;
  search.setType(SoTexture2::getClassTypeId());
  search.setInterest(SoSearchAction::ALL);
  search.apply(runway.GetRunway());
  SoBaseKit::setSearchingChildren(searching);

  std::set<SoNode*> nodes;
  std::multiset<int> ids;
  for (int i = 0; i < search.getPaths().getLength(); ++i) {
    SoNode* pTex = static_cast<SoFullPath*>(search.getPaths()[i])->getTail();
    nodes.insert(pTex);
    ids.insert(FixtureUserId(static_cast<SoTexture2*>(pTex)));
  }
  EXPECT_EQ(search.getPaths().getLength(), 52);
  // Fifty-two tiles share eight texture nodes, one for each distinct image.
  EXPECT_EQ(nodes.size(), 8u);
  const std::multiset<int> want = {5821, 5821, 5907, 5925, 5833, 5833, 5840, 5840, 5832, 5832, 5832, 5832, 5831,
                                   5831, 5831, 5831};
  std::multiset<int> marked;
  for (int id : ids)
    if (id != 5850) marked.insert(id);
  EXPECT_EQ(marked, want);
  // There are eleven 5850 rows at each end plus fourteen centre tiles.
  EXPECT_EQ(ids.count(5850), size_t(2 * 11 + 14));
}

TEST_F(RunwaySurfaceTest, MissingImagesAreFatal) {
  // Resetting first destroys the old archive before the new one is constructed.
  m_pArchive.reset();
  m_pArchive.reset(new TRunwayArchive({5907}));
  // With the archive replaced this way, building the runway must fail the pTex assertion.
  EXPECT_DEATH(TRunway(m_pRoot, SbVec2f(2450, 45), 0.0f, SbVec3f(0, 0, 0)), "Assertion failed: pTex, file Runways");
  m_pArchive.reset();
  TDataBanker* pPrev = g_pDataBanker;
  g_pDataBanker = nullptr;
  EXPECT_DEATH(TRunway(m_pRoot, SbVec2f(2450, 45), 0.0f, SbVec3f(0, 0, 0)),
               "Assertion failed: g_pDataBanker, file Runways");
  // EXPECT_DEATH runs the statement in a child process, so this process still holds the null
  // banker and must restore it for teardown and later tests.
  g_pDataBanker = pPrev;
}

}  // namespace
