#include "platform/OffscreenView.h"
#include "platform/EglPbuffer.h"
#include "platform/WordList.h"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoGLCacheContextElement.h>
#include <Inventor/nodes/SoNode.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace {

// The buffer-object calls are not in OpenGL 1.1: a driver hands them out by name.
struct TagBufferCalls {
  PFNGLGENBUFFERSPROC Gen;
  PFNGLDELETEBUFFERSPROC Delete;
  PFNGLBINDBUFFERPROC Bind;
  PFNGLBUFFERDATAPROC Data;
  PFNGLMAPBUFFERPROC Map;
  PFNGLUNMAPBUFFERPROC Unmap;
  bool Ok() const { return Gen && Delete && Bind && Data && Map && Unmap; }
};

const TagBufferCalls& BufferCalls() {
  static const TagBufferCalls s_Calls = {
      reinterpret_cast<PFNGLGENBUFFERSPROC>(eglGetProcAddress("glGenBuffers")),
      reinterpret_cast<PFNGLDELETEBUFFERSPROC>(eglGetProcAddress("glDeleteBuffers")),
      reinterpret_cast<PFNGLBINDBUFFERPROC>(eglGetProcAddress("glBindBuffer")),
      reinterpret_cast<PFNGLBUFFERDATAPROC>(eglGetProcAddress("glBufferData")),
      reinterpret_cast<PFNGLMAPBUFFERPROC>(eglGetProcAddress("glMapBuffer")),
      reinterpret_cast<PFNGLUNMAPBUFFERPROC>(eglGetProcAddress("glUnmapBuffer"))};
  return s_Calls;
}

// Red, green, blue, alpha bytes to the window's 32-bit pixels (alpha highest, blue lowest).
void ToWindowOrder(uint8_t* p, size_t nPixels) {
  for (size_t i = 0; i < nPixels; ++i, p += 4) {
    const uint32_t v = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    std::memcpy(p, &v, 4);
  }
}

}  // namespace

TagReadBack ReadBackFor(const char* pVersion, const char* pExtensions) {
  int major = 0, minor = 0;
  if (pVersion && std::sscanf(pVersion, "%d.%d", &major, &minor) != 2) major = minor = 0;
  const auto version = std::make_pair(major, minor);
  TagReadBack r;
  r.Bgra = version >= std::make_pair(1, 2);
  r.PixelBuffer = version >= std::make_pair(2, 1) ||
                  (version >= std::make_pair(1, 5) && (HasWord(pExtensions, "GL_ARB_pixel_buffer_object") ||
                                                       HasWord(pExtensions, "GL_EXT_pixel_buffer_object")));
  return r;
}

TOffscreenView::TOffscreenView(int width, int height)
    : m_nWidth(width), m_nHeight(height), m_Viewport(short(width), short(height)), m_BkColor(0, 0, 0) {
  m_pContext = new TagEglPbuffer;
  if (!CreateEglPbuffer(width, height, *m_pContext)) {
    delete m_pContext;
    m_pContext = nullptr;
    return;
  }
  if (!MakeCurrent()) return;
  m_ReadBack = ReadBackFor(reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                           reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
  LimitReadBack(m_ReadBack);
  m_pAction = new SoGLRenderAction(m_Viewport);
  m_pAction->setCacheContext(SoGLCacheContextElement::getUniqueCacheContext());
}

TOffscreenView::~TOffscreenView() {
  delete m_pAction;
  if (!m_pContext) return;
  if (MakeCurrent()) {
    if (m_bMapped) UnmapPixels();
    ReleasePixelBuffer();
  }
  DestroyEglPbuffer(*m_pContext);
  delete m_pContext;
}

// Other off-screen renderers of the scene library make their own context
// current and put the previous one back, so this one is usually current still.
bool TOffscreenView::MakeCurrent() {
  if (!m_pContext) return false;
  if (eglGetCurrentContext() == m_pContext->Context && eglGetCurrentSurface(EGL_DRAW) == m_pContext->Surface)
    return true;
  return MakeEglPbufferCurrent(*m_pContext);
}

void TOffscreenView::LimitReadBack(const TagReadBack& limit) {
  if (!MakeCurrent()) return;
  if (m_bMapped) UnmapPixels();
  m_ReadBack.Bgra = m_ReadBack.Bgra && limit.Bgra;
  // The mapped buffer is handed out as it is: only in the window's order.
  m_ReadBack.PixelBuffer = m_ReadBack.PixelBuffer && limit.PixelBuffer && m_ReadBack.Bgra && BufferCalls().Ok();
  const size_t nBytes = size_t(m_nWidth) * size_t(m_nHeight) * 4;
  if (m_ReadBack.PixelBuffer) {
    if (m_nPbo) return;
    const TagBufferCalls& gl = BufferCalls();
    gl.Gen(1, &m_nPbo);
    gl.Bind(GL_PIXEL_PACK_BUFFER, m_nPbo);
    gl.Data(GL_PIXEL_PACK_BUFFER, GLsizeiptr(nBytes), nullptr, GL_STREAM_READ);
    gl.Bind(GL_PIXEL_PACK_BUFFER, 0);
    m_Pixels.clear();
    m_Pixels.shrink_to_fit();
  } else {
    ReleasePixelBuffer();
    m_Pixels.resize(nBytes);
  }
}

void TOffscreenView::ReleasePixelBuffer() {
  if (!m_nPbo) return;
  BufferCalls().Delete(1, &m_nPbo);
  m_nPbo = 0;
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
  m_bPending = false;
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  if (m_nPbo) {
    const TagBufferCalls& gl = BufferCalls();
    gl.Bind(GL_PIXEL_PACK_BUFFER, m_nPbo);
    glReadPixels(0, 0, m_nWidth, m_nHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    const void* p = gl.Map(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY);
    gl.Bind(GL_PIXEL_PACK_BUFFER, 0);
    m_bMapped = p != nullptr;
    return static_cast<const uint8_t*>(p);
  }
  if (m_ReadBack.Bgra) {
    glReadPixels(0, 0, m_nWidth, m_nHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, m_Pixels.data());
  } else {
    glReadPixels(0, 0, m_nWidth, m_nHeight, GL_RGBA, GL_UNSIGNED_BYTE, m_Pixels.data());
    ToWindowOrder(m_Pixels.data(), m_Pixels.size() / 4);
  }
  return m_Pixels.data();
}

void TOffscreenView::UnmapPixels() {
  if (!m_bMapped || !MakeCurrent()) return;
  const TagBufferCalls& gl = BufferCalls();
  gl.Bind(GL_PIXEL_PACK_BUFFER, m_nPbo);
  gl.Unmap(GL_PIXEL_PACK_BUFFER);
  gl.Bind(GL_PIXEL_PACK_BUFFER, 0);
  m_bMapped = false;
}
