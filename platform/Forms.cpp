/*
 * Implements TForm and its controls on Qt Widgets. Each TForm owns a TFormWidget holding an
 * off-screen RGB32 surface its TCanvas draws into at any time; each paint calls the form's
 * FormPaint hook, copies either that surface or a bitmap set by SetPaintSource to the window, and
 * reshapes the window from the colour key when it is on. The widget turns Qt's key, mouse, show,
 * hide, resize and close events into the form's virtual hooks. ShowModal runs a nested QEventLoop
 * that SetModalResult or any hide of the widget ends. Controls wrap Qt widgets created on the
 * parent form's widget, small subclasses forwarding keys and paints to std::function handlers.
 */
#include "platform/Forms.h"

#include <QApplication>
#include <QBitmap>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QTextStream>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>

#include "platform/QtBridge.h"
#include "platform/Resources.h"

// Alpha is always full: a TColor carries only the three channels read here.
static QColor ToQColor(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The window behind a form: keeps a surface the form draws on at any time.
class TFormWidget : public QWidget {
 public:
  // Strong focus lets the form take the keyboard by click or Tab, and tracking makes FormMouseMove
  // see moves with no button held.
  explicit TFormWidget(TForm* pForm) : m_pForm(pForm), m_Canvas(&m_Surface) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
  }
  TCanvas* Canvas() {
    EnsureSurface();
    return &m_Canvas;
  }
  TForm* Form() const { return m_pForm; }
  // Set only while ShowModal's loop runs; hideEvent and SetModalResult quit the loop through it.
  QEventLoop* m_pModalLoop = nullptr;
  QImage m_Surface;

  // Does nothing while the size is unchanged; otherwise a new image is filled with the form colour
  // and the old one copied to its top left, so growing from 100x50 to 120x50 keeps the drawn
  // pixels and fills columns 100 to 119 with the colour, while shrinking crops.
  void EnsureSurface() {
    QSize s = size();
    if (m_Surface.size() == s) return;
    QImage img(s, QImage::Format_RGB32);
    img.fill(ToQColor(m_pForm->Color()));
    if (!m_Surface.isNull()) {
      QPainter p(&img);
      p.drawImage(0, 0, m_Surface);
    }
    m_Surface = img;
    m_Canvas.SetTarget(&m_Surface);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // FormPaint still runs first, so it may update the source bitmap before the copy; the surface
    // and the colour-key mask are not used on this path.
    if (const TBitmap* pSource = m_pForm->m_pPaintSource) {
      m_pForm->FormPaint();
      QPainter p(this);
      if (m_pForm->m_bPaintStretch) {
        p.drawImage(rect(), pSource->Image());
      } else {
        // Unstretched, the form colour fills what a smaller bitmap leaves uncovered.
        p.fillRect(rect(), ToQColor(m_pForm->Color()));
        p.drawImage(0, 0, pSource->Image());
      }
      return;
    }
    EnsureSurface();
    m_pForm->FormPaint();
    QPainter p(this);
    p.drawImage(0, 0, m_Surface);
    // The mask is rebuilt after every paint, so the shape follows what was just drawn.
    if (m_pForm->m_bColorKey) UpdateMask();
  }
  void resizeEvent(QResizeEvent*) override {
    // The surface is resized before FormResize so the hook already draws at the new size.
    EnsureSurface();
    m_pForm->FormResize();
  }
  void showEvent(QShowEvent* e) override {
    // Only shows and hides the program causes reach the hooks, not spontaneous ones coming from
    // the window system.
    if (!e->spontaneous()) m_pForm->FormShow();
  }
  void hideEvent(QHideEvent* e) override {
    if (!e->spontaneous()) m_pForm->FormHide();
    // Any hide ends a running modal loop, so a modal form hidden by its own code or closed returns
    // from ShowModal.
    if (m_pModalLoop) m_pModalLoop->quit();
  }
  void keyPressEvent(QKeyEvent* e) override {
    int vk = VirtualKeyFromEvent(e);
    // Keys VirtualKeyFromEvent maps to 0 are dropped.
    if (vk) m_pForm->FormKeyDown(vk, ShiftFromModifiers(e->modifiers()));
  }
  void keyReleaseEvent(QKeyEvent* e) override {
    // A held key gives a run of key-downs but only one key-up.
    if (e->isAutoRepeat()) return;
    int vk = VirtualKeyFromEvent(e);
    if (vk) m_pForm->FormKeyUp(vk, ShiftFromModifiers(e->modifiers()));
  }
  static TMouseButton Button(Qt::MouseButton b) {
    return b == Qt::RightButton ? mbRight : b == Qt::MiddleButton ? mbMiddle : mbLeft;
  }
  void mousePressEvent(QMouseEvent* e) override {
    m_pForm->FormMouseDown(Button(e->button()), ShiftFromModifiers(e->modifiers(), e->buttons()),
                           int(e->position().x()), int(e->position().y()));
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    m_pForm->FormMouseMove(ShiftFromModifiers(e->modifiers(), e->buttons()), int(e->position().x()),
                           int(e->position().y()));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    m_pForm->FormMouseUp(Button(e->button()), ShiftFromModifiers(e->modifiers(), e->buttons()),
                         int(e->position().x()), int(e->position().y()));
  }
  void closeEvent(QCloseEvent* e) override {
    // Ignoring the event keeps the window open and shown.
    if (m_pForm->FormCloseQuery()) e->accept();
    else e->ignore();
  }

 private:
  // The colour key as a window shape, so the see-through pixels need no compositor.
  void UpdateMask() {
    // The region of a bitmap is its set bits: those of every pixel but the key colour.
    QImage keyed = m_Surface.createMaskFromColor(ToQColor(m_pForm->m_ColorKey).rgb(), Qt::MaskInColor);
    // Each call replaces the whole window shape; SetTransparentColorKey(false) removes it.
    setMask(QBitmap::fromImage(keyed));
  }
  TForm* m_pForm;
  TCanvas m_Canvas;
};

