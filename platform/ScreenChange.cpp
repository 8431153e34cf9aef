#include "platform/ScreenChange.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace {
xcb_connection_t* X11Connection() {
  auto* pX11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return pX11 ? pX11->connection() : nullptr;
}

// Bits per pixel of the server's images of this depth; 0 if it has none.
int BitsPerPixel(xcb_connection_t* c, uint8_t depth) {
  xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(xcb_get_setup(c));
  for (; it.rem; xcb_format_next(&it))
    if (it.data->depth == depth) return it.data->bits_per_pixel;
  return 0;
}

// The window's background becomes the form's picture (its children drawn in).
void SetBackgroundPicture(xcb_connection_t* c, QWidget* pWidget) {
  const xcb_window_t window = xcb_window_t(pWidget->winId());
  xcb_get_geometry_reply_t* pGeometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  if (!pGeometry) return;
  const uint8_t depth = pGeometry->depth;
  std::free(pGeometry);
  // The picture goes up as 32-bit pixels, blue first, as the server lays out depths 24 and 32.
  if ((depth != 24 && depth != 32) || BitsPerPixel(c, depth) != 32 ||
      xcb_get_setup(c)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
    return;
  const QImage picture = pWidget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const int w = picture.width(), h = picture.height();
  if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return;
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_create_pixmap(c, depth, pixmap, window, uint16_t(w), uint16_t(h));
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, pixmap, 0, nullptr);
  // As many rows a request as the server takes.
  const size_t maxBytes = size_t(xcb_get_maximum_request_length(c)) * 4 - 64;
  const int rowsPerRequest = std::max(1, int(maxBytes / (size_t(w) * 4)));
  for (int y = 0; y < h; y += rowsPerRequest) {
    const int rows = std::min(rowsPerRequest, h - y);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(w), uint16_t(rows), 0, int16_t(y), 0, depth,
                  uint32_t(rows) * uint32_t(w) * 4, picture.constScanLine(y));
  }
  xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXMAP, &pixmap);
  // The window keeps the pixmap as long as it needs it.
  xcb_free_gc(c, gc);
  xcb_free_pixmap(c, pixmap);
}
}  // namespace

void SetVisibleWith(TForm* pForm, bool b, const std::vector<TForm*>& repainted) {
  xcb_connection_t* c = X11Connection();
  if (!c) {
    pForm->SetVisible(b);
    for (TForm* pOther : repainted)
      if (pOther) pOther->Invalidate();
    return;
  }
  QWidget* pWidget = pForm->Widget();
  const bool bAppears = b && !pWidget->isVisible();
  if (bAppears) SetBackgroundPicture(c, pWidget);
  xcb_grab_server(c);
  pForm->SetVisible(b);
  for (TForm* pOther : repainted)
    if (pOther) pOther->Widget()->repaint();
  // A round trip: the server has done all of the change before it lets the others in.
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  xcb_ungrab_server(c);
  xcb_flush(c);
}
