#include <gtest/gtest.h>

#include <Inventor/SbLinear.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoDB.h>
#include <Inventor/nodes/SoBlinker.h>
#include <Inventor/nodes/SoEnvironment.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTransform.h>
#include <Inventor/sensors/SoSensorManager.h>

#include <memory>
#include <vector>

#include "LightFixture.h"
#include "RunwayFixture.h"
#include "platform/CoinSystem.h"
#include "scenery/LightBars.h"
#include "scenery/Lights.h"
#include "scenery/Runways.h"
#include "scenery/TCalvert.h"
#include "scenery/TPapi.h"
#include "scenery/TSFL.h"

namespace {

// The airfield's runway as the scene assembly lays it.
const float kHeading = 0.3490658f;
const SbVec3f kCentre(0.0f, 0.0f, 0.5f);
const SbViewportRegion kViewport(640, 480);

SbVec3f ToWorld(const SbVec3f& p) {
  SbVec3f w;
  SbRotation(SbVec3f(0, 0, 1), kHeading).multVec(p, w);
  return w + kCentre;
}

void ExpectAt(const SbVec3f& world, const SbVec3f& runwayFrame) {
  const SbVec3f want = ToWorld(runwayFrame);
  EXPECT_NEAR(world[0], want[0], 2e-3f) << "x " << runwayFrame[0] << " y " << runwayFrame[1];
  EXPECT_NEAR(world[1], want[1], 2e-3f) << "x " << runwayFrame[0] << " y " << runwayFrame[1];
  EXPECT_NEAR(world[2], want[2], 2e-3f) << "x " << runwayFrame[0] << " y " << runwayFrame[1];
}


// A fixed light's world position, from its first sprite's cache.
SbVec3f WorldPosition(TFixedLight* pLight, SoNode* pRoot) {
  TLight* pSprite = pLight->GetLights()[0];
  pSprite->UpdateXfCache(kViewport, pRoot);
  return pSprite->GetPosition();
}

class RunwayLightsTest : public TRunwayTest {
 protected:
  void SetUp() override {
    TRunwayTest::SetUp();
    if (HasFatalFailure()) return;
    m_pRunway = new TRunway(m_pRoot, SbVec2f(2450, 45), kHeading, kCentre);
  }

  // The start-up pass: everything shown while the caches are filled, then off again.
  void CacheTransforms() {
    m_pRunway->ShowRunway(true);
    m_pRunway->SwitchPapi(true);
    m_pRunway->SwitchSFL(true);
    m_pRunway->SwitchRunwayLights(true);
    m_pRunway->SwitchCalvert(true);
    m_pRunway->UpdateXfCache(kViewport, m_pRoot);
    m_pRunway->ShowRunway(false);
    m_pRunway->SwitchPapi(false);
    m_pRunway->SwitchSFL(false);
    m_pRunway->SwitchRunwayLights(false);
    m_pRunway->SwitchCalvert(false);
  }