TForm::TForm(TForm* pOwner) : m_pOwner(pOwner), m_pWidget(new TFormWidget(this)) {
  // Applies the flags of a top-level window with the default border style bsSizeable.
  ApplyWindowFlags();
}

TForm::~TForm() {
  // Each form owns its own window: child forms outlive this one, hidden and on their own.
  const QObjectList children = m_pWidget->children();
  // Iterates a copy, as setParent(nullptr) below removes each child from the widget's list; only
  // form widgets are detached, so control widgets are deleted along with this one.
  for (QObject* o : children) {
    auto* child = dynamic_cast<TFormWidget*>(o);
    if (!child) continue;
    child->hide();
    // The parent pointer is cleared first so ApplyWindowFlags gives the child top-level flags; it
    // was just hidden, so it stays hidden.
    child->Form()->m_pParent = nullptr;
    child->setParent(nullptr);
    child->Form()->ApplyWindowFlags();
  }
  m_pWidget->hide();
  delete m_pWidget;
}

void TForm::FormKeyDown(int& key, TShiftState shift) {
  // A form with no parent drops the key.
  if (m_pParent) m_pParent->FormKeyDown(key, shift);
}

void TForm::FormKeyUp(int& key, TShiftState shift) {
  if (m_pParent) m_pParent->FormKeyUp(key, shift);
}

QWidget* TForm::Widget() const { return m_pWidget; }

void TForm::ApplyWindowFlags() {
  if (m_pParent) {
    // A child form is a plain widget: its border and form styles take effect only once it is
    // top-level again.
    m_pWidget->setWindowFlags(Qt::Widget);
    return;
  }
  Qt::WindowFlags f = Qt::Window;
  switch (m_BorderStyle) {
    case bsNone: f |= Qt::FramelessWindowHint; break;
    case bsToolWindow:
    // Tool windows replace the Window flag, so bsSizeToolWin gets no extra frameless hint.
    case bsSizeToolWin: f = Qt::Tool; break;
    case bsDialog: f = Qt::Dialog; break;
    default: break;
  }
  if (m_FormStyle == fsStayOnTop) f |= Qt::WindowStaysOnTopHint;
  bool visible = m_pWidget->isVisible();
  // Changing the flags hides a shown widget, so it is shown again when it was visible before.
  m_pWidget->setWindowFlags(f);
  if (visible) m_pWidget->show();
}

void TForm::SetParent(TForm* pParent) {
  m_pParent = pParent;
  bool visible = m_pWidget->isVisible();
  // Reparenting hides the widget too; the visibility read above is restored below, and a null
  // parent makes the form a top-level window again.
  m_pWidget->setParent(pParent ? pParent->Widget() : nullptr);
  ApplyWindowFlags();
  // A hidden child stays hidden when its parent is shown, as forms do.
  if (visible) m_pWidget->show();
  else m_pWidget->hide();
}

