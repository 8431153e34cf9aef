#pragma once
// Overlay lines printed into a 32-bit frame from glyphs prepared once, so
// that printing a frame's lines allocates nothing and builds no painter.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Graphics.h"

class TOverlayPrinter {
 public:
  // The font of a canvas: its name, size, weight and colour.
  explicit TOverlayPrinter(const TCanvas::TFont& font);
  // Prints text with its top at y, as a canvas's TextOut with a transparent
  // background does; bytes outside printable ASCII print as '?'.
  void Print(TBitmap& frame, int x, int y, const std::string& text) const;
  int Height() const { return m_nHeight; }

 private:
  struct TGlyph {
    size_t Offset = 0;  // into m_Coverage
    int Width = 0;      // columns of coverage
    int Left = 0;       // first column's place from the pen
    double Advance = 0;
  };
  // Glyphs land on quarter pixels, as the window system's text does.
  static const int kPhases = 4;
  TGlyph m_Glyphs[95][kPhases];
  std::vector<uint8_t> m_Coverage;
  int m_nHeight = 0;
  uint8_t m_Red = 0, m_Green = 0, m_Blue = 0;
};

// Makes bmp an opaque 32-bit frame of this size: blue, green, red and 255 per
// pixel, the layout of the window's own surface.
void MakeOpaqueFrame(TBitmap& bmp, int width, int height);
