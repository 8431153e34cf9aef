/*
 * Builds the panel picture the cockpit tests install and sends synthetic left-button mouse events
 * to widgets.
 */
#include "CockpitFixture.h"

QColor TCockpitFixture::PictureColour(int x, int y) {
  if (y < 240) return QColor(255, 0, 255);
  // The colour encodes the pixel's place: at (450, 300) it is (50, 100, 100), where blue 100 marks
  // the third 200-pixel column.
  return QColor(x % 200, y % 200, 40 + (x / 200) * 30);
}

TBitmap TCockpitFixture::FixturePicture() {
  TBitmap bmp(TMainPanelC172::PictureWidth, TMainPanelC172::PictureHeight, pf24bit);
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) bmp.Image().setPixelColor(x, y, PictureColour(x, y));
  // The compass box stands in the windscreen but is not see-through.
  const TRect c = TMainPanelC172::PaintBoxCompass;
  for (int y = c.Top; y < c.Bottom; ++y)
    for (int x = c.Left; x < c.Right; ++x) bmp.Image().setPixelColor(x, y, QColor(52, 52, 55));
  return bmp;
}

void TCockpitFixture::Mouse(QWidget* pWidget, QEvent::Type type, int x, int y) {
  const QPointF local(x, y);
  const QPointF global = pWidget->mapToGlobal(local);
  // Buttons still held after the event: none after a release, otherwise the left one.
  const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  // The button causing the event: none for a move, otherwise the left one.
  QMouseEvent e(type, local, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                Qt::NoModifier);
  QApplication::sendEvent(pWidget, &e);
}
