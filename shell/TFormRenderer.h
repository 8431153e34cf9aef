#pragma once
// The 3-D view: renders the scene off-screen at a fixed frame size, converts
// the image into a frame bitmap, prints the overlay lines and copies the frame
// onto the window, stretched or 1:1.
#include <Inventor/SbColor.h>
#include <Inventor/SbViewportRegion.h>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/Graphics.h"

class SoOffscreenRenderer;
class SoPerspectiveCamera;
class SoSeparator;

const int MAXRENDERTHREADS = 8;
const int OVERLAY_LINES = 5;

class TFormRenderer : public TForm {
 public:
  TFormRenderer(TForm* pOwner, int cx, int cy);
  ~TFormRenderer() override;

  void FormCreate();
  void FormShow() override {}
  void FormPaint() override;
  void SetBackgroundColor(const SbColor& color);
  SbColor BackgroundColor() const { return m_BkColor; }
  void SetText(int index, const std::string& text);
  std::string Text(int index) const;
  void SetShowText(bool b) { m_bShowText = b; }
  bool ShowText() const { return m_bShowText; }
  void SetStretch(bool b) { m_bStretch = b; }
  bool Stretch() const { return m_bStretch; }
  SoPerspectiveCamera* GetCamera() const { return m_pCamera; }
  SoSeparator* GetRoot() const { return m_pRoot; }
  SbViewportRegion GetViewportRegion() const;
  TSize FrameSize() const { return m_FrameSize; }
  // Renders and shows one frame.
  virtual bool Render();
  TBitmap* GetFrame();
  // The renderer's pixel buffer: rows bottom first, red, green, blue.
  const unsigned char* Buffer() const;

 protected:
  bool Present(TBitmap* pFrame);
  TSize m_FrameSize;
  bool m_bStretch = false;
  bool m_bShowText = false;
  SbColor m_BkColor;
  std::vector<std::string> m_Lines;
  TBitmap* m_pFrame = nullptr;
  SoOffscreenRenderer* m_pRenderer = nullptr;
  SoPerspectiveCamera* m_pCamera = nullptr;
  SoSeparator* m_pBaseRoot = nullptr;
  SoSeparator* m_pRoot = nullptr;
};

// Converts one band of rows of the off-screen buffer into the frame bitmap.
class TRenderThread {
 public:
  explicit TRenderThread(bool bCreateSuspended);
  void Execute();

  TBitmap* m_pFrame = nullptr;
  const unsigned char* m_pScanLines = nullptr;
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nFirstRow = 0;
  int m_nRows = 0;
};

// Converts the frame in eight row bands, one after another on the GUI thread.
class TFormRendererMT : public TFormRenderer {
 public:
  TFormRendererMT(TForm* pOwner, int cx, int cy);
  ~TFormRendererMT() override;
  void FormCreate();
  bool Render() override;
  TBitmap* GetFrame();
  const TRenderThread* Band(int i) const { return m_pThreads[i]; }

 private:
  TRenderThread* m_pThreads[MAXRENDERTHREADS] = {};
};

// The frame row y comes from buffer row height - 1 - y with red and blue swapped.
void ConvertRows(const unsigned char* pBuffer, int width, int height, int firstRow, int rows, TBitmap* pFrame);
