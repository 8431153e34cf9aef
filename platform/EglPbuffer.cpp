/*
 * Implements the prober with real EGL calls, reaching the device and platform extensions through
 * eglGetProcAddress, and runs the choice once per process, keeping the chosen display and config
 * in a function-local static. Every pbuffer, extra surface and extra context is then made on that
 * display with that one config, so they are compatible with each other. Probing makes a context
 * current only briefly and puts back whatever was current before.
 */
#include "platform/EglPbuffer.h"
#include "platform/WordList.h"

#include <EGL/eglext.h>
#include <GL/gl.h>

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// One pbuffer-capable config with 8 bits per RGBA channel, a 24-bit depth buffer and desktop
// OpenGL (not ES) rendering.
const EGLint kConfigAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                 EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 24,
                                 EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
// More devices than any machine has; a driver's count is not trusted beyond it.
const EGLint kMaxDevices = 32;

// eglGetError returns and clears the thread's last error, so this must follow the failing call
// directly. The table relies on the EGL codes running consecutively from EGL_SUCCESS to
// EGL_CONTEXT_LOST in this order; any other code is printed in hex.
std::string EglErrorText() {
  static const char* const kNames[] = {"EGL_SUCCESS", "EGL_NOT_INITIALIZED", "EGL_BAD_ACCESS", "EGL_BAD_ALLOC",
                                       "EGL_BAD_ATTRIBUTE", "EGL_BAD_CONFIG", "EGL_BAD_CONTEXT",
                                       "EGL_BAD_CURRENT_SURFACE", "EGL_BAD_DISPLAY", "EGL_BAD_MATCH",
                                       "EGL_BAD_NATIVE_PIXMAP", "EGL_BAD_NATIVE_WINDOW", "EGL_BAD_PARAMETER",
                                       "EGL_BAD_SURFACE", "EGL_CONTEXT_LOST"};
  const EGLint e = eglGetError();
  if (e >= EGL_SUCCESS && e <= EGL_CONTEXT_LOST) return kNames[e - EGL_SUCCESS];
  char text[32];
  std::snprintf(text, sizeof text, "errore EGL 0x%04X", unsigned(e));
  return text;
}

bool ClientHas(const char* extension) { return HasWord(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), extension); }

template <class F>
F Proc(const char* name) {
  return reinterpret_cast<F>(eglGetProcAddress(name));
}

std::string GLString(GLenum name) {
  const GLubyte* s = glGetString(name);
  return s ? reinterpret_cast<const char*>(s) : "(nessuno)";
}

// Makes the surface, then the context; out is written only when both exist, and a failed context
// takes its surface with it, so nothing is left to release on false.
bool MakePbuffer(EGLDisplay d, EGLConfig config, int width, int height, TagEglPbuffer& out, std::string* pWhy,
                 bool bKeepOnRelease = false) {
  const EGLint surfAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  EGLSurface surf = eglCreatePbufferSurface(d, config, surfAttribs);
  if (surf == EGL_NO_SURFACE) {
    if (pWhy) *pWhy = "eglCreatePbufferSurface: " + EglErrorText();
    return false;
  }
  // eglCreateContext makes a context of the thread's bound API, which is OpenGL ES unless set.
  eglBindAPI(EGL_OPENGL_API);
  // No-flush release is asked for only when requested and the display lists the extension;
  // otherwise default attributes apply.
  const bool bKeep = bKeepOnRelease && HasWord(eglQueryString(d, EGL_EXTENSIONS), "EGL_KHR_context_flush_control");
  const EGLint keepAttribs[] = {EGL_CONTEXT_RELEASE_BEHAVIOR_KHR, EGL_CONTEXT_RELEASE_BEHAVIOR_NONE_KHR, EGL_NONE};
  EGLContext ctx = eglCreateContext(d, config, EGL_NO_CONTEXT, bKeep ? keepAttribs : nullptr);
  if (ctx == EGL_NO_CONTEXT) {
    if (pWhy) *pWhy = "eglCreateContext: " + EglErrorText();
    eglDestroySurface(d, surf);
    return false;
  }
  out.Display = d;
  out.Surface = surf;
  out.Context = ctx;
  return true;
}

