// The class library's gauge: a progress bar whose percentage text stays readable over the
// filled part of the bar as over the empty part. Where the skin's text colour does not stand
// out from the bar behind it, that part of the text is drawn in black or white.
#pragma once

#include <QProgressBar>

class TGauge : public QProgressBar {
  Q_OBJECT

 public:
  using QProgressBar::QProgressBar;

  // WCAG's contrast ratio of two colours, from 1 (the same) to 21 (black on white).
  static double Contrast(const QColor& a, const QColor& b);
  // `preferred` where it contrasts enough with `background`, else black or white.
  static QColor TextColourOver(const QColor& background, const QColor& preferred);

 protected:
  void paintEvent(QPaintEvent* e) override;
};
