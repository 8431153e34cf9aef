#include "shell/TFormRenderer.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <cstring>

#include "platform/FrameText.h"
#include "platform/OffscreenView.h"
#include "platform/System.h"

void ConvertRows(const unsigned char* pBuffer, int width, int height, int firstRow, int rows, TBitmap* pFrame) {
  const size_t rowBytes = size_t(width) * 4;
  for (int y = firstRow; y < firstRow + rows; ++y)
    std::memcpy(pFrame->ScanLine(y), pBuffer + size_t(height - 1 - y) * rowBytes, rowBytes);
}

TFormRenderer::TFormRenderer(TForm* pOwner, int cx, int cy)
    : TForm(pOwner), m_BkColor(144 / 255.0f, 189 / 255.0f, 236 / 255.0f) {
  m_FrameSize.cx = cx;
  m_FrameSize.cy = cy;
  SetCaption("3D Renderer");
  SetClientSize(272, 182);
  SetColor(clWindow);
}

TFormRenderer::~TFormRenderer() {
  m_HeldPoll.SetEnabled(false);
  SetPaintSource(nullptr, false);
  delete m_pFrame;
  delete m_pRenderer;
}

void TFormRenderer::FormCreate() {
  KX_ASSERT(m_FrameSize.cx);
  KX_ASSERT(m_FrameSize.cy);
  m_Lines.assign(OVERLAY_LINES, std::string());

  // The frame holds the window's own pixel layout, so the read-back goes
  // straight in and the window paints it without converting it.
  m_pFrame = new TBitmap;
  KX_ASSERT(m_pFrame);
  MakeOpaqueFrame(*m_pFrame, m_FrameSize.cx, m_FrameSize.cy);
  m_pFrame->Canvas()->Font.Color = clRed;
  m_pFrame->Canvas()->Font.Size = 8;
  m_pPrinter.reset(new TOverlayPrinter(m_pFrame->Canvas()->Font));

  m_pRenderer = new TOffscreenView(m_FrameSize.cx, m_FrameSize.cy);
  KX_ASSERT(m_pRenderer);
  KX_ASSERT(m_pRenderer->Ok());
  m_pRenderer->SetBackgroundColor(m_BkColor);
  m_pRenderer->GetGLRenderAction()->setTransparencyType(SoGLRenderAction::SORTED_OBJECT_SORTED_TRIANGLE_BLEND);

  m_pBaseRoot = new SoSeparator;
  KX_ASSERT(m_pBaseRoot);
  m_pBaseRoot->ref();
  m_pCamera = new SoPerspectiveCamera;
  KX_ASSERT(m_pCamera);
  m_pCamera->nearDistance = 0.1f;
  m_pCamera->farDistance = 10000.0f;
  m_pCamera->heightAngle = 0.7853982f;
  m_pBaseRoot->addChild(m_pCamera);
  m_pRoot = new SoSeparator;
  KX_ASSERT(m_pRoot);
  m_pBaseRoot->addChild(m_pRoot);
  // A finished frame is shown, and a held one handed over, within a
  // millisecond of the rasteriser being done: asked every millisecond, not every tick.
  m_HeldPoll.SetInterval(1);
  m_HeldPoll.OnTimer = [this] { PollHeld(); };
  // The read-back's buffer exists from the start: no render is needed here.
  SetPaintSource(m_pFrame, m_bStretch);
}

void TFormRenderer::SetStretch(bool b) {
  m_bStretch = b;
  if (m_pFrame) SetPaintSource(m_pFrame, b);
}

void TFormRenderer::SetBackgroundColor(const SbColor& color) {
  m_BkColor = color;
  if (m_pRenderer) m_pRenderer->SetBackgroundColor(color);
}

void TFormRenderer::SetText(int index, const std::string& text) {
  if (index >= 0 && index < int(m_Lines.size())) m_Lines[size_t(index)] = text;
}

std::string TFormRenderer::Text(int index) const {
  return index >= 0 && index < int(m_Lines.size()) ? m_Lines[size_t(index)] : std::string();
}

SbViewportRegion TFormRenderer::GetViewportRegion() const {
  return m_pRenderer ? m_pRenderer->GetViewportRegion()
                     : SbViewportRegion(short(m_FrameSize.cx), short(m_FrameSize.cy));
}

bool TFormRenderer::FramePending() const { return m_pRenderer && m_pRenderer->Pending(); }

void TFormRenderer::ConvertFrame(const uint8_t* pPixels) {
  ConvertRows(pPixels, m_FrameSize.cx, m_FrameSize.cy, 0, m_FrameSize.cy, m_pFrame);
}