  TRunway* m_pRunway = nullptr;
};

TEST_F(RunwayLightsTest, GroupsHangUnderTheirRootsInOrder) {
  SoSeparator* pLights = m_pRunway->GetRootLights();
  const TVecPtrLightBars& bars = m_pRunway->GetLightBars();
  const TVecPtrTwinLightBars& twins = m_pRunway->GetTwinLightBars();
  ASSERT_EQ(bars.size(), 3u);
  ASSERT_EQ(twins.size(), 2u);
  ASSERT_EQ(pLights->getNumChildren(), 6);
  SoEnvironment* pEnv = m_pRunway->GetEnvLights();
  EXPECT_EQ(pLights->getChild(0), pEnv);
  EXPECT_EQ(pEnv->ambientColor.getValue(), SbColor(1, 1, 1));
  EXPECT_EQ(pEnv->ambientIntensity.getValue(), 5.0f);
  EXPECT_TRUE(pEnv->isOverride());
  EXPECT_EQ(pLights->getChild(1), bars[0]->GetSwitch());
  EXPECT_EQ(pLights->getChild(2), bars[1]->GetSwitch());
  EXPECT_EQ(pLights->getChild(3), bars[2]->GetSwitch());
  EXPECT_EQ(pLights->getChild(4), twins[0]->GetSwitch());
  EXPECT_EQ(pLights->getChild(5), twins[1]->GetSwitch());

  const TVecPtrPapi& papis = m_pRunway->GetPapis();
  ASSERT_EQ(papis.size(), 2u);
  ASSERT_EQ(m_pRunway->GetRootPapi()->getNumChildren(), 2);
  EXPECT_EQ(m_pRunway->GetRootPapi()->getChild(0), papis[0]->GetSwitch());
  EXPECT_EQ(m_pRunway->GetRootPapi()->getChild(1), papis[1]->GetSwitch());
  ASSERT_EQ(m_pRunway->GetRootCalvert()->getNumChildren(), 1);
  EXPECT_EQ(m_pRunway->GetRootCalvert()->getChild(0), m_pRunway->GetCalvert()->GetSwitch());
  ASSERT_EQ(m_pRunway->GetRootSFL()->getNumChildren(), 1);
  EXPECT_EQ(m_pRunway->GetRootSFL()->getChild(0), m_pRunway->GetSFL()->GetSwitch());
}

TEST_F(RunwayLightsTest, BarsStandAlongTheEdgesCentreLineAndEnds) {
  EXPECT_FLOAT_EQ(m_pRunway->GetLength(), 2476.5f);
  const TVecPtrLightBars& bars = m_pRunway->GetLightBars();
  ASSERT_EQ(bars.size(), 3u);
  struct {
    const char* name;
    size_t count;
    float spacing, y;
    int type;
  } rows[] = {{"left edge", 41, 60, 23.5f, ltWarmWhite}, {"centre line", 61, 40, 0, ltWhite},
              {"right edge", 41, 60, -23.5f, ltWarmWhite}};
  for (int b = 0; b < 3; ++b) {
    SCOPED_TRACE(rows[b].name);
    const TVecPtrFixedLights& lights = bars[b]->GetLights();
    ASSERT_EQ(lights.size(), rows[b].count);
    for (size_t i = 0; i < lights.size(); ++i) {
      ExpectAt(WorldPosition(lights[i], m_pRoot), SbVec3f(-1178.25f + rows[b].spacing * i, rows[b].y, 1.25f));
      EXPECT_EQ(lights[i]->GetLights()[0]->GetType(), rows[b].type);
    }
    EXPECT_NEAR(-1178.25f + rows[b].spacing * (rows[b].count - 1), 1221.75f, 1e-3f) << "both rows end together";
  }

  // Threshold rows lie on the ends' lines, across the whole runway.
  CacheTransforms();
  const TVecPtrTwinLightBars& twins = m_pRunway->GetTwinLightBars();
  ASSERT_EQ(twins.size(), 2u);
  const float ys[] = {-18.75f, -11.25f, -3.75f, 3.75f, 11.25f, 18.75f};
  for (int b = 0; b < 2; ++b) {
    SCOPED_TRACE(b);
    const TVecPtrStaticTwinLights& lights = twins[b]->GetLights();
    ASSERT_EQ(lights.size(), 6u);
    for (int i = 0; i < 6; ++i) {
      // The first row runs toward +Y, the second toward -Y.
      const float y = b == 0 ? ys[i] : ys[5 - i];
      ExpectAt(lights[i]->GetLight(0)->GetPosition(), SbVec3f(b == 0 ? -1238.25f : 1238.25f, y, 1.25f));
      EXPECT_EQ(lights[i]->GetLight(0)->GetType(), ltRed);
      EXPECT_EQ(lights[i]->GetLight(1)->GetType(), ltGreen);
    }
  }
}

TEST_F(RunwayLightsTest, PapiUnitsAndApproachLightsServeTheirEnds) {
  CacheTransforms();
  const TVecPtrPapi& papis = m_pRunway->GetPapis();
  ASSERT_EQ(papis.size(), 2u);
  // Rows run outward from the runway edge, the light nearest the runway first.
  for (int i = 0; i < TPapi::LIGHT_COUNT; ++i) {
    SCOPED_TRACE(i);
    ExpectAt(papis[0]->GetWhiteLight(i)->GetPosition(), SbVec3f(-1058.25f, 37.5f + 9 * i, 3));
    ExpectAt(papis[0]->GetRedLight(i)->GetPosition(), SbVec3f(-1058.25f, 37.5f + 9 * i, 3));
    ExpectAt(papis[1]->GetWhiteLight(i)->GetPosition(), SbVec3f(1058.25f, -37.5f - 9 * i, 3));
    ExpectAt(papis[1]->GetRedLight(i)->GetPosition(), SbVec3f(1058.25f, -37.5f - 9 * i, 3));
  }
  ExpectAt(papis[0]->GetHiddenLight()->GetPosition(), SbVec3f(-1055.75f, 35.0f, 5.5f));
  ExpectAt(papis[1]->GetHiddenLight()->GetPosition(), SbVec3f(1060.75f, -40.0f, 5.5f));

  // Calvert from 30 m before the first end outward; SFL from 30 m beyond the second.
  TCalvert* pCalvert = m_pRunway->GetCalvert();
  TSFL* pSFL = m_pRunway->GetSFL();
  ASSERT_EQ(pCalvert->GetLights().size(), size_t(TCalvert::LIGHT_COUNT));
  ASSERT_EQ(pSFL->GetLights().size(), size_t(TSFL::LIGHT_COUNT));
  ExpectAt(WorldPosition(pCalvert->GetLights()[0], m_pRoot), SbVec3f(-1268.25f, 0, 4.875f));
  ExpectAt(WorldPosition(pCalvert->GetLights()[9], m_pRoot), SbVec3f(-1538.25f, 0, 4.875f));
  ExpectAt(WorldPosition(pSFL->GetLights()[0], m_pRoot), SbVec3f(2168.25f, 0, 4.875f));
  ExpectAt(WorldPosition(pSFL->GetLights()[TSFL::FLASHER_COUNT], m_pRoot), SbVec3f(1268.25f, 3, 4.875f));
}

TEST_F(RunwayLightsTest, ThresholdLightsShowRedAlongTheRunwayAndGreenToTheApproach) {
  CacheTransforms();
  const TVecPtrTwinLightBars& twins = m_pRunway->GetTwinLightBars();
  auto sides = [&](int bar) {
    std::vector<int> shown;
    for (TStaticTwinLight* pLight : twins[bar]->GetLights()) shown.push_back(pLight->GetSide());
    return shown;
  };
  const std::vector<int> red(6, 0), green(6, 1), none(6, -1);
  EXPECT_EQ(sides(0), none) << "no side until the first update";

  m_pRunway->SwitchRunwayLights(true);
  struct {
    SbVec3f viewer;  // runway frame
    std::vector<int> first, second;
  } cases[] = {
      {SbVec3f(-2000, 0, 100), green, red},  // approach to the first end
      {SbVec3f(0, 0, 100), red, red},        // over the middle
      {SbVec3f(2000, 30, 100), red, green},  // approach to the second end
      {SbVec3f(-1300, -200, 5), green, red},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.viewer[0]);
    m_pRunway->Update(ToWorld(c.viewer));
    EXPECT_EQ(sides(0), c.first);
    EXPECT_EQ(sides(1), c.second);
  }

