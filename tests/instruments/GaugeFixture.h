#pragma once
// Gauges over fixture layers drawn in the test, copied onto a small host image.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "TestSupport.h"
#include "archive/DataBanker.h"
#include "instruments/Gauges.h"
#include "platform/Forms.h"

// A layer of w x h, transparent, then painted by the test.
QImage Layer(int w, int h, const std::function<void(QImage&)>& paint = nullptr);
// A gauge-sized needle from the centre up to 12 o'clock, 5 pixels wide.
QImage UpNeedle(int w, int h, QColor color);
QImage Solid(int w, int h, QColor color);

class TGaugeFixture : public ::testing::Test {
 protected:
  static const QColor HOST;

  void SetUp() override;
  void TearDown() override;
  // The host image the gauges copy onto; w x h, filled with HOST.
  void MakeHost(int w, int h);
  TRect HostRect() const { return TRect(0, 0, m_Host.width(), m_Host.height()); }
  TCanvas* HostCanvas() { return m_pCanvas.get(); }
  TForm* Window() { return &m_Window; }
  // Host colour at (x, y), or whether it shows a colour close to c.
  QColor HostAt(int x, int y) const { return m_Host.pixelColor(x, y); }
  bool HostShows(int x, int y, QColor c) const;
  // Whether the host shows c at radius r from the centre, clockwise degrees from 12 o'clock.
  bool ShowsAtClock(double clockwiseDeg, double radius, QColor c) const;

  // Layers by (list, chunk id); others are blank, gauge-sized (80 x 44 for the compass).
  std::map<std::pair<int, int>, QImage> m_Layers;
  std::set<std::pair<int, int>> m_Missing;
  QImage m_Host;

 private:
  std::unique_ptr<TCanvas> m_pCanvas;
  TForm m_Window;
  std::unique_ptr<TTempDir> m_pDir;
  std::unique_ptr<TDataBanker> m_pBanker;
};
