/*
 * Fixture for gauge tests. Before each test it writes an empty serialized file into a temporary
 * directory and installs a data banker over it as the global g_pDataBanker. It also hooks the
 * gauges' bitmap source: pairs in m_Missing yield null, pairs in m_Layers yield that image, and
 * any other pair yields a blank transparent image (80 x 44 for list 1300, otherwise 116 x 116).
 * Gauges then draw through a canvas onto m_Host, and the helpers read host colours back with a
 * tolerance or at clock positions. TearDown clears the hook and the global pointer.
 */
#include "GaugeFixture.h"

#include <QPainter>

#include <cmath>
#include <fstream>

#include "archive/Serializer.h"

const QColor TGaugeFixture::HOST(40, 0, 200);

QImage Layer(int w, int h, const std::function<void(QImage&)>& paint) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  if (paint) paint(img);
  return img;
}

QImage UpNeedle(int w, int h, QColor color) {
  return Layer(w, h, [&](QImage& img) {
    QPainter p(&img);
    // For 116 x 116 this fills x 56..60 and y 6..57, a strip centred on column 58.
    p.fillRect(w / 2 - 2, 6, 5, h / 2 - 6, color);
  });
}

QImage Solid(int w, int h, QColor color) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(color);
  return img;
}

void TGaugeFixture::SetUp() {
  // The gauges assert the data banker; its file is never read while the layers come from here.
  m_pDir.reset(new TTempDir);
  const std::string path = m_pDir->Path() + "/empty.dat";
  ASSERT_TRUE(TKXSerializer::WriteToFile(path, {}));
  m_pBanker.reset(new TDataBanker(path));
  g_pDataBanker = m_pBanker.get();
  TDWGauge::SetBitmapSource([this](int nListId, int nId) -> TBitmap* {
    // m_Missing is checked first, so a pair listed in both yields null.
    if (m_Missing.count({nListId, nId})) return nullptr;
    auto it = m_Layers.find({nListId, nId});
    // List 1300 is the compass, whose default layer matches its 80 x 44 box.
    QImage img = it != m_Layers.end() ? it->second : nListId == 1300 ? Layer(80, 44) : Layer(116, 116);
    TBitmap* pBmp = new TBitmap(img.width(), img.height(), pf32bit);
    // A fresh bitmap is built per request, so changing m_Layers later does not alter bitmaps
    // already handed out.
    pBmp->Image() = img.convertToFormat(QImage::Format_ARGB32);
    return pBmp;
  });
  MakeHost(116, 116);
}

void TGaugeFixture::TearDown() {
  TDWGauge::SetBitmapSource(nullptr);
  g_pDataBanker = nullptr;
}

void TGaugeFixture::MakeHost(int w, int h) {
  m_Host = QImage(w, h, QImage::Format_RGB32);
  m_Host.fill(HOST);
  m_pCanvas.reset(new TCanvas(&m_Host));
}

bool TGaugeFixture::HostShows(int x, int y, QColor c) const {
  const QColor h = HostAt(x, y);
  // Each channel must differ by less than 40, which tolerates blending at edges.
  return std::abs(h.red() - c.red()) < 40 && std::abs(h.green() - c.green()) < 40 &&
         std::abs(h.blue() - c.blue()) < 40;
}

bool TGaugeFixture::ShowsAtClock(double clockwiseDeg, double radius, QColor c) const {
  const double a = clockwiseDeg * M_PI / 180.0;
  // Zero degrees is 12 o'clock, and angles run clockwise. On a 116-pixel host, 90 degrees at
  // radius 30 gives (88, 58).
  const int x = int(std::lround(m_Host.width() / 2 + radius * std::sin(a)));
  const int y = int(std::lround(m_Host.height() / 2 - radius * std::cos(a)));
  return HostShows(x, y, c);
}
