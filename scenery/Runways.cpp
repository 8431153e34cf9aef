/*
 * Builds a runway under one separator, placed by a single transform that turns it by the heading
 * about Z and moves it to the centre. The textured surface is built first, from two marked ends
 * and a plain middle, and it rewrites the stored length to what was actually laid. The edge,
 * centre and threshold light bars, the two PAPI units and the approach rows past each end are then
 * placed from that length in the same frame. Each light group has its own separator beside the
 * surface switch.
 */
#include "scenery/Runways.h"

#include <Inventor/SbRotation.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/nodekits/SoWrapperKit.h>
#include <Inventor/nodes/SoEnvironment.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTexture2.h>
#include <Inventor/nodes/SoTransform.h>

#include "archive/DataBanker.h"
#include "platform/System.h"
#include "scenery/LightBars.h"
#include "scenery/Lights.h"
#include "scenery/TCalvert.h"
#include "scenery/TPapi.h"
#include "scenery/TSFL.h"
#include "shell/Utils.h"

namespace {

const float kPi = 3.1415927f;
const float kHalfPi = 1.5707964f;
const SbVec3f kUp(0.0f, 0.0f, 1.0f);

const int kTileList = 5800;
const int kDesignatorList = 5900;
const int kDesignatorFirst = 5907;
const int kDesignatorSecond = 5925;
const int kTileThreshold = 5821;
const int kTilePlain = 5850;
const int kTileTouchdown3 = 5833;
const int kTileAimingPoint = 5840;
const int kTileTouchdown2 = 5832;
const int kTileTouchdown1 = 5831;
// Stands for the end's own designator image in the tile table.
const int kTileDesignator = 0;

// The marking segment: 500 ft.
const double kSegment = 500.0 * FT2M;

// A tile's user id in the tile list, or kTileDesignator, and its length as a share of the segment.
struct TagEndTile {
  int nUserId;
  double fraction;  // of the marking segment
};

// One end from its extremity inward: 6.375 segments, 19 tiles.
const TagEndTile kEndTiles[] = {
    {kTileThreshold, 0.5},    {kTileDesignator, 0.125}, {kTilePlain, 0.25},      {kTileTouchdown3, 0.5},
    {kTilePlain, 0.25},       {kTilePlain, 0.25},       {kTileAimingPoint, 0.5}, {kTilePlain, 0.25},
    {kTilePlain, 0.25},       {kTileTouchdown2, 0.5},   {kTilePlain, 0.25},      {kTilePlain, 0.25},
    {kTileTouchdown2, 0.5},   {kTilePlain, 0.25},       {kTilePlain, 0.25},      {kTileTouchdown1, 0.5},
    {kTilePlain, 0.25},       {kTilePlain, 0.25},       {kTileTouchdown1, 0.5},
};

// Edge and centre lights: 60 m apart along the edges, 40 m on the centre line.
const float kEdgeSpacing = 60.0f;
const SbVec2f kBarLightSize(5.0f, 5.0f);
const int kThresholdLights = 6;
const SbVec2f kPapiLightSize(10.0f, 10.0f);
// PAPI units stand 180 in from their end and 15 outside the edge, at the height of 3 that the
// approach rows share.
const float kPapiInset = 180.0f;
const float kPapiOffset = 15.0f;
const float kApproachGap = 30.0f;
const float kUnitHeight = 3.0f;
const SbVec2f kApproachLightSize(7.5f, 7.5f);

}  // namespace

TRunway::TRunway(SoGroup* root, SbVec2f size, float heading, SbVec3f centre)
    : TKXShape(root),
      m_fHeading(heading),
      m_Size(size),
      m_Center(centre),
      m_pSwRunway(nullptr),
      m_pRunway(nullptr),
      m_pCommXf(nullptr),
      m_pCommRoot(nullptr),
      m_pRootRwy(nullptr),
      m_pRootLights(nullptr),
      m_pRootPapi(nullptr),
      m_pRootCalvert(nullptr),
      m_pRootSFL(nullptr),
      m_pEnvLights(nullptr),
      m_bLightsOn(false),
      m_pSFL(nullptr),
      m_pCalvert(nullptr) {
  SoGroup* pRoot = root;
  KX_ASSERT(pRoot);
  Build();
}

