/*
 * Lets a gauge record its drawing calls, compare them with the last picture, and redraw only what
 * changed. TGaugeGraphics either paints each call at once or records it as a TGaugeOp, and Paint
 * later draws a run of ops with one painter. A gauge's Init creates the back bitmap and a
 * recording TGaugeGraphics. Its Draw records layers, then calls CopyToHost, which composes only
 * when the ops differ from m_Drawn, keys out the transparent colour into m_pKeyed, and draws that
 * onto the host canvas. Changed runs Draw in probe mode, so CopyToHost only reports the
 * difference.
 */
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

// Null, empty and zero-sized images are refused before an op is recorded; the opPoints transform
// in Paint divides by the image's width and height.
static bool IsDrawable(const TBitmap* pImage) {
  return pImage && !pImage->Empty() && pImage->Width() > 0 && pImage->Height() > 0;
}

// Images compare by pointer, not pixels, and all six coordinates are compared whatever the kind;
// unused ones keep their default zeros, so they match. Clip is compared only when clipping,
// because Add sets Clip only then.
bool TGaugeOp::operator==(const TGaugeOp& o) const {
  if (Kind != o.Kind || pImage != o.pImage || bClip != o.bClip || Colour != o.Colour || Points != o.Points)
    return false;
  for (int i = 0; i < 6; ++i)
    if (v[i] != o.v[i]) return false;
  if (bClip && (Clip.X != o.Clip.X || Clip.Y != o.Clip.Y || Clip.Width != o.Clip.Width || Clip.Height != o.Clip.Height))
    return false;
  return Text == o.Text && Family == o.Family;
}

// The font for a family and size, resolved once: the font database is slow to ask.
static const QFont& GaugeFont(const std::string& family, double points) {
  // Points at the screen's 96 dots per inch, whatever the image says.
  const int pixels = std::max(1, int(std::lround(points * 96.0 / 72.0)));
  // Keyed by the requested family, not the resolved one, so a missing family is looked up in the
  // database once. For example, 8 points gives lround(10.67) = 11 pixels. Map entries never move,
  // so the returned reference stays valid.
  static std::map<std::pair<std::string, int>, QFont> s_Fonts;
  auto it = s_Fonts.find({family, pixels});
  if (it == s_Fonts.end()) {
    QString name = QString::fromStdString(family);
    if (!QFontDatabase::hasFamily(name)) name = "DejaVu Sans";
    QFont font(name);
    font.setPixelSize(pixels);
    it = s_Fonts.emplace(std::make_pair(family, pixels), font).first;
  }
  return it->second;
}

TGaugeGraphics::~TGaugeGraphics() {
  // Trims that are empty or have no clear edge hold a null image; deleting a null pointer does
  // nothing.
  for (auto& t : m_Trims) delete t.second.pImage;
}

