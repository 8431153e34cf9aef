// The order the world is drawn in at High: the aircraft last, over whatever a
// model of the world draws without the depth test; and the blended sky parts
// without their fragments of alpha 0, a saving of the rasteriser's that leaves
// every pixel as it was.
#include <gtest/gtest.h>

#include <Inventor/SoDB.h>
#include <Inventor/nodes/SoAlphaTest.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/sensors/SoTimerSensor.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "StartedSimulator.h"
#include "aircraft/TCessnaC172.h"
#include "archive/SceneReader.h"
#include "platform/CoinSystem.h"
#include "scenery/Sky.h"
#include "shell/TFormRenderer.h"

namespace {

const int kHigh = 3;
const int kApproachByNight = 4;

class DrawOrder : public TStartedSimulator {
 protected:
  void SetUp() override {
    Start(kHigh);
    m_pSM->Timer().SetEnabled(false);
    // The propeller and the blinkers stand still, so two frames may be equal.
    auto* pCessna = dynamic_cast<TCessnaC172*>(m_pSM->Airplane());
    ASSERT_TRUE(pCessna);
    pCessna->GetPropellerTimer()->unschedule();
    SoDB::enableRealTimeSensor(FALSE);
  }
  void TearDown() override {
    SoDB::enableRealTimeSensor(TRUE);
    TStartedSimulator::TearDown();
  }

  std::vector<uint8_t> Frame() {
    PumpCoinQueues();
    EXPECT_TRUE(m_pSM->Renderer()->Render());
    TBitmap* pFrame = m_pSM->Renderer()->GetFrame();
    std::vector<uint8_t> px;
    for (int y = 0; y < pFrame->Height(); ++y) {
      const auto* pRow = static_cast<const uint8_t*>(pFrame->ScanLine(y));
      px.insert(px.end(), pRow, pRow + 4 * pFrame->Width());
    }
    return px;
  }

  // The old way: no alpha test in the sky; false puts the program's way back.
  void DrawTheOldWay(bool bOld) {
    if (bOld) {
      for (SoSeparator* pPart : {m_pSM->m_pSky->GetCeiling()->GetRoot(), m_pSM->m_pSky->GetClouds()->GetRoot()}) {
        for (int i = 0; i < pPart->getNumChildren(); ++i) {
          SoNode* pNode = pPart->getChild(i);
          if (!pNode->isOfType(SoAlphaTest::getClassTypeId())) continue;
          pNode->ref();
          pPart->removeChild(i);
          m_Removed.push_back({pPart, i, pNode});
          break;
        }
      }
    } else {
      for (const TagRemoved& r : m_Removed) {
        r.Part->insertChild(r.Node, r.At);
        r.Node->unref();
      }
      m_Removed.clear();
    }
  }

  // The pixels of two frames that differ.
  static std::vector<bool> Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    std::vector<bool> differ(a.size() / 4);
    for (size_t i = 0; i < differ.size() && 4 * i + 3 < b.size(); ++i) differ[i] = std::memcmp(&a[4 * i], &b[4 * i], 3) != 0;
    return differ;
  }
  // The aircraft's pixels in the frame: those that change when it is hidden.
  std::vector<bool> AircraftPixels() {
    Frame();
    const std::vector<uint8_t> shown = Frame();
    m_pSM->Airplane()->SetVisible(false);
    Frame();
    m_Hidden = Frame();
    m_pSM->Airplane()->SetVisible(true);
    return Differing(shown, m_Hidden);
  }

  std::vector<uint8_t> m_Hidden;  // the last frame without the aircraft
  struct TagRemoved {
    SoSeparator* Part;
    int At;
    SoNode* Node;
  };
  std::vector<TagRemoved> m_Removed;
};

