// The 3-D view's read-back: what it uses on a context, what it asks the
// driver for, and that every way of reading gives the same frame in the
// window's pixel layout.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoCube.h>
#include <Inventor/nodes/SoLightModel.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTranslation.h>
#include <dlfcn.h>

#include <cstring>
#include <vector>

#include "platform/CoinSystem.h"
#include "platform/OffscreenView.h"

namespace {
// The pixel formats every read-back of this program asked the driver for.
std::vector<GLenum> g_ReadFormats;
}  // namespace

// Stands in front of the driver's glReadPixels for the whole test program:
// notes the format asked for, then reads as the driver does.
extern "C" void APIENTRY glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                                      void* pixels) {
  using TReadPixels = void(APIENTRY*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
  static const auto s_pDriver = reinterpret_cast<TReadPixels>(dlsym(RTLD_NEXT, "glReadPixels"));
  g_ReadFormats.push_back(format);
  s_pDriver(x, y, width, height, format, type, pixels);
}

TEST(OffscreenView, ReadBackFollowsTheVersionAndExtensionsTheContextReports) {
  struct TagCase {
    const char* Version;
    const char* Extensions;
    bool Bgra, TopFirst;
  };
  const TagCase cases[] = {
      {"4.5 (Compatibility Profile) Mesa 22.3.6", "GL_ARB_multisample GL_MESA_pack_invert GL_MESA_window_pos", true, true},
      {"4.6.0 NVIDIA 535.129.03", nullptr, true, false},
      {"2.1 Mesa 7.0.4", "GL_MESA_pack_invert", true, true},
      {"10.0", "", true, false},
      {"2.0", "GL_MESA_pack_invert_extra GL_ARB_pixel_buffer_object", true, false},
      {"1.2.1", "", true, false},
      {"1.1 Mesa", "GL_EXT_bgra GL_MESA_pack_invert", false, true},
      {"OpenGL ES 3.2", "GL_MESA_pack_invert", false, false},
      {nullptr, nullptr, false, false},
  };
  for (const TagCase& c : cases) {
    const TagReadBack r = ReadBackFor(c.Version, c.Extensions);
    EXPECT_EQ(r.Bgra, c.Bgra) << (c.Version ? c.Version : "null");
    EXPECT_EQ(r.TopFirst, c.TopFirst) << (c.Version ? c.Version : "null") << " / "
                                      << (c.Extensions ? c.Extensions : "null");
  }
}

// A known colour on the left half and the background on the right, read back
// straight into an image, top row first, and into the view's own memory with
// and without BGRA reads (a context that lacks them is never asked for them).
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
  // The lower half of the picture a shade darker, so rows read upside down show.
  SoSeparator* lower = new SoSeparator;
  SoBaseColor* dark = new SoBaseColor;
  dark->rgb.setValue(0.5f, 0.25f, 0.0f);
  lower->addChild(dark);
  SoTranslation* down = new SoTranslation;
  down->translation.setValue(0.0f, -1.0f, 0.0f);
  lower->addChild(down);
  SoCube* bottom = new SoCube;
  bottom->width = 2;
  bottom->height = 2;
  bottom->depth = 4;  // in front of the first cube
  lower->addChild(bottom);
  scene->addChild(lower);

  const TagReadBack limits[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  std::vector<std::vector<uint8_t>> frames;  // rows top first
  for (const TagReadBack& limit : limits) {
    TOffscreenView view(w, h, limit);
    ASSERT_TRUE(view.Ok());
    EXPECT_EQ(view.ReadBack().Bgra, limit.Bgra) << "Mesa reads BGRA";
    EXPECT_EQ(view.ReadBack().TopFirst, limit.TopFirst) << "Mesa reads top row first";
    EXPECT_EQ(view.ReadsStraight(), limit.Bgra && limit.TopFirst);
    view.SetBackgroundColor(SbColor(0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(view.Start(scene));
    g_ReadFormats.clear();
    std::vector<uint8_t> frame(size_t(w) * h * 4);
    if (view.ReadsStraight()) {
      ASSERT_TRUE(view.ReadInto(frame.data()));
    } else {
      EXPECT_FALSE(view.ReadInto(frame.data())) << "only a view that reads straight reads into an image";
      const uint8_t* p = view.ReadPixels();
      ASSERT_NE(p, nullptr);
      for (int y = 0; y < h; ++y) std::memcpy(&frame[size_t(y) * w * 4], p + size_t(h - 1 - y) * w * 4, size_t(w) * 4);
    }
    EXPECT_FALSE(view.Pending());
    EXPECT_EQ(view.ReadPixels(), nullptr) << "a frame is read back once";
    ASSERT_EQ(g_ReadFormats.size(), 1u);
    EXPECT_EQ(g_ReadFormats[0], GLenum(limit.Bgra ? GL_BGRA : GL_RGBA)) << limit.Bgra << limit.TopFirst;
    frames.push_back(frame);
  }
  // 32-bit pixels, alpha highest and blue lowest: the cube orange above, darker
  // below, the background blue, all opaque.
  auto pixel = [&](const std::vector<uint8_t>& f, int x, int y) {
    uint32_t v;
    std::memcpy(&v, &f[(size_t(y) * w + x) * 4], 4);
    return v;
  };
  const uint32_t orange = pixel(frames[0], 5, 3), darker = pixel(frames[0], 5, h - 4), blue = pixel(frames[0], 35, 15);
  EXPECT_EQ(orange & 0xFFFF00FFu, 0xFFFF0000u) << std::hex << orange;
  EXPECT_NEAR(double((orange >> 8) & 0xFF), 127.5, 1.0) << std::hex << orange;
  EXPECT_NEAR(double((darker >> 16) & 0xFF), 127.5, 1.0) << std::hex << darker;
  EXPECT_EQ(blue, 0xFF0000FFu) << std::hex << blue;
  for (size_t i = 1; i < frames.size(); ++i) EXPECT_TRUE(frames[i] == frames[0]) << "read-back " << i;
  scene->unref();
}
