#pragma once
// Frames, panel and cockpit over the gauge fixture's layers (blank unless a
// test paints them) and a panel picture made here.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include "GaugeFixture.h"
#include "instruments/TCockpitC172.h"

class TCockpitFixture : public TGaugeFixture {
 protected:
  // Windscreen fuchsia in rows 0..239 (the compass box excepted); below it each
  // pixel's colour encodes its place, so a copied rectangle shows where it came from.
  static TBitmap FixturePicture();
  static QColor PictureColour(int x, int y);
  // What the form's window shows on its own surface.
  static const QImage& Surface(TForm* pForm) { return *pForm->Canvas()->Target(); }
  static void Mouse(QWidget* pWidget, QEvent::Type type, int x, int y);
  static void ProcessEvents() { QApplication::processEvents(); }
};
