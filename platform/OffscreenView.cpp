#include "platform/OffscreenView.h"
#include "platform/EglChoice.h"
#include "platform/EglPbuffer.h"
#include "platform/RasteriserThreads.h"
#include "platform/WordList.h"

#include <EGL/egl.h>
// The fence calls are OpenGL 3.2's, which the GL library exports.
#define GL_GLEXT_PROTOTYPES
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

// llvmpipe bins a frame into one of its scenes: it takes the first finished
// scene on its list, or makes a new one when all are busy, and a scene that
// finished but was not taken again still names the buffers it drew into. The
// driver renders a texture's mipmaps itself, so once the scene library has
// made a texture (as it first draws it) such a scene may name that texture,
// and every later bind of it counts as a read of a picture still being drawn:
// the driver flushes and waits for the rasteriser in the middle of the frame,
// about 5 ms of every High frame. Tiny scenes flushed in a row, each taking
// the next scene while the ones before are busy, have it take its scenes again.
// A run reaches only as far as the scenes before it stay busy, so it is
// repeated: at High one tiny scene left 320 ms/s of waiting, two left none,
// eight leave room for a driver that made more scenes; a run every 8th to
// 32nd frame kept the waits away, every 64th let some back (textures are made
// only when something is first seen). Only a rasteriser on the CPU needs it.
const int kSceneCycleFrames = 8;
const int kTinyScenesPerCycle = 8;

// The frame's own clear follows: the pixel these clear is drawn anew.
void CycleDriverScenes() {
  const bool bScissor = glIsEnabled(GL_SCISSOR_TEST);
  GLint box[4];
  glGetIntegerv(GL_SCISSOR_BOX, box);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 1, 1);
  for (int i = 0; i < kTinyScenesPerCycle; ++i) {
    glClear(GL_COLOR_BUFFER_BIT);
    glFlush();
  }
  glScissor(box[0], box[1], box[2], box[3]);
  if (!bScissor) glDisable(GL_SCISSOR_TEST);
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
  TagReadBack r;
  r.Bgra = std::make_pair(major, minor) >= std::make_pair(1, 2);
  r.TopFirst = major > 0 && HasWord(pExtensions, "GL_MESA_pack_invert");
  r.Fence = std::make_pair(major, minor) >= std::make_pair(3, 2) || (major > 0 && HasWord(pExtensions, "GL_ARB_sync"));
  r.Overlap = r.Fence;
  return r;
}

// Target 1 and the context that reads a frame while the drawing context has
// the next one drawn on the other target. The next frame is handed to the
// rasteriser only after the read: the driver's read of a target waits for the
// last frame handed to it by any context, so reading before the hand-over
// waits for the frame read, and not for the one after it too. The drawing
// context does not flush when the reading one is made current (else the
// switch would hand the next frame over first).
struct TOffscreenView::TagOverlap {
  EGLSurface Second = EGL_NO_SURFACE;
  EGLContext Reader = EGL_NO_CONTEXT;
};

