#include "platform/ExtCtrls.h"

#include <QMouseEvent>

#include "platform/Application.h"

TImage::TImage(QWidget* parent) : QLabel(parent) {
  setMouseTracking(true);
  setAlignment(Qt::AlignCenter);
}

void TImage::SetPicture(const QPixmap& picture) {
  FPicture = picture;
  setPixmap(picture);
}

void TImage::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) FPressed = true;
  QLabel::mousePressEvent(e);
}

void TImage::mouseReleaseEvent(QMouseEvent* e) {
  const bool click = FPressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
  FPressed = false;
  QLabel::mouseReleaseEvent(e);
  if (click && OnClick) Guarded(OnClick);
}

void TImage::mouseMoveEvent(QMouseEvent* e) {
  if (OnMouseMove) {
    const QPoint pos = e->position().toPoint();
    Guarded([&] { OnMouseMove(pos); });
  }
  QLabel::mouseMoveEvent(e);
}
