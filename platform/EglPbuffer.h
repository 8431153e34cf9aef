#pragma once
// The program's OpenGL: one EGL display chosen at start for the whole run
// (see EglChoice.h), and pbuffer contexts on it, RGBA8 with a 24-bit depth
// buffer and the compatibility profile, so immediate-mode drawing works.
// Every off-screen renderer, the 3-D view's and the scene library's, makes its
// context here.
#include <EGL/egl.h>

#include <string>

#include "platform/EglChoice.h"

struct TagEglPbuffer {
  EGLDisplay Display = EGL_NO_DISPLAY;
  EGLSurface Surface = EGL_NO_SURFACE;
  EGLContext Context = EGL_NO_CONTEXT;
};

// Chooses the display on the first call (a path forced by kEglPathVariable is
// the only one tried) and prints the start-up line on standard error. False
// when no path gave a context; pError then gets the reasons, a line per path.
bool OpenEglDisplay(std::string* pError = nullptr);

// Fills `out` on the program's display and returns true, or returns false
// with nothing left to release.
bool CreateEglPbuffer(int width, int height, TagEglPbuffer& out);
bool MakeEglPbufferCurrent(const TagEglPbuffer& pb);
// Releases the context (no longer current) and its surface; `pb` is left empty.
void DestroyEglPbuffer(TagEglPbuffer& pb);
