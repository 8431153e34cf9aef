/*
 * Implements bitmaps and canvases on Qt images. A TBitmap owns a heap QImage and a canvas aimed at
 * it; pf32bit maps to ARGB32 and pf24bit to BGR888. Every canvas call builds its own painter on
 * the target and raises the change count before drawing, so a painter elsewhere can detect
 * changes.
 */
#include "platform/Graphics.h"

#include <QFont>
#include <QImage>
#include <QPainter>

// TColor is 0x00BBGGRR, so clRed (0x0000FF) gives red 255.
static QColor ToQColor(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

static QImage::Format FormatOf(TPixelFormat pf) {
  // BGR888 matches the blue, green, red byte order promised for pf24bit scan lines.
  return pf == pf32bit ? QImage::Format_ARGB32 : QImage::Format_BGR888;
}

TCanvas::TCanvas(QImage* pTarget) : m_pTarget(pTarget) {}
void TCanvas::SetTarget(QImage* pTarget) {
  m_pTarget = pTarget;
  // Counted as a change, since the new target's pixels differ from the old target's.
  ++m_nChanges;
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
  // Returns before counting, so no change is recorded when nothing is drawn.
  if (!m_pTarget || m_pTarget->isNull() || text.empty()) return;
  ++m_nChanges;
  QPainter p(m_pTarget);
  QFont f(QString::fromStdString(Font.Name));
  f.setPointSize(Font.Size);
  f.setBold(Font.Bold);
  p.setFont(f);
  QString s = QString::fromLocal8Bit(text.c_str());
  // The huge box keeps long text from being cut; aligned top left, the text's top sits at y.
  QRect box = p.fontMetrics().boundingRect(QRect(x, y, 100000, 1000), Qt::AlignLeft | Qt::AlignTop, s);
  // An opaque background fills exactly the text's bounding box with the brush colour.
  if (!TransparentText) p.fillRect(box, ToQColor(BrushColor));
  p.setPen(ToQColor(Font.Color));
  p.drawText(box, Qt::AlignLeft | Qt::AlignTop, s);
}

void TCanvas::FillRect(const TRect& r) {
  if (!m_pTarget || m_pTarget->isNull()) return;
  ++m_nChanges;
  QPainter p(m_pTarget);
  p.fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), ToQColor(BrushColor));
}

void TCanvas::Draw(int x, int y, const TBitmap& src) {
  // Whole source into a rectangle of the same size, so no scaling happens.
  StretchBlt(TRect(x, y, x + src.Width(), y + src.Height()), src, TRect(0, 0, src.Width(), src.Height()));
}

void TCanvas::StretchBlt(const TRect& dr, const TBitmap& src, const TRect& sr) {
  if (!m_pTarget || m_pTarget->isNull() || src.Empty()) return;
  ++m_nChanges;
  QPainter p(m_pTarget);
  // A block transfer replaces the pixels, alpha included.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(QRect(dr.Left, dr.Top, dr.Width(), dr.Height()), src.Image(),
              QRect(sr.Left, sr.Top, sr.Width(), sr.Height()));
}

// m_pImage is declared before m_Canvas, so the canvas receives a pointer that has already been
// set.
TBitmap::TBitmap() : m_pImage(new QImage), m_Canvas(m_pImage) {}

TBitmap::TBitmap(int width, int height, TPixelFormat pf)
    : m_PixelFormat(pf), m_pImage(new QImage(width, height, FormatOf(pf))), m_Canvas(m_pImage) {
  // A new QImage's pixels are left uninitialised, so they start black here.
  m_pImage->fill(Qt::black);
}

TBitmap::TBitmap(const TBitmap& other)
    : m_PixelFormat(other.m_PixelFormat), m_pImage(new QImage(*other.m_pImage)), m_Canvas(m_pImage) {
  // Only the font is carried over; TransparentText and BrushColor keep their defaults.
  m_Canvas.Font = other.m_Canvas.Font;
}

TBitmap& TBitmap::operator=(const TBitmap& other) {
  if (this != &other) {
    *m_pImage = *other.m_pImage;
    m_PixelFormat = other.m_PixelFormat;
    m_Canvas.Font = other.m_Canvas.Font;
  }
  return *this;
}

TBitmap::~TBitmap() { delete m_pImage; }

int TBitmap::Width() const { return m_pImage->width(); }
int TBitmap::Height() const { return m_pImage->height(); }
bool TBitmap::Empty() const { return m_pImage->isNull(); }

void TBitmap::SetPixelFormat(TPixelFormat pf) {
  m_PixelFormat = pf;
  Reformat();
}

void TBitmap::SetSize(int width, int height) {
  // Same size and not empty: the pixels are kept as they are.
  if (width == Width() && height == Height() && !Empty()) return;
  QImage img(width, height, FormatOf(m_PixelFormat));
  img.fill(Qt::black);
  if (!Empty()) {
    QPainter p(&img);
    // The old picture keeps its top-left corner: clipped when shrinking, padded with black when
    // growing.
    p.drawImage(0, 0, *m_pImage);
  }
  *m_pImage = img;
}

void TBitmap::Reformat() {
  if (!Empty() && m_pImage->format() != FormatOf(m_PixelFormat))
    *m_pImage = m_pImage->convertToFormat(FormatOf(m_PixelFormat));
}

uint8_t* TBitmap::ScanLine(int y) { return m_pImage->scanLine(y); }
const uint8_t* TBitmap::ScanLine(int y) const { return m_pImage->constScanLine(y); }

TColor TBitmap::Pixel(int x, int y) const {
  // Out-of-range reads return black instead of touching the image.
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return clBlack;
  QRgb c = m_pImage->pixel(x, y);
  return RGBColor(qRed(c), qGreen(c), qBlue(c));
}

bool TBitmap::LoadFromMemory(const void* pData, size_t nSize, const char* pFormat) {
  // The limit exists because loadFromData takes its size as int.
  if (!pData || nSize == 0 || nSize > size_t(INT32_MAX)) return false;
  QImage img;
  if (!img.loadFromData(static_cast<const uchar*>(pData), int(nSize), pFormat)) return false;
  // Palettised and alpha images keep every colour and their alpha as 32 bits.
  m_PixelFormat = (img.hasAlphaChannel() || img.format() == QImage::Format_Indexed8) ? pf32bit : pf24bit;
  *m_pImage = img.convertToFormat(FormatOf(m_PixelFormat));
  return true;
}

bool TBitmap::SaveToFile(const std::string& path) const {
  return m_pImage->save(QString::fromStdString(path));
}
