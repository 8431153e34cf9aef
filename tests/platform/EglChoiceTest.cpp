// Which EGL display the program takes, over made-up lists of devices and
// platforms that open or fail as each case says.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/EglChoice.h"

namespace {

// Device extension list that IsSoftwareDevice accepts; ListDevices reports it for devices that
// render on the CPU.
const char* const kSoftwareExtensions = "EGL_MESA_device_software EGL_EXT_device_drm_render_node";
// Device extension list without EGL_MESA_device_software, so IsSoftwareDevice rejects it and the
// device counts as hardware.
const char* const kHardwareExtensions = "EGL_EXT_device_drm EGL_EXT_device_drm_render_node";
// Renderer string that IsSoftwareRenderer accepts, so a display that opens with it gives a
// software choice.
const char* const kLlvmpipe = "llvmpipe (LLVM 15.0.6, 256 bits)";
// Renderer string that IsSoftwareRenderer rejects, standing for a display that draws on a card.
const char* const kCard = "NVIDIA GeForce RTX 3060/PCIe/SSE2";

// How a display behaves when opened: a renderer string, or null for "fails".
struct TagFakeDisplay {
  const char* Renderer;
};
// Default for both platform displays, so a case must name a renderer for surfaceless or window to
// open.
const TagFakeDisplay kFails = {nullptr};

// One entry per listed device: its index in Devices is the device number that Open receives for
// epDevice.
struct TagFakeDevice {
  const char* Extensions;
  TagFakeDisplay Display;
};

// Fake prober that records each call: Tried keeps every Open in call order, including failed ones,
// and Opened keeps the displays opened and not yet closed.
class TFakeProber : public TEglProber {
 public:
  // When set, ListDevices fails with a reason that the expected failure lines then quote, e.g.
  // "device: no enumeration".
  bool ListFails = false;
  std::vector<TagFakeDevice> Devices;
  TagFakeDisplay Surfaceless = kFails, Window = kFails;
  // Opened works as a multiset: Close removes one matching name, so a second Close of the same
  // display is reported.
  std::vector<std::string> Tried, Opened;

  // Appends the devices' extension strings in list order, so position i is device i.
  bool ListDevices(std::vector<std::string>& extensions, std::string& why) override {
    if (ListFails) {
      why = "no enumeration";
      return false;
    }
    for (const TagFakeDevice& d : Devices) extensions.push_back(d.Extensions);
    return true;
  }
  // The name is recorded before the lookup, so a failing Open still appears in Tried; Devices.at
  // throws if the chooser asks for a device number past the list.
  bool Open(TEglPath path, int device, TagGLStrings& gl, std::string& why) override {
    const std::string name = Name(path, device);
    Tried.push_back(name);
    const TagFakeDisplay& d = path == epDevice ? Devices.at(size_t(device)).Display
                              : path == epSurfaceless ? Surfaceless
                                                      : Window;
    if (!d.Renderer) {
      why = "fails: " + name;
      return false;
    }
    // Every open reports vendor "vendor" and version "4.6"; only the renderer differs, so it alone
    // decides software or hardware.
    gl = {"vendor", d.Renderer, "4.6"};
    Opened.push_back(name);
    return true;
  }
  // ASSERT_NE returns from this void function on failure, so a bad Close leaves Opened unchanged.
  void Close(TEglPath path, int device) override {
    auto it = std::find(Opened.begin(), Opened.end(), Name(path, device));
    ASSERT_NE(it, Opened.end()) << "closed twice or never opened: " << Name(path, device);
    Opened.erase(it);
  }
  // Gives the names that cases compare with Tried, Opened and Chosen: "device N" for a device, the
  // path's own name otherwise.
  static std::string Name(TEglPath path, int device) {
    return path == epDevice ? "device " + std::to_string(device) : EglPathName(path);
  }
};

struct TagCase {
  const char* Name;
  std::vector<TagFakeDevice> Devices;
  TagFakeDisplay Surfaceless, Window;
  // "" leaves the choice free; otherwise it names the only path to try, as in "device",
  // "surfaceless", "window", or an unknown name that is rejected.
  const char* Forced;
  bool ListFails;
  // Expected: the display taken ("" for none), whether it renders on the CPU,
  // the displays tried in order, and the start of each failure line.
  std::string Chosen;
  bool Software;
  std::vector<std::string> Tried;
  std::vector<std::string> Failures;
};

}  // namespace

