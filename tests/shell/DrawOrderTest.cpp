// The world at High as the program draws it for less rasteriser work (the
// aircraft before the terrain, the blended sky parts without their fragments of
// alpha 0) against the same world drawn the old way: the pictures are equal.
#include <gtest/gtest.h>

#include <Inventor/SoDB.h>
#include <Inventor/nodes/SoAlphaTest.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/sensors/SoTimerSensor.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "StartedSimulator.h"
#include "aircraft/TCessnaC172.h"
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

  // The old way: the aircraft the root's last child, no alpha test in the
  // sky; false puts the program's way back.
  void DrawTheOldWay(bool bOld) {
    SoSeparator* pRoot = m_pSM->Root();
    SoSeparator* pPlane = m_pSM->m_pRootPlane;
    pPlane->ref();
    pRoot->removeChild(pPlane);
    if (bOld) pRoot->addChild(pPlane);
    else pRoot->insertChild(pPlane, pRoot->findChild(m_pSM->m_pRootTerrain));
    pPlane->unref();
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

  struct TagRemoved {
    SoSeparator* Part;
    int At;
    SoNode* Node;
  };
  std::vector<TagRemoved> m_Removed;
};

// Views in which the aircraft hides much of the ground and the clouds and the
// ceiling are in sight: by day from the start, by night at the approach end
// with every light on.
TEST_F(DrawOrder, TheWorldLooksAsWhenTheAircraftCameLastAndTheSkyBlendedEveryFragment) {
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
    ASSERT_LT(m_pSM->Root()->findChild(m_pSM->m_pRootPlane), m_pSM->Root()->findChild(m_pSM->m_pRootTerrain));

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
