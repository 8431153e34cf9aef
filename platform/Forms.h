#pragma once
// Windows ("forms") and the few controls the simulator's windows hold, on Qt
// Widgets. A form draws through its Canvas at any time, like a
// window's device context; what is drawn is shown on the next paint.
#include <functional>
#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "platform/Keys.h"

class QWidget;
class TFormWidget;

enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TFormStyle { fsNormal, fsStayOnTop };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

class TForm {
 public:
  explicit TForm(TForm* pOwner = nullptr);
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  TForm* Owner() const { return m_pOwner; }
  // A parent makes this form a child window drawn inside the parent.
  void SetParent(TForm* pParent);
  TForm* Parent() const { return m_pParent; }

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int x);
  void SetTop(int y);
  void SetWidth(int w);
  void SetHeight(int h);
  void SetBounds(int x, int y, int w, int h);
  void SetClientSize(int w, int h);
  TRect ClientRect() const;
  int ClientWidth() const;
  int ClientHeight() const;
  // Centres the form on the screen.
  void CenterOnScreen();

  void SetCaption(const std::string& caption);
  std::string Caption() const;
  void SetColor(TColor c);
  TColor Color() const { return m_Color; }
  void SetBorderStyle(TBorderStyle bs);
  TBorderStyle BorderStyle() const { return m_BorderStyle; }
  void SetFormStyle(TFormStyle fs);
  TFormStyle FormStyle() const { return m_FormStyle; }
  void SetWindowState(TWindowState ws);
  // Layered window: alpha 0..255 for the whole form.
  void SetAlphaBlend(int alpha);
  // Pixels of this exact colour are see-through (the cockpit's windscreen).
  void SetTransparentColorKey(bool on, TColor key);
  bool TransparentColorKey() const { return m_bColorKey; }
  TColor TransparentColorKeyValue() const { return m_ColorKey; }
  // The icon from the executable's resource of that name; false if absent.
  bool SetIconResource(const std::string& name);

  void SetVisible(bool b);
  bool Visible() const;
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Shows the window and hands it the keyboard as soon as it is mapped: with
  // no window manager to do so the focus stays where it was, and keys typed
  // then go to whatever lies under the pointer.
  void ShowActive();
  // Runs a modal loop until ModalResult becomes non-zero; returns it.
  int ShowModal();
  // Tests answer modal forms: called with the form once it is shown modally.
  static std::function<void(TForm*)> s_OnModal;
  void SetModalResult(int r);
  int ModalResult() const { return m_nModalResult; }
  void SetFocus();
  bool Focused() const;

  // The window surface: drawing here lands on the window.
  TCanvas* Canvas();
  // Schedules a repaint; Repaint paints at once.
  void Invalidate();
  void Repaint();
  // What the window currently shows (its surface and child windows).
  TBitmap Grab() const;
  // Paints this bitmap, stretched over the window or 1:1 at its top left, in
  // place of the surface, so a frame is copied once per paint; null: the surface.
  void SetPaintSource(const TBitmap* pSource, bool stretch);

  // Event hooks, called from the window's own events.
  virtual void FormShow() {}
  virtual void FormHide() {}
  virtual void FormPaint() {}
  virtual void FormResize() {}
  // A form without key handlers of its own hands its keys to its parent form's,
  // so a child window never keeps them from the window it stands in.
  virtual void FormKeyDown(int& key, TShiftState shift);
  virtual void FormKeyUp(int& key, TShiftState shift);
  virtual void FormMouseDown(TMouseButton button, TShiftState shift, int x, int y) {}
  virtual void FormMouseMove(TShiftState shift, int x, int y) {}
  virtual void FormMouseUp(TMouseButton button, TShiftState shift, int x, int y) {}
  virtual bool FormCloseQuery() { return true; }

  QWidget* Widget() const;

 private:
  friend class TFormWidget;
  void ApplyWindowFlags();
  TForm* m_pOwner;
  TForm* m_pParent = nullptr;
  TFormWidget* m_pWidget;
  TColor m_Color = clBtnFace;
  TBorderStyle m_BorderStyle = bsSizeable;
  TFormStyle m_FormStyle = fsNormal;
  bool m_bColorKey = false;
  TColor m_ColorKey = clFuchsia;
  int m_nModalResult = mrNone;
  const TBitmap* m_pPaintSource = nullptr;
  bool m_bPaintStretch = false;
};

// Child controls. Each sits on a form at a position and size.
class TControl {
 public:
  virtual ~TControl();
  void SetBounds(int x, int y, int w, int h);
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetVisible(bool b);
  bool Visible() const;
  void SetHint(const std::string& hint);
  std::string Hint() const;
  QWidget* Widget() const { return m_pWidget; }

 protected:
  explicit TControl(QWidget* pWidget) : m_pWidget(pWidget) {}
  QWidget* m_pWidget;
};

class TLabel : public TControl {
 public:
  TLabel(TForm* pParent, const std::string& caption, int x, int y);
  void SetCaption(const std::string& caption);
  std::string Caption() const;
};

class TButton : public TControl {
 public:
  TButton(TForm* pParent, const std::string& caption, int x, int y, int w, int h);
  std::string Caption() const;
  void Click();
  std::function<void()> OnClick;
};

class TEdit : public TControl {
 public:
  TEdit(TForm* pParent, const std::string& text, int x, int y, int w, int h);
  void SetText(const std::string& text);
  std::string Text() const;
  // key is a virtual-key code (Enter is 13).
  std::function<void(int& key, TShiftState shift)> OnKeyDown;
};

class TRichEdit : public TControl {
 public:
  // Fills the parent's client area.
  explicit TRichEdit(TForm* pParent);
  void SetColors(TColor background, TColor text);
  void SetFont(const std::string& name, bool bold);
  std::vector<std::string> Lines() const;
  void AddLine(const std::string& line);
  void Clear();
  // Writes the lines as a text file; an empty log gives an empty file.
  bool SaveToFile(const std::string& path) const;
};

// A drawing surface on a form; the owner paints it in OnPaint through Canvas.
class TPaintBox : public TControl {
 public:
  TPaintBox(TForm* pParent, int x, int y, int w, int h);
  TCanvas* Canvas();
  std::function<void()> OnPaint;
};

// A menu bar on a form: items run their handler when chosen.
class TMainMenu {
 public:
  explicit TMainMenu(TForm* pParent);
  // Adds "caption" under the top-level "menu" (created on first use).
  void AddItem(const std::string& menu, const std::string& caption, std::function<void()> onClick);
  // Removes the bar from its form (the form keeps its handlers).
  void Remove();
  bool Attached() const { return m_bAttached; }

 private:
  TForm* m_pParent;
  bool m_bAttached = true;
};

// File save dialog: Execute asks the user for a name; tests may preset the answer.
class TSaveDialog {
 public:
  std::string DefaultExt;
  std::string Filter;
  std::string FileName;
  bool Execute(TForm* pParent);
  // When set, Execute returns this instead of asking (empty: cancelled).
  static std::function<std::string()> s_Answer;
};