int TForm::Left() const { return m_pWidget->x(); }
int TForm::Top() const { return m_pWidget->y(); }
int TForm::Width() const { return m_pWidget->width(); }
int TForm::Height() const { return m_pWidget->height(); }
void TForm::SetLeft(int x) { m_pWidget->move(x, Top()); }
void TForm::SetTop(int y) { m_pWidget->move(Left(), y); }
void TForm::SetWidth(int w) { m_pWidget->resize(w, Height()); }
void TForm::SetHeight(int h) { m_pWidget->resize(Width(), h); }
void TForm::SetBounds(int x, int y, int w, int h) { m_pWidget->setGeometry(x, y, w, h); }
// Frames are drawn by the window system outside the widget: the client area is the widget.
void TForm::SetClientSize(int w, int h) { m_pWidget->resize(w, h); }
TRect TForm::ClientRect() const { return TRect(0, 0, Width(), Height()); }
int TForm::ClientWidth() const { return Width(); }
int TForm::ClientHeight() const { return Height(); }

void TForm::CenterOnScreen() {
  QScreen* s = QGuiApplication::primaryScreen();
  if (!s) return;
  QRect g = s->geometry();
  // Integer halves of the leftover space: a 800x600 form on a 1920x1080 screen at 0,0 moves to
  // 560,240. Without a primary screen the form stays where it is.
  m_pWidget->move(g.x() + (g.width() - Width()) / 2, g.y() + (g.height() - Height()) / 2);
}

void TForm::SetCaption(const std::string& caption) { m_pWidget->setWindowTitle(QString::fromStdString(caption)); }
std::string TForm::Caption() const { return m_pWidget->windowTitle().toStdString(); }

void TForm::SetColor(TColor c) {
  m_Color = c;
  // The surface is brought to size first so the fill covers it whole; anything drawn on it is
  // erased.
  m_pWidget->EnsureSurface();
  m_pWidget->m_Surface.fill(ToQColor(c));
  m_pWidget->update();
}

void TForm::SetBorderStyle(TBorderStyle bs) {
  m_BorderStyle = bs;
  ApplyWindowFlags();
}

void TForm::SetFormStyle(TFormStyle fs) {
  m_FormStyle = fs;
  ApplyWindowFlags();
}

void TForm::SetWindowState(TWindowState ws) {
  Qt::WindowStates s = ws == wsMaximized ? Qt::WindowMaximized
                       : ws == wsMinimized ? Qt::WindowMinimized
                                           : Qt::WindowNoState;
  m_pWidget->setWindowState(s);
}

// 255 gives opacity 1.0, 128 about 0.5, 0 fully transparent.
void TForm::SetAlphaBlend(int alpha) { m_pWidget->setWindowOpacity(alpha / 255.0); }

void TForm::SetTransparentColorKey(bool on, TColor key) {
  m_bColorKey = on;
  m_ColorKey = key;
  // Turning the key on only records it: the shape is built on the paint update schedules, or at
  // once by UpdateColorKeyShape.
  if (!on) m_pWidget->clearMask();
  m_pWidget->update();
}

bool TForm::SetIconResource(const std::string& name) {
  std::vector<uint8_t> data = LoadResourceData(name);
  // False both when the resource is missing and when its data does not decode as an image.
  if (data.empty()) return false;
  QPixmap pm;
  if (!pm.loadFromData(data.data(), uint(data.size()))) return false;
  m_pWidget->setWindowIcon(QIcon(pm));
  return true;
}

void TForm::SetVisible(bool b) { m_pWidget->setVisible(b); }

