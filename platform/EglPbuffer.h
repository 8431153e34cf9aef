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
// with nothing left to release. bKeepOnRelease: where the display can, the
// context does not flush when another context is made current (it then
// reports GL_NONE for GL_CONTEXT_RELEASE_BEHAVIOR).
bool CreateEglPbuffer(int width, int height, TagEglPbuffer& out, bool bKeepOnRelease = false);
bool MakeEglPbufferCurrent(const TagEglPbuffer& pb);
// Another pbuffer surface like pb's, for pb's context to draw into in turns.
// False with nothing made.
bool CreateEglSurfaceLike(const TagEglPbuffer& pb, int width, int height, EGLSurface& out);
// A context of its own on pb's display, to read pb's surfaces while pb's
// context goes on drawing. False with nothing made.
bool CreateEglContextLike(const TagEglPbuffer& pb, EGLContext& out);
// Releases the context (no longer current) and its surface; `pb` is left empty.
void DestroyEglPbuffer(TagEglPbuffer& pb);
