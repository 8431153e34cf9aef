// The generated assets: every list and item the system asks for, in the right form.
#include <gtest/gtest.h>

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTexture2.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

// The assets folder is a sibling of the built data directory.
std::string AssetsDir() { return BuiltDataDir() + "/../assets"; }

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t o) {
  // The top byte is widened to uint32_t before shifting, so a byte of 0x80 or more cannot overflow
  // int.
  return b[o] | (b[o + 1] << 8) | (b[o + 2] << 16) | (uint32_t(b[o + 3]) << 24);
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t o) { return uint16_t(b[o] | (b[o + 1] << 8)); }
// SGI headers are big-endian, unlike BMP and WAV.
uint16_t Be16(const std::vector<uint8_t>& b, size_t o) { return uint16_t((b[o] << 8) | b[o + 1]); }

struct TItem {
  std::string Kind;  // bmp, wav, sgi, scene, raw
  std::string Path;
};

// list id -> (list type, item id or user id or name -> item)
struct TManifest {
  std::map<int, int> Types;
  std::map<int, std::map<std::string, TItem>> Items;
};

TManifest ReadManifest() {
  TManifest m;
  std::ifstream f(AssetsDir() + "/manifest.txt");
  std::string line;
  // Items listed before any "list" line are filed under list -1.
  int list = -1;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string word;
    // Blank lines and lines whose first word starts with '#' are skipped.
    if (!(in >> word) || word[0] == '#') continue;
    if (word == "list") {
      int type = 0;
      in >> list >> type;
      m.Types[list] = type;
      continue;
    }
    std::string key, path;
    // An "sgi" line carries an extra chunk word before its key. A "raw" line carries width, height
    // and components between key and path. Any other kind gives just key and path.
    if (word == "sgi") {
      std::string chunk;
      in >> chunk >> key >> path;
    } else if (word == "raw") {
      std::string w, h, c;
      in >> key >> w >> h >> c >> path;
    } else {
      in >> key >> path;
    }
    // A repeated key in the same list overwrites the earlier item.
    m.Items[list][key] = {word, AssetsDir() + "/" + path};
  }
  return m;
}

const TManifest& Manifest() {
  // The manifest is read once and shared by every test.
  static const TManifest m = ReadManifest();
  return m;
}

const TItem* Find(int list, int id) {
  auto l = Manifest().Items.find(list);
  if (l == Manifest().Items.end()) return nullptr;
  // Items are keyed by text, so the id is looked up as its decimal string.
  auto i = l->second.find(std::to_string(id));
  return i == l->second.end() ? nullptr : &i->second;
}

struct TExpect {
  int nList;
  std::vector<int> Ids;
  const char* Kind;
  // A size of 0 skips that dimension's check.
  int nWidth, nHeight;  // 0: any size
};

const std::vector<TExpect>& Expected() {
  static const std::vector<TExpect> e = {
      {1100, {1110, 1120, 1130}, "bmp", 116, 116},
      {1200, {1210, 1220, 1230, 1240}, "bmp", 116, 116},
      {1300, {1330}, "bmp", 80, 44},
      {1300, {1320}, "bmp", 0, 44},
      {1400, {1410, 1430, 1440, 1450}, "bmp", 116, 116},
      {1400, {1420}, "bmp", 0, 0},
      {1500, {1510, 1520, 1530}, "bmp", 116, 116},
      {1600, {1610, 1620}, "bmp", 116, 116},
      {1700, {1710, 1720, 1730, 1740}, "bmp", 116, 116},
      {1800, {1810, 1820, 1830, 1840}, "bmp", 116, 116},
      {1850, {1855, 1860, 1865}, "bmp", 116, 116},
      {1850, {1870, 1875, 1880, 1885}, "bmp", 0, 0},
      {2000, {2210, 2220, 2230, 2240}, "wav", 0, 0},
      {5400, {5410}, "bmp", 0, 0},
      {5500, {5510, 5520}, "sgi", 0, 0},
      {5550, {5551, 5552}, "sgi", 0, 0},
      {5600, {5610, 5620}, "sgi", 0, 0},
      {5700, {5710, 5720, 5730, 5740, 5750, 5760}, "sgi", 0, 0},
      {5800, {5821, 5850, 5833, 5840, 5832, 5831}, "sgi", 0, 0},
      {5900, {5907, 5925}, "sgi", 0, 0},
  };
  return e;
}

