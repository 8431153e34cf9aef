// The 3-D view's read-back: what it uses on a context, and that every way of
// reading gives the same frame in the window's pixel layout.
#include <gtest/gtest.h>

#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoCube.h>
#include <Inventor/nodes/SoLightModel.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <cstring>
#include <vector>

#include "platform/CoinSystem.h"
#include "platform/OffscreenView.h"

TEST(OffscreenView, ReadBackFollowsTheVersionAndExtensionsTheContextReports) {
  struct TagCase {
    const char* Version;
    const char* Extensions;
    bool PixelBuffer, Bgra;
  };
  const TagCase cases[] = {
      {"4.5 (Compatibility Profile) Mesa 22.3.6", "", true, true},
      {"4.6.0 NVIDIA 535.129.03", nullptr, true, true},
      {"2.1 Mesa 7.0.4", "", true, true},
      {"10.0", "", true, true},
      {"2.0", "GL_ARB_texture_float GL_ARB_pixel_buffer_object", true, true},
      {"1.5", "GL_EXT_pixel_buffer_object", true, true},
      {"2.0", "GL_ARB_pixel_buffer_object_extra", false, true},
      {"2.0 ATI", "GL_ARB_vertex_buffer_object", false, true},
      {"1.4", "GL_ARB_pixel_buffer_object", false, true},
      {"1.2.1", "", false, true},
      {"1.1 Mesa", "GL_EXT_bgra", false, false},
      {"OpenGL ES 3.2", "", false, false},
      {nullptr, nullptr, false, false},
  };
  for (const TagCase& c : cases) {
    const TagReadBack r = ReadBackFor(c.Version, c.Extensions);
    EXPECT_EQ(r.PixelBuffer, c.PixelBuffer) << (c.Version ? c.Version : "null") << " / " << (c.Extensions ? c.Extensions : "null");
    EXPECT_EQ(r.Bgra, c.Bgra) << (c.Version ? c.Version : "null");
  }
}

// A known colour on the left half and the background on the right, read back
// with the pixel buffer, without it, and without BGRA reads.
TEST(OffscreenView, EveryReadBackGivesTheSameFrameInTheWindowsLayout) {
  ASSERT_TRUE(InitCoinSystem());
  const int w = 40, h = 30;
  SoSeparator* scene = new SoSeparator;
  scene->ref();
  SoOrthographicCamera* cam = new SoOrthographicCamera;
  cam->height = 2;
  cam->aspectRatio = float(w) / h;
  cam->position.setValue(1, 0, 5);  // the cube's right face on the middle column
  scene->addChild(cam);
  SoLightModel* unlit = new SoLightModel;
  unlit->model = SoLightModel::BASE_COLOR;
  scene->addChild(unlit);
  SoBaseColor* colour = new SoBaseColor;
  colour->rgb.setValue(1.0f, 0.5f, 0.0f);
  scene->addChild(colour);
  SoCube* cube = new SoCube;
  cube->width = 2;
  cube->height = 4;
  scene->addChild(cube);

  TOffscreenView view(w, h);
  ASSERT_TRUE(view.Ok());
  EXPECT_TRUE(view.ReadBack().PixelBuffer) << "Mesa offers pixel buffers";
  EXPECT_TRUE(view.ReadBack().Bgra);
  view.SetBackgroundColor(SbColor(0.0f, 0.0f, 1.0f));
  const TagReadBack limits[] = {{true, true}, {false, true}, {false, false}};
  std::vector<std::vector<uint8_t>> frames;
  for (const TagReadBack& limit : limits) {
    view.LimitReadBack(limit);
    EXPECT_EQ(view.ReadBack().PixelBuffer, limit.PixelBuffer);
    EXPECT_EQ(view.ReadBack().Bgra, limit.Bgra);
    ASSERT_TRUE(view.Start(scene));
    const uint8_t* p = view.MapPixels();
    ASSERT_NE(p, nullptr);
    frames.emplace_back(p, p + size_t(w) * h * 4);
    view.UnmapPixels();
  }
  // 32-bit pixels, alpha highest and blue lowest: the cube orange, the background blue, both opaque.
  auto pixel = [&](const std::vector<uint8_t>& f, int x, int y) {
    uint32_t v;
    std::memcpy(&v, &f[(size_t(y) * w + x) * 4], 4);
    return v;
  };
  const uint32_t orange = pixel(frames[0], 5, 15), blue = pixel(frames[0], 35, 15);
  EXPECT_EQ(orange & 0xFFFF00FFu, 0xFFFF0000u) << std::hex << orange;
  EXPECT_NEAR(double((orange >> 8) & 0xFF), 127.5, 1.0) << std::hex << orange;
  EXPECT_EQ(blue, 0xFF0000FFu) << std::hex << blue;
  for (size_t i = 1; i < frames.size(); ++i) EXPECT_TRUE(frames[i] == frames[0]) << "read-back " << i;
  scene->unref();
}
