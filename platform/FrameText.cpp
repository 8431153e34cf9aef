/*
 * Prints ASCII text into 32-bit frames from coverage masks that the constructor renders once for
 * each printable character at each of four quarter-pixel offsets. Each glyph records where its
 * rows start in one shared coverage vector, its width, its left shift and its fractional advance.
 * Print moves a fractional pen along the string and picks the glyph whose phase matches the pen's
 * quarter. It then blends the font colour into each covered pixel of the frame's blue, green, red
 * bytes. MakeOpaqueFrame gives a bitmap the 32-bit layout that Print requires.
 */
#include "platform/FrameText.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>

TOverlayPrinter::TOverlayPrinter(const TCanvas::TFont& font) {
  QFont f(QString::fromStdString(font.Name));
  f.setPointSize(font.Size);
  f.setBold(font.Bold);
  m_Red = uint8_t(GetRValue(font.Color));
  m_Green = uint8_t(GetGValue(font.Color));
  m_Blue = uint8_t(GetBValue(font.Color));
  // Measured as drawn on an image, the target of every print.
  QImage probe(1, 1, QImage::Format_Alpha8);
  const QFontMetricsF fm(f, &probe);
  const int ascent = QFontMetrics(f, &probe).ascent();  // text boxes put the baseline on a whole pixel
  // Rounds the height up unless it is already whole: 13.2 gives 14, 13.0 gives 13.
  m_nHeight = int(fm.height() + 0.999);
  // For example, a height of 14 gives a pad of 8, so every cell has 8 spare columns on each side.
  const int pad = m_nHeight / 2 + 1;  // room for glyphs that overhang their advance
  for (int c = 32; c < 127; ++c) {
    const QString s = QString(QChar(char16_t(c)));
    for (int phase = 0; phase < kPhases; ++phase) {
      TGlyph& g = m_Glyphs[c - 32][phase];
      g.Advance = fm.horizontalAdvance(s);
      // int() drops the advance's fraction, and the extra 2 columns cover that fraction plus the
      // phase shift of up to 0.75 px.
      g.Width = int(g.Advance) + 2 + 2 * pad;
      g.Left = -pad;
      // Taken before this cell's pixels are appended, so it indexes the glyph's first row; cells
      // follow one another in character, then phase, order.
      g.Offset = m_Coverage.size();
      // White on black on the frame's own format: the coverage as text on a
      // frame gets it.
      QImage cell(g.Width, m_nHeight, QImage::Format_RGB32);
      cell.fill(Qt::black);
      {
        QPainter p(&cell);
        p.setFont(f);
        p.setPen(Qt::white);
        // The pad plus phase/4 puts the pen at its quarter, so phase 2 draws half a pixel right;
        // Left = -pad moves the cell back when printing.
        p.drawText(QPointF(pad + double(phase) / kPhases, ascent), s);
      }
      for (int y = 0; y < m_nHeight; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(cell.constScanLine(y));
        // White on black gives equal channels, so green alone serves as the 0..255 coverage.
        for (int x = 0; x < g.Width; ++x) m_Coverage.push_back(uint8_t(qGreen(row[x])));
      }
    }
  }
}

void TOverlayPrinter::Print(TBitmap& frame, int x, int y, const std::string& text) const {
  QImage& img = frame.Image();
  if (img.isNull() || img.depth() != 32) return;
  const int w = img.width(), h = img.height();
  double pen = x;
  for (unsigned char ch : text) {
    // Once the pen reaches the right edge, every later glyph would start beyond it.
    if (pen >= w) break;
    // Pen 10.6 gives floor(42.4 + 0.5) = 42 quarters: phase 2 and pixel column 10.
    const int quarters = int(std::floor(pen * kPhases + 0.5));
    const TGlyph& g = m_Glyphs[(ch >= 32 && ch < 127 ? ch : '?') - 32][quarters % kPhases];
    const int x0 = quarters / kPhases + g.Left;
    for (int r = 0; r < m_nHeight; ++r) {
      const int fy = y + r;
      // Rows are clipped whole here, and columns one pixel at a time below.
      if (fy < 0 || fy >= h) continue;
      const uint8_t* cov = &m_Coverage[g.Offset + size_t(r) * size_t(g.Width)];
      uint8_t* dst = img.scanLine(fy);
      for (int c = 0; c < g.Width; ++c) {
        const int a = cov[c];
        const int fx = x0 + c;
        if (a == 0 || fx < 0 || fx >= w) continue;
        uint8_t* px = dst + fx * 4;  // blue, green, red, unused
        // dst + (colour - dst) * a / 255, rounded: dst 0, colour 255 and a 128 give 32767 / 255 =
        // 128; a 255 gives the colour exactly.
        px[0] = uint8_t(px[0] + ((m_Blue - px[0]) * a + 127) / 255);
        px[1] = uint8_t(px[1] + ((m_Green - px[1]) * a + 127) / 255);
        px[2] = uint8_t(px[2] + ((m_Red - px[2]) * a + 127) / 255);
      }
    }
    // The pen keeps the advance's fraction, so spacing does not drift over a line.
    pen += g.Advance;
  }
}

void MakeOpaqueFrame(TBitmap& bmp, int width, int height) {
  bmp.SetPixelFormat(pf32bit);
  // Format_RGB32 has depth 32, which Print requires, and the black fill makes every pixel opaque.
  bmp.Image() = QImage(width, height, QImage::Format_RGB32);
  bmp.Image().fill(Qt::black);
}