void TRunway::Build() {
  KX_ASSERT(m_pRoot);
  m_pCommRoot = new SoSeparator;
  KX_ASSERT(m_pCommRoot);
  m_pRoot->addChild(m_pCommRoot);

  // One transform for the surface and every light.
  m_pCommXf = new SoTransform;
  KX_ASSERT(m_pCommXf);
  // SoTransform rotates before it translates, so the runway's +X is turned by heading about Z, and
  // then the whole runway is moved to the centre.
  m_pCommXf->rotation.setValue(kUp, m_fHeading);
  m_pCommXf->translation.setValue(m_Center);
  m_pCommRoot->addChild(m_pCommXf);

  // The surface first: it fixes the length every light is placed from.
  BuildRunway();
  BuildLights();
  BuildPapi();
  BuildCalvert();
  BuildSFL();
}

// Only the surface sits under this switch; the light separators are its siblings and stay drawn.
void TRunway::ShowRunway(bool show) { m_pSwRunway->whichChild = show ? SO_SWITCH_ALL : SO_SWITCH_NONE; }

SoWrapperKit* TRunway::BuildRunwayEnd(int designator, SbVec3f start, double segment, double width, double* length) {
  KX_ASSERT(g_pDataBanker);
  SoSeparator* pRoot = new SoSeparator;
  KX_ASSERT(pRoot);

  // x walks the tile centres: each step is half the previous tile plus half the current one, so
  // the tiles butt end to end from start.
  float x = start[0];
  double p = 0.0;
  for (const TagEndTile& tile : kEndTiles) {
    const double c = tile.fraction * segment;
    // Worked case with a 152.4 segment: the threshold tile is 76.2 long, centred at 38.1. The
    // designator tile is 19.05 long, at 38.1 + 38.1 + 9.525 = 85.725.
    x = float(x + p / 2 + c / 2);
    // Id 0 selects the end's designator image from the designator list; any other id is read from
    // the tile list.
    SoTexture2* pTex = tile.nUserId == kTileDesignator ? TileTexture(kDesignatorList, designator)
                                                       : TileTexture(kTileList, tile.nUserId);
    KX_ASSERT(pTex);
    new TKXTile(pRoot, SbVec3f(x, start[1], start[2]), SbVec2f(float(c), float(width)), pTex);
    p = c;
  }
  // Adding the last half-tile brings x to the far edge, so length is the sum of all tile lengths:
  // 6.375 segments, or 971.55 for a 152.4 segment.
  x = float(x + p / 2);
  *length = x - start[0];

  SoWrapperKit* pKit = new SoWrapperKit;
  KX_ASSERT(pKit);
  // The kit gives the end a transform part that the caller can set without rebuilding the tiles.
  pKit->setPart("contents", pRoot);
  return pKit;
}

void TRunway::BuildRunway() {
  KX_ASSERT(m_pCommRoot);
  m_pSwRunway = new SoSwitch;
  KX_ASSERT(m_pSwRunway);
  m_pCommRoot->addChild(m_pSwRunway);
  m_pRootRwy = new SoSeparator;
  KX_ASSERT(m_pRootRwy);
  // The surface never changes: one cache for its 52 tiles.
  m_pRootRwy->renderCaching = SoSeparator::ON;
  m_pSwRunway->addChild(m_pRootRwy);

  const double w = m_Size[1];
  const double s = kSegment;
  const double l = m_Size[0];
  SoSeparator* pRoot = new SoSeparator;
  KX_ASSERT(pRoot);

  // Both ends are laid from the origin; their kits' transforms move them into place.
  double e1 = 0.0, e2 = 0.0;
  SoWrapperKit* pEnd1 = BuildRunwayEnd(kDesignatorFirst, SbVec3f(0.0f, 0.0f, 0.0f), s, w, &e1);
  pRoot->addChild(pEnd1);
  SoWrapperKit* pEnd2 = BuildRunwayEnd(kDesignatorSecond, SbVec3f(0.0f, 0.0f, 0.0f), s, w, &e2);
  pRoot->addChild(pEnd2);

  // Whole quarter segments, never shorter than asked; an exact fit still gets one more.
  const double q = s / 4;
  // Worked case: asking for 3000 with ends of 971.55 each leaves r = 1056.9. With q = 38.1, r/q ≈
  // 27.7, so n = 28 and r = 1066.8.
  double r = l - (e1 + e2);
  int n = 0;
  if (r > 0.0) {
    n = int(r / q + 1);
    r = n * q;
  } else {
    r = 0.0;
  }

  SoTransform* pXf = static_cast<SoTransform*>(pEnd1->getPart("transform", TRUE));
  KX_ASSERT(pXf);
  // End 1, laid on 0..e1, moves to -(r/2+e1)..-r/2, with its threshold outermost and its inner
  // edge meeting the middle.
  pXf->translation.setValue(float(-(r / 2 + e1)), 0.0f, 0.0f);

  // Turned round so that its markings read upright from its own approach.
  pXf = static_cast<SoTransform*>(pEnd2->getPart("transform", TRUE));
  KX_ASSERT(pXf);
  pXf->rotation.setValue(kUp, kPi);
  // Turned first, end 2 runs from 0 to -e2. The move by r/2+e2 then puts it on r/2..r/2+e2, with
  // its threshold at the far end.
  pXf->translation.setValue(float(r / 2 + e2), 0.0f, 0.0f);

  // The stored length becomes what was actually laid, 3009.9 in the case above, and every light is
  // placed from it.
  m_Size[0] = float(e1 + e2 + r);

  // A quarter-segment tile is s/4 long, so the first one's centre is s/8 in from -r/2; the n tiles
  // then fill -r/2..r/2.
  SbVec3f position(float(-r / 2 + s / 8), 0.0f, 0.0f);
  for (int i = 0; i < n; i++) {
    SoTexture2* pTex = TileTexture(kTileList, kTilePlain);
    KX_ASSERT(pTex);
    new TKXTile(pRoot, position, SbVec2f(float(s / 4), float(w)), pTex);
    position[0] = float(position[0] + s / 4);
  }
  // The tiles hold their textures from here on.
  m_TileTextures.clear();

  m_pRunway = new SoWrapperKit;
  KX_ASSERT(m_pRunway);
  m_pRunway->setPart("contents", pRoot);
  m_pRootRwy->addChild(m_pRunway);
}