  // Off, the rows keep their last choice whatever the viewer does.
  m_pRunway->SwitchRunwayLights(false);
  m_pRunway->Update(ToWorld(SbVec3f(2000, 0, 100)));
  EXPECT_EQ(sides(0), green);
  EXPECT_EQ(sides(1), red);
}

TEST_F(RunwayLightsTest, PapiLightsTheApproachInFrontOfIt) {
  CacheTransforms();
  const TVecPtrPapi& papis = m_pRunway->GetPapis();
  // Which of a unit's eight lights the next frame draws while the unit is
  // shown: red 0..3, then white 0..3.
  auto pattern = [&](int unit) {
    const TDrawnNodes drawn(papis[unit]->GetRoot());
    std::vector<bool> lit;
    for (int i = 0; i < TPapi::LIGHT_COUNT; ++i) lit.push_back(IsDrawn(drawn, papis[unit]->GetRedLight(i)));
    for (int i = 0; i < TPapi::LIGHT_COUNT; ++i) lit.push_back(IsDrawn(drawn, papis[unit]->GetWhiteLight(i)));
    return lit;
  };
  const std::vector<bool> dark(8, false);
  const std::vector<bool> onPath = {true, true, false, false, false, false, true, true};  // 4 degrees

  m_pRunway->SwitchPapi(true);
  EXPECT_EQ(papis[0]->GetSwitch()->whichChild.getValue(), SO_SWITCH_ALL);
  EXPECT_EQ(papis[1]->GetSwitch()->whichChild.getValue(), SO_SWITCH_ALL);
  EXPECT_EQ(pattern(0), dark) << "dark until the first update";

  // 1000 m out from each unit's reference light, 4 degrees up.
  struct {
    SbVec3f viewer;
    std::vector<bool> first, second;
  } cases[] = {
      {SbVec3f(-2055.75f, 35.0f, 5.5f + 69.93f), onPath, dark},
      {SbVec3f(2060.75f, -40.0f, 5.5f + 69.93f), dark, onPath},
      {SbVec3f(0, 0, 100), dark, dark},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.viewer[0]);
    m_pRunway->Update(ToWorld(c.viewer));
    EXPECT_EQ(pattern(0), c.first);
    EXPECT_EQ(pattern(1), c.second);
  }

  m_pRunway->Update(ToWorld(cases[0].viewer));
  m_pRunway->SwitchPapi(false);
  EXPECT_EQ(papis[0]->GetSwitch()->whichChild.getValue(), SO_SWITCH_NONE);
  EXPECT_EQ(papis[1]->GetSwitch()->whichChild.getValue(), SO_SWITCH_NONE);
  m_pRunway->Update(ToWorld(cases[1].viewer));
  EXPECT_EQ(pattern(0), onPath) << "a unit that is off ignores the viewer";
}

