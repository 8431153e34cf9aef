#pragma once
// A small data archive for the terrain and the landmarks: the 22 ground
// textures and a height map in list 5400, and each landmark model as a shape
// list whose only node is an Info named after its list ("Model3210").
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "TestSupport.h"

class TDataBanker;
class TBitmap;

typedef std::vector<uint8_t> TBytes;

// An 8-bit palettised BMP whose pixel (x, y), y = 0 the top row, has the red
// reds[y * width + x]; green and blue differ from red so a mix-up shows.
TBytes MakePaletteBmp(int nWidth, int nHeight, const std::vector<uint8_t>& reds);
// The same picture decoded the way the data banker decodes it.
std::unique_ptr<TBitmap> DecodePicture(const TBytes& bmp);

const int TERRAIN_TEXTURES = 22;
// Every landmark model the scenery asks for.
const std::vector<int>& LandmarkModels();

// Writes the archive and makes it the global data banker for its lifetime.
class TSceneryArchive {
 public:
  TSceneryArchive(const TBytes& heightMap, const std::vector<int>& models = LandmarkModels());
  ~TSceneryArchive();
  bool Ok() const { return !m_Path.empty(); }

 private:
  TTempDir m_Dir;
  std::string m_Path;
  std::unique_ptr<TDataBanker> m_pBanker;
  TDataBanker* m_pPrev;
};

// The landmark tests' frame: the scene library for the suite; for each test
// the archive over a flat 2 x 2 height map and a referenced empty root.
class TLandmarkTest : public TSceneTest {
 protected:
  void SetUp() override;

  std::unique_ptr<TSceneryArchive> m_pArchive;
};