// The EGL calls behind the choice; keeps every display it opened until the
// choice closes it or takes it.
class TEglSystem : public TEglProber {
 public:
  bool ListDevices(std::vector<std::string>& extensions, std::string& why) override {
    auto queryDevices = Proc<PFNEGLQUERYDEVICESEXTPROC>("eglQueryDevicesEXT");
    auto queryString = Proc<PFNEGLQUERYDEVICESTRINGEXTPROC>("eglQueryDeviceStringEXT");
    // Both the entry points and the advertised extension are required, since a non-null address
    // alone does not show the function is supported.
    if (!ClientHas("EGL_EXT_device_enumeration") || !queryDevices || !queryString) {
      why = "EGL non elenca i dispositivi (manca EGL_EXT_device_enumeration)";
      return false;
    }
    EGLint n = 0;
    if (!queryDevices(0, nullptr, &n)) {
      why = "eglQueryDevicesEXT: " + EglErrorText();
      return false;
    }
    // The first call gave only the count, clamped here: a reported 40 gives 32 slots, a negative
    // one none. If the second call fails the list ends empty and true is still returned.
    m_Devices.assign(size_t(std::clamp<EGLint>(n, 0, kMaxDevices)), nullptr);
    n = 0;
    if (!m_Devices.empty() && !queryDevices(EGLint(m_Devices.size()), m_Devices.data(), &n)) n = 0;
    m_Devices.resize(size_t(std::clamp<EGLint>(n, 0, EGLint(m_Devices.size()))));
    // The devices are kept so that Open's device index refers to this list; extensions[i] belongs
    // to m_Devices[i], and a null string becomes empty.
    for (EGLDeviceEXT dev : m_Devices) {
      const char* e = queryString(dev, EGL_EXTENSIONS);
      extensions.push_back(e ? e : "");
    }
    return true;
  }

