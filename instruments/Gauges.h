#pragma once
// The base of the cockpit instruments: a back bitmap the layers are composed
// into, then copied onto the host window's canvas with black left out.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Graphics.h"

class TForm;
class QImage;

// Points, rectangles and status codes of the gauges' drawing calls; drawing is Qt's.
namespace Gdiplus {
enum Status { Ok = 0, GenericError = 1, InvalidParameter = 2, WrongState = 8 };
enum CombineMode { CombineModeReplace = 0 };
struct Point {
  int X = 0, Y = 0;
  Point() = default;
  Point(int x, int y) : X(x), Y(y) {}
};
struct Rect {
  int X = 0, Y = 0, Width = 0, Height = 0;
  Rect() = default;
  Rect(int x, int y, int w, int h) : X(x), Y(y), Width(w), Height(h) {}
};
}  // namespace Gdiplus

// One call on the gauge graphics, kept so that a picture can be compared with
// the last one drawn and painted later in one go.
struct TGaugeOp {
  enum TKind { opClear, opRect, opPoints, opText } Kind = opClear;
  const TBitmap* pImage = nullptr;
  // opRect: x, y, width, height; opPoints: the three points; opText: x, y.
  int v[6] = {0, 0, 0, 0, 0, 0};
  bool bClip = false;
  Gdiplus::Rect Clip;
  uint32_t Colour = 0;  // opClear: a TColor; opText: ARGB
  double Points = 0;
  std::string Text, Family;
  bool operator==(const TGaugeOp& o) const;
  bool operator!=(const TGaugeOp& o) const { return !(*this == o); }
};

// Draws images and text into one bitmap with smoothing. Drawing at once opens a
// painter per call, so the bitmap's own canvas may be used between calls; while
// recording, the calls are only kept and Paint draws them with one painter.
class TGaugeGraphics {
 public:
  explicit TGaugeGraphics(TBitmap* pTarget) : m_pTarget(pTarget) {}
  ~TGaugeGraphics();
  TGaugeGraphics(const TGaugeGraphics&) = delete;
  TGaugeGraphics& operator=(const TGaugeGraphics&) = delete;
  // The whole bitmap filled with the colour, clip or not.
  Gdiplus::Status Clear(TColor color);
  // The image stretched over the rectangle.
  Gdiplus::Status DrawImage(const TBitmap* pImage, int x, int y, int width, int height);
  // The image's upper-left, upper-right and lower-left corners mapped onto pts[0..2].
  Gdiplus::Status DrawImage(const TBitmap* pImage, const Gdiplus::Point* pts, int count);
  // Text with its upper-left corner at (x, y); the family falls back to DejaVu Sans.
  Gdiplus::Status DrawString(const std::string& text, const std::string& family, double points,
                             uint32_t argb, int x, int y);
  Gdiplus::Status SetClip(const Gdiplus::Rect& rect, Gdiplus::CombineMode mode);
  Gdiplus::Status ResetClip();

  void SetRecording(bool b) { m_bRecording = b; }
  // What was recorded since it was last taken; the caller may swap it out.
  std::vector<TGaugeOp>& Recorded() { return m_Ops; }
  // Draws ops [from, to) into the target with one painter, over a copy of
  // pStart when given (the picture that ops [0, from) make).
  void Paint(const std::vector<TGaugeOp>& ops, size_t from = 0, size_t to = size_t(-1),
             const QImage* pStart = nullptr);

 private:
  // The part of an image that is not fully transparent, with a clear margin.
  struct TTrim {
    bool bEmpty = false, bEdgeClear = false;
    int X = 0, Y = 0;
    QImage* pImage = nullptr;
  };
  const TTrim& Trimmed(const TBitmap* pImage);
  Gdiplus::Status Add(TGaugeOp& op);
  TBitmap* m_pTarget;
  std::map<const TBitmap*, TTrim> m_Trims;
  bool m_bClip = false;
  Gdiplus::Rect m_Clip;
  bool m_bRecording = false;
  std::vector<TGaugeOp> m_Ops;
};

