#pragma once
// Form services the cockpit windows need beyond Forms.h: a knob area that
// reports the mouse, form hints, opaque child forms and deferred release.
#include <functional>
#include <string>

#include "platform/Forms.h"

struct TPoint {
  int x = 0, y = 0;
  TPoint() = default;
  TPoint(int ax, int ay) : x(ax), y(ay) {}
};

enum TCursor { crDefault, crSizeNS };

// A paint box that paints nothing, so its form shows through, and reports the
// mouse in its own coordinates; after a press it keeps the mouse until release.
class TMousePaintBox : public TControl {
 public:
  TMousePaintBox(TForm* pParent, int x, int y, int w, int h);
  void SetCursor(TCursor cursor);
  TCursor Cursor() const { return m_Cursor; }
  std::function<void(TMouseButton button, TShiftState shift, int x, int y)> OnMouseDown;
  std::function<void(TShiftState shift, int x, int y)> OnMouseMove;
  std::function<void(TMouseButton button, TShiftState shift, int x, int y)> OnMouseUp;

 private:
  TCursor m_Cursor = crDefault;
};

// The text shown when the mouse rests on the form (or a child that has none); empty: no hint.
void SetFormHint(TForm* pForm, const std::string& hint);
std::string FormHint(const TForm* pForm);

// The form paints every pixel itself: a child form marked so is repainted
// without its parent, so the parent's paint handler does not run for it.
void SetOpaquePaint(TForm* pForm);

// Shapes a colour-keyed form from its surface now, without waiting for a
// paint: parts outside the shape are never repainted, so they could not turn solid.
void UpdateColorKeyShape(TForm* pForm);

// Hides the form now and destroys it once control is back in the message loop,
// so a form may be released from inside one of its own event handlers.
void ReleaseForm(TForm* pForm);

// A picture on a form.
class TImage : public TControl {
 public:
  TImage(TForm* pParent, int x, int y, int w, int h);
  void SetPicture(const TBitmap& picture);
  const TBitmap& Picture() const { return m_Picture; }
  std::function<void(TMouseButton button, TShiftState shift, int x, int y)> OnMouseDown;

 private:
  TBitmap m_Picture;
};

// A drop-down list to choose one of its texts from.
class TComboBox : public TControl {
 public:
  TComboBox(TForm* pParent, int x, int y, int w, int h);
  void AddItem(const std::string& text);
  int Count() const;
  std::string Item(int index) const;
  int ItemIndex() const;
  void SetItemIndex(int index);
  void SetColors(TColor background, TColor text);
};

// Gives a control its font: name, pixel height, bold and italic.
void SetControlFont(TControl* pControl, const std::string& name, int pixelHeight, bool bold, bool italic);
// Gives the keyboard focus to a control.
void FocusControl(TControl* pControl);
