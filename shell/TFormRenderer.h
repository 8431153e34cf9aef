#pragma once
// The 3-D view: renders the scene off-screen at a fixed frame size, reads it
// back into a frame bitmap in the window's own pixel layout, prints the
// overlay lines and has the window paint the frame, stretched or 1:1.
// Render does all of it at once; the loop splits it in StartFrame (render and
// queue the read-back) and PollFrame (fetch and show, once the rasteriser has
// finished), which the view's millisecond timer does between the ticks, so no
// tick waits for the rasteriser's work nor reads the frame back. A
// frame still queued at the next StartFrame is shown first if it is finished;
// if not, where the view has a second target, the next frame is drawn while
// the rasteriser finishes it and is held back until that one is shown, which
// a millisecond timer does as soon as the rasteriser is done with it. While
// both targets hold frames no frame is started (Full): the loop tries again
// on the next tick. Where the view has one target, a frame still queued is
// shown first all the same.
#include <Inventor/SbColor.h>
#include <Inventor/SbViewportRegion.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/Timer.h"

class SoPerspectiveCamera;
class TOffscreenView;
class TOverlayPrinter;
class SoSeparator;

const int MAXRENDERTHREADS = 8;
const int OVERLAY_LINES = 5;

class TFormRenderer : public TForm {
 public:
  TFormRenderer(TForm* pOwner, int cx, int cy);
  ~TFormRenderer() override;

  void FormCreate();
  void FormShow() override {}
  void SetBackgroundColor(const SbColor& color);
  SbColor BackgroundColor() const { return m_BkColor; }
  void SetText(int index, const std::string& text);
  std::string Text(int index) const;
  void SetShowText(bool b) { m_bShowText = b; }
  bool ShowText() const { return m_bShowText; }
  void SetStretch(bool b);
  bool Stretch() const { return m_bStretch; }
  SoPerspectiveCamera* GetCamera() const { return m_pCamera; }
  SoSeparator* GetRoot() const { return m_pRoot; }
  SbViewportRegion GetViewportRegion() const;
  TSize FrameSize() const { return m_FrameSize; }
  // Renders and shows one frame.
  virtual bool Render();
  // Renders and queues the read-back (a frame still queued is shown first,
  // or, where the rasteriser is still drawing it, as soon as it is done);
  // false, with nothing started, while the view is Full. FinishFrame fetches
  // the oldest queued frame, prints the overlay and shows it; PollFrame does
  // so only if the rasteriser has finished the frame.
  bool StartFrame();
  // Both targets hold a frame: the oldest still being drawn, the newest held
  // back until it is shown.
  bool Full() const;
  bool FinishFrame();
  bool PollFrame();
  bool FramePending() const;
  // The rasteriser has finished the oldest queued frame (asked without waiting).
  bool FrameDone() const;
  // The frame bitmap, with a queued read-back fetched into it first.
  TBitmap* GetFrame();
  void FormPaint() override;
  // Frames handed to the window, and those of them it painted.
  unsigned long FramesPresented() const { return m_nPresented; }
  unsigned long FramesPainted() const { return m_nPainted; }

 protected:
  // Copies a read-back the view could not read straight into the frame
  // (rows bottom first) into the frame bitmap.
  virtual void ConvertFrame(const uint8_t* pPixels);
  bool Present(TBitmap* pFrame);
  TSize m_FrameSize;
  bool m_bStretch = false;
  bool m_bShowText = false;
  SbColor m_BkColor;
  std::vector<std::string> m_Lines;
  TBitmap* m_pFrame = nullptr;
  TOffscreenView* m_pRenderer = nullptr;
  std::unique_ptr<TOverlayPrinter> m_pPrinter;
  SoPerspectiveCamera* m_pCamera = nullptr;
  SoSeparator* m_pBaseRoot = nullptr;
  SoSeparator* m_pRoot = nullptr;
  unsigned long m_nPresented = 0;
  unsigned long m_nPainted = 0;
  bool m_bNewFrame = false;  // presented, not painted yet
  // Runs only while a frame is queued: shows it once finished, between ticks.
  TTimer m_HeldPoll;
  void PollHeld();
  // Shows every queued frame, the oldest first, waiting for the rasteriser;
  // true if the last one was shown.
  bool ShowQueued();
};

// Copies one band of rows of the read-back into the frame bitmap.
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

// Converts the frame in eight row bands, one after another on the GUI thread,
// where the view cannot read it straight into the frame.
class TFormRendererMT : public TFormRenderer {
 public:
  TFormRendererMT(TForm* pOwner, int cx, int cy);
  ~TFormRendererMT() override;
  void FormCreate();
  const TRenderThread* Band(int i) const { return m_pThreads[i]; }

 protected:
  void ConvertFrame(const uint8_t* pPixels) override;

 private:
  TRenderThread* m_pThreads[MAXRENDERTHREADS] = {};
};

// The frame row y is read-back row height - 1 - y; both hold 4 bytes per
// pixel, blue, green, red, 255, so rows copy as they are.
void ConvertRows(const unsigned char* pBuffer, int width, int height, int firstRow, int rows, TBitmap* pFrame);
