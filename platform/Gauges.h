// The class library's gauge: a progress bar whose percentage text stays readable over the
// filled part of the bar as over the empty part. Where the skin's text colour does not stand
// out from the bar behind it, that part of the text is drawn in black or white.
#pragma once

#include <QImage>
#include <QProgressBar>
#include <QSize>
#include <vector>

class QStyleOptionProgressBar;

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
  void changeEvent(QEvent* e) override;

 private:
  // What stays the same from one value to the next, made again only when the bar's look
  // changes: the groove, drawn once and copied on every paint (the style draws it with
  // antialiased strokes, the dearest part of the bar), and running sums per column of the
  // middle lines of the bar drawn empty and drawn full, so the mean under any part of the
  // text needs no drawing and no pixel reading.
  struct TColumnSums {
    std::vector<double> Red, Green, Blue;  // sums of the columns before x, x = 0 .. width
    int Lines = 0;
  };
  struct TBarLook {
    QSize Size;
    qint64 Palette = 0;
    int State = 0;
    bool Inverted = false;
    Qt::LayoutDirection Direction = Qt::LeftToRight;
    int Minimum = 0, Maximum = 0;
    bool operator==(const TBarLook&) const = default;
  };
  void UpdateLook(const QStyleOptionProgressBar& option);
  void UpdateColumnSums(const QStyleOptionProgressBar& option);
  // The mean colour of the bar, without its text, from x0 to x1 (excluded) on the middle
  // lines: over the filled part when `filled`, else over the empty part.
  QColor BarColourBetween(int x0, int x1, bool filled) const;
  TBarLook LookOf(const QStyleOptionProgressBar& option) const;

  TBarLook FLook;
  bool FLookValid = false;
  QImage FGroove;
  TColumnSums FEmpty, FFull;
};
