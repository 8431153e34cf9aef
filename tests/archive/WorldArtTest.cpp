// The generated world art where a fault shows only on screen or in the ear: sprite
// borders, ground textures that meet, runway paint, the radio chatter's band and level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "archive/TSgiRgb.h"

namespace {

std::string AssetsDir() { return BuiltDataDir() + "/../assets"; }

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// SGI textures of the manifest by user id.
std::map<int, std::string> SgiPaths() {
  std::map<int, std::string> paths;
  std::ifstream f(AssetsDir() + "/manifest.txt");
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string word, path;
    int chunk = 0, user = 0;
    if (in >> word && word == "sgi" && in >> chunk >> user >> path) paths[user] = AssetsDir() + "/" + path;
  }
  return paths;
}

// RGBA pixels, top row first.
struct TImage {
  int nWidth = 0, nHeight = 0;
  std::vector<uint8_t> Px;
  const uint8_t* At(int x, int y) const { return &Px[size_t((y * nWidth + x) * 4)]; }
};

TImage LoadTexture(int userId) {
  static const std::map<int, std::string> paths = SgiPaths();
  TImage img;
  auto it = paths.find(userId);
  if (it == paths.end()) return img;
  std::vector<uint8_t> file = ReadFile(it->second);
  int w = 0, h = 0, ch = 0;
  uint8_t* px = TSgiRgb::LoadFromBuffer(file.data(), int(file.size()), w, h, ch);
  if (!px) return img;
  img.nWidth = w;
  img.nHeight = h;
  img.Px.resize(size_t(w * h * 4));
  for (int y = 0; y < h; ++y)  // the decoder gives the bottom row first
    std::copy(px + size_t((h - 1 - y) * w * 4), px + size_t((h - y) * w * 4), img.Px.begin() + size_t(y * w * 4));
  delete[] px;
  return img;
}

int Luma(const uint8_t* p) { return (p[0] * 3 + p[1] * 6 + p[2]) / 10; }

}  // namespace

TEST(WorldArt, SpritesAreClearAtTheirBordersAndAroundTheCloud) {
  // A sprite's quad is much larger than what it shows: any alpha left at its rim or
  // hazed over its rectangle shows as a dirty box against the sky.
  for (int id : {5551, 5552, 5610, 5620, 5710, 5720, 5730, 5740, 5750, 5760}) {
    TImage img = LoadTexture(id);
    ASSERT_GT(img.nWidth, 0) << id;
    for (int x = 0; x < img.nWidth; ++x)
      for (int y : {0, img.nHeight - 1}) ASSERT_EQ(img.At(x, y)[3], 0) << id << " at " << x << "," << y;
    for (int y = 0; y < img.nHeight; ++y)
      for (int x : {0, img.nWidth - 1}) ASSERT_EQ(img.At(x, y)[3], 0) << id << " at " << x << "," << y;
  }
  const int kReach = 12;  // px: how far a cloud's soft edge may fade out
  for (int id : {5551, 5552}) {
    TImage img = LoadTexture(id);
    int faint = 0;
    for (int y = 0; y < img.nHeight; ++y)
      for (int x = 0; x < img.nWidth; ++x) {
        if (img.At(x, y)[3] == 0) continue;
        bool nearCloud = false;
        for (int dy = -kReach; dy <= kReach && !nearCloud; ++dy)
          for (int dx = -kReach; dx <= kReach && !nearCloud; ++dx) {
            int u = x + dx, v = y + dy;
            nearCloud = u >= 0 && v >= 0 && u < img.nWidth && v < img.nHeight && img.At(u, v)[3] >= 128;
          }
        if (!nearCloud) ++faint;
      }
    EXPECT_EQ(faint, 0) << id << ": pixels with alpha far from any cloud";
  }
}

TEST(WorldArt, GroundTexturesMeetWhicheverTwoAreNeighbours) {
  // The terrain lays any texture beside any other, so roads and water may cross a
  // texture's edge only at the same fixed points on opposite edges.
  auto linear = [](const uint8_t* p) {
    int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
    bool road = hi - lo < 24 && Luma(p) > 90;
    bool water = p[2] > p[0] + 30 && p[2] >= p[1];
    return road || water;
  };
  for (int id = 5421; id <= 5442; ++id) {
    TImage img = LoadTexture(id);
    ASSERT_GT(img.nWidth, 0) << id;
    ASSERT_EQ(img.nWidth, img.nHeight) << id;
    const int n = img.nWidth;
    // edge k: left, right, top, bottom; pixel i along it
    auto edge = [&](int k, int i) { return k == 0 ? img.At(0, i) : k == 1 ? img.At(n - 1, i) : k == 2 ? img.At(i, 0) : img.At(i, n - 1); };
    std::vector<std::vector<bool>> found(4, std::vector<bool>(size_t(n)));
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < n; ++i) {
        found[size_t(k)][size_t(i)] = linear(edge(k, i));
        if (found[size_t(k)][size_t(i)]) {
          EXPECT_LE(std::abs(2 * i + 1 - n), 8) << id << ": something linear leaves edge " << k << " at " << i;
        }
      }
    EXPECT_TRUE(found[0] == found[1]) << id << ": left and right edges differ";
    EXPECT_TRUE(found[2] == found[3]) << id << ": top and bottom edges differ";
    EXPECT_TRUE(found[0][size_t(n / 2)] && found[2][size_t(n / 2)]) << id << ": no road at the edges' middles";
  }
}

