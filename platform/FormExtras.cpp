/*
 * Backs the form extras with Qt widgets: a see-through, mouse-tracking widget for TMousePaintBox,
 * a per-window event filter that lets tool tips show in inactive windows, a label for TImage and a
 * non-editable combo box. The widget subclasses keep a pointer to their owning control and forward
 * mouse events to its std::function hooks, only when a hook is set. Hints, opaque painting, the
 * colour-key shape, fonts and focus are set straight on the form's or control's QWidget, and
 * ReleaseForm defers deletion through a zero-delay timer.
 */
#include "platform/FormExtras.h"

#include <QBitmap>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QCoreApplication>
#include <QImage>
#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include "platform/QtBridge.h"

namespace {
class TMouseBoxWidget : public QWidget {
 public:
  TMouseBoxWidget(QWidget* parent, TMousePaintBox* pOwner) : QWidget(parent), m_pOwner(pOwner) {
    // Tracking delivers moves with no button held, and the missing system background leaves the
    // form beneath visible because this widget's paint draws nothing.
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  static TMouseButton Button(Qt::MouseButton b) {
    // Any button other than right or middle, extra buttons included, is reported as left.
    return b == Qt::RightButton ? mbRight : b == Qt::MiddleButton ? mbMiddle : mbLeft;
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (m_pOwner->OnMouseDown)
      m_pOwner->OnMouseDown(Button(e->button()), ShiftFromModifiers(e->modifiers(), e->buttons()),
                            int(e->position().x()), int(e->position().y()));
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (m_pOwner->OnMouseMove)
      m_pOwner->OnMouseMove(ShiftFromModifiers(e->modifiers(), e->buttons()), int(e->position().x()),
                            int(e->position().y()));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (m_pOwner->OnMouseUp)
      m_pOwner->OnMouseUp(Button(e->button()), ShiftFromModifiers(e->modifiers(), e->buttons()),
                          int(e->position().x()), int(e->position().y()));
  }

 private:
  // Not owned: events are forwarded through it, so the owner must live as long as this widget
  // receives events.
  TMousePaintBox* m_pOwner;
};
}  // namespace

TMousePaintBox::TMousePaintBox(TForm* pParent, int x, int y, int w, int h)
    : TControl(new TMouseBoxWidget(pParent->Widget(), this)) {
  m_pWidget->setGeometry(x, y, w, h);
}

// Only crSizeNS has a Qt cursor; any other value unsets the widget's own cursor, so it shows its
// parent's.
void TMousePaintBox::SetCursor(TCursor cursor) {
  m_Cursor = cursor;
  if (cursor == crSizeNS) m_pWidget->setCursor(Qt::SizeVerCursor);
  else m_pWidget->unsetCursor();
}

namespace {
// Qt shows a tool tip only inside the active window, and the main form keeps
// the focus: a hinted form's window shows its tips whether active or not.
class THintWindowFilter : public QObject {
 public:
  // Parented to the hinted widget, so Qt deletes the filter with it; the object name is what
  // SetFormHint looks for to avoid a second filter.
  explicit THintWindowFilter(QWidget* pWidget) : QObject(pWidget) {
    setObjectName(Name);
    pWidget->installEventFilter(this);
  }
  static constexpr const char* Name = "THintWindowFilter";