// Each shape list holds its scene as item list + 1; for example, 3310 holds 3311.
const std::vector<int> kShapeLists = {3110, 3115, 3120, 3125, 3210, 3220, 3225, 3230,
                                      3235, 3310, 3320, 3330, 3340, 3350, 3360, 3370};

}  // namespace

TEST(Assets, ManifestHoldsEveryListAndItemOfTheRightKind) {
  ASSERT_FALSE(Manifest().Types.empty()) << "no manifest in " << AssetsDir();
  // The manifest must declare exactly 33 lists.
  EXPECT_EQ(Manifest().Types.size(), 33u);
  for (const auto& e : Expected())
    for (int id : e.Ids) {
      const TItem* item = Find(e.nList, id);
      ASSERT_NE(item, nullptr) << e.nList << "/" << id;
      EXPECT_EQ(item->Kind, e.Kind) << e.nList << "/" << id;
      EXPECT_FALSE(ReadFile(item->Path).empty()) << item->Path;
    }
  // The height-map list also holds the 22 SGI items from 5421 to 5442.
  for (int id = 5421; id <= 5442; ++id) {
    const TItem* item = Find(5400, id);
    ASSERT_NE(item, nullptr) << id;
    EXPECT_EQ(item->Kind, "sgi");
  }
  for (int list : kShapeLists) {
    EXPECT_EQ(Manifest().Types.at(list), 1) << list;
    const TItem* scene = Find(list, list + 1);
    ASSERT_NE(scene, nullptr) << list;
    EXPECT_EQ(scene->Kind, "scene");
  }
}

TEST(Assets, GaugeLayersAreSizedBitmapsWithAlpha) {
  for (const auto& e : Expected()) {
    // Only bitmap gauge layers are checked. The 5400 bitmap is the height map and is tested
    // separately.
    if (std::string(e.Kind) != "bmp" || e.nList == 5400) continue;
    for (int id : e.Ids) {
      std::vector<uint8_t> b = ReadFile(Find(e.nList, id)->Path);
      ASSERT_GT(b.size(), 54u);
      // The offsets follow the BMP header: 28 holds the bit count and 14 the size of the info
      // header.
      EXPECT_EQ(Le16(b, 28), 32) << id;           // bits per pixel
      EXPECT_GE(Le32(b, 14), 108u) << id;         // V4 or V5 header with masks
      QImage img;
      ASSERT_TRUE(img.loadFromData(b.data(), int(b.size()), "BMP")) << id;
      EXPECT_TRUE(img.hasAlphaChannel()) << id;
      if (e.nWidth) {
        EXPECT_EQ(img.width(), e.nWidth) << id;
      }
      if (e.nHeight) {
        EXPECT_EQ(img.height(), e.nHeight) << id;
      }
    }
  }
  // The strip must be at least 415 wide. The horizon needs 45 spare pixels on each side of its 116
  // square so it can move.
  QImage strip(QString::fromStdString(Find(1300, 1320)->Path));
  EXPECT_GE(strip.width(), 415);
  QImage horizon(QString::fromStdString(Find(1400, 1420)->Path));
  EXPECT_GE(horizon.width(), 116 + 2 * 45);
  EXPECT_GE(horizon.height(), 116 + 2 * 45);
}

TEST(Assets, DialFacesAreNotTheKeyColour) {
  // Exact black drops out on the panel: a face drawn in it would show the panel through.
  for (auto [list, id] : {std::pair{1500, 1530}, {1200, 1210}, {1600, 1610}, {1800, 1810}, {1850, 1855}}) {
    QImage img(QString::fromStdString(Find(list, id)->Path));
    ASSERT_FALSE(img.isNull());
    // The sample point (58, 80) lies on the vertical centre line of a 116-pixel face, below its
    // middle.
    QColor c = img.pixelColor(58, 80);
    EXPECT_EQ(c.alpha(), 255) << id;
    EXPECT_GT(c.red() + c.green() + c.blue(), 0) << id;
  }
}