TOffscreenView::TOffscreenView(int width, int height, const TagReadBack& limit)
    : m_nWidth(width), m_nHeight(height), m_Viewport(short(width), short(height)), m_BkColor(0, 0, 0) {
  m_pContext = new TagEglPbuffer;
  if (!CreateEglPbuffer(width, height, *m_pContext, limit.Overlap)) {
    delete m_pContext;
    m_pContext = nullptr;
    return;
  }
  if (!MakeCurrent()) return;
  m_ReadBack = ReadBackFor(reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                           reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
  m_ReadBack.Bgra = m_ReadBack.Bgra && limit.Bgra;
  m_ReadBack.TopFirst = m_ReadBack.TopFirst && limit.TopFirst;
  m_ReadBack.Fence = m_ReadBack.Fence && limit.Fence;
  GLint release = GL_CONTEXT_RELEASE_BEHAVIOR_FLUSH;
  if (limit.Overlap) glGetIntegerv(GL_CONTEXT_RELEASE_BEHAVIOR, &release);
  m_ReadBack.Overlap = m_ReadBack.Overlap && m_ReadBack.Fence && limit.Overlap && release == GL_NONE;
  if (m_ReadBack.Overlap) {
    m_pOverlap = new TagOverlap;
    if (!CreateEglSurfaceLike(*m_pContext, width, height, m_pOverlap->Second) ||
        !CreateEglContextLike(*m_pContext, m_pOverlap->Reader)) {
      if (m_pOverlap->Second != EGL_NO_SURFACE) eglDestroySurface(m_pContext->Display, m_pOverlap->Second);
      delete m_pOverlap;
      m_pOverlap = nullptr;
      m_ReadBack.Overlap = false;
    }
  }
  m_Frames = TFramesInFlight(m_pOverlap ? 2 : 1, m_ReadBack.Fence);
  const char* pRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  m_bCycleScenes = pRenderer && IsSoftwareRenderer(pRenderer);
  // The driver's workers exist once a context does, one set for all of them;
  // left alone where they could not be given the ordinary policy back.
  if (m_bCycleScenes && MayLeaveIdle()) m_RasteriserThreads = RasteriserThreads();
  if (!ReadsStraight()) m_Pixels.resize(size_t(width) * size_t(height) * 4);
  m_pAction = new SoGLRenderAction(m_Viewport);
  m_pAction->setCacheContext(SoGLCacheContextElement::getUniqueCacheContext());
}

TOffscreenView::~TOffscreenView() {
  delete m_pAction;
  if (!m_pContext) return;
  if (MakeCurrent())
    for (int i = 0; i < m_Frames.Queued(); ++i) DropFence(m_Frames.Frame(i).Fence);
  if (m_pOverlap) {
    eglMakeCurrent(m_pContext->Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(m_pContext->Display, m_pOverlap->Reader);
    eglDestroySurface(m_pContext->Display, m_pOverlap->Second);
    delete m_pOverlap;
  }
  DestroyEglPbuffer(*m_pContext);
  delete m_pContext;
}

// Other off-screen renderers of the scene library make their own context
// current and put the previous one back, so this one is usually current still.
bool TOffscreenView::MakeCurrent() {
  if (!m_pContext) return false;
  const EGLSurface s = m_Frames.DrawTarget() == 1 && m_pOverlap ? m_pOverlap->Second : m_pContext->Surface;
  if (eglGetCurrentContext() == m_pContext->Context && eglGetCurrentSurface(EGL_DRAW) == s &&
      eglGetCurrentSurface(EGL_READ) == s)
    return true;
  eglBindAPI(EGL_OPENGL_API);
  if (eglMakeCurrent(m_pContext->Display, s, s, m_pContext->Context) == EGL_TRUE) return true;
  m_bLost = true;
  return false;
}

bool TOffscreenView::Start(SoNode* pRoot) {
  if (!pRoot || !m_pAction || !m_pContext) return false;
  if (m_Frames.MustDrawOver()) {
    // Every target holds a frame: the newest is drawn over.
    if (!MakeCurrent()) return false;
    DropFence(m_Frames.DropNewest().Fence);
  }
  m_Frames.DrawOn(m_Frames.NextTarget());
  if (!MakeCurrent()) return false;
  glEnable(GL_DEPTH_TEST);
  glViewport(0, 0, m_nWidth, m_nHeight);
  // Alpha 1: the window takes the frame as opaque.
  glClearColor(m_BkColor[0], m_BkColor[1], m_BkColor[2], 1.0f);
  if (m_nFrames++ % kSceneCycleFrames == 0 && m_bCycleScenes) CycleDriverScenes();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  m_pAction->setViewportRegion(m_Viewport);
  // While the scene pass runs the workers, still drawing the frame before,
  // take only a core it leaves idle: on as many cores as workers the ticks'
  // thread would wait for one. Idle all the time, they starve whenever other
  // programs share the cores.
  SetThreadsIdle(m_RasteriserThreads, true);
  m_pAction->apply(pRoot);
  SetThreadsIdle(m_RasteriserThreads, false);
  // Behind a pending frame the new one waits for that one's read.
  if (m_Frames.Idle()) m_Frames.DrawnAlone(Flush());
  else m_Frames.DrawnHeld();
  return true;
}

// The rasteriser's threads finish the frame on their own from here; reading
// the pixels would wait for them, so that waits until the fence says so.
void* TOffscreenView::Flush() {
  // A fence does not take the vertices still buffered with it: flushed first.
  glFlush();
  void* fence = m_ReadBack.Fence ? glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0) : nullptr;
  glFlush();
  return fence;
}

bool TOffscreenView::Done() {
  if (m_Frames.Idle()) return false;
  void* fence = m_Frames.Oldest().Fence;
  if (!fence) return true;
  // A context that cannot be made current gives no answer: Lost says so.
  if (!MakeCurrent()) return false;
  return glClientWaitSync(static_cast<GLsync>(fence), 0, 0) != GL_TIMEOUT_EXPIRED;
}

void TOffscreenView::DropFence(void* fence) {
  if (fence) glDeleteSync(static_cast<GLsync>(fence));
}

bool TOffscreenView::BeginRead() {
  if (m_Frames.Idle() || !MakeCurrent()) return false;
  const TFramesInFlight::TagFrame f = m_Frames.BeginRead();
  if (f.Target == m_Frames.DrawTarget()) {
    // The drawing context's own target: reading waits for the frame itself.
    DropFence(f.Fence);
    return true;
  }
  // This frame went to the rasteriser before the one after it was started.
  if (f.Fence) glClientWaitSync(static_cast<GLsync>(f.Fence), 0, GL_TIMEOUT_IGNORED);
  DropFence(f.Fence);
  const EGLSurface s = f.Target == 1 ? m_pOverlap->Second : m_pContext->Surface;
  m_bReaderCurrent = eglMakeCurrent(m_pContext->Display, s, s, m_pOverlap->Reader) == EGL_TRUE;
  if (m_bReaderCurrent) return true;
  // No reading context: the drawing context reads, waiting for the next frame too.
  if (m_Frames.NewestHeld()) m_Frames.HandedOver(Flush());
  m_Frames.DrawingContextReads(f.Target);
  return MakeCurrent();
}

// The drawing context is current again, and hands over a frame held behind
// the one read; where it cannot be made current the read stays open (Lost).
void TOffscreenView::EndRead() {
  m_bReaderCurrent = false;
  if (!MakeCurrent()) return;
  if (m_Frames.NewestHeld()) m_Frames.HandedOver(Flush());
  m_Frames.EndRead();
}

void TOffscreenView::ReadRows(uint8_t* pOut, unsigned format, unsigned type, bool bTopFirst) {
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  if (bTopFirst) glPixelStorei(GL_PACK_INVERT_MESA, GL_TRUE);
  glReadPixels(0, 0, m_nWidth, m_nHeight, format, type, pOut);
  if (bTopFirst) glPixelStorei(GL_PACK_INVERT_MESA, GL_FALSE);
}

bool TOffscreenView::ReadInto(uint8_t* pTop) {
  if (m_Frames.Idle() || !ReadsStraight() || !pTop || !BeginRead()) return false;
  ReadRows(pTop, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, true);
  EndRead();
  return true;
}

const uint8_t* TOffscreenView::ReadPixels() {
  if (m_Frames.Idle() || !BeginRead()) return nullptr;
  m_Pixels.resize(size_t(m_nWidth) * size_t(m_nHeight) * 4);
  if (m_ReadBack.Bgra) {
    ReadRows(m_Pixels.data(), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false);
  } else {
    ReadRows(m_Pixels.data(), GL_RGBA, GL_UNSIGNED_BYTE, false);
    ToWindowOrder(m_Pixels.data(), m_Pixels.size() / 4);
  }
  EndRead();
  return m_Pixels.data();
}
