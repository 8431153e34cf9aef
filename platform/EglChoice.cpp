/*
 * Probes the EGL paths through a TEglProber in a fixed order and keeps the first that gives a
 * hardware renderer, else the first context made at all. Each path or device that gives no context
 * adds a failure line, and every display opened but not chosen is closed, so at most one stays
 * open.
 */
#include "platform/EglChoice.h"
#include "platform/WordList.h"

#include <algorithm>
#include <cctype>

const char* const kEglPathVariable = "CRV44_EGL_PATH";

namespace {

const TEglPath kPaths[] = {epDevice, epSurfaceless, epWindow};

// Device is the index in ListDevices' order, -1 for the two platforms; SoftwareDevice comes from
// the extension string alone.
struct TagCandidate {
  TEglPath Path;
  int Device;
  bool SoftwareDevice;
};

std::string Label(const TagCandidate& c) {
  return c.Path == epDevice ? std::string("device ") + std::to_string(c.Device) : EglPathName(c.Path);
}

}  // namespace

const char* EglPathName(TEglPath path) {
  switch (path) {
    case epDevice: return "device";
    case epSurfaceless: return "surfaceless";
    case epWindow: return "window";
  }
  return "?";
}

bool IsSoftwareDevice(const std::string& extensions) { return HasWord(extensions.c_str(), "EGL_MESA_device_software"); }

// Lowercased substring match: "Mesa Software Rasterizer" contains "software" and counts as a CPU
// renderer.
bool IsSoftwareRenderer(const std::string& renderer) {
  std::string r = renderer;
  std::transform(r.begin(), r.end(), r.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "software"})
    if (r.find(name) != std::string::npos) return true;
  return false;
}

TagEglChoice ChooseEglPath(TEglProber& prober, const std::string& forced) {
  TagEglChoice choice;
  // With forced empty all three paths are tried; otherwise only the one whose name equals it, so
  // "surfaceless" tries that platform alone.
  bool bTry[3] = {forced.empty(), forced.empty(), forced.empty()};
  for (TEglPath p : kPaths)
    if (forced == EglPathName(p)) bTry[p] = true;
  // Any other name tries nothing and returns one failure line with Ok false.
  if (!bTry[epDevice] && !bTry[epSurfaceless] && !bTry[epWindow]) {
    choice.Failures.push_back(std::string(kEglPathVariable) + "=\"" + forced +
                              "\": percorso sconosciuto (device, surfaceless o window)");
    return choice;
  }

  // Hardware devices, the two platforms, then software devices.
  std::vector<TagCandidate> candidates, softwareDevices;
  if (bTry[epDevice]) {
    std::vector<std::string> devices;
    std::string why;
    // A device list that fails or is empty is noted, but the platforms are still tried.
    if (!prober.ListDevices(devices, why))
      choice.Failures.push_back(std::string("device: ") + why);
    else if (devices.empty())
      choice.Failures.push_back("device: nessun dispositivo EGL");
    for (size_t i = 0; i < devices.size(); ++i) {
      const bool bSoftware = IsSoftwareDevice(devices[i]);
      (bSoftware ? softwareDevices : candidates).push_back({epDevice, int(i), bSoftware});
    }
  }
  if (bTry[epSurfaceless]) candidates.push_back({epSurfaceless, -1, false});
  if (bTry[epWindow]) candidates.push_back({epWindow, -1, false});
  candidates.insert(candidates.end(), softwareDevices.begin(), softwareDevices.end());

  // The first hardware renderer wins; else the first context made at all.
  const TagCandidate* pFallback = nullptr;
  TagGLStrings fallbackGL;
  for (const TagCandidate& c : candidates) {
    // Once a fallback is held, a software device is not even opened; a platform still is, since
    // its renderer may prove to be hardware.
    if (pFallback && c.SoftwareDevice) continue;  // it cannot do better than the software context in hand
    TagGLStrings gl;
    std::string why;
    if (!prober.Open(c.Path, c.Device, gl, why)) {
      choice.Failures.push_back(Label(c) + ": " + why);
      continue;
    }
    // Trace: devices [hardware, software] give the order device 0, surfaceless, window, device 1.
    // If device 0 fails and surfaceless reports llvmpipe, surfaceless is held; a software window
    // is closed, device 1 is skipped, and surfaceless is returned with Software true.
    if (c.SoftwareDevice || IsSoftwareRenderer(gl.Renderer)) {
      if (pFallback) {
        prober.Close(c.Path, c.Device);
      } else {
        pFallback = &c;
        fallbackGL = gl;
      }
      continue;
    }
    // The held fallback is closed, so only the winner stays open.
    if (pFallback) prober.Close(pFallback->Path, pFallback->Device);
    choice.Ok = true;
    choice.Path = c.Path;
    choice.Device = c.Device;
    choice.GL = gl;
    return choice;
  }
  if (pFallback) {
    choice.Ok = true;
    choice.Path = pFallback->Path;
    choice.Device = pFallback->Device;
    choice.Software = true;
    choice.GL = fallbackGL;
  }
  return choice;
}

std::string EglStartupLine(const TagEglChoice& choice) {
  std::string path = EglPathName(choice.Path);
  if (choice.Path == epDevice) path += " " + std::to_string(choice.Device);
  std::string line = "CRV44: OpenGL con EGL " + path + ": fornitore \"" + choice.GL.Vendor + "\", renderer \"" +
                     choice.GL.Renderer + "\", versione \"" + choice.GL.Version + "\"";
  if (choice.Software) line += "; rendering software, sulla CPU";
  return line;
}

std::string EglFailureText(const TagEglChoice& choice) {
  std::string text = "OpenGL non disponibile: impossibile creare un contesto di rendering fuori schermo (EGL).";
  for (const std::string& f : choice.Failures) text += "\n  " + f;
  return text;
}
