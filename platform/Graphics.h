#pragma once
// Bitmaps with scan-line access and canvases to draw text and copy images,
// for the windows and the instruments. Colours are 0x00BBGGRR.
#include <cstddef>
#include <cstdint>
#include <string>

class QImage;
class QPaintDevice;

typedef uint32_t TColor;
const TColor clBlack = 0x000000, clWhite = 0xFFFFFF, clRed = 0x0000FF,
             clLime = 0x00FF00, clBlue = 0xFF0000, clYellow = 0x00FFFF,
             clFuchsia = 0xFF00FF, clSilver = 0xC0C0C0, clGray = 0x808080,
             clBtnFace = 0xF0F0F0, clWindow = 0xFFFFFF;
inline TColor RGBColor(int r, int g, int b) { return TColor(r | (g << 8) | (b << 16)); }
inline int GetRValue(TColor c) { return c & 0xFF; }
inline int GetGValue(TColor c) { return (c >> 8) & 0xFF; }
inline int GetBValue(TColor c) { return (c >> 16) & 0xFF; }

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  TRect() = default;
  TRect(int l, int t, int r, int b) : Left(l), Top(t), Right(r), Bottom(b) {}
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
};
struct TSize { int cx = 0, cy = 0; };

// pf24bit scan lines hold blue, green, red; pf32bit blue, green, red, alpha.
enum TPixelFormat { pf24bit, pf32bit };

class TBitmap;

// Draws on a bitmap or on a window's surface.
class TCanvas {
 public:
  explicit TCanvas(QImage* pTarget);
  void SetTarget(QImage* pTarget);
  struct TFont { std::string Name = "DejaVu Sans"; int Size = 8; TColor Color = clBlack; bool Bold = false; } Font;
  // Transparent text background (the device context's TRANSPARENT mode).
  bool TransparentText = false;
  TColor BrushColor = clWhite;
  void TextOut(int x, int y, const std::string& text);
  void FillRect(const TRect& r);
  void Draw(int x, int y, const TBitmap& src);
  // Copies src's rectangle sr onto this canvas's rectangle dr, scaling if sizes differ.
  void StretchBlt(const TRect& dr, const TBitmap& src, const TRect& sr);
  QImage* Target() const { return m_pTarget; }
  // Counts the drawing done through this canvas, so a painter of its own can
  // tell whether the target was drawn over since it last looked.
  unsigned Changes() const { return m_nChanges; }

 private:
  QImage* m_pTarget;
  unsigned m_nChanges = 0;
};

class TBitmap {
 public:
  TBitmap();
  TBitmap(int width, int height, TPixelFormat pf = pf24bit);
  TBitmap(const TBitmap& other);
  TBitmap& operator=(const TBitmap& other);
  ~TBitmap();

  int Width() const;
  int Height() const;
  TPixelFormat PixelFormat() const { return m_PixelFormat; }
  void SetPixelFormat(TPixelFormat pf);
  void SetSize(int width, int height);
  bool Empty() const;
  // Rows run top first; each is padded to 4 bytes.
  uint8_t* ScanLine(int y);
  const uint8_t* ScanLine(int y) const;
  TColor Pixel(int x, int y) const;
  TCanvas* Canvas() { return &m_Canvas; }
  // Decodes an image from memory, of that format ("BMP") or any the image
  // reader knows when none is given; false if it cannot.
  bool LoadFromMemory(const void* pData, size_t nSize, const char* pFormat = nullptr);
  bool SaveToFile(const std::string& path) const;

  // The image behind the bitmap: for the platform and the instruments' drawing.
  QImage& Image() { return *m_pImage; }
  const QImage& Image() const { return *m_pImage; }

 private:
  void Reformat();
  TPixelFormat m_PixelFormat = pf24bit;
  QImage* m_pImage;
  TCanvas m_Canvas;
};
