// The wind rose draws nothing outside itself: with it on, views that hold no
// part of the ring render exactly as with it off.
#include <Inventor/nodes/SoPerspectiveCamera.h>

#include <QImage>

#include "StartedSimulator.h"
#include "aircraft/Aircrafts.h"
#include "shell/TFormRenderer.h"
#include "shell/TViewHandler.h"

namespace {
QImage Rendered(TSceneManager* pSM) {
  pSM->Renderer()->Render();
  pSM->Renderer()->Render();
  return pSM->Renderer()->GetFrame()->Image().copy();
}
}  // namespace

using WindRoseRender = TStartedSimulator;

TEST_F(WindRoseRender, NothingOfTheRoseShowsInViewsThatHoldNoPartOfIt) {
  m_pSM->Timer().SetEnabled(false);
  int key = 'S';
  m_pSM->FormKeyDown(key, 0);
  ASSERT_FALSE(m_pSM->IsInside());
  m_pSM->ViewHandler()->SetTracking(false);
  const SbVec3f p = m_pSM->Airplane()->GetPosition();
  // The ring lies level around the aircraft, 500 m out, its labels under 70 m tall.
  const struct { const char* what; SbVec3f eye, target, up; } views[] = {
      {"straight up from the aircraft", p + SbVec3f(0, 0, 2), p + SbVec3f(0, 0, 100), SbVec3f(0, 1, 0)},
      {"outward from beyond the S sphere", p + SbVec3f(0, -700, 40), p + SbVec3f(0, -1700, 40), SbVec3f(0, 0, 1)},
      {"down on the aircraft from low", p + SbVec3f(0, 0, 60), p, SbVec3f(0, 1, 0)},
  };
  for (const auto& v : views) {
    m_pSM->Camera()->position.setValue(v.eye);
    m_pSM->Camera()->pointAt(v.target, v.up);
    ASSERT_FALSE(m_pSM->Airplane()->IsWindRoseVisible());
    const QImage without = Rendered(m_pSM);
    key = 'D';
    m_pSM->FormKeyDown(key, 0);
    ASSERT_TRUE(m_pSM->Airplane()->IsWindRoseVisible());
    m_pSM->Airplane()->SetPosition(p);  // the ring joins the aircraft, as on the next tick
    const QImage with = Rendered(m_pSM);
    m_pSM->FormKeyDown(key, 0);
    int changed = 0;
    for (int y = 0; y < with.height(); ++y)
      for (int x = 0; x < with.width(); ++x) changed += with.pixel(x, y) != without.pixel(x, y);
    EXPECT_EQ(changed, 0) << v.what;
  }
}

TEST_F(WindRoseRender, SpheresTintTheViewTheirPaleGreenNotGrey) {
  m_pSM->Timer().SetEnabled(false);
  int key = 'S';
  m_pSM->FormKeyDown(key, 0);
  m_pSM->ViewHandler()->SetTracking(false);
  const SbVec3f p = m_pSM->Airplane()->GetPosition();
  // The N sphere (0, 500) seen against the sky from a little below it.
  m_pSM->Camera()->position.setValue(p + SbVec3f(0, 470, -5));
  m_pSM->Camera()->pointAt(p + SbVec3f(0, 500, 0), SbVec3f(0, 0, 1));
  const QImage without = Rendered(m_pSM);
  key = 'D';
  m_pSM->FormKeyDown(key, 0);
  m_pSM->Airplane()->SetPosition(p);
  const QImage with = Rendered(m_pSM);
  const QColor a = without.pixelColor(without.width() / 2, without.height() / 2);
  const QColor b = with.pixelColor(with.width() / 2, with.height() / 2);
  // Three quarters see-through: the sky stays, shifted toward green and never darkened.
  EXPECT_GT(b.green(), a.green() + 5) << a.name().toStdString() << " -> " << b.name().toStdString();
  EXPECT_GE(b.green() - a.green(), b.red() - a.red());
  EXPECT_GE(b.green() - a.green(), b.blue() - a.blue());
}
