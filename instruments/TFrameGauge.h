#pragma once
// What the nine gauge frame windows share: a small borderless form that hosts
// one gauge on its own canvas over a copy of the panel behind it, a hint, and
// for most of them a knob area that turns mouse drags into gauge settings.
#include <string>

#include "instruments/Gauges.h"
#include "platform/FormExtras.h"
#include "platform/Forms.h"

class TFrameGauge : public TForm {
 public:
  // rect is the gauge's rectangle (only its size counts); the form starts at
  // its own client size until the panel places it.
  TFrameGauge(TForm* pOwner, TRect rect, int nClientWidth, int nClientHeight, bool bShowHint);
  ~TFrameGauge() override;

  virtual TDWGauge* Gauge() const = 0;
  // The picture behind the gauge (the Image component): made at the form's
  // client size on first use, drawn under the gauge on every UpdateGauge.
  TBitmap* Image();
  // Draws the gauge over the picture and shows it; nothing when the surface
  // already shows the picture with this very gauge picture over it.
  void UpdateGauge();
  void FormResize() override;
  TRect GaugeRect() const { return m_Rect; }

  void SetHint(const std::string& hint);
  const std::string& Hint() const { return m_Hint; }
  void SetShowHint(bool b);
  bool ShowHint() const { return m_bShowHint; }

  // The knob area, null for frames without one.
  TMousePaintBox* Needle() const { return m_pNeedle; }

  // Keys pressed on a frame belong to the window that holds it.
  void FormKeyDown(int& key, TShiftState shift) override;

 protected:
  TRect m_Rect;

 private:
  TBitmap m_Image;
  bool m_bShowsPicture = false;
  int m_nShownCopies = 0;
  unsigned m_nShownChanges = 0;
  std::string m_Hint;
  bool m_bShowHint;
  TMousePaintBox* m_pNeedle = nullptr;
  friend class TFrameKnob;
};

// A frame with drag state; only frames with a Needle area receive the mouse.
class TFrameKnob : public TFrameGauge {
 public:
  TFrameKnob(TForm* pOwner, TRect rect, int nClientWidth, int nClientHeight, bool bShowHint);

  void NeedleMouseDown(TForm* pSender, TMouseButton button, TShiftState shift, int X, int Y);
  virtual void NeedleMouseMove(TForm* pSender, TShiftState shift, int X, int Y) {}
  void NeedleMouseUp(TForm* pSender, TMouseButton button, TShiftState shift, int X, int Y);

  bool Dragging() const { return m_bDragging; }
  TPoint MouseDownPoint() const { return m_ptMouseDown; }

 protected:
  // The Needle paint box at (x, y), w x h, in the up-down cursor.
  void CreateNeedle(int x, int y, int w, int h);

  bool m_bDragging = false;
  TPoint m_ptMouseDown;
};
