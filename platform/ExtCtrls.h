// The class library's image control: a picture (or an empty band) that reports clicks and
// mouse movement, with a general-purpose tag.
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
