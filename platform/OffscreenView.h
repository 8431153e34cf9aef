#pragma once
// An off-screen OpenGL target of fixed size for the scene library, read back
// in the window's own pixel layout (4 bytes per pixel: blue, green, red,
// alpha). Start renders and hands the frame to the rasteriser's threads
// without waiting for them; MapPixels reads it back later, so the caller's
// work runs while they finish.
#include <Inventor/SbColor.h>
#include <Inventor/SbViewportRegion.h>
#include <cstdint>

class SoGLRenderAction;
class SoNode;
struct TOffscreenContext;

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

 private:
  bool MakeCurrent();
  int m_nWidth, m_nHeight;
  SbViewportRegion m_Viewport;
  SbColor m_BkColor;
  TOffscreenContext* m_pContext = nullptr;
  SoGLRenderAction* m_pAction = nullptr;
  unsigned m_nPbo = 0;
  bool m_bPending = false;
  bool m_bMapped = false;
};