TEST(Assets, HeightMapIsPalettisedAndNotFlat) {
  QImage map(QString::fromStdString(Find(5400, 5410)->Path));
  ASSERT_FALSE(map.isNull());
  EXPECT_EQ(map.format(), QImage::Format_Indexed8);
  EXPECT_GE(map.width(), 8);
  EXPECT_GE(map.height(), 8);
  std::set<int> reds;
  for (int y = 0; y < map.height(); ++y)
    for (int x = 0; x < map.width(); ++x) reds.insert(qRed(map.pixel(x, y)));
  // More than four distinct red levels means the map is not flat.
  EXPECT_GT(reds.size(), 4u);
  EXPECT_LE(*reds.rbegin(), 127);  // above 127 reads as a negative byte: a huge amplitude
}

TEST(Assets, TexturesAreSgiFilesWithAlphaWhereTheyAreSeeThrough) {
  struct TCase { int nList; std::vector<int> Ids; bool bAlpha; };
  const std::vector<TCase> cases = {
      {5550, {5551, 5552}, true}, {5600, {5610, 5620}, true},
      {5700, {5710, 5720, 5730, 5740, 5750, 5760}, true},
      {5800, {5821, 5850, 5833, 5840, 5832, 5831}, false}, {5900, {5907, 5925}, false},
      {5500, {5510, 5520}, false}};
  for (const auto& c : cases)
    for (int id : c.Ids) {
      std::vector<uint8_t> b = ReadFile(Find(c.nList, id)->Path);
      ASSERT_GT(b.size(), 512u) << id;
      // The SGI header holds 474 at 0, bytes per channel at 3, width at 6, height at 8 and channel
      // count at 10.
      EXPECT_EQ(Be16(b, 0), 474) << id;
      EXPECT_EQ(b[3], 1) << id;  // one byte per channel
      int channels = Be16(b, 10);
      EXPECT_GE(Be16(b, 6), 8) << id;
      EXPECT_GE(Be16(b, 8), 8) << id;
      // See-through textures need grey plus alpha or RGBA, that is 2 or 4 channels.
      if (c.bAlpha)
        EXPECT_TRUE(channels == 2 || channels == 4) << id;
      else
        EXPECT_GE(channels, 1) << id;
    }
}

TEST(Assets, ModelsParseAndTheBalloonNamesItsTexture) {
  // The scene database must be initialised before SoDB::readAll can parse.
  SoDB::init();
  for (int list : kShapeLists) {
    std::vector<uint8_t> text = ReadFile(Find(list, list + 1)->Path);
    ASSERT_FALSE(text.empty()) << list;
    SoInput in;
    in.setBuffer(text.data(), text.size());
    SoSeparator* root = SoDB::readAll(&in);
    ASSERT_NE(root, nullptr) << list;
    root->ref();
    // The balloon list's scene must name its Texture2 node balloonSkin. The raw item under that
    // key holds 64 by 64 RGB bytes.
    if (list == 3210) {
      SoNode* tex = SoNode::getByName("balloonSkin");
      ASSERT_NE(tex, nullptr);
      EXPECT_TRUE(tex->isOfType(SoTexture2::getClassTypeId()));
      const TItem& raw = Manifest().Items.at(3210).at("balloonSkin");
      EXPECT_EQ(raw.Kind, "raw");
      EXPECT_EQ(ReadFile(raw.Path).size(), 64u * 64u * 3u);
    }
    root->unref();
  }
}

namespace {

std::string ResourcePath(const std::string& name, const char* ext) {
  return AssetsDir() + "/resources/" + name + ext;
}

}  // namespace

TEST(Assets, SoundsArePcmMonoWaves) {
  struct TCase { std::string Path; int nRate, nBits; };
  // The startup sound and the 60 chatter clips are 8-bit, while the four engine loops are 16-bit.
  std::vector<TCase> cases = {{ResourcePath("SND_STARTUP", ".wav"), 22050, 8}};
  for (int k = 1; k <= 60; ++k) {
    char name[32];
    snprintf(name, sizeof name, "SND_CHATTER_%02d", k);
    cases.push_back({ResourcePath(name, ".wav"), 22050, 8});
  }
  for (int id : {2210, 2220, 2230, 2240}) cases.push_back({Find(2000, id)->Path, 22050, 16});
  for (const auto& c : cases) {
    std::vector<uint8_t> b = ReadFile(c.Path);
    ASSERT_GT(b.size(), 44u) << c.Path;
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF") << c.Path;
    EXPECT_EQ(Le16(b, 20), 1) << c.Path;   // PCM
    EXPECT_EQ(Le16(b, 22), 1) << c.Path;   // mono
    EXPECT_EQ(Le32(b, 24), uint32_t(c.nRate)) << c.Path;
    EXPECT_EQ(Le16(b, 34), c.nBits) << c.Path;
    // The data size must exceed rate / 4 bytes, which for 22050 Hz is 5512 bytes.
    EXPECT_GT(Le32(b, 40), uint32_t(c.nRate / 4)) << c.Path;  // a quarter second at least
  }
}