void TForm::ShowActive() {
  auto* pX11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  // The connection is used only on X11 and for a top-level window; otherwise c stays null,
  // bManaged stays true, and the window is just shown and activated.
  xcb_connection_t* c = pX11 && m_pWidget->isWindow() ? pX11->connection() : nullptr;
  bool bManaged = true;
  if (c) {
    // A window manager maps the window in its own time (it redirects the root's maps).
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_get_window_attributes_reply_t* pRoot =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr);
    // A window manager is taken to run if any client selects substructure redirect on the root; an
    // unreadable reply counts as managed.
    bManaged = !pRoot || (pRoot->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
    std::free(pRoot);
  }
  // Without one, the window takes the focus in the same held moment it is
  // mapped, so no key typed after it appeared goes anywhere else (Qt's own
  // request waits for the map's notice; keys typed meanwhile go where the
  // pointer is).
  if (!bManaged) xcb_grab_server(c);
  m_pWidget->show();
  // A window manager is asked to hand the window over.
  m_pWidget->activateWindow();
  if (bManaged) return;
  // The focus is set while the server is still grabbed, then the grab is dropped and the flush
  // sends both requests out at once.
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(m_pWidget->winId()), XCB_CURRENT_TIME);
  xcb_ungrab_server(c);
  xcb_flush(c);
}

bool TForm::Visible() const { return m_pWidget->isVisible(); }

// Empty unless set, so ShowModal asks no test hook.
std::function<void(TForm*)> TForm::s_OnModal;

int TForm::ShowModal() {
  // Any result left from an earlier run or set before this call is cleared.
  m_nModalResult = mrNone;
  m_pWidget->setWindowModality(Qt::ApplicationModal);
  m_pWidget->show();
  m_pWidget->raise();
  m_pWidget->activateWindow();
  // If the hook sets a result or hides the form, the loop below is never entered.
  if (s_OnModal) s_OnModal(this);
  QEventLoop loop;
  m_pWidget->m_pModalLoop = &loop;
  // Without a window manager, closing, hiding or a non-zero result all end the wait here.
  if (m_nModalResult == mrNone && m_pWidget->isVisible()) loop.exec();
  m_pWidget->m_pModalLoop = nullptr;
  m_pWidget->hide();
  m_pWidget->setWindowModality(Qt::NonModal);
  // Ended without a result, as by closing the window: mrCancel.
  if (m_nModalResult == mrNone) m_nModalResult = mrCancel;
  return m_nModalResult;
}

void TForm::SetModalResult(int r) {
  m_nModalResult = r;
  // mrNone never ends the loop; outside ShowModal the result is only stored.
  if (r != mrNone && m_pWidget->m_pModalLoop) m_pWidget->m_pModalLoop->quit();
}

void TForm::SetFocus() { m_pWidget->setFocus(Qt::OtherFocusReason); }
bool TForm::Focused() const { return m_pWidget->hasFocus(); }

TCanvas* TForm::Canvas() { return m_pWidget->Canvas(); }
void TForm::Invalidate() { m_pWidget->update(); }
void TForm::Repaint() { m_pWidget->repaint(); }

void TForm::SetPaintSource(const TBitmap* pSource, bool stretch) {
  // Only the pointer is kept: the bitmap must outlive its use as the source.
  m_pPaintSource = pSource;
  m_bPaintStretch = stretch;
  // A stretched frame covers every pixel: nothing beneath need be painted first.
  m_pWidget->setAttribute(Qt::WA_OpaquePaintEvent, pSource && stretch);
  m_pWidget->update();
}

TBitmap TForm::Grab() const {
  // grab renders the widget with its child widgets; the image is converted to 24-bit BGR to match
  // the pf24bit bitmap.
  QImage img = m_pWidget->grab().toImage().convertToFormat(QImage::Format_BGR888);
  TBitmap bmp(img.width(), img.height(), pf24bit);
  bmp.Image() = img;
  return bmp;
}

// Controls.

TControl::~TControl() = default;
// Coordinates are in the parent form's widget.
void TControl::SetBounds(int x, int y, int w, int h) { m_pWidget->setGeometry(x, y, w, h); }
int TControl::Left() const { return m_pWidget->x(); }
int TControl::Top() const { return m_pWidget->y(); }
int TControl::Width() const { return m_pWidget->width(); }
int TControl::Height() const { return m_pWidget->height(); }
void TControl::SetVisible(bool b) { m_pWidget->setVisible(b); }
bool TControl::Visible() const { return m_pWidget->isVisible(); }
void TControl::SetHint(const std::string& hint) { m_pWidget->setToolTip(QString::fromStdString(hint)); }
std::string TControl::Hint() const { return m_pWidget->toolTip().toStdString(); }

