#include "platform/CoinSystem.h"
#include "platform/EglPbuffer.h"

#include <EGL/egl.h>
#include <Inventor/C/glue/gl.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoInteraction.h>
#include <Inventor/errors/SoDebugError.h>
#include <Inventor/nodekits/SoNodeKit.h>
#include <Inventor/sensors/SoSensorManager.h>

#include <QObject>
#include <QTimer>
#include <cstring>

namespace {

// Coin reads the record it is handed as its own 88-byte GLX record (the pbuffer
// flag at offset 64 when it sizes a renderer): those bytes stay zero, "no pbuffer".
const size_t kCoinGlxRecordSize = 88;

// One pbuffer context per off-screen renderer of the scene library, and the
// context it stood in for while current.
struct TEglContext {
  unsigned char CoinGlxRecord[kCoinGlxRecordSize] = {};
  TagEglPbuffer Pbuffer;
  EGLDisplay PrevDisplay = EGL_NO_DISPLAY;
  EGLSurface PrevDraw = EGL_NO_SURFACE;
  EGLSurface PrevRead = EGL_NO_SURFACE;
  EGLContext PrevContext = EGL_NO_CONTEXT;
};

void* CreateOffscreen(unsigned int width, unsigned int height) {
  auto* c = new TEglContext;
  if (CreateEglPbuffer(int(width), int(height), c->Pbuffer)) return c;
  delete c;
  return nullptr;
}

SbBool MakeCurrent(void* p) {
  auto* c = static_cast<TEglContext*>(p);
  if (!c) return FALSE;
  c->PrevDisplay = eglGetCurrentDisplay();
  c->PrevDraw = eglGetCurrentSurface(EGL_DRAW);
  c->PrevRead = eglGetCurrentSurface(EGL_READ);
  c->PrevContext = eglGetCurrentContext();
  return MakeEglPbufferCurrent(c->Pbuffer) ? TRUE : FALSE;
}

void Reinstate(void* p) {
  auto* c = static_cast<TEglContext*>(p);
  if (!c) return;
  if (c->PrevContext != EGL_NO_CONTEXT && c->PrevDisplay != EGL_NO_DISPLAY)
    eglMakeCurrent(c->PrevDisplay, c->PrevDraw, c->PrevRead, c->PrevContext);
  else
    eglMakeCurrent(c->Pbuffer.Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void Destruct(void* p) {
  auto* c = static_cast<TEglContext*>(p);
  if (!c) return;
  DestroyEglPbuffer(c->Pbuffer);
  delete c;
}

// The GLX probes Coin makes before the callbacks take over are harmless.
void DebugErrorHandler(const SoError* error, void*) {
  const char* text = error->getDebugString().getString();
  if (std::strstr(text, "glxglue_isdirect")) return;
  std::fprintf(stderr, "%s\n", text);
}

bool s_bInitialised = false;
bool s_bOk = false;
std::string s_Error;
QTimer* s_pPump = nullptr;

}  // namespace

bool InitCoinSystem(std::string* pError) {
  if (!s_bInitialised) {
    s_bInitialised = true;
    static cc_glglue_offscreen_cb_functions callbacks = {CreateOffscreen, MakeCurrent, Reinstate, Destruct};
    cc_glglue_context_set_offscreen_cb_functions(&callbacks);
    SoDB::init();
    SoNodeKit::init();
    SoInteraction::init();
    SoDebugError::setHandlerCallback(DebugErrorHandler, nullptr);
    // The display is chosen here, once, for every renderer of the run.
    s_bOk = OpenEglDisplay(&s_Error);
  }
  if (!s_bOk && pError) *pError = s_Error;
  return s_bOk;
}

void PumpCoinQueues() {
  SoSensorManager* sm = SoDB::getSensorManager();
  sm->processTimerQueue();
  sm->processDelayQueue(TRUE);
}

void StartCoinPump() {
  if (s_pPump) return;
  s_pPump = new QTimer;
  s_pPump->setInterval(10);
  QObject::connect(s_pPump, &QTimer::timeout, [] { PumpCoinQueues(); });
  s_pPump->start();
}
