/*
 * Implements the image control and the middle-elided label. The image turns a left-button press
 * followed by a left-button release inside its rectangle into OnClick, and hands every mouse
 * position to OnMouseMove; both callbacks run through Guarded. The label paints only the elided
 * form of its text and, when no hint is set, shows the whole text as a tooltip only while it is
 * elided.
 */
#include "platform/ExtCtrls.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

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
  // A press that drags out and releases outside the image is no click, and neither is a release
  // without a left press on it.
  const bool click = FPressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
  // Reset before the callback, so the next click needs a new press.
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

TElidedLabel::TElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
}

QString TElidedLabel::ShownText() const {
  // contentsRect leaves out margins and frame, so this matches the area paintEvent draws into.
  return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

QSize TElidedLabel::minimumSizeHint() const {
  // Any width serves: the text gives way.
  return QSize(0, QLabel::minimumSizeHint().height());
}

bool TElidedLabel::event(QEvent* e) {
  // The hint follows the text, which changes without telling: it is chosen when asked for.
  if (e->type() == QEvent::ToolTip && toolTip().isEmpty()) {
    if (Elided())
      QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), text(), this, QRect(),
                         Application.HintPause() > 0 ? Application.HintPause() : -1);
    else
      QToolTip::hideText();
    // Handled either way: a tip left over from before a resize is hidden once the text fits.
    return true;
  }
  return QLabel::event(e);
}

void TElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Drawn here instead of by QLabel, so text() stays whole while only the shown form is elided.
  style()->drawItemText(&painter, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()),
                        palette(), isEnabled(), ShownText(), foregroundRole());
}