// The cases show the order: hardware devices in list order, then surfaceless, then window, then
// software devices; a display that renders on the CPU is kept, but the search goes on for a
// hardware renderer. For example {hwFailing}, surfaceless on llvmpipe, window on the card: device
// 0 fails, surfaceless opens as software, window opens as hardware and is chosen, and surfaceless
// is closed.
TEST(EglChoice, TakesTheFirstHardwareRendererAndSoftwareOnlyAsTheLastResort) {
  const TagFakeDevice hw = {kHardwareExtensions, {kCard}}, sw = {kSoftwareExtensions, {kLlvmpipe}};
  const TagFakeDevice hwFailing = {kHardwareExtensions, kFails}, swFailing = {kSoftwareExtensions, kFails};
  const TagCase cases[] = {
      {"hardware device first", {hw, sw}, {kLlvmpipe}, {kLlvmpipe}, "", false, "device 0", false, {"device 0"}, {}},
      {"software device listed first", {sw, hw}, {kLlvmpipe}, {kLlvmpipe}, "", false, "device 1", false,
       {"device 1"}, {}},
      {"only a software device: the surfaceless platform, never the software device", {sw}, {kLlvmpipe}, kFails, "",
       false, "surfaceless", true, {"surfaceless", "window"}, {"window: "}},
      {"no device", {}, {kLlvmpipe}, kFails, "", false, "surfaceless", true, {"surfaceless", "window"},
       {"device: nessun dispositivo EGL", "window: "}},
      {"devices cannot be listed", {}, {kLlvmpipe}, kFails, "", true, "surfaceless", true,
       {"surfaceless", "window"}, {"device: no enumeration", "window: "}},
      {"hardware device that makes no context", {hwFailing, sw}, {kLlvmpipe}, kFails, "", false, "surfaceless", true,
       {"device 0", "surfaceless", "window"}, {"device 0: fails", "window: "}},
      {"the window system's display renders on the card, surfaceless on the CPU", {hwFailing}, {kLlvmpipe}, {kCard},
       "", false, "window", false, {"device 0", "surfaceless", "window"}, {"device 0: fails"}},
      {"the software device when nothing else gives a context", {sw}, kFails, kFails, "", false, "device 0", true,
       {"surfaceless", "window", "device 0"}, {"surfaceless: ", "window: "}},
      {"nothing gives a context", {hwFailing, swFailing}, kFails, kFails, "", false, "", false,
       {"device 0", "surfaceless", "window", "device 1"},
       {"device 0: ", "surfaceless: ", "window: ", "device 1: "}},
      {"forced device takes the software device", {sw}, {kLlvmpipe}, {kCard}, "device", false, "device 0", true,
       {"device 0"}, {}},
      {"forced device still prefers hardware", {sw, hw}, {kLlvmpipe}, kFails, "device", false, "device 1", false,
       {"device 1"}, {}},
      {"forced surfaceless on the CPU beside a card", {hw}, {kLlvmpipe}, {kCard}, "surfaceless", false,
       "surfaceless", true, {"surfaceless"}, {}},
      {"forced window that fails tries nothing else", {hw}, {kLlvmpipe}, kFails, "window", false, "", false,
       {"window"}, {"window: fails"}},
      {"forced path of an unknown name", {hw}, {kLlvmpipe}, {kCard}, "vulkan", false, "", false, {},
       {"CRV44_EGL_PATH=\"vulkan\": percorso sconosciuto"}},
  };
  for (const TagCase& c : cases) {
    // Labels every failure inside this iteration with the case name.
    SCOPED_TRACE(c.Name);
    // A fresh prober for each case, so Tried and Opened start empty.
    TFakeProber prober;
    prober.Devices = c.Devices;
    prober.Surfaceless = c.Surfaceless;
    prober.Window = c.Window;
    prober.ListFails = c.ListFails;
    const TagEglChoice choice = ChooseEglPath(prober, c.Forced);
    // Checked before Ok, so a wrong order of attempts shows up even when no display is chosen.
    EXPECT_EQ(prober.Tried, c.Tried);
    ASSERT_EQ(choice.Ok, !c.Chosen.empty());
    if (choice.Ok) {
      EXPECT_EQ(TFakeProber::Name(choice.Path, choice.Device), c.Chosen);
      EXPECT_EQ(choice.Software, c.Software);
      // Only the chosen display may still be open; every other display that opened must have gone
      // back through Close.
      EXPECT_EQ(prober.Opened, std::vector<std::string>{c.Chosen}) << "every other display is given back";
    } else {
      EXPECT_TRUE(prober.Opened.empty());
    }
    // ASSERT before the loop indexes choice.Failures with the expected count.
    ASSERT_EQ(choice.Failures.size(), c.Failures.size());
    for (size_t i = 0; i < c.Failures.size(); ++i)
      EXPECT_EQ(choice.Failures[i].rfind(c.Failures[i], 0), 0u) << choice.Failures[i];
  }
}

