#include "instruments/TFrameGauge.h"

TFrameGauge::TFrameGauge(TForm* pOwner, TRect rect, int nClientWidth, int nClientHeight, bool bShowHint)
    : TForm(pOwner), m_Rect(rect), m_bShowHint(bShowHint) {
  SetBorderStyle(bsNone);
  SetColor(clBlack);
  SetClientSize(nClientWidth, nClientHeight);
  // The frame repaints every pixel itself; its parent need not be painted under it.
  SetOpaquePaint(this);
}

TFrameGauge::~TFrameGauge() { delete m_pNeedle; }

TBitmap* TFrameGauge::Image() {
  if (m_Image.Empty()) m_Image.SetSize(ClientWidth(), ClientHeight());
  // The caller may draw on it: the surface no longer shows it for sure.
  m_bShowsPicture = false;
  return &m_Image;
}

void TFrameGauge::UpdateGauge() {
  TDWGauge* pGauge = Gauge();
  // Nothing copied over the surface since it was drawn here, and the same
  // gauge picture again: every pixel would stay as it is.
  if (pGauge && m_bShowsPicture && pGauge->CopyCount() == m_nShownCopies &&
      Canvas()->Changes() == m_nShownChanges && !pGauge->Changed())
    return;
  if (!m_Image.Empty()) Canvas()->Draw(0, 0, m_Image);
  if (pGauge) {
    pGauge->HostChanged();
    pGauge->Draw();
    m_nShownCopies = pGauge->CopyCount();
    m_nShownChanges = Canvas()->Changes();
    m_bShowsPicture = true;
  }
  Invalidate();
}

void TFrameGauge::FormResize() { m_bShowsPicture = false; }

void TFrameGauge::SetHint(const std::string& hint) {
  m_Hint = hint;
  SetFormHint(this, m_bShowHint ? m_Hint : std::string());
}

void TFrameGauge::SetShowHint(bool b) {
  m_bShowHint = b;
  SetFormHint(this, m_bShowHint ? m_Hint : std::string());
}

void TFrameGauge::FormKeyDown(int& key, TShiftState shift) {
  if (Parent()) Parent()->FormKeyDown(key, shift);
}

TFrameKnob::TFrameKnob(TForm* pOwner, TRect rect, int nClientWidth, int nClientHeight, bool bShowHint)
    : TFrameGauge(pOwner, rect, nClientWidth, nClientHeight, bShowHint) {}

void TFrameKnob::CreateNeedle(int x, int y, int w, int h) {
  m_pNeedle = new TMousePaintBox(this, x, y, w, h);
  m_pNeedle->SetCursor(crSizeNS);
  m_pNeedle->OnMouseDown = [this](TMouseButton b, TShiftState s, int X, int Y) { NeedleMouseDown(this, b, s, X, Y); };
  m_pNeedle->OnMouseMove = [this](TShiftState s, int X, int Y) { NeedleMouseMove(this, s, X, Y); };
  m_pNeedle->OnMouseUp = [this](TMouseButton b, TShiftState s, int X, int Y) { NeedleMouseUp(this, b, s, X, Y); };
}

void TFrameKnob::NeedleMouseDown(TForm* pSender, TMouseButton button, TShiftState shift, int X, int Y) {
  m_ptMouseDown = TPoint(X, Y);
  m_bDragging = true;
}

void TFrameKnob::NeedleMouseUp(TForm* pSender, TMouseButton button, TShiftState shift, int X, int Y) {
  m_bDragging = false;
}
