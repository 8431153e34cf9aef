#pragma once
// The 3-D view: renders the scene off-screen at a fixed frame size, reads it
// back into a frame bitmap in the window's own pixel layout, prints the
// overlay lines and has the window paint the frame, stretched or 1:1.
// Render does all of it at once; the loop splits it over its ticks, so no
// tick waits for the rasteriser's work nor reads a frame back: a millisecond
// poll shows a queued frame between the ticks once the rasteriser has
// finished it, and each tick asks the frames in flight
// (FrameTick) whether to show the oldest frame, once the rasteriser has
// finished it, and whether to start the due one (StartFrame). Where the view
// has a second target a frame is drawn while the rasteriser finishes the one
// before, and held back until that one is shown, which a millisecond poll
// does as soon as the rasteriser is done with it; while both targets hold
// frames no frame is started. Where the view has one target, a frame still
// queued is shown before the next is started. The overlay printed on a frame
// is the one set when the frame was started.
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
class TFramesInFlight;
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
  // The loop's step, every tick, a frame due or not: shows the oldest queued
  // frame if the rasteriser has finished it (or where it must go before the
  // due one); true if the due frame is to be started now with StartFrame.
  bool FrameTick(bool bFrameDue);
  // Renders and queues the read-back, with the overlay as set now; false,
  // with nothing started, while both targets hold frames (Full). FinishFrame
  // fetches the oldest queued frame, waiting for the rasteriser, prints its
  // overlay and shows it; PollFrame, the poll's step, does so only if the
  // rasteriser has finished the frame.
  bool StartFrame();
  bool FinishFrame();
  bool PollFrame();
  // Both targets hold a frame: the oldest still being drawn, the newest held
  // back until it is shown.
  bool Full() const;
  bool FramePending() const;
  // The frames in flight: their state and what the loop does next.
  const TFramesInFlight& Frames() const;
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
  // The overlay a frame was started with, kept by the target it is drawn on.
  struct TagOverlay {
    bool Show = false;
    std::string Lines[OVERLAY_LINES];
  };
  bool Present(TBitmap* pFrame, const TagOverlay& overlay);
  // A view whose drawing context is lost ends the program as other rendering failures do.
  void CheckView() const;
  void SyncPoll();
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
  TagOverlay m_Overlays[2];   // by target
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
