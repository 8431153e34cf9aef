/*
 * Reads the test server's whole screen through a connection of its own. The constructor connects
 * and records the root window and screen size. Ask sends a full-screen GetImage request and
 * flushes it, and Receive waits for the oldest pending reply. Take is Ask followed at once by
 * Receive, and the deque lets several Asks be sent before their Receives.
 */
#include "XServer.h"

#include <cstdlib>
#include <cstring>

TScreenReader::TScreenReader() {
  m_pConnection = xcb_connect(XDisplayName().c_str(), nullptr);
  // On a failed connect m_Root stays 0, so Ok() reports false.
  if (xcb_connection_has_error(m_pConnection)) return;
  const xcb_screen_t* pScreen = xcb_setup_roots_iterator(xcb_get_setup(m_pConnection)).data;
  m_Root = pScreen->root;
  m_nWidth = pScreen->width_in_pixels;
  m_nHeight = pScreen->height_in_pixels;
}

TScreenReader::~TScreenReader() { xcb_disconnect(m_pConnection); }

bool TScreenReader::Ok() const { return m_Root != 0 && !xcb_connection_has_error(m_pConnection); }

TScreenShot TScreenReader::Take() {
  Ask();
  return Receive();
}

void TScreenReader::Ask() {
  m_Asked.push_back(
      xcb_get_image(m_pConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_Root, 0, 0, uint16_t(m_nWidth), uint16_t(m_nHeight), ~0u));
  xcb_flush(m_pConnection);
}

TScreenShot TScreenReader::Receive() {
  TScreenShot shot;
  if (m_Asked.empty()) return shot;
  xcb_get_image_reply_t* pReply = xcb_get_image_reply(m_pConnection, m_Asked.front(), nullptr);
  m_Asked.pop_front();
  if (!pReply) return shot;
  const size_t n = size_t(m_nWidth) * size_t(m_nHeight);
  // Pixels are copied only when the reply holds at least 4 bytes per pixel; a shorter reply gives
  // an empty shot of size 0 x 0.
  if (size_t(xcb_get_image_data_length(pReply)) >= n * 4) {
    shot.nWidth = m_nWidth;
    shot.nHeight = m_nHeight;
    shot.Pixels.resize(n);
    std::memcpy(shot.Pixels.data(), xcb_get_image_data(pReply), n * 4);
  }
  std::free(pReply);
  return shot;
}
