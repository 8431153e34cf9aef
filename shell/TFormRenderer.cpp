#include "shell/TFormRenderer.h"

#include <Inventor/SoOffscreenRenderer.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include "platform/System.h"
#include "shell/BenchStats.h"

void ConvertRows(const unsigned char* pBuffer, int width, int height, int firstRow, int rows, TBitmap* pFrame) {
  const int rowBytes = width * 3;
  for (int y = firstRow; y < firstRow + rows; ++y) {
    const unsigned char* src = pBuffer + size_t(height - 1 - y) * rowBytes;
    uint8_t* dst = pFrame->ScanLine(y);
    for (int x = 0; x < rowBytes; x += 3) {
      dst[x] = src[x + 2];
      dst[x + 1] = src[x + 1];
      dst[x + 2] = src[x];
    }
  }
}

TFormRenderer::TFormRenderer(TForm* pOwner, int cx, int cy)
    : TForm(pOwner), m_BkColor(144 / 255.0f, 189 / 255.0f, 236 / 255.0f) {
  m_FrameSize.cx = cx;
  m_FrameSize.cy = cy;
  SetCaption("3D Renderer");
  SetClientSize(272, 182);
  SetColor(clWindow);
}

TFormRenderer::~TFormRenderer() = default;

void TFormRenderer::FormCreate() {
  KX_ASSERT(m_FrameSize.cx);
  KX_ASSERT(m_FrameSize.cy);
  m_Lines.assign(OVERLAY_LINES, std::string());

  m_pFrame = new TBitmap(m_FrameSize.cx, m_FrameSize.cy, pf24bit);
  KX_ASSERT(m_pFrame);
  m_pFrame->Canvas()->Font.Color = clRed;
  m_pFrame->Canvas()->Font.Size = 8;

  m_pRenderer = new SoOffscreenRenderer(SbViewportRegion(short(m_FrameSize.cx), short(m_FrameSize.cy)));
  KX_ASSERT(m_pRenderer);
  m_pRenderer->setComponents(SoOffscreenRenderer::RGB);
  m_pRenderer->setBackgroundColor(m_BkColor);
  m_pRenderer->getGLRenderAction()->setTransparencyType(SoGLRenderAction::SORTED_OBJECT_SORTED_TRIANGLE_BLEND);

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

  // The pixel buffer must exist before anything takes its address.
  m_pRenderer->render(m_pBaseRoot);
}

void TFormRenderer::SetBackgroundColor(const SbColor& color) {
  m_BkColor = color;
  if (m_pRenderer) m_pRenderer->setBackgroundColor(color);
}

void TFormRenderer::SetText(int index, const std::string& text) {
  if (index >= 0 && index < int(m_Lines.size())) m_Lines[size_t(index)] = text;
}

std::string TFormRenderer::Text(int index) const {
  return index >= 0 && index < int(m_Lines.size()) ? m_Lines[size_t(index)] : std::string();
}

SbViewportRegion TFormRenderer::GetViewportRegion() const {
  return m_pRenderer ? m_pRenderer->getViewportRegion()
                     : SbViewportRegion(short(m_FrameSize.cx), short(m_FrameSize.cy));
}

const unsigned char* TFormRenderer::Buffer() const { return m_pRenderer ? m_pRenderer->getBuffer() : nullptr; }

TBitmap* TFormRenderer::GetFrame() {
  KX_ASSERT(m_pFrame);
  KX_ASSERT(m_FrameSize.cx);
  KX_ASSERT(m_FrameSize.cy);
  const unsigned char* pBuffer = m_pRenderer->getBuffer();
  KX_ASSERT(pBuffer);
  ConvertRows(pBuffer, m_FrameSize.cx, m_FrameSize.cy, 0, m_FrameSize.cy, m_pFrame);
  return m_pFrame;
}

bool TFormRenderer::Present(TBitmap* pFrame) {
  KX_ASSERT(pFrame);
  TCanvas* hFrameDC = pFrame->Canvas();
  KX_ASSERT(hFrameDC);
  TCanvas* hDC = Canvas();
  KX_ASSERT(hDC);
  if (m_bShowText) {
    hFrameDC->TransparentText = true;
    const int step = hFrameDC->Font.Size + 4;
    for (int i = 0; i < OVERLAY_LINES; ++i) hFrameDC->TextOut(10, 8 + i * step, m_Lines[size_t(i)]);
  }
  const TRect src(0, 0, m_FrameSize.cx, m_FrameSize.cy);
  if (m_bStretch) hDC->StretchBlt(ClientRect(), *pFrame, src);
  else hDC->StretchBlt(src, *pFrame, src);
  Invalidate();
  BenchFramePresented();
  return true;
}

void TFormRenderer::FormPaint() { BenchFramePainted(); }

bool TFormRenderer::Render() {
  KX_ASSERT(m_pRenderer);
  KX_ASSERT(m_FrameSize.cx);
  KX_ASSERT(m_FrameSize.cy);
  m_pRenderer->render(m_pBaseRoot);
  return Present(GetFrame());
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
    m_pThreads[i]->m_pScanLines = m_pRenderer->getBuffer();
    KX_ASSERT(m_pThreads[i]->m_pScanLines);
    m_pThreads[i]->m_nFirstRow = i * nH;
    m_pThreads[i]->m_nRows = i == MAXRENDERTHREADS - 1 ? m_FrameSize.cy - i * nH : nH;
    m_pThreads[i]->m_nWidth = m_FrameSize.cx;
    m_pThreads[i]->m_nHeight = m_FrameSize.cy;
  }
}

TBitmap* TFormRendererMT::GetFrame() {
  // The renderer may move its buffer when it re-creates its context: take it afresh.
  const unsigned char* pBuffer = m_pRenderer->getBuffer();
  for (TRenderThread* p : m_pThreads) {
    p->m_pScanLines = pBuffer;
    p->Execute();
  }
  return m_pFrame;
}

bool TFormRendererMT::Render() {
  KX_ASSERT(m_pRenderer);
  KX_ASSERT(m_FrameSize.cx);
  KX_ASSERT(m_FrameSize.cy);
  m_pRenderer->render(m_pBaseRoot);
  return Present(GetFrame());
}