TLabel::TLabel(TForm* pParent, const std::string& caption, int x, int y)
    : TControl(new QLabel(QString::fromStdString(caption), pParent->Widget())) {
  m_pWidget->move(x, y);
  // The label is sized to fit its text; SetCaption refits it and keeps its position.
  m_pWidget->adjustSize();
}
void TLabel::SetCaption(const std::string& caption) {
  static_cast<QLabel*>(m_pWidget)->setText(QString::fromStdString(caption));
  m_pWidget->adjustSize();
}
std::string TLabel::Caption() const { return static_cast<QLabel*>(m_pWidget)->text().toStdString(); }

namespace {
// Enter on a focused button presses it, as on the system's buttons.
class TPushButton : public QPushButton {
 public:
  TPushButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    // Return and the keypad's Enter click the button; other keys, Space among them, keep Qt's
    // handling.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) click();
    else QPushButton::keyPressEvent(e);
  }
};
}  // namespace

TButton::TButton(TForm* pParent, const std::string& caption, int x, int y, int w, int h)
    : TControl(new TPushButton(QString::fromStdString(caption), pParent->Widget())) {
  m_pWidget->setGeometry(x, y, w, h);
  // OnClick is read on every click, so a handler set after construction works; Click() emits
  // clicked too and so runs it.
  QObject::connect(static_cast<QPushButton*>(m_pWidget), &QPushButton::clicked, [this] {
    if (OnClick) OnClick();
  });
}
std::string TButton::Caption() const { return static_cast<QPushButton*>(m_pWidget)->text().toStdString(); }
void TButton::Click() { static_cast<QPushButton*>(m_pWidget)->click(); }

namespace {
class TLineEdit : public QLineEdit {
 public:
  TLineEdit(QWidget* parent, TEdit* pOwner) : QLineEdit(parent), m_pOwner(pOwner) {}
 protected:
  void keyPressEvent(QKeyEvent* e) override {
    int vk = VirtualKeyFromEvent(e);
    // The handler may set vk to 0 to keep the key from the edit; keys that map to 0 skip the
    // handler and go straight to the edit.
    if (vk && m_pOwner->OnKeyDown) {
      m_pOwner->OnKeyDown(vk, ShiftFromModifiers(e->modifiers()));
      if (vk == 0) return;  // the handler ate the key
    }
    QLineEdit::keyPressEvent(e);
  }
 private:
  TEdit* m_pOwner;
};

class TPaintWidget : public QWidget {
 public:
  TPaintWidget(QWidget* parent, TPaintBox* pOwner) : QWidget(parent), m_pOwner(pOwner), m_Canvas(&m_Surface) {}
  TCanvas* Canvas() {
    // On a size change the surface is reallocated and filled black, dropping its old content,
    // unlike a form's surface.
    if (m_Surface.size() != size()) {
      m_Surface = QImage(size(), QImage::Format_RGB32);
      m_Surface.fill(Qt::black);
      m_Canvas.SetTarget(&m_Surface);
    }
    return &m_Canvas;
  }
 protected:
  void paintEvent(QPaintEvent*) override {
    Canvas();
    // OnPaint draws into the surface before it is copied, so what it draws shows in this paint.
    if (m_pOwner->OnPaint) m_pOwner->OnPaint();
    QPainter p(this);
    p.drawImage(0, 0, m_Surface);
  }
 private:
  TPaintBox* m_pOwner;
  QImage m_Surface;
  TCanvas m_Canvas;
};
}  // namespace

TEdit::TEdit(TForm* pParent, const std::string& text, int x, int y, int w, int h)
    : TControl(nullptr) {
  auto* e = new TLineEdit(pParent->Widget(), this);
  e->setText(QString::fromStdString(text));
  m_pWidget = e;
  m_pWidget->setGeometry(x, y, w, h);
}
void TEdit::SetText(const std::string& text) { static_cast<QLineEdit*>(m_pWidget)->setText(QString::fromStdString(text)); }
std::string TEdit::Text() const { return static_cast<QLineEdit*>(m_pWidget)->text().toStdString(); }

