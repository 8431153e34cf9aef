#pragma once
// A small data archive with the light textures, the runway tiles and the two
// designators, each a 2 x 2 image whose red byte tells its user id, made the
// global data banker (with the light textures loaded) for its lifetime.
#include <memory>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "TestSupport.h"

class SoTexture2;
class TDataBanker;

class TRunwayArchive {
 public:
  // designators: the user ids written into list 5900.
  explicit TRunwayArchive(const std::vector<int>& designators = {5907, 5925});
  ~TRunwayArchive();
  bool IsOpen() const { return m_pBanker != nullptr; }

 private:
  TTempDir m_Dir;
  std::unique_ptr<TDataBanker> m_pBanker;
  TDataBanker* m_pPrev;
};

// The user id whose image a texture node of the fixture shows, or -1.
int FixtureUserId(SoTexture2* pTex);

// A scenery test over the runway's fixture archive.
class TRunwayTest : public TSceneTest {
 protected:
  void SetUp() override {
    m_pArchive.reset(new TRunwayArchive);
    ASSERT_TRUE(m_pArchive->IsOpen());
    TSceneTest::SetUp();
  }
  void TearDown() override {
    TSceneTest::TearDown();
    m_pArchive.reset();
  }

  std::unique_ptr<TRunwayArchive> m_pArchive;
};