TEST(Assets, EngineLoopsJoinWithoutAClick) {
  for (int id : {2210, 2220, 2230, 2240}) {
    std::vector<uint8_t> b = ReadFile(Find(2000, id)->Path);
    // Sixteen-bit mono samples take two bytes each, so the count is half the data size.
    size_t n = Le32(b, 40) / 2;
    auto sample = [&](size_t i) { return int16_t(Le16(b, 44 + 2 * i)); };
    // The firings make steps of their own; a click at the join would stand out
    // above all of them, so at least a few steps inside the loop are as large.
    const int join = std::abs(sample(0) - sample(n - 1));
    int asLarge = 0;
    for (size_t i = 2; i + 1 < n; ++i)  // the steps next to the join are its own
      if (std::abs(sample(i) - sample(i - 1)) >= join) ++asLarge;
    EXPECT_GE(asLarge, 4) << id << ": join step " << join;
  }
}

TEST(Assets, SplashPicturesAre640By400TrueColour) {
  for (int k = 1; k <= 10; ++k) {
    char name[32];
    snprintf(name, sizeof name, "BMP_SPLASH_%02d", k);
    std::vector<uint8_t> b = ReadFile(ResourcePath(name, ".bmp"));
    ASSERT_GT(b.size(), 54u) << name;
    // Width sits at 18 and height at 22, read as signed values.
    EXPECT_EQ(int32_t(Le32(b, 18)), 640) << name;
    EXPECT_EQ(int32_t(Le32(b, 22)), 400) << name;
    EXPECT_EQ(Le16(b, 28), 24) << name;
  }
  QImage icon(QString::fromStdString(ResourcePath("ICON_CRV44", ".ico")));
  EXPECT_FALSE(icon.isNull());
}

TEST(Assets, PanelIsSeeThroughOnlyInItsWindscreenAndPanelUnderEveryInstrument) {
  std::vector<uint8_t> b = ReadFile(ResourcePath("MainPanelC172", ".bmp"));
  ASSERT_GT(b.size(), 54u);
  EXPECT_EQ(Le16(b, 28), 24);
  QImage img;
  ASSERT_TRUE(img.loadFromData(b.data(), int(b.size()), "BMP"));
  ASSERT_EQ(img.width(), 1024);
  ASSERT_EQ(img.height(), 768);
  // Fuchsia marks the see-through area of the panel.
  const QRgb fuchsia = qRgb(255, 0, 255);
  int count = 0, lastRow = -1;
  for (int y = 0; y < 768; ++y)
    for (int x = 0; x < 1024; ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) == (fuchsia & 0xFFFFFF)) {
        ++count;
        lastRow = y;
      }
  // The see-through area must be larger than 100000 pixels, and none of it may lie below row 498.
  EXPECT_GT(count, 100000);
  EXPECT_LE(lastRow, 498);
  // Each box is x, y, width, height: eight 116-pixel instrument squares and one 80 by 44 box.
  // Every pixel inside them must not be fuchsia.
  const int boxes[][4] = {{299, 272, 116, 116}, {431, 270, 116, 116}, {559, 270, 116, 116},
                          {695, 272, 116, 116}, {299, 400, 116, 116}, {431, 400, 116, 116},
                          {561, 400, 116, 116}, {695, 400, 116, 116}, {787, 152, 80, 44}};
  for (const auto& r : boxes)
    for (int y = r[1]; y < r[1] + r[3]; ++y)
      for (int x = r[0]; x < r[0] + r[2]; ++x)
        ASSERT_NE(img.pixel(x, y) & 0xFFFFFF, fuchsia & 0xFFFFFF) << x << "," << y;
}