TRichEdit::TRichEdit(TForm* pParent) : TControl(new QTextEdit(pParent->Widget())) {
  auto* t = static_cast<QTextEdit*>(m_pWidget);
  // Plain text only, without wrapping and with both scroll bars always shown.
  t->setAcceptRichText(false);
  t->setLineWrapMode(QTextEdit::NoWrap);
  t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Sized to the parent's client area at construction time.
  m_pWidget->setGeometry(pParent->ClientRect().Left, pParent->ClientRect().Top, pParent->ClientWidth(),
                         pParent->ClientHeight());
}
void TRichEdit::SetColors(TColor background, TColor text) {
  QPalette pal = m_pWidget->palette();
  pal.setColor(QPalette::Base, ToQColor(background));
  pal.setColor(QPalette::Text, ToQColor(text));
  m_pWidget->setPalette(pal);
}
void TRichEdit::SetFont(const std::string& name, bool bold) {
  QFont f(QString::fromStdString(name));
  f.setBold(bold);
  m_pWidget->setFont(f);
}
std::vector<std::string> TRichEdit::Lines() const {
  std::vector<std::string> lines;
  QString all = static_cast<QTextEdit*>(m_pWidget)->toPlainText();
  // An empty text gives no lines rather than one empty line; otherwise the text is split at each
  // '\n', so "a\nb" gives "a" and "b".
  if (all.isEmpty()) return lines;
  for (const QString& l : all.split('\n')) lines.push_back(l.toStdString());
  return lines;
}
void TRichEdit::AddLine(const std::string& line) { static_cast<QTextEdit*>(m_pWidget)->append(QString::fromStdString(line)); }
void TRichEdit::Clear() { static_cast<QTextEdit*>(m_pWidget)->clear(); }
bool TRichEdit::SaveToFile(const std::string& path) const {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return false;
  QTextStream out(&f);
  // Each line is written with its own '\n' in text mode.
  for (const std::string& l : Lines()) out << QString::fromStdString(l) << '\n';
  return true;
}

TPaintBox::TPaintBox(TForm* pParent, int x, int y, int w, int h) : TControl(nullptr) {
  m_pWidget = new TPaintWidget(pParent->Widget(), this);
  m_pWidget->setGeometry(x, y, w, h);
}
TCanvas* TPaintBox::Canvas() { return static_cast<TPaintWidget*>(m_pWidget)->Canvas(); }

TMainMenu::TMainMenu(TForm* pParent) : m_pParent(pParent) {
  // The bar is a child of the form's widget, found again by its object name in AddItem and Remove.
  auto* bar = new QMenuBar(pParent->Widget());
  bar->setObjectName("TMainMenu");
  bar->hide();  // the simulator's forms keep their client area; the bar is shown on demand
}

void TMainMenu::AddItem(const std::string& menu, const std::string& caption, std::function<void()> onClick) {
  auto* bar = m_pParent->Widget()->findChild<QMenuBar*>("TMainMenu");
  // Once Remove has deleted the bar, items are no longer added.
  if (!bar) return;
  QString title = QString::fromStdString(menu);
  QMenu* m = nullptr;
  for (QAction* a : bar->actions())
    if (a->menu() && a->text() == title) m = a->menu();
  if (!m) m = bar->addMenu(title);
  QAction* act = m->addAction(QString::fromStdString(caption));
  QObject::connect(act, &QAction::triggered, [onClick] {
    if (onClick) onClick();
  });
}

void TMainMenu::Remove() {
  // Deleting the bar deletes its menus and actions with it.
  if (auto* bar = m_pParent->Widget()->findChild<QMenuBar*>("TMainMenu")) delete bar;
  m_bAttached = false;
}

std::function<std::string()> TSaveDialog::s_Answer;

bool TSaveDialog::Execute(TForm* pParent) {
  // With a preset answer no dialog opens: FileName becomes the answer, and true means it was not
  // empty.
  if (s_Answer) {
    FileName = s_Answer();
    return !FileName.empty();
  }
  QString filter = QString::fromStdString(Filter);
  // "Ascii text file|*.txt" -> "Ascii text file (*.txt)"
  int bar = filter.indexOf('|');
  if (bar >= 0) filter = filter.left(bar) + " (" + filter.mid(bar + 1) + ")";
  QString name = QFileDialog::getSaveFileName(pParent ? pParent->Widget() : nullptr, QString(),
                                              QString::fromStdString(FileName), filter);
  if (name.isEmpty()) return false;
  std::string ext = DefaultExt;
  // "*.txt", ".txt" and "txt" all reduce to "txt".
  if (!ext.empty() && ext[0] == '*') ext.erase(0, 1);
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  // The extension is added only when there is no dot anywhere in the path, a directory name
  // included: "/home/x/log" becomes "/home/x/log.txt".
  if (!ext.empty() && !name.contains('.')) name += "." + QString::fromStdString(ext);
  FileName = name.toStdString();
  return true;
}