// Each group's own state, read from the light objects and from what the next
// frame draws, with nothing of the scene library's queues run in between.
struct TagGroups {
  bool lights, papi, calvert, sfl;
  bool operator==(const TagGroups& o) const {
    return lights == o.lights && papi == o.papi && calvert == o.calvert && sfl == o.sfl;
  }
};

TagGroups ReadGroups(SoNode* pRoot, const TRunway& runway) {
  const TDrawnNodes drawn(pRoot);
  TagGroups g;
  g.lights = runway.IsRunwayLightsOn();
  for (TLightBar* pBar : runway.GetLightBars())
    for (TFixedLight* pLight : pBar->GetLights()) EXPECT_EQ(DrawnSprites(drawn, pLight), g.lights ? 3 : 0);
  for (TTwinLightBar* pBar : runway.GetTwinLightBars()) EXPECT_EQ(pBar->IsOn(), g.lights);
  g.papi = runway.GetPapis()[0]->IsOn();
  EXPECT_EQ(runway.GetPapis()[1]->IsOn(), g.papi);
  g.calvert = runway.IsCalvertOn();
  for (TFixedLight* pLight : runway.GetCalvert()->GetLights()) EXPECT_EQ(DrawnSprites(drawn, pLight), g.calvert ? 3 : 0);
  g.sfl = runway.IsSFLOn();
  for (int i = TSFL::FLASHER_COUNT; i < TSFL::LIGHT_COUNT; ++i)
    EXPECT_EQ(DrawnSprites(drawn, runway.GetSFL()->GetLights()[i]), g.sfl ? 3 : 0);
  return g;
}

TEST_F(RunwayLightsTest, EachGroupSwitchesOnItsOwn) {
  // Built with only the flashing lights on.
  EXPECT_EQ(ReadGroups(m_pRoot, *m_pRunway), (TagGroups{false, false, false, true}));

  struct {
    const char* name;
    void (TRunway::*pSwitch)(bool);
    bool TagGroups::*pFlag;
  } groups[] = {{"runway lights", &TRunway::SwitchRunwayLights, &TagGroups::lights},
                {"PAPI", &TRunway::SwitchPapi, &TagGroups::papi},
                {"Calvert", &TRunway::SwitchCalvert, &TagGroups::calvert},
                {"SFL", &TRunway::SwitchSFL, &TagGroups::sfl}};
  for (const auto& g : groups) {
    SCOPED_TRACE(g.name);
    for (bool on : {true, false, true}) {
      TagGroups want = ReadGroups(m_pRoot, *m_pRunway);
      want.*g.pFlag = on;
      (m_pRunway->*g.pSwitch)(on);
      EXPECT_EQ(ReadGroups(m_pRoot, *m_pRunway), want);
    }
  }
  EXPECT_EQ(ReadGroups(m_pRoot, *m_pRunway), (TagGroups{true, true, true, true}));

  // The surface switch leaves the light groups alone.
  m_pRunway->SwitchCalvert(false);
  m_pRunway->ShowRunway(true);
  m_pRunway->ShowRunway(false);
  EXPECT_EQ(ReadGroups(m_pRoot, *m_pRunway), (TagGroups{true, true, false, true}));
}

