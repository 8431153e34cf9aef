#include "SceneFixture.h"

#include <Inventor/nodes/SoSeparator.h>

#include "platform/CoinSystem.h"

void TSceneTest::SetUpTestSuite() { InitCoinSystem(); }

void TSceneTest::SetUp() {
  m_pRoot = new SoSeparator;
  m_pRoot->ref();
}

void TSceneTest::TearDown() {
  if (m_pRoot) m_pRoot->unref();
}
