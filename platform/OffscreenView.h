#pragma once
// An off-screen OpenGL target of fixed size for the scene library, read back
// in the window's own pixel layout (4 bytes per pixel: blue, green, red,
// alpha). Start renders and hands the frame to the rasteriser's threads
// without waiting for them; the frame is read back later, once Done says they
// have finished it, so the caller's work runs while they do. Where it can, the
// view has two targets drawn in turns: the next frame is drawn while the
// rasteriser finishes the one before, which is then read through a context of
// its own, without waiting for the new one.
#include <Inventor/SbColor.h>
#include <Inventor/SbViewportRegion.h>
#include <cstdint>
#include <vector>

#include "platform/FramesInFlight.h"

class SoGLRenderAction;
class SoNode;
struct TagEglPbuffer;

// What a context's read-back may use, by the OpenGL version and extensions it
// reports: reads into the window's 32-bit pixels (blue-green-red-alpha packed,
// 1.2), and rows handed out top row first (GL_MESA_pack_invert). With both the
// frame is read once, straight into the image the window paints; otherwise it
// is read into memory of the view's own, bottom row first, as red-green-blue-
// alpha bytes if need be and reordered there, and copied from there. With
// fences (3.2, or GL_ARB_sync) the view can ask whether the rasteriser has
// finished a frame without waiting for it.
struct TagReadBack {
  bool Bgra = false;
  bool TopFirst = false;
  bool Fence = false;
  // Two targets and a reading context; needs fences, to read a frame only
  // once the rasteriser has finished it, and a drawing context that keeps
  // unflushed work while the reading one is current.
  bool Overlap = false;
};
TagReadBack ReadBackFor(const char* pVersion, const char* pExtensions);

class TOffscreenView {
 public:
  // limit: what the read-back may use at most, as on a context that offers less.
  TOffscreenView(int width, int height, const TagReadBack& limit = {true, true, true, true});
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

  // Renders root into a target no pending frame holds and hands it to the
  // rasteriser, or, behind a pending frame, once that frame is read. The
  // pixels are fetched by ReadInto or ReadPixels, the oldest frame first.
  // Where every target holds a pending frame, the newest is dropped and its
  // target drawn anew.
  bool Start(SoNode* pRoot);
  bool Pending() const { return !m_Frames.Idle(); }
  // Frames started and not yet read: at most 2 where the view overlaps, else 1.
  int Queued() const { return m_Frames.Queued(); }
  // The frames in flight, their state and what the loop does next.
  const TFramesInFlight& Frames() const { return m_Frames; }
  // The rasteriser has finished the oldest pending frame, asked without
  // waiting for it; true of any pending frame where the context has no fences.
  bool Done();
  // The drawing context could not be made current: nothing can be drawn or read.
  bool Lost() const { return m_bLost; }
  const TagReadBack& ReadBack() const { return m_ReadBack; }
  // The frame can be read straight into the caller's image.
  bool ReadsStraight() const { return m_ReadBack.Bgra && m_ReadBack.TopFirst; }
  // Reads the oldest pending frame (waiting for the rasteriser if it is not
  // done, but never for a newer frame) into pTop: rows top first, Width() * 4
  // bytes each. False when nothing is pending or the view cannot read straight.
  bool ReadInto(uint8_t* pTop);
  // Reads the oldest pending frame into the view's own memory: rows bottom
  // first, Width() * 4 bytes each. Null when nothing is pending.
  const uint8_t* ReadPixels();

 private:
  struct TagOverlap;
  bool MakeCurrent();
  // Flushes a frame to the rasteriser; its fence, where the context has them.
  void* Flush();
  void DropFence(void* fence);
  // Makes the oldest frame's target readable and takes it from the queue;
  // the reading context stays current until EndRead.
  bool BeginRead();
  void EndRead();
  void ReadRows(uint8_t* pOut, unsigned format, unsigned type, bool bTopFirst);
  int m_nWidth, m_nHeight;
  SbViewportRegion m_Viewport;
  SbColor m_BkColor;
  TagEglPbuffer* m_pContext = nullptr;
  TagOverlap* m_pOverlap = nullptr;  // the second target and the reading context
  SoGLRenderAction* m_pAction = nullptr;
  TagReadBack m_ReadBack;
  std::vector<uint8_t> m_Pixels;  // the frame when it is not read straight
  TFramesInFlight m_Frames;
  bool m_bReaderCurrent = false;
  bool m_bLost = false;
  bool m_bCycleScenes = false;
  // The software rasteriser's workers, none for a driver on the graphics card.
  std::vector<int> m_RasteriserThreads;
  unsigned m_nFrames = 0;
};
