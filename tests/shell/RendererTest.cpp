#include <gtest/gtest.h>

#include <Inventor/nodes/SoSeparator.h>

#include <memory>
#include <vector>

#include "platform/CoinSystem.h"
#include "shell/TFormRenderer.h"

namespace {
class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(InitCoinSystem()); }
};

const TColor kSkyBlue = RGBColor(144, 189, 236);
}  // namespace

TEST_F(RendererTest, BandsSplitTheFrameAndTheLastTakesTheRest) {
  TFormRendererMT r(nullptr, 64, 190);
  r.FormCreate();
  int next = 0;
  for (int i = 0; i < MAXRENDERTHREADS; ++i) {
    EXPECT_EQ(r.Band(i)->m_nFirstRow, next);
    EXPECT_EQ(r.Band(i)->m_nRows, i < 7 ? 23 : 29) << "band " << i;
    next += r.Band(i)->m_nRows;
  }
  EXPECT_EQ(next, 190);
}

TEST_F(RendererTest, ConversionFlipsRowsAndSwapsRedAndBlue) {
  const int w = 3, h = 2;
  // Bottom row first: the bottom row is pure red, the top row pure blue.
  std::vector<unsigned char> buffer = {255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255};
  TBitmap frame(w, h, pf24bit);
  ConvertRows(buffer.data(), w, h, 0, h, &frame);
  EXPECT_EQ(frame.Pixel(0, 0), clBlue);  // the window's top row is the buffer's last row
  EXPECT_EQ(frame.Pixel(2, 1), clRed);
  EXPECT_EQ(frame.ScanLine(1)[2], 255);  // scan lines hold blue, green, red
  EXPECT_EQ(frame.ScanLine(1)[0], 0);
}

TEST_F(RendererTest, EmptySceneRendersSkyBlueAtTheFrameSize) {
  TFormRendererMT r(nullptr, 256, 192);
  r.FormCreate();
  r.SetBounds(0, 0, 1024, 768);
  r.SetStretch(true);
  r.Render();
  TBitmap* frame = r.GetFrame();
  ASSERT_EQ(frame->Width(), 256);
  ASSERT_EQ(frame->Height(), 192);
  for (auto xy : {std::pair<int, int>{0, 0}, {128, 96}, {255, 191}}) EXPECT_EQ(frame->Pixel(xy.first, xy.second), kSkyBlue);
  // Stretched over the whole window.
  TBitmap shown = r.Grab();
  EXPECT_EQ(shown.Pixel(1023, 767), kSkyBlue);
  EXPECT_EQ(shown.Pixel(512, 700), kSkyBlue);
}

TEST_F(RendererTest, BackgroundColourTakesEffectOnTheNextRender) {
  TFormRendererMT r(nullptr, 64, 48);
  r.FormCreate();
  r.SetBackgroundColor(SbColor(0, 0, 0));
  r.Render();
  EXPECT_EQ(r.GetFrame()->Pixel(10, 10), clBlack);
}

TEST_F(RendererTest, WithoutStretchOnlyTheTopLeftIsPainted) {
  TFormRendererMT r(nullptr, 64, 48);
  r.FormCreate();
  r.SetColor(clBlack);
  r.SetBounds(0, 0, 200, 100);
  r.Render();
  TBitmap shown = r.Grab();
  EXPECT_EQ(shown.Pixel(10, 10), kSkyBlue);
  EXPECT_EQ(shown.Pixel(150, 80), clBlack);
}

TEST_F(RendererTest, OverlayLinesKeepTheirTextAndPrintOnlyWhenShown) {
  TFormRendererMT r(nullptr, 256, 192);
  r.FormCreate();
  r.SetText(0, "WWWWWWWW");
  r.SetText(-1, "bad");
  r.SetText(5, "bad");
  EXPECT_EQ(r.Text(0), "WWWWWWWW");
  for (int i = 1; i < 5; ++i) EXPECT_EQ(r.Text(i), "");
  r.SetBounds(0, 0, 256, 192);
  auto redPixels = [&] {
    int n = 0;
    TBitmap shown = r.Grab();
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 120; ++x) n += GetRValue(shown.Pixel(x, y)) > 200 && GetBValue(shown.Pixel(x, y)) < 100;
    return n;
  };
  r.Render();
  EXPECT_EQ(redPixels(), 0);
  r.SetShowText(true);
  r.Render();
  EXPECT_GT(redPixels(), 20);
}

TEST(RendererDeathTest, AFrameLowerThanEightRowsIsRefused) {
  ASSERT_TRUE(InitCoinSystem());
  EXPECT_DEATH(
      {
        TFormRendererMT r(nullptr, 64, 7);
        r.FormCreate();
      },
      "nH > 0, file TFormRenderer");
}