// A model of the world's scenery (the wind farm's, as an archive's model is)
// holding a sky band, drawn without the depth test across the view, here from
// 15 m below the aircraft to 15 m above it: the aircraft is drawn over it as
// whole as without it (drawn before it, the band would paint it over).
TEST_F(DrawOrder, TheAircraftIsDrawnOverAModelsSkyBand) {
  m_pSM->SetInside(false);
  m_pSM->SetRunning(true);
  for (int i = 0; i < 4; ++i) m_pSM->Tick(1.0 / 120);
  m_pSM->SetRunning(false);
  SoSeparator* pRoot = m_pSM->Root();
  EXPECT_EQ(pRoot->findChild(m_pSM->m_pRootPlane), pRoot->getNumChildren() - 1) << "the aircraft is the root's last child";
  const std::vector<bool> alone = AircraftPixels();
  const std::vector<uint8_t> withoutBand = m_Hidden;
  const size_t nAlone = std::count(alone.begin(), alone.end(), true);
  ASSERT_GT(nAlone, 2000u) << "the aircraft is in sight";

  const SbVec3f p = m_pSM->Airplane()->GetPosition();
  char text[512];
  std::snprintf(text, sizeof text,
                "#Inventor V2.1 ascii\nSeparator {\n ResetTransform {}\n Translation { translation %.3f %.3f %.3f }\n"
                " SoSkyNode { horizonHeight 30 horizonColor 1 0 1 skyBottomColor 1 0 1 }\n}\n",
                p[0], p[1], p[2] - 15.0f);
  TagSceneRefusal why;
  SoNode* pModel = ReadSceneText(reinterpret_cast<const uint8_t*>(text), std::strlen(text), &why);
  ASSERT_TRUE(pModel) << "the reader refuses the model: " << why.Rule;
  pModel->ref();
  m_pSM->m_pRootWindTurbines->addChild(pModel);
  const std::vector<bool> overBand = AircraftPixels();
  const std::vector<bool> band = Differing(withoutBand, m_Hidden);
  m_pSM->m_pRootWindTurbines->removeChild(pModel);
  pModel->unref();
  size_t nBehind = 0, nOver = 0;
  for (size_t i = 0; i < alone.size(); ++i)
    if (alone[i] && band[i]) ++nBehind, nOver += overBand[i];
  EXPECT_GE(nBehind, nAlone * 95 / 100) << "the band lies behind the aircraft, of its " << nAlone << " pixels";
  EXPECT_GE(nOver, nBehind * 95 / 100) << "the aircraft's pixels drawn over the band, of " << nBehind;
}

// Views in which the aircraft hides much of the ground and the clouds and the
// ceiling are in sight: by day from the start, by night at the approach end
// with every light on.
TEST_F(DrawOrder, TheWorldLooksAsWhenTheSkyBlendedEveryFragment) {
  struct {
    const char* Name;
    bool Night;
  } views[] = {{"outside by day", false}, {"outside by night", true}};
  for (const auto& v : views) {
    SCOPED_TRACE(v.Name);
    if (v.Night) m_pSM->SetSituation(kApproachByNight);
    m_pSM->SetInside(false);
    m_pSM->SetRunning(true);
    for (int i = 0; i < 4; ++i) m_pSM->Tick(1.0 / 120);
    m_pSM->SetRunning(false);

    Frame();
    const std::vector<uint8_t> now = Frame();
    DrawTheOldWay(true);
    ASSERT_EQ(m_Removed.size(), 2u) << "the ceiling and the clouds each hold one alpha test";
    Frame();
    const std::vector<uint8_t> old = Frame();
    DrawTheOldWay(false);

    ASSERT_EQ(now.size(), old.size());
    size_t nDiffer = 0, first = 0;
    for (size_t i = 0; i < now.size(); ++i)
      if (now[i] != old[i] && nDiffer++ == 0) first = i;
    const int w = m_pSM->Renderer()->FrameSize().cx;
    EXPECT_EQ(nDiffer, 0u) << "first at x " << first / 4 % w << ", y " << first / 4 / w;
    // Not a blank picture: the view shows sky, ground and aircraft.
    size_t nColours = 0;
    for (size_t i = 4; i < now.size(); i += 4 * 97) nColours += std::memcmp(&now[i], &now[i - 4], 3) != 0;
    EXPECT_GT(nColours, 100u);
  }
}

}  // namespace