TBitmap* TFormRenderer::GetFrame() {
  KX_ASSERT(m_pFrame);
  KX_ASSERT(m_FrameSize.cx);
  KX_ASSERT(m_FrameSize.cy);
  if (FramePending()) {
    // Straight into the frame where the context can (32-bit rows have no
    // padding); else into the view's memory, converted by rows from there.
    if (m_pRenderer->ReadsStraight()) {
      const bool bRead = m_pRenderer->ReadInto(m_pFrame->ScanLine(0));
      KX_ASSERT(bRead);
    } else {
      const uint8_t* pBuffer = m_pRenderer->ReadPixels();
      KX_ASSERT(pBuffer);
      ConvertFrame(pBuffer);
    }
  }
  return m_pFrame;
}

bool TFormRenderer::Present(TBitmap* pFrame) {
  KX_ASSERT(pFrame);
  if (m_bShowText) {
    const int step = pFrame->Canvas()->Font.Size + 4;
    for (int i = 0; i < OVERLAY_LINES; ++i) m_pPrinter->Print(*pFrame, 10, 8 + i * step, m_Lines[size_t(i)]);
  }
  // The window paints the frame itself, stretched or 1:1.
  Invalidate();
  ++m_nPresented;
  m_bNewFrame = true;
  return true;
}

void TFormRenderer::FormPaint() {
  m_nPainted += m_bNewFrame;
  m_bNewFrame = false;
}

bool TFormRenderer::StartFrame() {
  KX_ASSERT(m_pRenderer);
  KX_ASSERT(m_FrameSize.cx);
  KX_ASSERT(m_FrameSize.cy);
  // A frame the rasteriser is still drawing gets this one's scene pass to
  // finish: where the view overlaps, it is read once done, and this one is
  // handed over then.
  if (FrameDone() || (FramePending() && !m_pRenderer->ReadBack().Overlap)) FinishFrame();
  if (Full()) return false;
  const bool bStarted = m_pRenderer->Start(m_pBaseRoot);
  // Read and shown between ticks as soon as the rasteriser is done: the read-back
  // and the overlay stay out of the next frame tick.
  if (FramePending()) m_HeldPoll.SetEnabled(true);
  return bStarted;
}

void TFormRenderer::PollHeld() {
  PollFrame();
  if (!FramePending()) m_HeldPoll.SetEnabled(false);
}

bool TFormRenderer::Full() const { return m_pRenderer && m_pRenderer->Queued() > 1; }

bool TFormRenderer::FinishFrame() {
  if (!FramePending()) return false;
  return Present(GetFrame());
}

bool TFormRenderer::FrameDone() const { return m_pRenderer && m_pRenderer->Done(); }

bool TFormRenderer::PollFrame() { return FrameDone() && FinishFrame(); }

bool TFormRenderer::ShowQueued() {
  bool bShown = false;
  while (FramePending()) bShown = FinishFrame();
  return bShown;
}

bool TFormRenderer::Render() {
  ShowQueued();
  StartFrame();
  return ShowQueued();
}

TRenderThread::TRenderThread(bool) {}

void TRenderThread::Execute() {
  ConvertRows(m_pScanLines, m_nWidth, m_nHeight, m_nFirstRow, m_nRows, m_pFrame);
}

TFormRendererMT::TFormRendererMT(TForm* pOwner, int cx, int cy) : TFormRenderer(pOwner, cx, cy) {}

TFormRendererMT::~TFormRendererMT() {
  for (TRenderThread* p : m_pThreads) delete p;
}

void TFormRendererMT::FormCreate() {
  TFormRenderer::FormCreate();
  KX_ASSERT(m_FrameSize.cx);
  KX_ASSERT(m_FrameSize.cy);
  KX_ASSERT(m_pRenderer);
  KX_ASSERT(m_pFrame);
  const int nH = m_FrameSize.cy / MAXRENDERTHREADS;
  KX_ASSERT(nH > 0);
  for (int i = 0; i < MAXRENDERTHREADS; ++i) {
    m_pThreads[i] = new TRenderThread(true);
    KX_ASSERT(m_pThreads[i]);
    m_pThreads[i]->m_pFrame = m_pFrame;
    m_pThreads[i]->m_nFirstRow = i * nH;
    m_pThreads[i]->m_nRows = i == MAXRENDERTHREADS - 1 ? m_FrameSize.cy - i * nH : nH;
    m_pThreads[i]->m_nWidth = m_FrameSize.cx;
    m_pThreads[i]->m_nHeight = m_FrameSize.cy;
  }
}

// The read-back is mapped anew for every frame: its address is taken per frame.
void TFormRendererMT::ConvertFrame(const uint8_t* pPixels) {
  for (TRenderThread* p : m_pThreads) {
    p->m_pScanLines = pPixels;
    p->Execute();
  }
}