  // Makes a 16x16 pbuffer context current just to read the vendor, renderer and version strings,
  // then destroys it. On success the initialised display and its config are recorded for Close or
  // Find; on a later failure the display is terminated.
  bool Open(TEglPath path, int device, TagGLStrings& gl, std::string& why) override {
    EGLDisplay d = PlatformDisplay(path, device, why);
    if (d == EGL_NO_DISPLAY) return false;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(d, &major, &minor)) {
      why = "eglInitialize: " + EglErrorText();
      return false;
    }
    EGLConfig config = nullptr;
    EGLint n = 0;
    TagEglPbuffer pb;
    bool bOk = false;
    // Only the first matching config is taken; later pbuffers on this display use it.
    if (!eglChooseConfig(d, kConfigAttribs, &config, 1, &n) || n < 1) {
      why = "nessuna configurazione pbuffer OpenGL RGBA8 con depth buffer a 24 bit";
    } else if (MakePbuffer(d, config, 16, 16, pb, &why)) {
      // The caller's current context, such as Qt's, is saved so the probe leaves it as it was.
      const EGLDisplay prevDisplay = eglGetCurrentDisplay();
      const EGLSurface prevDraw = eglGetCurrentSurface(EGL_DRAW), prevRead = eglGetCurrentSurface(EGL_READ);
      const EGLContext prevContext = eglGetCurrentContext();
      if (MakeEglPbufferCurrent(pb)) {
        bOk = true;
        gl.Vendor = GLString(GL_VENDOR);
        gl.Renderer = GLString(GL_RENDERER);
        gl.Version = GLString(GL_VERSION);
      } else {
        why = "eglMakeCurrent: " + EglErrorText();
      }
      if (prevContext != EGL_NO_CONTEXT)
        eglMakeCurrent(prevDisplay, prevDraw, prevRead, prevContext);
      else
        eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      DestroyEglPbuffer(pb);
      if (bOk) {
        m_Opened.push_back({path, device, d, config});
        return true;
      }
    }
    eglTerminate(d);
    return false;
  }

  // Terminates and forgets the first record for (path, device); an unknown pair does nothing.
  void Close(TEglPath path, int device) override {
    for (auto it = m_Opened.begin(); it != m_Opened.end(); ++it)
      if (it->Path == path && it->Device == device) {
        eglTerminate(it->Display);
        m_Opened.erase(it);
        return;
      }
  }

  // Gives the display and config Open recorded, so the winner can be taken over after probing.
  bool Find(TEglPath path, int device, EGLDisplay& d, EGLConfig& config) const {
    for (const TagOpened& o : m_Opened)
      if (o.Path == path && o.Device == device) {
        d = o.Display;
        config = o.Config;
        return true;
      }
    return false;
  }

 private:
  struct TagOpened {
    TEglPath Path;
    int Device;
    EGLDisplay Display;
    EGLConfig Config;
  };

  // Every path needs EGL_EXT_platform_base, then its own platform extension. A device index is
  // checked against the last ListDevices, so devices must be listed before one is opened.
  EGLDisplay PlatformDisplay(TEglPath path, int device, std::string& why) {
    auto getPlatformDisplay = Proc<PFNEGLGETPLATFORMDISPLAYEXTPROC>("eglGetPlatformDisplayEXT");
    if (!ClientHas("EGL_EXT_platform_base") || !getPlatformDisplay) {
      why = "EGL senza eglGetPlatformDisplayEXT (manca EGL_EXT_platform_base)";
      return EGL_NO_DISPLAY;
    }
    EGLDisplay d = EGL_NO_DISPLAY;
    switch (path) {
      case epDevice:
        if (!ClientHas("EGL_EXT_platform_device")) {
          why = "manca la piattaforma EGL_EXT_platform_device";
          return EGL_NO_DISPLAY;
        }
        if (device < 0 || size_t(device) >= m_Devices.size()) {
          why = "dispositivo inesistente";
          return EGL_NO_DISPLAY;
        }
        d = getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, m_Devices[size_t(device)], nullptr);
        break;
      case epSurfaceless:
        if (!ClientHas("EGL_MESA_platform_surfaceless")) {
          why = "manca la piattaforma EGL_MESA_platform_surfaceless";
          return EGL_NO_DISPLAY;
        }
        d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        break;
      case epWindow:
        return WindowDisplay(getPlatformDisplay, why);
    }
    if (d == EGL_NO_DISPLAY) why = "eglGetPlatformDisplayEXT: " + EglErrorText();
    return d;
  }

  // The X display Qt already talks to; other window systems give none.
  static EGLDisplay WindowDisplay(PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay, std::string& why) {
    // Needs a QGuiApplication; a plain core application or none gives no display.
    auto* pApp = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!pApp) {
      why = "nessuna applicazione a finestre aperta";
      return EGL_NO_DISPLAY;
    }
    EGLDisplay d = EGL_NO_DISPLAY;
    bool bTried = false;
#if QT_CONFIG(xcb)
    // Other platforms may offer the interface too, without a display behind it.
    auto* pX11 = pApp->nativeInterface<QNativeInterface::QX11Application>();
    // The Xlib display with an X11 platform is preferred; the xcb connection is used only when
    // that is missing.
    if (pX11 && (pX11->display() || pX11->connection())) {
      bTried = true;
      if (pX11->display() && (ClientHas("EGL_KHR_platform_x11") || ClientHas("EGL_EXT_platform_x11"))) {
        d = getPlatformDisplay(EGL_PLATFORM_X11_KHR, pX11->display(), nullptr);
      } else if (pX11->connection() && ClientHas("EGL_EXT_platform_xcb")) {
        d = getPlatformDisplay(EGL_PLATFORM_XCB_EXT, pX11->connection(), nullptr);
      } else {
        why = "EGL non offre la piattaforma X11 (EGL_KHR_platform_x11, EGL_EXT_platform_xcb)";
        return EGL_NO_DISPLAY;
      }
    }
