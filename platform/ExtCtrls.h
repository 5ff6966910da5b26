// The class library's image control: a picture (or an empty band) that reports clicks and
// mouse movement, with a general-purpose tag; and a one-line label for texts that end in a
// file's name.
#pragma once

#include <QLabel>
#include <QPixmap>
#include <functional>

class TImage : public QLabel {
  Q_OBJECT

 public:
  explicit TImage(QWidget* parent = nullptr);

  QPixmap Picture() const { return FPicture; }
  void SetPicture(const QPixmap& picture);

  int Tag = 0;
  std::function<void()> OnClick;                       // left button released over the image
  std::function<void(const QPoint& Pos)> OnMouseMove;  // every movement over it, buttons or not

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  QPixmap FPicture;
  bool FPressed = false;
};

// A one-line label that shows a text too long for it with its middle left out ("…"), so that
// its start and its end (a file's name and extension) show; the whole text is then its hint.
// text() is always the whole text.
class TElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TElidedLabel(const QString& text, QWidget* parent = nullptr);

  // What the label shows at its present width.
  QString ShownText() const;
  bool Elided() const { return ShownText() != text(); }

  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
};
