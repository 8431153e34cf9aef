#pragma once
// The X server the test program started, and pictures of its screen taken
// through a connection of their own, as another client sees them.
#include <xcb/xcb.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <sys/types.h>

// The display the test program's X server answers on (":N").
const std::string& XDisplayName();

// Starts Xvfb on a free display, gone with the test program; its name, or ""
// when it did not come up. The test program's own server never resets; with
// bResetWhenEmpty it resets whenever its last client leaves, as xvfb-run's does.
// Its screen is 1024 x 768 at 24 bits unless given ("WxHxD").
std::string StartXServer(pid_t& pid, bool bResetWhenEmpty, const std::string& screen = "1024x768x24");

// One picture of the whole screen: 32-bit pixels, blue first.
struct TScreenShot {
  int nWidth = 0, nHeight = 0;
  std::vector<uint32_t> Pixels;
  uint32_t At(int x, int y) const { return Pixels[size_t(y) * size_t(nWidth) + size_t(x)]; }
};

// A second client of the server, as a screenshot tool is.
class TScreenReader {
 public:
  TScreenReader();
  ~TScreenReader();
  bool Ok() const;
  TScreenShot Take();
  // A picture asked for ahead: the server takes it as soon as its turn
  // comes, however slow this client is to read it.
  void Ask();
  // The oldest picture asked for and not yet received.
  TScreenShot Receive();

 private:
  std::deque<xcb_get_image_cookie_t> m_Asked;
  xcb_connection_t* m_pConnection = nullptr;
  xcb_window_t m_Root = 0;
  int m_nWidth = 0, m_nHeight = 0;
};
