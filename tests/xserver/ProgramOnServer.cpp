/*
 * Starts the shipped program as a child process and drives it from the test's own X connection.
 * The program's sound is routed to a wave file in the test folder. FindShownWindow picks out the
 * program's top-level windows by their mapped state and geometry. PressStart uses it to watch the
 * start-up dialog appear, clicks Start with sent button events, then watches the dialog go away.
 * TypeKey sends a keycode, found by KeycodeOf, through XTEST so it arrives as if typed on the
 * server's own keyboard.
 */
#include "ProgramOnServer.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcbext.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

extern char** environ;

using namespace std::chrono_literals;

pid_t StartProgram(const TTempDir& dir, const std::string& extraEnv, std::string program) {
  const std::string conf = dir.Path() + "/alsoft.conf";
  // This OpenAL Soft configuration sends the program's sound to out.wav inside the test's folder
  // instead of a real device.
  std::ofstream(conf) << "[general]\ndrivers=wave\n[wave]\nfile=" << dir.Path() << "/out.wav\n";
  // In a sanitizer build, leaks inside the desktop libraries (D-Bus, fontconfig)
  // would turn a clean end into exit code 1; the exit code is what is judged here.
  std::vector<std::string> env = {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + conf, "QT_QPA_PLATFORM=xcb",
                                  "ASAN_OPTIONS=detect_leaks=0"};
  if (!extraEnv.empty()) env.push_back(extraEnv);
  // Entries before nOwn are the test's own. An inherited variable whose name, up to and including
  // '=', matches one of them is dropped, so an outer QT_QPA_PLATFORM=wayland cannot displace xcb.
  const size_t nOwn = env.size();
  for (char** e = environ; *e; ++e) {
    const std::string s = *e;
    bool bOverridden = false;
    for (size_t i = 0; i < nOwn; ++i) bOverridden |= s.compare(0, env[i].find('=') + 1, env[i], 0, env[i].find('=') + 1) == 0;
    if (!bOverridden) env.push_back(s);
  }
  std::vector<char*> envp;
  // envp points into the strings held by env, so env must not change before execle runs.
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  if (program.empty()) program = BuiltProgramDir() + "crv44";
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
    execle(program.c_str(), program.c_str(), static_cast<char*>(nullptr), envp.data());
    // If exec fails, the child ends with 127 at once, so a copy of the test never runs on in the
    // child.
    _exit(127);
  }
  return pid;
}

xcb_window_t FindShownWindow(xcb_connection_t* c, TWindow which) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_query_tree_reply_t* pTree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
  if (!pTree) return 0;
  xcb_window_t found = 0;
  const xcb_window_t* pChildren = xcb_query_tree_children(pTree);
  // The root's children come in stacking order from bottom to top, so walking from the end finds
  // the topmost match first.
  for (int i = xcb_query_tree_children_length(pTree) - 1; i >= 0 && !found; --i) {
    xcb_get_window_attributes_reply_t* pAttr =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, pChildren[i]), nullptr);
    xcb_get_geometry_reply_t* pGeo = xcb_get_geometry_reply(c, xcb_get_geometry(c, pChildren[i]), nullptr);
    // A child destroyed after the tree query gives null replies and is skipped. The main window
    // sits at (0,0) and the cockpit at (0,20), each at least 1024x700. AnyWindow takes any
    // viewable child.
    if (pAttr && pGeo && pAttr->map_state == XCB_MAP_STATE_VIEWABLE &&
        (which == AnyWindow || (pGeo->x == 0 && pGeo->width >= 1024 && pGeo->height >= 700 &&
                                (which == MainWindow ? pGeo->y == 0 : pGeo->y == 20))))
      found = pChildren[i];
    std::free(pAttr);
    std::free(pGeo);
  }
  std::free(pTree);
  return found;
}

// The start-up dialog's Start button, in the dialog's window.
const int kStartX = 439 + 90, kStartY = 371 + 10;

