#include "platform/OffscreenView.h"
#include "platform/EglPbuffer.h"

#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoGLCacheContextElement.h>
#include <Inventor/nodes/SoNode.h>

struct TOffscreenContext {
  EGLDisplay Display = EGL_NO_DISPLAY;
  EGLSurface Surface = EGL_NO_SURFACE;
  EGLContext Context = EGL_NO_CONTEXT;
};

namespace {

TOffscreenContext* CreateContext(int width, int height) {
  TagEglPbuffer pb;
  if (!CreateEglPbuffer(width, height, pb)) return nullptr;
  auto* c = new TOffscreenContext;
  c->Display = pb.Display;
  c->Surface = pb.Surface;
  c->Context = pb.Context;
  return c;
}

}  // namespace

TOffscreenView::TOffscreenView(int width, int height)
    : m_nWidth(width), m_nHeight(height), m_Viewport(short(width), short(height)), m_BkColor(0, 0, 0) {
  m_pContext = CreateContext(width, height);
  if (!m_pContext || !MakeCurrent()) return;
  glGenBuffers(1, &m_nPbo);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, m_nPbo);
  glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(width) * height * 4, nullptr, GL_STREAM_READ);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  m_pAction = new SoGLRenderAction(m_Viewport);
  m_pAction->setCacheContext(SoGLCacheContextElement::getUniqueCacheContext());
}

TOffscreenView::~TOffscreenView() {
  delete m_pAction;
  if (!m_pContext) return;
  if (MakeCurrent()) {
    if (m_bMapped) UnmapPixels();
    glDeleteBuffers(1, &m_nPbo);
  }
  eglMakeCurrent(m_pContext->Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(m_pContext->Display, m_pContext->Context);
  eglDestroySurface(m_pContext->Display, m_pContext->Surface);
  delete m_pContext;
}

// Other off-screen renderers of the scene library make their own context
// current and put the previous one back, so this one is usually current still.
bool TOffscreenView::MakeCurrent() {
  if (!m_pContext) return false;
  if (eglGetCurrentContext() == m_pContext->Context && eglGetCurrentSurface(EGL_DRAW) == m_pContext->Surface)
    return true;
  eglBindAPI(EGL_OPENGL_API);
  return eglMakeCurrent(m_pContext->Display, m_pContext->Surface, m_pContext->Surface, m_pContext->Context);
}

bool TOffscreenView::Start(SoNode* pRoot) {
  if (!pRoot || !m_pAction || !MakeCurrent()) return false;
  if (m_bMapped) UnmapPixels();
  glEnable(GL_DEPTH_TEST);
  glViewport(0, 0, m_nWidth, m_nHeight);
  // Alpha 1: the window takes the frame as opaque.
  glClearColor(m_BkColor[0], m_BkColor[1], m_BkColor[2], 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  m_pAction->setViewportRegion(m_Viewport);
  m_pAction->apply(pRoot);
  // The rasteriser's threads finish the frame on their own from here; reading
  // the pixels would wait for them, so that waits for MapPixels.
  glFlush();
  m_bPending = true;
  return true;
}

const uint8_t* TOffscreenView::MapPixels() {
  if (!m_bPending || !MakeCurrent()) return nullptr;
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, m_nPbo);
  glReadPixels(0, 0, m_nWidth, m_nHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
  const void* p = glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  m_bPending = false;
  m_bMapped = p != nullptr;
  return static_cast<const uint8_t*>(p);
}

void TOffscreenView::UnmapPixels() {
  if (!m_bMapped || !MakeCurrent()) return;
  glBindBuffer(GL_PIXEL_PACK_BUFFER, m_nPbo);
  glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  m_bMapped = false;
}