SoTexture2* TRunway::TileTexture(int list, int userId) {
  KX_ASSERT(g_pDataBanker);
  // operator[] inserts a null entry on first use, which is then filled from the banker. A null
  // result stays null and is asked for again on the next call.
  SoTexture2*& pTex = m_TileTextures[std::make_pair(list, userId)];
  if (!pTex) pTex = g_pDataBanker->GetTexture(list, userId);
  return pTex;
}

void TRunway::BuildLights() {
  KX_ASSERT(m_pCommRoot);
  m_pRootLights = new SoSeparator;
  KX_ASSERT(m_pRootLights);
  m_pCommRoot->addChild(m_pRootLights);

  // Full brightness by day and night, whatever the scene's own environment says.
  m_pEnvLights = new SoEnvironment;
  KX_ASSERT(m_pEnvLights);
  m_pEnvLights->ambientColor.setValue(1.0f, 1.0f, 1.0f);
  m_pEnvLights->ambientIntensity = 5.0f;
  // The override stops environment nodes met later under this separator from replacing these
  // values.
  m_pEnvLights->setOverride(TRUE);
  m_pRootLights->addChild(m_pEnvLights);

  const float l = GetLength();
  const float w = GetWidth();
  // Worked case for l = 3009.9: n = 50 edge lights 60 apart, starting at x0 = -1444.95, and
  // int(1.5·50) = 75 centre lights 40 apart.
  const int n = int(l / kEdgeSpacing);
  // A quarter of the light's width above the surface.
  const float z = kBarLightSize[0] * 0.25f;
  const float x0 = -l / 2 + kEdgeSpacing;

  // The edge rows stand 1 outside each edge of the surface.
  TLightBar* pBar = new TLightBar(m_pRootLights, SbVec3f(x0, w / 2 + 1, z), 0.0f, kBarLightSize, n, kEdgeSpacing,
                                  ltWarmWhite);
  KX_ASSERT(pBar);
  m_LightBars.push_back(pBar);

  // 1.5 times as many lights at two thirds of the spacing: 75 × 40 = 50 × 60.
  pBar = new TLightBar(m_pRootLights, SbVec3f(x0, 0.0f, z), 0.0f, kBarLightSize, int(1.5f * n),
                       kEdgeSpacing * 2 / 3, ltWhite);
  KX_ASSERT(pBar);
  m_LightBars.push_back(pBar);

  pBar = new TLightBar(m_pRootLights, SbVec3f(x0, -(w / 2 + 1), z), 0.0f, kBarLightSize, n, kEdgeSpacing,
                       ltWarmWhite);
  KX_ASSERT(pBar);
  m_LightBars.push_back(pBar);

  // Red toward the runway, green toward the approach: each row runs across its end's line.
  TTwinLightBar* pTwin = new TTwinLightBar(m_pRootLights, SbVec3f(-l / 2, -(w / 4 + w / 6), z), kHalfPi, kBarLightSize,
                                           kThresholdLights, w / 6, ltRed, ltGreen);
  KX_ASSERT(pTwin);
  m_TwinLightBars.push_back(pTwin);
  pTwin = new TTwinLightBar(m_pRootLights, SbVec3f(l / 2, w / 4 + w / 6, z), -kHalfPi, kBarLightSize,
                            kThresholdLights, w / 6, ltRed, ltGreen);
  KX_ASSERT(pTwin);
  m_TwinLightBars.push_back(pTwin);
}