// Found once per image: a needle is a small part of its gauge-sized layer, and
// a turned layer whose edge is clear draws the same without edge smoothing.
const TGaugeGraphics::TTrim& TGaugeGraphics::Trimmed(const TBitmap* pImage) {
  // Cached by bitmap address, so pixels changed in that bitmap after its first trim are not seen.
  auto it = m_Trims.find(pImage);
  if (it != m_Trims.end()) return it->second;
  TTrim& t = m_Trims[pImage];
  const QImage& img = pImage->Image();
  // The converted copy is only read for alpha; the trimmed image at the copy below is cut from the
  // original.
  const QImage argb = img.format() == QImage::Format_ARGB32_Premultiplied || img.format() == QImage::Format_ARGB32
                          ? img
                          : img.convertToFormat(QImage::Format_ARGB32);
  // The bounds start inverted so the first visible pixel sets all four; right stays -1 when no
  // pixel has any alpha.
  int left = argb.width(), top = argb.height(), right = -1, bottom = -1;
  for (int y = 0; y < argb.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      if (!qAlpha(line[x])) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (right < 0) {
    t.bEmpty = true;
    return t;
  }
  // Two clear pixels around what shows, so smoothing samples the same values.
  const int margin = 2;
  // Example: in a 100x100 image visible from x 10 to 20, left 10 >= 2 and right 20 < 98, so the
  // edge is clear. X becomes 8 and the copy is 15 pixels wide. A visible pixel at x 1 makes it
  // unclear, and the whole image is drawn with smoothing.
  t.bEdgeClear = left >= margin && top >= margin && right < argb.width() - margin && bottom < argb.height() - margin;
  if (t.bEdgeClear) {
    t.X = left - margin, t.Y = top - margin;
    t.pImage = new QImage(img.copy(t.X, t.Y, right - left + 1 + 2 * margin, bottom - top + 1 + 2 * margin));
  }
  return t;
}

void TGaugeGraphics::Paint(const std::vector<TGaugeOp>& ops, size_t from, size_t to, const QImage* pStart) {
  to = std::min(to, ops.size());
  // With an empty range, a start picture is still painted, so Compose can lay down the still
  // picture alone.
  if ((from >= to && !pStart) || !m_pTarget || m_pTarget->Empty()) return;
  QPainter painter(&m_pTarget->Image());
  const QRect whole(0, 0, m_pTarget->Width(), m_pTarget->Height());
  if (pStart) {
    // Source mode replaces the target's pixels, alpha included, instead of blending over the old
    // picture.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, *pStart);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::Antialiasing);
  for (size_t i = from; i < to; ++i) {
    const TGaugeOp& op = ops[i];
    // Each op starts untransformed, so an opPoints transform never carries into the next op.
    painter.resetTransform();
    // The clip is set before any transform so that it stays in the bitmap's pixels.
    if (op.bClip) painter.setClipRect(QRect(op.Clip.X, op.Clip.Y, op.Clip.Width, op.Clip.Height));
    else painter.setClipping(false);
    switch (op.Kind) {
      case TGaugeOp::opClear:
        // Clear ignores any clip and paints an opaque colour taken from a TColor.
        painter.setClipping(false);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(whole, QColor(GetRValue(op.Colour), GetGValue(op.Colour), GetBValue(op.Colour)));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
      case TGaugeOp::opRect:
        painter.drawImage(QRectF(op.v[0], op.v[1], op.v[2], op.v[3]), op.pImage->Image());
        break;
      case TGaugeOp::opPoints: {
        const TTrim& trim = Trimmed(op.pImage);
        if (trim.bEmpty) break;
        const double w = op.pImage->Width(), h = op.pImage->Height();
        // Maps the image's x unit to (p1 - p0) / w and its y unit to (p2 - p0) / h, then moves to
        // p0. For example, a 50x20 image on (10,10), (60,10), (10,30) gets scale 1 and an offset
        // of (10,10).
        const QTransform map((op.v[2] - op.v[0]) / w, (op.v[3] - op.v[1]) / w, (op.v[4] - op.v[0]) / h,
                             (op.v[5] - op.v[1]) / h, op.v[0], op.v[1]);
        if (trim.bEdgeClear) {
          painter.setRenderHint(QPainter::Antialiasing, false);
          // The trim offset is applied before the map, so the smaller copy lands where it sits in
          // the full image.
          painter.setTransform(QTransform::fromTranslate(trim.X, trim.Y) * map);
          painter.drawImage(0, 0, *trim.pImage);
          painter.setRenderHint(QPainter::Antialiasing, true);
        } else {
          painter.setTransform(map);
          painter.drawImage(0, 0, op.pImage->Image());
        }
        break;
      }
      case TGaugeOp::opText:
        painter.setFont(GaugeFont(op.Family, op.Points));
        painter.setPen(QColor::fromRgba(op.Colour));
        // The box is large enough that text placed at (x, y) is neither wrapped nor cut by it.
        painter.drawText(QRectF(op.v[0], op.v[1], 10000, 10000), Qt::AlignLeft | Qt::AlignTop,
                         QString::fromStdString(op.Text));
        break;
    }
  }
}

Gdiplus::Status TGaugeGraphics::Add(TGaugeOp& op) {
  // A gauge of no size has nothing to draw into.
  if (!m_pTarget || m_pTarget->Empty()) return Gdiplus::Ok;
  // The clip is taken when the call is made, so a later SetClip does not change recorded ops.
  // Clears never clip.
  op.bClip = m_bClip && op.Kind != TGaugeOp::opClear;
  if (op.bClip) op.Clip = m_Clip;
  if (m_bRecording) {
    m_Ops.push_back(std::move(op));
  } else {
    // Without recording, each call opens its own painter, so the bitmap's canvas can be used
    // between calls.
    std::vector<TGaugeOp> one(1, std::move(op));
    Paint(one);
  }
  return Gdiplus::Ok;
}

Gdiplus::Status TGaugeGraphics::Clear(TColor color) {
  TGaugeOp op;
  op.Kind = TGaugeOp::opClear;
  op.Colour = color;
  return Add(op);
}

Gdiplus::Status TGaugeGraphics::DrawImage(const TBitmap* pImage, int x, int y, int width, int height) {
  if (!IsDrawable(pImage)) return Gdiplus::InvalidParameter;
  TGaugeOp op;
  op.Kind = TGaugeOp::opRect;
  op.pImage = pImage;
  op.v[0] = x, op.v[1] = y, op.v[2] = width, op.v[3] = height;
  return Add(op);
}

Gdiplus::Status TGaugeGraphics::DrawImage(const TBitmap* pImage, const Gdiplus::Point* pts, int count) {
  if (!IsDrawable(pImage) || !pts || count != 3) return Gdiplus::InvalidParameter;
  TGaugeOp op;
  op.Kind = TGaugeOp::opPoints;
  op.pImage = pImage;
  for (int i = 0; i < 3; ++i) op.v[2 * i] = pts[i].X, op.v[2 * i + 1] = pts[i].Y;
  return Add(op);
}

Gdiplus::Status TGaugeGraphics::DrawString(const std::string& text, const std::string& family,
                                           double points, uint32_t argb, int x, int y) {
  TGaugeOp op;
  op.Kind = TGaugeOp::opText;
  op.Text = text;
  op.Family = family;
  op.Points = points;
  op.Colour = argb;
  op.v[0] = x, op.v[1] = y;
  return Add(op);
}

// The combine mode is ignored: the new rectangle always replaces the old clip.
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
  // One source is shared by every gauge; it is created at first use.
  static TGaugeBitmapSource s_Source;
  return s_Source;
}

TGaugeBitmapSource TDWGauge::SetBitmapSource(TGaugeBitmapSource source) {
  // The previous source is returned so a caller can put it back.
  TGaugeBitmapSource prev = BitmapSource();
  BitmapSource() = std::move(source);
  return prev;
}

static bool& SkipUnchanged() {
  // Skipping is on unless turned off.
  static bool s_bSkip = true;
  return s_bSkip;
}

void TDWGauge::SetSkipUnchanged(bool b) { SkipUnchanged() = b; }

// Premultiplied once here, so that no draw converts a layer again.
static TBitmap* Prepared(TBitmap* pBmp) {
  // The bitmap is converted in place, so the returned layer is the same object, now changed.
  if (pBmp && !pBmp->Empty() && pBmp->Image().format() != QImage::Format_ARGB32_Premultiplied)
    pBmp->Image() = pBmp->Image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return pBmp;
}

TBitmap* TDWGauge::LoadBitmap(int nListId, int nId) {
  // A non-empty installed source takes precedence; the data banker is asserted only when none is
  // installed.
  if (BitmapSource()) return Prepared(BitmapSource()(nListId, nId));
  KX_ASSERT(g_pDataBanker);
  return Prepared(g_pDataBanker->GetBitmap(nListId, nId));
}

TDWGauge::TDWGauge(TRect rect, TForm* hWnd, TCanvas* canvas) : m_Rect(rect), m_hWnd(hWnd), m_pCanvas(canvas) {
  KX_ASSERT(m_hWnd);
}

TDWGauge::~TDWGauge() {
  delete m_pGraphics;
  delete m_pBmpBack;
  delete m_pKeyed;
  delete m_pStill;
}

void TDWGauge::Init() {
  // A reversed rectangle gives a zero-sized back bitmap, and Add then drops every call. Recording
  // is on, so a Draw only collects ops until CopyToHost.
  m_pBmpBack = Prepared(new TBitmap(std::max(0, Width()), std::max(0, Height()), pf32bit));
  KX_ASSERT(m_pBmpBack);
  m_pGraphics = new TGaugeGraphics(m_pBmpBack);
  KX_ASSERT(m_pGraphics);
  m_pGraphics->SetRecording(true);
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
    // Example: at 90 degrees cos is about 6e-17 and sin is 1. The point (10,0) about (0,0) gives X
    // = trunc(6e-16) = 0 and Y = -10, which is up on the screen.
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
  // Integer division: W 100 and w 51 give 24, so an odd difference leaves the extra pixel on the
  // right or bottom.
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

// Relies on Draw ending in CopyToHost. In probe mode the recorded ops are dropped, and nothing is
// composed, copied or counted.
bool TDWGauge::Changed() {
  m_bProbe = true;
  Draw();
  m_bProbe = false;
  return m_bProbeChanged;
}

void TDWGauge::Compose(const std::vector<TGaugeOp>& previous) {
  const size_t nStill = m_StillOps.size();
  // The still prefix matches the start of the new picture, so only the remaining ops are painted
  // over its saved picture.
  if (SkipUnchanged() && m_pStill && nStill <= m_Drawn.size() &&
      std::equal(m_StillOps.begin(), m_StillOps.end(), m_Drawn.begin())) {
    m_pGraphics->Paint(m_Drawn, nStill, m_Drawn.size(), m_pStill);
    return;
  }
  // The layers this picture shares with the last one are likely to stay: keep their picture.
  size_t nSame = 0;
  // Counts the leading layers the new picture shares with the previous one; none are counted
  // before the first composition.
  if (SkipUnchanged() && m_bComposed)
    while (nSame < m_Drawn.size() && nSame < previous.size() && m_Drawn[nSame] == previous[nSame]) ++nSame;
  // A single shared layer is not kept as a still picture, and a picture with every layer shared is
  // painted whole.
  if (nSame < 2 || nSame == m_Drawn.size()) {
    m_pGraphics->Paint(m_Drawn);
    return;
  }
  m_pGraphics->Paint(m_Drawn, 0, nSame);
  delete m_pStill;
  // Snapshot of the picture made by the shared layers, used as the start by the next Compose's
  // fast path.
  m_pStill = new QImage(m_pBmpBack->Image().copy());
  m_StillOps.assign(m_Drawn.begin(), m_Drawn.begin() + nSame);
  m_pGraphics->Paint(m_Drawn, nSame);
}

void TDWGauge::CopyToHost() {
  std::vector<TGaugeOp>& recorded = m_pGraphics->Recorded();
  // Unchanged only when a picture exists, skipping is on, and the new ops equal the drawn ones.
  const bool changed = !m_bComposed || !SkipUnchanged() || recorded != m_Drawn;
  if (m_bProbe) {
    m_bProbeChanged = changed;
    recorded.clear();
    return;
  }
  ++m_nDraws;
  if (changed) {
    // After the swap, recorded holds the previous picture's ops for Compose; they are then
    // cleared.
    m_Drawn.swap(recorded);
    Compose(recorded);
    m_bComposed = true;
    ++m_nComposes;
  }
  recorded.clear();
  if (m_pBmpBack->Empty()) return;
  const QImage& back = m_pBmpBack->Image();
  if (changed || !m_pKeyed) {
    // m_pKeyed is reallocated only when the back bitmap's size differs.
    if (!m_pKeyed || m_pKeyed->size() != back.size()) {
      delete m_pKeyed;
      m_pKeyed = new QImage(back.size(), QImage::Format_ARGB32_Premultiplied);
    }
    // The picture is opaque (composed over an opaque clear): pixels of exactly the
    // key colour become fully transparent, all others stay as they are.
    const TColor c = m_BackTransparentColor;
    const QRgb key = m_bBackTransparent ? qRgb(GetRValue(c), GetGValue(c), GetBValue(c)) : 0;
    const QRgb* src = reinterpret_cast<const QRgb*>(back.constBits());
    QRgb* dst = reinterpret_cast<QRgb*>(m_pKeyed->bits());
    const size_t n = size_t(back.sizeInBytes() / sizeof(QRgb));
    // Compares whole pixel values: qRgb has alpha 255, so only opaque pixels of exactly the key
    // colour turn fully transparent.
    if (m_bBackTransparent) std::replace_copy(src, src + n, dst, key, QRgb(0));
    else std::copy(src, src + n, dst);
  }
  QImage* pTarget = m_pCanvas ? m_pCanvas->Target() : nullptr;
  if (!pTarget || pTarget->isNull()) return;
  // Drawn over through its canvas since the last copy: the picture must go on again.
  if (pTarget != m_pLastHost || m_pCanvas->Changes() != m_nHostChanges) m_bHostStale = true;
  // The host shows this very picture already: copying it again changes no pixel.
  if (!changed && !m_bHostStale && SkipUnchanged()) return;
  {
    QPainter painter(pTarget);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Source-over lets the keyed-out pixels leave the host's own pixels showing.
    painter.drawImage(0, 0, *m_pKeyed);
  }
  m_pLastHost = pTarget;
  m_nHostChanges = m_pCanvas->Changes();
  m_bHostStale = false;
  ++m_nCopies;
  // Drawing on a window's surface shows at its next paint: ask for one now.
  if (m_hWnd) m_hWnd->Invalidate();
}
