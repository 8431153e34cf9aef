#include "platform/FormExtras.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QImage>
#include <QCursor>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include "platform/QtBridge.h"

namespace {
class TMouseBoxWidget : public QWidget {
 public:
  TMouseBoxWidget(QWidget* parent, TMousePaintBox* pOwner) : QWidget(parent), m_pOwner(pOwner) {
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  static TMouseButton Button(Qt::MouseButton b) {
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
  TMousePaintBox* m_pOwner;
};
}  // namespace

TMousePaintBox::TMousePaintBox(TForm* pParent, int x, int y, int w, int h)
    : TControl(new TMouseBoxWidget(pParent->Widget(), this)) {
  m_pWidget->setGeometry(x, y, w, h);
}

void TMousePaintBox::SetCursor(TCursor cursor) {
  m_Cursor = cursor;
  if (cursor == crSizeNS) m_pWidget->setCursor(Qt::SizeVerCursor);
  else m_pWidget->unsetCursor();
}

void SetFormHint(TForm* pForm, const std::string& hint) {
  pForm->Widget()->setToolTip(QString::fromStdString(hint));
}

std::string FormHint(const TForm* pForm) { return pForm->Widget()->toolTip().toStdString(); }

void SetOpaquePaint(TForm* pForm) { pForm->Widget()->setAttribute(Qt::WA_OpaquePaintEvent); }

void ReleaseForm(TForm* pForm) {
  if (!pForm) return;
  pForm->Hide();
  QTimer::singleShot(0, QCoreApplication::instance(), [pForm] { delete pForm; });
}

void UpdateColorKeyShape(TForm* pForm) {
  if (!pForm->TransparentColorKey()) return;
  const QImage* pSurface = pForm->Canvas()->Target();
  if (!pSurface || pSurface->isNull()) return;
  const TColor key = pForm->TransparentColorKeyValue();
  const QImage keyed = pSurface->createMaskFromColor(qRgb(GetRValue(key), GetGValue(key), GetBValue(key)), Qt::MaskInColor);
  pForm->Widget()->setMask(QBitmap::fromImage(keyed));
}
