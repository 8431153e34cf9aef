// The aircraft as the program draws it, from the built archive.
#include <gtest/gtest.h>

#include <Inventor/SbLinear.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>

#include <algorithm>
#include <vector>

#include "StartedSimulator.h"
#include "aircraft/Aircrafts.h"
#include "shell/TFormRenderer.h"
#include "shell/TSceneManager.h"
#include "shell/TViewHandler.h"

namespace {
class AircraftLook : public TStartedSimulator {
 protected:
  void SetUp() override {
    TStartedSimulator::SetUp();
    m_pSM->Timer().SetEnabled(false);
  }

  // Median brightness (sum of red, green and blue) of the frame at model points
  // that fall inside it; -1 when none does.
  int Brightness(const std::vector<SbVec3f>& points) {
    TBitmap* pFrame = m_pSM->Renderer()->GetFrame();
    const int w = pFrame->Width(), h = pFrame->Height();
    const SbViewVolume volume = m_pSM->Camera()->getViewVolume(float(w) / float(h));
    const SbVec3f p = m_pSM->Airplane()->GetPosition();
    SbVec3f nose, right, up;
    m_pSM->Airplane()->GetAxes(nose, right, up);
    std::vector<int> seen;
    for (const SbVec3f& m : points) {
      // model frame: nose along -X, right wing +Y, top +Z
      SbVec3f screen;
      volume.projectToScreen(p - m[0] * nose + m[1] * right + m[2] * up, screen);
      const int x = int(screen[0] * w), y = int((1.0f - screen[1]) * h);
      if (x < 0 || y < 0 || x >= w || y >= h) continue;
      const TColor c = pFrame->Pixel(x, y);
      seen.push_back(GetRValue(c) + GetGValue(c) + GetBValue(c));
    }
    if (seen.empty()) return -1;
    std::nth_element(seen.begin(), seen.begin() + seen.size() / 2, seen.end());
    return seen[seen.size() / 2];
  }
};

// Points on the upper skin: the fuselage's top behind the wing, and each wing's
// top at a third of its chord from the strut to the aileron.
std::vector<SbVec3f> Roof() {
  std::vector<SbVec3f> pts;
  for (float x = 1.4f; x <= 2.6f; x += 0.1f) pts.emplace_back(x, 0.0f, 0.42f - 0.126f * (x - 1.25f));
  return pts;
}

std::vector<SbVec3f> WingTop(float side) {
  std::vector<SbVec3f> pts;
  for (float y = 2.2f; y <= 4.2f; y += 0.1f) {
    const float z = 0.4338f + 0.0494f * (y - 1.96f) + 0.06f;
    for (float x : {-0.15f, 0.0f, 0.15f}) pts.emplace_back(x, side * y, z);
  }
  return pts;
}
}  // namespace

// By night the scene has one light high above the far +X side and a dim
// ambient; from behind and above, wing tops and the fuselage's top face it
// alike. A face wound inward is lit from behind and shows almost black.
TEST_F(AircraftLook, WingTopsAreLitLikeTheRoofInTheOutsideViewAtNight) {
  m_pSM->SetNight();
  m_pSM->SetInside(false);
  m_pSM->ViewHandler()->SetView(3, 2.0f);
  m_pSM->ViewHandler()->UpdateCamera(m_pSM->Camera(), m_pSM->Airplane());
  ASSERT_TRUE(m_pSM->Renderer()->Render());
  const int roof = Brightness(Roof());
  ASSERT_GT(roof, 150) << "the fuselage's top is not seen lit";
  for (float side : {-1.0f, 1.0f}) {
    SCOPED_TRACE(side < 0 ? "left wing" : "right wing");
    const int wing = Brightness(WingTop(side));
    EXPECT_GT(wing, roof * 7 / 10) << "roof " << roof;
  }
}