// Two paths that both render on the CPU, told apart by their renderer strings:
// the first that gave a context is kept, each later one given back, and the
// start-up line names the one kept, with its own renderer.
TEST(EglChoice, OfTwoSoftwareRenderersTheFirstIsKeptAndNamed) {
  // A second renderer string that IsSoftwareRenderer accepts, so each case can tell which display
  // was kept by its renderer.
  const char* const kOther = "softpipe";
  const struct {
    const char* Name;
    std::vector<TagFakeDevice> Devices;
    TagFakeDisplay Surfaceless, Window;
    std::string Kept, Line;
  } cases[] = {
      {"surfaceless, then the window system", {}, {kLlvmpipe}, {kOther}, "surfaceless",
       "CRV44: OpenGL con EGL surfaceless: fornitore \"vendor\", renderer \"" + std::string(kLlvmpipe)},
      {"the window system after a failing surfaceless, then a software device",
       {{kSoftwareExtensions, {kOther}}}, kFails, {kLlvmpipe}, "window",
       "CRV44: OpenGL con EGL window: fornitore \"vendor\", renderer \"" + std::string(kLlvmpipe)},
      {"a hardware device that renders on the CPU, then surfaceless and the window system",
       {{kHardwareExtensions, {kOther}}}, {kLlvmpipe}, {kLlvmpipe}, "device 0",
       "CRV44: OpenGL con EGL device 0: fornitore \"vendor\", renderer \"" + std::string(kOther)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TFakeProber prober;
    prober.Devices = c.Devices;
    prober.Surfaceless = c.Surfaceless;
    prober.Window = c.Window;
    // No forced path, so the full order applies.
    const TagEglChoice choice = ChooseEglPath(prober, "");
    ASSERT_TRUE(choice.Ok);
    // In all three cases each display that opens renders on the CPU, so the search runs to the end
    // and the kept one is still software.
    EXPECT_TRUE(choice.Software);
    EXPECT_EQ(TFakeProber::Name(choice.Path, choice.Device), c.Kept);
    EXPECT_EQ(prober.Opened, std::vector<std::string>{c.Kept}) << "a later one left open";
    const std::string line = EglStartupLine(choice);
    // The expected prefix carries the kept display's renderer, so a line built from a later
    // display's strings fails here.
    EXPECT_EQ(line.rfind(c.Line, 0), 0u) << line;
    EXPECT_NE(line.find("rendering software"), std::string::npos) << line;
  }
}

TEST(EglChoice, SoftwareRenderersAndDevicesAreKnownByName) {
  for (const char* r : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Mesa X11 swrast", "Software Rasterizer"})
    EXPECT_TRUE(IsSoftwareRenderer(r)) << r;
  // The AMD string contains "LLVM" and is still hardware, so "LLVM" alone does not mark a software
  // renderer; an empty renderer is not software.
  for (const char* r : {"NVIDIA GeForce RTX 3060/PCIe/SSE2", "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)",
                        "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", ""})
    EXPECT_FALSE(IsSoftwareRenderer(r)) << r;
  EXPECT_TRUE(IsSoftwareDevice(kSoftwareExtensions));
  EXPECT_TRUE(IsSoftwareDevice("EGL_MESA_device_software"));
  EXPECT_FALSE(IsSoftwareDevice(kHardwareExtensions));
  // The extension must match whole: a longer name that starts with it does not count.
  EXPECT_FALSE(IsSoftwareDevice("EGL_MESA_device_software_not"));
}

TEST(EglChoice, TheStartUpLineAndTheFailureSayWhatHappened) {
  TagEglChoice choice;
  choice.Ok = true;
  choice.Path = epDevice;
  choice.Device = 1;
  choice.GL = {"NVIDIA Corporation", kCard, "4.6.0 NVIDIA 535.129.03"};
  // Exact match: with Software false the line is just the path name and the quoted vendor,
  // renderer and version, with nothing after.
  EXPECT_EQ(EglStartupLine(choice), "CRV44: OpenGL con EGL device 1: fornitore \"NVIDIA Corporation\", renderer \"" +
                                        std::string(kCard) + "\", versione \"4.6.0 NVIDIA 535.129.03\"");
  choice.Path = epSurfaceless;
  // The same fields with Software set: the line keeps its prefix, adds a software note and stays
  // on one line.
  choice.Software = true;
  choice.GL = {"Mesa/X.org", kLlvmpipe, "4.5 (Compatibility Profile) Mesa 22.3.6"};
  const std::string line = EglStartupLine(choice);
  EXPECT_EQ(line.rfind("CRV44: OpenGL con EGL surfaceless: ", 0), 0u) << line;
  EXPECT_NE(line.find("rendering software"), std::string::npos) << line;
  EXPECT_EQ(line.find('\n'), std::string::npos);

  TagEglChoice none;
  none.Failures = {"device: nessun dispositivo EGL", "surfaceless: eglInitialize: EGL_NOT_INITIALIZED",
                   "window: niente X11"};
  // A fixed header, then each failure on its own line indented by two spaces, with no newline
  // after the last.
  EXPECT_EQ(EglFailureText(none),
            "OpenGL non disponibile: impossibile creare un contesto di rendering fuori schermo (EGL).\n"
            "  device: nessun dispositivo EGL\n"
            "  surfaceless: eglInitialize: EGL_NOT_INITIALIZED\n"
            "  window: niente X11");
}