// Where gauges take their layer images from: the data banker, or the source a
// test installs. The gauge owns what the source returns.
typedef std::function<TBitmap*(int nListId, int nId)> TGaugeBitmapSource;

class TDWGauge {
 public:
  // hWnd is the host window; canvas is where the finished picture goes. Each
  // concrete gauge runs its Init at the end of its constructor.
  TDWGauge(TRect rect, TForm* hWnd, TCanvas* canvas);
  virtual ~TDWGauge();
  TDWGauge(const TDWGauge&) = delete;
  TDWGauge& operator=(const TDWGauge&) = delete;

  virtual void Draw() = 0;
  virtual void Init();

  int Width() const { return m_Rect.Right - m_Rect.Left; }
  int Height() const { return m_Rect.Bottom - m_Rect.Top; }
  // The composed picture before it is copied to the host.
  const TBitmap* BackBitmap() const { return m_pBmpBack; }

  // A Draw whose picture matches the last one copied, onto a host untouched
  // since, changes no pixel and is skipped. Counted per gauge: Draw calls, the
  // pictures composed (those that differed) and the copies to the host.
  int DrawCount() const { return m_nDraws; }
  int ComposeCount() const { return m_nComposes; }
  int CopyCount() const { return m_nCopies; }
  // The host's canvas was drawn over: the next Draw copies again.
  void HostChanged() { m_bHostStale = true; }
  // Whether a Draw now would compose a picture other than the last one (nothing is drawn).
  bool Changed();
  // Off: every Draw composes and copies (for comparison and measurement).
  static void SetSkipUnchanged(bool b);

  void SetTransparent(TBitmap* pBmp, TColor color);
  static void TranslatePoints(Gdiplus::Point* pts, int dx, int dy);
  // Turns three points about the centre, counter-clockwise on the screen for a
  // positive angle; results truncate toward zero. A non-finite angle leaves them.
  static void RotatePoints(const Gdiplus::Point* ptsIn, Gdiplus::Point* ptsOut, double angle,
                           Gdiplus::Point centre);
  static double DegToRad(double degrees);
  // The point set of a w x h image at the origin, and that set centred in W x H.
  static void OriginPoints(Gdiplus::Point* pts, int w, int h);
  static Gdiplus::Point CentreShift(int W, int H, int w, int h);
  // The origin set of a w x h image turned by degrees about the image's centre.
  static void OriginRotatedPoints(int w, int h, double degrees, Gdiplus::Point* ptsOut);

  // Replaces the image source; an empty function restores the data banker.
  // Returns the previous source.
  static TGaugeBitmapSource SetBitmapSource(TGaugeBitmapSource source);

 protected:
  static TBitmap* LoadBitmap(int nListId, int nId);
  // The origin set of the image centred in the gauge.
  void CentredPoints(const TBitmap* pImage, Gdiplus::Point* pts) const;
  // Ends a Draw: composes the recorded layers when they differ from the last
  // picture and copies it onto the host canvas at (0, 0), the transparent
  // colour left out, unless the host already shows it.
  void CopyToHost();

  TRect m_Rect;
  TForm* m_hWnd;
  TCanvas* m_pCanvas;
  TBitmap* m_pBmpBack = nullptr;
  TGaugeGraphics* m_pGraphics = nullptr;

 private:
  bool m_bBackTransparent = false;
  TColor m_BackTransparentColor = clBlack;
  QImage* m_pKeyed = nullptr;
  // Composes m_Drawn into the back bitmap; previous holds the last picture's layers.
  void Compose(const std::vector<TGaugeOp>& previous);
  // The layers of the picture in m_pBmpBack and m_pKeyed.
  std::vector<TGaugeOp> m_Drawn;
  // The leading layers that stayed when the picture last changed (cards,
  // texts) and the picture they make, so moving needles start from it.
  std::vector<TGaugeOp> m_StillOps;
  QImage* m_pStill = nullptr;
  bool m_bComposed = false;
  bool m_bProbe = false, m_bProbeChanged = false;
  bool m_bHostStale = true;
  const QImage* m_pLastHost = nullptr;
  unsigned m_nHostChanges = 0;
  int m_nDraws = 0, m_nComposes = 0, m_nCopies = 0;
};