// Each group as the next frame draws it: switched, the viewer's update run,
// then rendered, with nothing of the scene library's queues run in between.
// The camera looks at one light of the group from 200 m across the approach
// (close enough for the textured sprite, far enough for the whole of it); the
// fixture's light textures are (10 + 10 x type, 7, 9).
TEST_F(RunwayLightsTest, NextFrameShowsEachGroupAsSwitched) {
  ASSERT_TRUE(InitCoinSystem());
  CacheTransforms();
  TPapi* pPapi = m_pRunway->GetPapis()[0];
  const SbVec3f papiLamp = pPapi->GetRedLight(0)->GetPosition();
  const SbVec3f papiEye = pPapi->GetHiddenLight()->GetPosition() + SbVec3f(-1000, 0, 17.46f);  // 1 degree: red
  struct {
    const char* name;
    void (TRunway::*pSwitch)(bool);
    SbVec3f eye, target;  // world
    int type;
  } groups[] = {
      {"runway lights", &TRunway::SwitchRunwayLights, ToWorld(SbVec3f(-1178.25f, 223.5f, 1.25f)),
       ToWorld(SbVec3f(-1178.25f, 23.5f, 1.25f)), ltWarmWhite},
      {"PAPI", &TRunway::SwitchPapi, papiEye, papiLamp, ltRed},
      {"Calvert", &TRunway::SwitchCalvert, ToWorld(SbVec3f(-1268.25f, 200, 4.875f)),
       ToWorld(SbVec3f(-1268.25f, 0, 4.875f)), ltWhite},
      {"SFL", &TRunway::SwitchSFL, ToWorld(SbVec3f(1268.25f, 203, 4.875f)), ToWorld(SbVec3f(1268.25f, 3, 4.875f)),
       ltWhite},
  };
  for (const auto& g : groups) {
    SCOPED_TRACE(g.name);
    for (bool on : {true, false, true, false}) {
      (m_pRunway->*g.pSwitch)(on);
      m_pRunway->Update(g.eye);
      const TSnapshot shot(m_pRoot, g.eye, g.target);
      ASSERT_TRUE(shot.IsOk());
      // Off the centre, where the edge-on sprites' outlines cross.
      const TagPixel p = shot.At(g.target + ToWorld(SbVec3f(1, 0, 1)) - ToWorld(SbVec3f(0, 0, 0)));
      if (on)
        EXPECT_TRUE(IsColour(p, 10 + 10 * g.type, 7, 9)) << p.r << "," << p.g << "," << p.b;
      else
        EXPECT_TRUE(IsColour(p, 0, 0, 0)) << p.r << "," << p.g << "," << p.b;
    }
  }
}

// Every write tells the nodes above it up to the root and spoils their caches,
// so a frame whose viewer has not moved, and a switch to the state a group
// already has, must write nothing.
TEST_F(RunwayLightsTest, RepeatedUpdateOrSwitchWritesNothing) {
  CacheTransforms();
  for (void (TRunway::*pSwitch)(bool) :
       {&TRunway::SwitchRunwayLights, &TRunway::SwitchPapi, &TRunway::SwitchCalvert, &TRunway::SwitchSFL})
    (m_pRunway->*pSwitch)(true);
  const SbVec3f viewer = ToWorld(SbVec3f(-2055.75f, 35.0f, 75.0f));  // PAPI lit, threshold sides chosen
  m_pRunway->Update(viewer);
  const uint32_t id = m_pRoot->getNodeId();
  m_pRunway->Update(viewer);
  for (void (TRunway::*pSwitch)(bool) :
       {&TRunway::SwitchRunwayLights, &TRunway::SwitchPapi, &TRunway::SwitchCalvert, &TRunway::SwitchSFL})
    (m_pRunway->*pSwitch)(true);
  EXPECT_EQ(m_pRoot->getNodeId(), id);
  m_pRunway->Update(ToWorld(SbVec3f(-2055.75f, 35.0f, 300.0f)));
  EXPECT_NE(m_pRoot->getNodeId(), id) << "a viewer that moved is followed";
}

TEST_F(RunwayLightsTest, FlashRateFollowsTheFactor) {
  for (auto c : {std::make_pair(1.0, 0.5f), std::make_pair(2.0, 1.0f), std::make_pair(0.5, 0.25f)}) {
    m_pRunway->SetSFLFrequency(c.first);
    EXPECT_FLOAT_EQ(m_pRunway->GetSFL()->GetBlinker()->speed.getValue(), c.second) << c.first;
  }
}

}  // namespace