TEST(WorldArt, RunwayMarkingsKeepClearOfTheEdgeStripes) {
  // Scanning in from either side: asphalt, the edge stripe, then at least a metre of
  // asphalt before any other paint, except on a line painted right across the runway.
  const double kWidthM = 45.0, kStripeM = 0.9, kClearM = 1.0;
  for (int id : {5821, 5850, 5833, 5840, 5832, 5831}) {
    TImage img = LoadTexture(id);
    ASSERT_GT(img.nWidth, 0) << id;
    const double pxPerM = img.nWidth / kWidthM;
    const int maxStripe = int(std::ceil(kStripeM * pxPerM)) + 1, clear = int(std::ceil(kClearM * pxPerM));
    int stripeRows = 0;
    for (int y = 0; y < img.nHeight; ++y) {
      int painted = 0;
      for (int x = 0; x < img.nWidth; ++x) painted += Luma(img.At(x, y)) > 150;
      if (painted > img.nWidth * 8 / 10) continue;  // a transverse line
      for (int side : {0, 1}) {
        auto paint = [&](int i) { return Luma(img.At(side ? img.nWidth - 1 - i : i, y)) > 150; };
        int i = 0;
        while (i < img.nWidth / 2 && !paint(i)) ++i;
        int start = i;
        while (i < img.nWidth / 2 && paint(i)) ++i;
        ASSERT_LE(i - start, maxStripe) << id << " row " << y << " side " << side << ": paint merges with the stripe";
        for (int k = 0; k < clear; ++k)
          ASSERT_FALSE(paint(i + k)) << id << " row " << y << " side " << side << ": paint within a metre of the stripe";
        stripeRows += i > start;
      }
    }
    EXPECT_GT(stripeRows, img.nHeight) << id << ": no edge stripes";
  }
}

namespace {

void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    std::complex<double> w(std::cos(-2 * M_PI / double(len)), std::sin(-2 * M_PI / double(len)));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> z(1.0, 0.0);
      for (size_t k = 0; k < len / 2; ++k, z *= w) {
        std::complex<double> u = a[i + k], v = a[i + k + len / 2] * z;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

}  // namespace

TEST(WorldArt, RadioChatterIsABandLimitedUnclippedCallOfTwoToFiveSeconds) {
  const int kRate = 22050, kFrame = 1024;
  for (int k = 1; k <= 60; ++k) {
    char name[64];
    snprintf(name, sizeof name, "/resources/SND_CHATTER_%02d.wav", k);
    std::vector<uint8_t> b = ReadFile(AssetsDir() + name);
    ASSERT_GT(b.size(), 44u) << name;
    ASSERT_EQ(b[34], 8) << name;  // 8-bit unsigned samples from byte 44 on
    const size_t n = size_t(b[40] | (b[41] << 8) | (b[42] << 16) | (uint32_t(b[43]) << 24));
    ASSERT_LE(44 + n, b.size()) << name;
    const double seconds = double(n) / kRate;
    EXPECT_GE(seconds, 2.0) << name;
    EXPECT_LE(seconds, 5.0) << name;
    int peak = 0;
    double mean = 0;
    for (size_t i = 0; i < n; ++i) {
      peak = std::max(peak, std::abs(int(b[44 + i]) - 128));
      mean += b[44 + i];
    }
    mean /= double(n);
    EXPECT_LT(peak, 114) << name << ": peaks reach 90 % of full scale";
    // share of the power below 250 Hz and above 3.5 kHz, Hann-windowed frames
    double total = 0, low = 0, high = 0;
    std::vector<std::complex<double>> f(kFrame);
    for (size_t s = 0; s + kFrame <= n; s += kFrame / 2) {
      for (int i = 0; i < kFrame; ++i)
        f[size_t(i)] = (b[44 + s + size_t(i)] - mean) * (0.5 - 0.5 * std::cos(2 * M_PI * i / kFrame));
      Fft(f);
      for (int i = 1; i < kFrame / 2; ++i) {
        double p = std::norm(f[size_t(i)]), hz = double(i) * kRate / kFrame;
        total += p;
        low += hz < 250 ? p : 0;
        high += hz > 3500 ? p : 0;
      }
    }
    ASSERT_GT(total, 0) << name;
    EXPECT_LT(low / total, 0.02) << name;
    EXPECT_LT(high / total, 0.005) << name;
  }
}