void SendButton(xcb_connection_t* c, xcb_window_t window, uint8_t type) {
  xcb_button_press_event_t e{};
  e.response_type = type;
  e.detail = 1;
  e.root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  e.event = window;
  e.event_x = e.root_x = kStartX;
  e.event_y = e.root_y = kStartY;
  e.same_screen = 1;
  // A release reports Button1 as still held, as a real release does.
  if (type == XCB_BUTTON_RELEASE) e.state = XCB_BUTTON_MASK_1;
  const uint32_t mask = type == XCB_BUTTON_PRESS ? XCB_EVENT_MASK_BUTTON_PRESS : XCB_EVENT_MASK_BUTTON_RELEASE;
  xcb_send_event(c, 0, window, mask, reinterpret_cast<const char*>(&e));
}

bool PressStart(xcb_connection_t* c, pid_t pid) {
  xcb_window_t dialog = 0;
  // This gives up early if the program exits before any window shows.
  for (auto until = std::chrono::steady_clock::now() + 90s; !dialog && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(100ms);
    dialog = FindShownWindow(c, AnyWindow);
    if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
  }
  if (!dialog) return false;
  // There are up to ten clicks, each followed by 2 s of polling (40 × 50 ms). Success is the
  // topmost shown window no longer being the dialog, including no window at all.
  for (int nClick = 0; nClick < 10; ++nClick) {
    SendButton(c, dialog, XCB_BUTTON_PRESS);
    SendButton(c, dialog, XCB_BUTTON_RELEASE);
    xcb_flush(c);
    for (int i = 0; i < 40; ++i) {
      std::this_thread::sleep_for(50ms);
      if (FindShownWindow(c, AnyWindow) != dialog) return true;
    }
  }
  return false;
}

uint8_t KeycodeOf(xcb_connection_t* c, uint32_t keysym) {
  const xcb_setup_t* pSetup = xcb_get_setup(c);
  const uint8_t first = pSetup->min_keycode, count = uint8_t(pSetup->max_keycode - first + 1);
  xcb_get_keyboard_mapping_reply_t* pMap =
      xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, count), nullptr);
  if (!pMap) return 0;
  const xcb_keysym_t* pSyms = xcb_get_keyboard_mapping_keysyms(pMap);
  uint8_t found = 0;
  for (int i = 0; i < xcb_get_keyboard_mapping_keysyms_length(pMap) && !found; ++i)
    if (pSyms[i] == keysym) found = uint8_t(first + i / pMap->keysyms_per_keycode);
  std::free(pMap);
  return found;
}

namespace {
xcb_extension_t s_XTest = {"XTEST", 0};

// XTEST's FakeInput request: a key or button as if from the server's own device.
void FakeInput(xcb_connection_t* c, uint8_t type, uint8_t detail) {
  struct {
    uint8_t major, minor;
    uint16_t length;
    uint8_t type, detail;
    uint16_t pad0;
    uint32_t time, root, pad1, pad2;
    int16_t rootX, rootY;
    uint32_t pad3;
    uint16_t pad4;
    uint8_t pad5, deviceId;
  } request{};
  static_assert(sizeof request == 36, "FakeInput is nine words");
  request.type = type;
  request.detail = detail;
  iovec parts[3];  // the first two are xcb's own
  parts[2].iov_base = &request;
  parts[2].iov_len = sizeof request;
  // One part, minor opcode 2, and no reply. xcb fills in the major opcode and the length.
  xcb_protocol_request_t protocol = {1, &s_XTest, 2, 1};
  xcb_send_request(c, 0, parts + 2, &protocol);
}
}  // namespace

bool TypeKey(xcb_connection_t* c, uint8_t keycode) {
  const xcb_query_extension_reply_t* pExt = xcb_get_extension_data(c, &s_XTest);
  // A keycode of 0 is what KeycodeOf returns when no key carries the keysym.
  if (!pExt || !pExt->present || !keycode) return false;
  FakeInput(c, XCB_KEY_PRESS, keycode);
  FakeInput(c, XCB_KEY_RELEASE, keycode);
  xcb_flush(c);
  return true;
}
