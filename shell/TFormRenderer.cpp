#include "shell/TFormRenderer.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <cstring>

#include "platform/FrameText.h"
#include "platform/OffscreenView.h"
#include "platform/System.h"
#include "shell/TopLevel.h"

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

const TFramesInFlight& TFormRenderer::Frames() const {
  KX_ASSERT(m_pRenderer);
  return m_pRenderer->Frames();
}

void TFormRenderer::CheckView() const {
  if (m_pRenderer && m_pRenderer->Lost())
    FatalFailure("OpenGL non disponibile: impossibile rendere corrente il contesto di rendering fuori schermo (EGL).");
}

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
      CheckView();
      KX_ASSERT(bRead);
    } else {
      const uint8_t* pBuffer = m_pRenderer->ReadPixels();
      CheckView();
      KX_ASSERT(pBuffer);
      ConvertFrame(pBuffer);
    }
  }
  return m_pFrame;
}

bool TFormRenderer::Present(TBitmap* pFrame, const TagOverlay& overlay) {
  KX_ASSERT(pFrame);
  if (overlay.Show) {
    const int step = pFrame->Canvas()->Font.Size + 4;
    for (int i = 0; i < OVERLAY_LINES; ++i) m_pPrinter->Print(*pFrame, 10, 8 + i * step, overlay.Lines[i]);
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

bool TFormRenderer::FrameTick(bool bFrameDue) {
  if (!m_pRenderer) return false;
  const TFramesInFlight::TagStep step = m_pRenderer->Frames().Tick(bFrameDue, FrameDone());
  if (step.Show) FinishFrame();
  return step.Start;
}

bool TFormRenderer::StartFrame() {
  KX_ASSERT(m_pRenderer);
  KX_ASSERT(m_FrameSize.cx);
  KX_ASSERT(m_FrameSize.cy);
  // Asked as by a tick whose frame is due, the rasteriser's answer aside: a
  // frame it is still drawing gets this one's scene pass to finish.
  const TFramesInFlight::TagStep step = m_pRenderer->Frames().Tick(true, false);
  if (step.Show) FinishFrame();
  if (!step.Start) return false;
  const bool bStarted = m_pRenderer->Start(m_pBaseRoot);
  CheckView();
  if (bStarted) {
    TagOverlay& o = m_Overlays[m_pRenderer->Frames().DrawTarget()];
    o.Show = m_bShowText;
    for (int i = 0; i < OVERLAY_LINES; ++i) o.Lines[i] = m_Lines[size_t(i)];
  }
  SyncPoll();
  return bStarted;
}

void TFormRenderer::SyncPoll() {
  // Any frame queued is read and shown by the poll once finished, so the read-back
  // stays out of the next frame tick.
  const bool bQueued = m_pRenderer && !m_pRenderer->Frames().Idle();
  if (m_HeldPoll.Enabled() != bQueued) m_HeldPoll.SetEnabled(bQueued);
}

void TFormRenderer::PollHeld() {
  PollFrame();
  SyncPoll();
}

bool TFormRenderer::Full() const { return m_pRenderer && m_pRenderer->Frames().Held(); }

bool TFormRenderer::FinishFrame() {
  if (!FramePending()) return false;
  const int target = m_pRenderer->Frames().Oldest().Target;
  TBitmap* pFrame = GetFrame();
  const bool bShown = Present(pFrame, m_Overlays[target]);
  SyncPoll();
  return bShown;
}

bool TFormRenderer::FrameDone() const {
  if (!m_pRenderer) return false;
  const bool bDone = m_pRenderer->Done();
  CheckView();
  return bDone;
}

bool TFormRenderer::PollFrame() {
  return m_pRenderer && m_pRenderer->Frames().Poll(FrameDone()) && FinishFrame();
}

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