void TRunway::BuildPapi() {
  KX_ASSERT(m_pCommRoot);
  m_pRootPapi = new SoSeparator;
  KX_ASSERT(m_pRootPapi);
  m_pCommRoot->addChild(m_pRootPapi);

  const float l = GetLength();
  const float w = GetWidth();
  // Left of the first end's approach, right of the second's; each lit toward its own approach.
  TPapi* pPapi = new TPapi(m_pRootPapi, SbVec3f(-l / 2 + kPapiInset, w / 2 + kPapiOffset, kUnitHeight), kPapiLightSize,
                           -kHalfPi, false);
  KX_ASSERT(pPapi);
  m_Papis.push_back(pPapi);
  pPapi = new TPapi(m_pRootPapi, SbVec3f(l / 2 - kPapiInset, -(w / 2 + kPapiOffset), kUnitHeight), kPapiLightSize,
                    -kHalfPi, true);
  KX_ASSERT(pPapi);
  m_Papis.push_back(pPapi);
}

void TRunway::BuildCalvert() {
  KX_ASSERT(m_pCommRoot);
  m_pRootCalvert = new SoSeparator;
  KX_ASSERT(m_pRootCalvert);
  m_pCommRoot->addChild(m_pRootCalvert);

  // Before the first end, running away from it.
  m_pCalvert = new TCalvert(m_pRootCalvert, SbVec3f(-(GetLength() / 2 + kApproachGap), 0.0f, kUnitHeight),
                            kApproachLightSize, kPi);
  KX_ASSERT(m_pCalvert);
}

void TRunway::BuildSFL() {
  KX_ASSERT(m_pCommRoot);
  m_pRootSFL = new SoSeparator;
  KX_ASSERT(m_pRootSFL);
  m_pCommRoot->addChild(m_pRootSFL);

  // Beyond the second end, running away from it.
  m_pSFL = new TSFL(m_pRootSFL, SbVec3f(GetLength() / 2 + kApproachGap, 0.0f, kUnitHeight), kApproachLightSize, 0.0f);
  KX_ASSERT(m_pSFL);
  // The SFL is switched on as soon as it is built.
  m_pSFL->SwitchOn(true);
}

void TRunway::SwitchRunwayLights(bool on) {
  // Only the bars follow this switch; the PAPI, Calvert and SFL have their own.
  m_bLightsOn = on;
  for (TLightBar* pBar : m_LightBars) pBar->SwitchOn(on);
  for (TTwinLightBar* pBar : m_TwinLightBars) pBar->SwitchOn(on);
}

void TRunway::SwitchPapi(bool on) {
  for (TPapi* pPapi : m_Papis) pPapi->SwitchOn(on);
}

void TRunway::SwitchCalvert(bool on) { m_pCalvert->SwitchOn(on); }

bool TRunway::IsCalvertOn() const { return m_pCalvert->IsOn(); }

void TRunway::SwitchSFL(bool on) { m_pSFL->SwitchOn(on); }

bool TRunway::IsSFLOn() const { return m_pSFL->IsOn(); }

void TRunway::SetSFLFrequency(double f) {
  KX_ASSERT(m_pSFL);
  m_pSFL->SetFrequency(f);
}

void TRunway::Update(const SbVec3f& viewer) {
  for (TLightBar* pBar : m_LightBars) pBar->Update(viewer);
  for (TTwinLightBar* pBar : m_TwinLightBars) pBar->Update(viewer);
  for (TPapi* pPapi : m_Papis) pPapi->Update(viewer);
  m_pCalvert->Update(viewer);
  m_pSFL->Update(viewer);
}

void TRunway::UpdateXfCache(const SbViewportRegion& viewport, SoNode* root) {
  for (TLightBar* pBar : m_LightBars) pBar->UpdateXfCache(viewport, root);
  for (TTwinLightBar* pBar : m_TwinLightBars) pBar->UpdateXfCache(viewport, root);
  for (TPapi* pPapi : m_Papis) pPapi->UpdateXfCache(viewport, root);
  m_pCalvert->UpdateXfCache(viewport, root);
  m_pSFL->UpdateXfCache(viewport, root);
}
