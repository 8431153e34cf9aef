#pragma once
// An EGL pbuffer context made without any display server (Mesa's surfaceless
// platform), RGBA8 with a 24-bit depth buffer and the compatibility profile,
// so immediate-mode drawing works. Shared by every off-screen renderer.
#include <EGL/egl.h>

struct TagEglPbuffer {
  EGLDisplay Display = EGL_NO_DISPLAY;
  EGLSurface Surface = EGL_NO_SURFACE;
  EGLContext Context = EGL_NO_CONTEXT;
};

// Fills `out` and returns true, or returns false with nothing left to release.
bool CreateEglPbuffer(int width, int height, TagEglPbuffer& out);