#endif
    // bTried stays false when Qt lacks xcb support or runs on another platform.
    if (!bTried)
      why = "la piattaforma a finestre \"" + QGuiApplication::platformName().toStdString() + "\" non ha un display X11";
    else if (d == EGL_NO_DISPLAY)
      why = "eglGetPlatformDisplayEXT: " + EglErrorText();
    return d;
  }

  std::vector<EGLDeviceEXT> m_Devices;
  // Displays opened and still held; no destructor terminates them, which is how the chosen one
  // stays open after the prober goes.
  std::vector<TagOpened> m_Opened;
};

// Tried makes the choice happen once; a failure is remembered and never retried.
struct TagProgramDisplay {
  bool Tried = false;
  TagEglChoice Choice;
  EGLDisplay Display = EGL_NO_DISPLAY;
  EGLConfig Config = nullptr;
};

TagProgramDisplay& ProgramDisplay() {
  static TagProgramDisplay s_Display;
  return s_Display;
}

}  // namespace

bool OpenEglDisplay(std::string* pError) {
  TagProgramDisplay& p = ProgramDisplay();
  if (!p.Tried) {
    p.Tried = true;
    const char* forced = std::getenv(kEglPathVariable);
    TEglSystem system;
    p.Choice = ChooseEglPath(system, forced ? forced : "");
    // If the chosen display cannot be found in the prober, the choice counts as failed.
    if (p.Choice.Ok && system.Find(p.Choice.Path, p.Choice.Device, p.Display, p.Config))
      std::fprintf(stderr, "%s\n", EglStartupLine(p.Choice).c_str());
    else
      p.Choice.Ok = false;
  }
  if (!p.Choice.Ok && pError) *pError = EglFailureText(p.Choice);
  return p.Choice.Ok;
}

bool CreateEglPbuffer(int width, int height, TagEglPbuffer& out, bool bKeepOnRelease) {
  if (!OpenEglDisplay()) return false;
  const TagProgramDisplay& p = ProgramDisplay();
  return MakePbuffer(p.Display, p.Config, width, height, out, nullptr, bKeepOnRelease);
}

// The bound API is per thread, so it is set again before making current; one surface serves for
// drawing and reading.
bool MakeEglPbufferCurrent(const TagEglPbuffer& pb) {
  eglBindAPI(EGL_OPENGL_API);
  return eglMakeCurrent(pb.Display, pb.Surface, pb.Surface, pb.Context) == EGL_TRUE;
}

bool CreateEglSurfaceLike(const TagEglPbuffer& pb, int width, int height, EGLSurface& out) {
  const TagProgramDisplay& p = ProgramDisplay();
  // Only a pbuffer on the program's display is accepted; the program's config keeps the new
  // surface compatible with pb's context.
  if (pb.Display == EGL_NO_DISPLAY || pb.Display != p.Display) return false;
  const EGLint surfAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  out = eglCreatePbufferSurface(p.Display, p.Config, surfAttribs);
  return out != EGL_NO_SURFACE;
}

bool CreateEglContextLike(const TagEglPbuffer& pb, EGLContext& out) {
  const TagProgramDisplay& p = ProgramDisplay();
  if (pb.Display == EGL_NO_DISPLAY || pb.Display != p.Display) return false;
  eglBindAPI(EGL_OPENGL_API);
  // The new context shares no objects with pb's; it reaches pb's surfaces by being made current on
  // them.
  out = eglCreateContext(p.Display, p.Config, EGL_NO_CONTEXT, nullptr);
  return out != EGL_NO_CONTEXT;
}

void DestroyEglPbuffer(TagEglPbuffer& pb) {
  if (pb.Display == EGL_NO_DISPLAY) return;
  // A context still current on this thread is released first, since EGL destroys a current context
  // only once it is no longer current.
  if (eglGetCurrentContext() == pb.Context) eglMakeCurrent(pb.Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (pb.Context != EGL_NO_CONTEXT) eglDestroyContext(pb.Display, pb.Context);
  if (pb.Surface != EGL_NO_SURFACE) eglDestroySurface(pb.Display, pb.Surface);
  pb = TagEglPbuffer();
}
