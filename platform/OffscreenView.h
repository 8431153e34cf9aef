#pragma once
// An off-screen OpenGL target of fixed size for the scene library, read back
// in the window's own pixel layout (4 bytes per pixel: blue, green, red,
// alpha). Start renders and hands the frame to the rasteriser's threads
// without waiting for them; MapPixels reads it back later, so the caller's
// work runs while they finish.
#include <Inventor/SbColor.h>
#include <Inventor/SbViewportRegion.h>
#include <cstdint>
#include <vector>

class SoGLRenderAction;
class SoNode;
struct TagEglPbuffer;

// What a context's read-back may use, by the OpenGL version and extensions it
// reports: a pixel-pack buffer mapped after the read (2.1, or 1.5 with the
// pixel buffer extension), and reads straight into the window's 32-bit pixels
// (blue-green-red-alpha packed, 1.2). Without them the pixels are read into
// memory of the view's own, as red-green-blue-alpha bytes if need be, and
// reordered there.
struct TagReadBack {
  bool PixelBuffer = false;
  bool Bgra = false;
};
TagReadBack ReadBackFor(const char* pVersion, const char* pExtensions);

class TOffscreenView {
 public:
  TOffscreenView(int width, int height);
  ~TOffscreenView();
  TOffscreenView(const TOffscreenView&) = delete;
  TOffscreenView& operator=(const TOffscreenView&) = delete;

  // False when no context could be made.
  bool Ok() const { return m_pContext != nullptr; }
  int Width() const { return m_nWidth; }
  int Height() const { return m_nHeight; }
  const SbViewportRegion& GetViewportRegion() const { return m_Viewport; }
  SoGLRenderAction* GetGLRenderAction() const { return m_pAction; }
  void SetBackgroundColor(const SbColor& c) { m_BkColor = c; }

  // Renders root; the pixels are fetched by MapPixels.
  bool Start(SoNode* pRoot);
  bool Pending() const { return m_bPending; }
  // Reads back the frame Start rendered (waiting for the rasteriser if it
  // is not done); rows run bottom first, Width() * 4 bytes each. Null when
  // nothing is pending. UnmapPixels gives the memory back.
  const uint8_t* MapPixels();
  void UnmapPixels();

  const TagReadBack& ReadBack() const { return m_ReadBack; }
  // Reads back with no more than `limit` allows, as on a context that offers less.
  void LimitReadBack(const TagReadBack& limit);

 private:
  bool MakeCurrent();
  void ReleasePixelBuffer();
  int m_nWidth, m_nHeight;
  SbViewportRegion m_Viewport;
  SbColor m_BkColor;
  TagEglPbuffer* m_pContext = nullptr;
  SoGLRenderAction* m_pAction = nullptr;
  TagReadBack m_ReadBack;
  unsigned m_nPbo = 0;
  std::vector<uint8_t> m_Pixels;  // the frame when there is no pixel buffer
  bool m_bPending = false;
  bool m_bMapped = false;
};
