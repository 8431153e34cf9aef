#include "instruments/Gauges.h"

#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <map>
#include <cmath>

#include "archive/DataBanker.h"
#include "platform/Forms.h"
#include "platform/System.h"

static bool BeginPainter(QPainter& painter, TBitmap* pTarget) {
  if (!pTarget || pTarget->Empty()) return false;
  if (!painter.begin(&pTarget->Image())) return false;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::Antialiasing);
  return true;
}

static bool IsDrawable(const TBitmap* pImage) {
  return pImage && !pImage->Empty() && pImage->Width() > 0 && pImage->Height() > 0;
}

Gdiplus::Status TGaugeGraphics::DrawImage(const TBitmap* pImage, int x, int y, int width, int height) {
  if (!IsDrawable(pImage)) return Gdiplus::InvalidParameter;
  // A gauge of no size has nothing to draw into.
  if (!m_pTarget || m_pTarget->Empty()) return Gdiplus::Ok;
  QPainter painter;
  if (!BeginPainter(painter, m_pTarget)) return Gdiplus::WrongState;
  if (m_bClip) painter.setClipRect(QRect(m_Clip.X, m_Clip.Y, m_Clip.Width, m_Clip.Height));
  painter.drawImage(QRectF(x, y, width, height), pImage->Image());
  return Gdiplus::Ok;
}

Gdiplus::Status TGaugeGraphics::DrawImage(const TBitmap* pImage, const Gdiplus::Point* pts, int count) {
  if (!IsDrawable(pImage) || !pts || count != 3) return Gdiplus::InvalidParameter;
  if (!m_pTarget || m_pTarget->Empty()) return Gdiplus::Ok;
  QPainter painter;
  if (!BeginPainter(painter, m_pTarget)) return Gdiplus::WrongState;
  // The clip is set before the transform so that it stays in the bitmap's pixels.
  if (m_bClip) painter.setClipRect(QRect(m_Clip.X, m_Clip.Y, m_Clip.Width, m_Clip.Height));
  const double w = pImage->Width(), h = pImage->Height();
  QTransform map((pts[1].X - pts[0].X) / w, (pts[1].Y - pts[0].Y) / w, (pts[2].X - pts[0].X) / h,
                 (pts[2].Y - pts[0].Y) / h, pts[0].X, pts[0].Y);
  painter.setTransform(map);
  painter.drawImage(0, 0, pImage->Image());
  return Gdiplus::Ok;
}

Gdiplus::Status TGaugeGraphics::DrawString(const std::string& text, const std::string& family,
                                           double points, uint32_t argb, int x, int y) {
  if (!m_pTarget || m_pTarget->Empty()) return Gdiplus::Ok;
  QPainter painter;
  if (!BeginPainter(painter, m_pTarget)) return Gdiplus::WrongState;
  if (m_bClip) painter.setClipRect(QRect(m_Clip.X, m_Clip.Y, m_Clip.Width, m_Clip.Height));
  // The font database is asked once per family, not on every draw.
  static std::map<std::string, QString> s_Families;
  auto it = s_Families.find(family);
  if (it == s_Families.end()) {
    QString name = QString::fromStdString(family);
    if (!QFontDatabase::hasFamily(name)) name = "DejaVu Sans";
    it = s_Families.emplace(family, name).first;
  }
  QFont font(it->second);
  // Points at the screen's 96 dots per inch, whatever the image says.
  font.setPixelSize(std::max(1, int(std::lround(points * 96.0 / 72.0))));
  painter.setFont(font);
  painter.setPen(QColor::fromRgba(argb));
  painter.drawText(QRectF(x, y, 10000, 10000), Qt::AlignLeft | Qt::AlignTop,
                   QString::fromStdString(text));
  return Gdiplus::Ok;
}

Gdiplus::Status TGaugeGraphics::SetClip(const Gdiplus::Rect& rect, Gdiplus::CombineMode) {
  m_Clip = rect;
  m_bClip = true;
  return Gdiplus::Ok;
}

Gdiplus::Status TGaugeGraphics::ResetClip() {
  m_bClip = false;
  return Gdiplus::Ok;
}

static TGaugeBitmapSource& BitmapSource() {
  static TGaugeBitmapSource s_Source;
  return s_Source;
}

TGaugeBitmapSource TDWGauge::SetBitmapSource(TGaugeBitmapSource source) {
  TGaugeBitmapSource prev = BitmapSource();
  BitmapSource() = std::move(source);
  return prev;
}

TBitmap* TDWGauge::LoadBitmap(int nListId, int nId) {
  if (BitmapSource()) return BitmapSource()(nListId, nId);
  KX_ASSERT(g_pDataBanker);
  return g_pDataBanker->GetBitmap(nListId, nId);
}

TDWGauge::TDWGauge(TRect rect, TForm* hWnd, TCanvas* canvas) : m_Rect(rect), m_hWnd(hWnd), m_pCanvas(canvas) {
  KX_ASSERT(m_hWnd);
}

