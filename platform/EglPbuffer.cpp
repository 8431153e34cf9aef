#include "platform/EglPbuffer.h"

#include <EGL/eglext.h>

namespace {

// One display for the whole run, initialised on first use.
EGLDisplay SurfacelessDisplay() {
  static EGLDisplay s_Display = EGL_NO_DISPLAY;
  if (s_Display != EGL_NO_DISPLAY) return s_Display;
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) return EGL_NO_DISPLAY;
  EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) return EGL_NO_DISPLAY;
  s_Display = d;
  return d;
}

}  // namespace

bool CreateEglPbuffer(int width, int height, TagEglPbuffer& out) {
  EGLDisplay d = SurfacelessDisplay();
  if (d == EGL_NO_DISPLAY) return false;
  const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                  EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 24,
                                  EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint n = 0;
  if (!eglChooseConfig(d, configAttribs, &config, 1, &n) || n < 1) return false;
  const EGLint surfAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  EGLSurface surf = eglCreatePbufferSurface(d, config, surfAttribs);
  if (surf == EGL_NO_SURFACE) return false;
  eglBindAPI(EGL_OPENGL_API);
  EGLContext ctx = eglCreateContext(d, config, EGL_NO_CONTEXT, nullptr);
  if (ctx == EGL_NO_CONTEXT) {
    eglDestroySurface(d, surf);
    return false;
  }
  out.Display = d;
  out.Surface = surf;
  out.Context = ctx;
  return true;
}