 protected:
  bool eventFilter(QObject* pObject, QEvent* pEvent) override {
    if (pEvent->type() == QEvent::Enter || pEvent->type() == QEvent::MouseMove) {
      // The attribute goes on the hovered widget's top-level window and is set once; returning
      // false lets every event carry on to its target.
      QWidget* pWindow = static_cast<QWidget*>(pObject)->window();
      if (!pWindow->testAttribute(Qt::WA_AlwaysShowToolTips)) pWindow->setAttribute(Qt::WA_AlwaysShowToolTips);
    }
    return false;
  }
};
}  // namespace

void SetFormHint(TForm* pForm, const std::string& hint) {
  QWidget* pWidget = pForm->Widget();
  pWidget->setToolTip(QString::fromStdString(hint));
  // Only direct children are searched, so calling SetFormHint again only changes the text and
  // installs no second filter.
  if (!pWidget->findChild<QObject*>(THintWindowFilter::Name, Qt::FindDirectChildrenOnly)) new THintWindowFilter(pWidget);
}

std::string FormHint(const TForm* pForm) { return pForm->Widget()->toolTip().toStdString(); }

void SetOpaquePaint(TForm* pForm) { pForm->Widget()->setAttribute(Qt::WA_OpaquePaintEvent); }

void ReleaseForm(TForm* pForm) {
  if (!pForm) return;
  pForm->Hide();
  // The lambda runs after the current handler returns to the event loop; the form is hidden first,
  // so it vanishes at once even though deletion waits.
  QTimer::singleShot(0, QCoreApplication::instance(), [pForm] { delete pForm; });
}

void UpdateColorKeyShape(TForm* pForm) {
  // Does nothing unless the colour key is on and the canvas has a non-null target image.
  if (!pForm->TransparentColorKey()) return;
  const QImage* pSurface = pForm->Canvas()->Target();
  if (!pSurface || pSurface->isNull()) return;
  const TColor key = pForm->TransparentColorKeyValue();
  // Only exact matches count: qRgb gives full alpha, as the form's RGB32 surface pixels have.
  const QImage keyed = pSurface->createMaskFromColor(qRgb(GetRValue(key), GetGValue(key), GetBValue(key)), Qt::MaskInColor);
  pForm->Widget()->setMask(QBitmap::fromImage(keyed));
}

namespace {
class TImageLabel : public QLabel {
 public:
  TImageLabel(QWidget* parent, TImage* pOwner) : QLabel(parent), m_pOwner(pOwner) {}

 protected:
  // Only presses are forwarded; moves and releases get the label's default handling.
  void mousePressEvent(QMouseEvent* e) override {
    if (m_pOwner->OnMouseDown)
      m_pOwner->OnMouseDown(e->button() == Qt::RightButton ? mbRight : e->button() == Qt::MiddleButton ? mbMiddle : mbLeft,
                            ShiftFromModifiers(e->modifiers(), e->buttons()), int(e->position().x()),
                            int(e->position().y()));
  }

 private:
  TImage* m_pOwner;
};
}  // namespace

TImage::TImage(TForm* pParent, int x, int y, int w, int h) : TControl(nullptr) {
  m_pWidget = new TImageLabel(pParent->Widget(), this);
  m_pWidget->setGeometry(x, y, w, h);
}

void TImage::SetPicture(const TBitmap& picture) {
  m_Picture = picture;
  // The pixmap is converted at this moment, so later changes to m_Picture's image show only after
  // SetPicture is called again.
  static_cast<QLabel*>(m_pWidget)->setPixmap(QPixmap::fromImage(m_Picture.Image()));
}

TComboBox::TComboBox(TForm* pParent, int x, int y, int w, int h) : TControl(new QComboBox(pParent->Widget())) {
  // Not editable: the user can only pick one of the added texts.
  static_cast<QComboBox*>(m_pWidget)->setEditable(false);
  m_pWidget->setGeometry(x, y, w, h);
}

void TComboBox::AddItem(const std::string& text) {
  static_cast<QComboBox*>(m_pWidget)->addItem(QString::fromStdString(text));
}
int TComboBox::Count() const { return static_cast<QComboBox*>(m_pWidget)->count(); }
std::string TComboBox::Item(int index) const {
  return static_cast<QComboBox*>(m_pWidget)->itemText(index).toStdString();
}
// Qt gives -1 when the list is empty or nothing is chosen.
int TComboBox::ItemIndex() const { return static_cast<QComboBox*>(m_pWidget)->currentIndex(); }
void TComboBox::SetItemIndex(int index) { static_cast<QComboBox*>(m_pWidget)->setCurrentIndex(index); }

void TComboBox::SetColors(TColor background, TColor text) {
  QPalette pal = m_pWidget->palette();
  const QColor bg(GetRValue(background), GetGValue(background), GetBValue(background));
  const QColor fg(GetRValue(text), GetGValue(text), GetBValue(text));
  // The background goes on Base, Button and Window and the text on the matching roles, so the
  // colours hold whichever role the style paints the field and its button with.
  for (QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window}) pal.setColor(role, bg);
  for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText}) pal.setColor(role, fg);
  m_pWidget->setPalette(pal);
}

void SetControlFont(TControl* pControl, const std::string& name, int pixelHeight, bool bold, bool italic) {
  QFont f(QString::fromStdString(name));
  // The height is in pixels, so the text keeps its size whatever the screen's resolution.
  f.setPixelSize(pixelHeight);
  f.setBold(bold);
  f.setItalic(italic);
  pControl->Widget()->setFont(f);
}

void FocusControl(TControl* pControl) { pControl->Widget()->setFocus(Qt::OtherFocusReason); }