TDWGauge::~TDWGauge() {
  delete m_pGraphics;
  delete m_pBmpBack;
  delete m_pKeyed;
}

void TDWGauge::Init() {
  m_pBmpBack = new TBitmap(std::max(0, Width()), std::max(0, Height()), pf32bit);
  KX_ASSERT(m_pBmpBack);
  m_pGraphics = new TGaugeGraphics(m_pBmpBack);
  KX_ASSERT(m_pGraphics);
}

void TDWGauge::ClearBitmap(TBitmap* pBmp, TColor color) {
  KX_ASSERT(pBmp);
  pBmp->Canvas()->BrushColor = color;
  pBmp->Canvas()->FillRect(TRect(0, 0, pBmp->Width(), pBmp->Height()));
}

void TDWGauge::SetTransparent(TBitmap* pBmp, TColor color) {
  KX_ASSERT(pBmp);
  // Only the back bitmap is ever copied with a key, so only its key is kept.
  if (pBmp == m_pBmpBack) {
    m_BackTransparentColor = color;
    m_bBackTransparent = true;
  }
}

void TDWGauge::TranslatePoints(Gdiplus::Point* pts, int dx, int dy) {
  for (int i = 0; i < 3; ++i) {
    pts[i].X += dx;
    pts[i].Y += dy;
  }
}

void TDWGauge::RotatePoints(const Gdiplus::Point* ptsIn, Gdiplus::Point* ptsOut, double angle,
                            Gdiplus::Point centre) {
  // A non-finite angle would be truncated into an undefined integer: leave the set as it is.
  if (!std::isfinite(angle)) {
    for (int i = 0; i < 3; ++i) ptsOut[i] = ptsIn[i];
    return;
  }
  const double c = std::cos(angle), s = std::sin(angle);
  for (int i = 0; i < 3; ++i) {
    const double dx = ptsIn[i].X - centre.X, dy = ptsIn[i].Y - centre.Y;
    ptsOut[i].X = int(std::trunc(centre.X + c * dx + s * dy));
    ptsOut[i].Y = int(std::trunc(centre.Y - s * dx + c * dy));
  }
}

double TDWGauge::DegToRad(double degrees) { return degrees * M_PI * (1.0 / 180.0); }

void TDWGauge::OriginPoints(Gdiplus::Point* pts, int w, int h) {
  pts[0] = Gdiplus::Point(0, 0);
  pts[1] = Gdiplus::Point(w, 0);
  pts[2] = Gdiplus::Point(0, h);
}

Gdiplus::Point TDWGauge::CentreShift(int W, int H, int w, int h) {
  return Gdiplus::Point((W - w) / 2, (H - h) / 2);
}

void TDWGauge::OriginRotatedPoints(int w, int h, double degrees, Gdiplus::Point* ptsOut) {
  Gdiplus::Point PtsIn[3];
  OriginPoints(PtsIn, w, h);
  RotatePoints(PtsIn, ptsOut, DegToRad(degrees), Gdiplus::Point(w / 2, h / 2));
}

void TDWGauge::CentredPoints(const TBitmap* pImage, Gdiplus::Point* pts) const {
  OriginPoints(pts, pImage->Width(), pImage->Height());
  const Gdiplus::Point shift = CentreShift(Width(), Height(), pImage->Width(), pImage->Height());
  TranslatePoints(pts, shift.X, shift.Y);
}

void TDWGauge::CopyToHost() {
  QImage* pTarget = m_pCanvas ? m_pCanvas->Target() : nullptr;
  if (!pTarget || pTarget->isNull() || m_pBmpBack->Empty()) return;
  const QImage& back = m_pBmpBack->Image();
  if (!m_pKeyed || m_pKeyed->size() != back.size()) {
    delete m_pKeyed;
    m_pKeyed = new QImage(back.size(), QImage::Format_ARGB32);
  }
  // Pixels of the key colour become fully transparent, all others fully opaque.
  const QRgb key = qRgb(GetRValue(m_BackTransparentColor), GetGValue(m_BackTransparentColor),
                        GetBValue(m_BackTransparentColor)) & 0xFFFFFF;
  for (int y = 0; y < back.height(); ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(back.constScanLine(y));
    QRgb* dst = reinterpret_cast<QRgb*>(m_pKeyed->scanLine(y));
    for (int x = 0; x < back.width(); ++x) {
      const QRgb rgb = src[x] & 0xFFFFFF;
      dst[x] = (m_bBackTransparent && rgb == key) ? 0 : (rgb | 0xFF000000u);
    }
  }
  {
    QPainter painter(pTarget);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, *m_pKeyed);
  }
  // Drawing on a window's surface shows at its next paint: ask for one now.
  if (m_hWnd) m_hWnd->Invalidate();
}
