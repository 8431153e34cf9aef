#pragma once
// Which EGL display the program renders with. A graphics card's own device
// comes first; Mesa's surfaceless platform and the window system's display
// next; a software device only when nothing else gives a context. A path that
// gives a context on a software rasteriser is kept only until one gives a
// hardware renderer. The EGL calls sit behind TEglProber, so the order can be
// checked against any list of devices.
#include <string>
#include <vector>

// The environment variable that forces a path: "device", "surfaceless" or "window".
extern const char* const kEglPathVariable;

enum TEglPath { epDevice, epSurfaceless, epWindow };

// The name a user writes in kEglPathVariable, and the one the start-up line prints.
const char* EglPathName(TEglPath path);

struct TagGLStrings {
  std::string Vendor, Renderer, Version;
};

// The EGL calls the choice makes.
class TEglProber {
 public:
  virtual ~TEglProber() = default;
  // The extension string of each EGL device, in the order EGL lists them; false, with why, when it cannot list them.
  virtual bool ListDevices(std::vector<std::string>& extensions, std::string& why) = 0;
  // Opens the display of a path (of device `device` for epDevice) and makes a pbuffer OpenGL context
  // on it for a moment; fills `gl` from it, or returns false with why and nothing left open.
  virtual bool Open(TEglPath path, int device, TagGLStrings& gl, std::string& why) = 0;
  // Gives back a display that Open opened and the choice did not take.
  virtual void Close(TEglPath path, int device) = 0;
};

struct TagEglChoice {
  bool Ok = false;
  TEglPath Path = epDevice;
  int Device = -1;  // for epDevice
  bool Software = false;
  TagGLStrings GL;
  // One line for each path or device that was tried and gave no context: "<path>: <why>".
  std::vector<std::string> Failures;
};

// Chooses a display; `forced` is the value of kEglPathVariable (empty: choose freely). The display
// chosen stays open, every other one opened is closed.
TagEglChoice ChooseEglPath(TEglProber& prober, const std::string& forced);

// Mesa marks its software device with EGL_MESA_device_software.
bool IsSoftwareDevice(const std::string& extensions);
// llvmpipe, softpipe, swrast and other renderer strings of a rasteriser on the CPU.
bool IsSoftwareRenderer(const std::string& renderer);

// The one line printed at start: the path taken, the OpenGL vendor, renderer and version,
// and whether the rendering runs on the CPU.
std::string EglStartupLine(const TagEglChoice& choice);
// The reason given when no path gave a context: a first line, then one line per path tried.
std::string EglFailureText(const TagEglChoice& choice);
