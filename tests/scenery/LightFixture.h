#pragma once
// A small data archive holding the six light textures, each a 2 x 2 image of
// one colour, and the data banker over it for the light tests.
#include <Inventor/SbColor.h>

#include <cstdint>
#include <memory>
#include <string>

#include "SceneFixture.h"
#include "TestSupport.h"

class SoSeparator;
class TDataBanker;
class TFixedLight;
class TLight;

struct TagTexel {
  uint8_t r, g, b;
};

// The colour of the texture of each light type in the fixture archive.
TagTexel FixtureTexel(int type);

// Writes the archive (light textures of the given user ids from firstId up to
// lastId) and makes it the global data banker for the fixture's lifetime.
class TLightArchive {
 public:
  explicit TLightArchive(int lastId = 5760);
  ~TLightArchive();
  const std::string& Path() const { return m_Path; }

 private:
  TTempDir m_Dir;
  std::string m_Path;
  std::unique_ptr<TDataBanker> m_pBanker;
  TDataBanker* m_pPrev;
};

// The light tests' frame: the scene library, the archive and the light
// textures for the suite, and a referenced empty root for each test.
class TLightSceneTest : public TSceneTest {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  // A separator under the root in a frame lifted 0.5 m, as under the runway.
  SoSeparator* AddRunwayFrame();

  static TLightArchive* s_pArchive;
};

// Whether the next frame draws the light, as its sprite or its outline: its
// batch is reached and shows it at the scene library's time as it stands.
bool IsDrawn(const TDrawnNodes& drawn, const TLight* pLight);
// How many of a fixed light's three sprites the next frame draws.
int DrawnSprites(const TDrawnNodes& drawn, const TFixedLight* pLight);
