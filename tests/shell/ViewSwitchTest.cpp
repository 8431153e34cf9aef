// Switching between the cockpit and the outside view places the camera before
// the new view's first frame.
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <vector>

#include "StartedSimulator.h"
#include "aircraft/Aircrafts.h"

namespace {
// Each rendered frame: how far its eye stood from the pilot's seat at that moment.
struct TFrameLog {
  TSceneManager* pSM;
  std::vector<float> FromSeat;
};
void LogFrame(void* pData, SoAction* pAction) {
  if (!pAction->isOfType(SoGLRenderAction::getClassTypeId())) return;
  auto* pLog = static_cast<TFrameLog*>(pData);
  TAirplane* pAirplane = pLog->pSM->Airplane();
  SbVec3f nose, right, up;
  pAirplane->GetAxes(nose, right, up);
  const SbVec3f seat = pAirplane->GetPosition() - 0.35f * nose - 0.25f * right + 0.25f * up;
  pLog->FromSeat.push_back((pLog->pSM->Camera()->position.getValue() - seat).length());
}
}  // namespace

using ViewSwitch = TStartedSimulator;

TEST_F(ViewSwitch, SRendersTheShownModelOnlyFromOutsideAndTheCockpitOnlyFromTheSeat) {
  m_pSM->Timer().SetEnabled(false);
  ASSERT_TRUE(m_pSM->IsInside());
  TFrameLog log{m_pSM, {}};
  SoCallback* pLogger = new SoCallback;
  pLogger->setCallback(LogFrame, &log);
  m_pSM->Root()->insertChild(pLogger, 0);
  for (int round = 0; round < 2; ++round) {
    for (bool inside : {false, true}) {
      int key = 'C';
      // The second time the outside camera is left standing still.
      if (inside && round == 1) m_pSM->FormKeyDown(key, 0);
      for (int i = 0; i < 6; ++i) m_pSM->Tick(0.008);
      log.FromSeat.clear();
      key = 'S';
      m_pSM->FormKeyDown(key, 0);
      ASSERT_EQ(m_pSM->IsInside(), inside);
      ASSERT_FALSE(log.FromSeat.empty());
      // Outside the model is shown and the eye stands metres away; inside it sits on the seat.
      for (float d : log.FromSeat) {
        if (inside) EXPECT_LT(d, 0.01f) << "round " << round << ": the cockpit's first frame off the seat";
        else EXPECT_GT(d, 2.0f) << "round " << round << ": the shown model seen from the seat";
      }
    }
  }
  m_pSM->Root()->removeChild(pLogger);
}
