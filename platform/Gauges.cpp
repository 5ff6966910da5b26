/*
 * Paints a progress bar whose text changes colour where the bar behind it would hide it.
 * UpdateLook caches the groove image and per-column colour sums of the bar drawn empty and full,
 * and makes them again only when the key from LookOf changes or a style change clears FLookValid.
 * Each paint copies the groove and lets the style draw the contents. It then draws the text twice,
 * clipped to the filled and the empty part, each time in the colour TextColourOver picks against
 * the mean bar colour that BarColourBetween reads from the sums.
 */
#include "platform/Gauges.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kReadable = 4.5;  // the contrast ratio that normal text needs

// WCAG's relative luminance: each sRGB channel is made linear, then weighted; white gives 1, black
// 0.
double Luminance(const QColor& c) {
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

}  // namespace

// Lighter over darker, each plus 0.05: white on black gives 1.05 / 0.05 = 21.
double TGauge::Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// An invalid background, as BarColourBetween returns for an empty span, keeps the preferred
// colour.
QColor TGauge::TextColourOver(const QColor& background, const QColor& preferred) {
  if (!background.isValid() || Contrast(background, preferred) >= kReadable) return preferred;
  // White first: on a mid-blue bar both can pass, and white is the usual text over a bar.
  const QColor white(Qt::white), black(Qt::black);
  if (Contrast(background, white) >= kReadable) return white;
  // Where neither reaches 4.5, the one with more contrast wins, and white wins a tie.
  return Contrast(background, black) > Contrast(background, white) ? black : white;
}

TGauge::TBarLook TGauge::LookOf(const QStyleOptionProgressBar& option) const {
  return TBarLook{size(),
                  option.palette.cacheKey(),
                  static_cast<int>(option.state),
                  invertedAppearance(),
                  layoutDirection(),
                  minimum(),
                  maximum()};
}

void TGauge::UpdateLook(const QStyleOptionProgressBar& option) {
  const TBarLook look = LookOf(option);
  // Only a changed look redraws the groove and the sums; a new value alone reuses them.
  if (FLookValid && look == FLook) return;
  FLook = look;
  FLookValid = true;
  // The groove as the style draws it in a bar: in the rectangle the style gives it.
  const qreal ratio = devicePixelRatioF();
  FGroove = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
  FGroove.setDevicePixelRatio(ratio);
  FGroove.fill(Qt::transparent);
  {
    QStyleOptionProgressBar groove = option;
    groove.rect = style()->subElementRect(QStyle::SE_ProgressBarGroove, &option, this);
    QPainter p(&FGroove);
    style()->drawControl(QStyle::CE_ProgressBarGroove, &groove, &p, this);
  }
  UpdateColumnSums(option);
}

void TGauge::UpdateColumnSums(const QStyleOptionProgressBar& option) {
  QImage bar(size(), QImage::Format_ARGB32_Premultiplied);
  const int middle = bar.height() / 2;
  const int firstLine = std::max(0, middle - 1), lastLine = std::min(bar.height() - 1, middle + 1);
  for (bool full : {false, true}) {
    QStyleOptionProgressBar drawn = option;
    // Progress at minimum draws the bar empty, at maximum full. The option already has textVisible
    // off, so no text goes into the sums.
    drawn.progress = full ? drawn.maximum : drawn.minimum;
    bar.fill(Qt::transparent);
    {
      QPainter p(&bar);
      style()->drawControl(QStyle::CE_ProgressBar, &drawn, &p, this);
    }
    TColumnSums& sums = full ? FFull : FEmpty;
    sums.Lines = std::max(0, lastLine - firstLine + 1);
    for (std::vector<double>* v : {&sums.Red, &sums.Green, &sums.Blue}) v->assign(bar.width() + 1, 0.0);
    for (int x = 0; x < bar.width(); ++x) {
      double r = 0, g = 0, b = 0;
      for (int y = firstLine; y <= lastLine; ++y) {
        const QRgb c = qUnpremultiply(reinterpret_cast<const QRgb*>(bar.constScanLine(y))[x]);
        r += qRed(c) / 255.0, g += qGreen(c) / 255.0, b += qBlue(c) / 255.0;
      }
      // Prefix sums: entry x + 1 holds columns 0 to x, so the sum of any span is one subtraction.
      sums.Red[x + 1] = sums.Red[x] + r;
      sums.Green[x + 1] = sums.Green[x] + g;
      sums.Blue[x + 1] = sums.Blue[x] + b;
    }
  }
}

QColor TGauge::BarColourBetween(int x0, int x1, bool filled) const {
  const TColumnSums& sums = filled ? FFull : FEmpty;
  const int width = static_cast<int>(sums.Red.size()) - 1;
  x0 = std::clamp(x0, 0, std::max(0, width));
  x1 = std::clamp(x1, x0, std::max(0, width));
  const double n = double(x1 - x0) * sums.Lines;
  if (n <= 0) return QColor();
  auto mean = [&](const std::vector<double>& v) { return static_cast<float>((v[x1] - v[x0]) / n); };
  return QColor::fromRgbF(mean(sums.Red), mean(sums.Green), mean(sums.Blue));
}

void TGauge::changeEvent(QEvent* e) {
  // A style sheet's change may leave the palette as it was, yet change the bar.
  if (e->type() == QEvent::StyleChange) FLookValid = false;
  QProgressBar::changeEvent(e);
}

void TGauge::paintEvent(QPaintEvent*) {
  QStyleOptionProgressBar option;
  initStyleOption(&option);
  const bool withText = option.textVisible && !option.text.isEmpty();
  option.textVisible = false;

  // The bar as the style draws it (groove, then the filled part), the groove from the copy.
  UpdateLook(option);
  QPainter p(this);
  p.drawImage(0, 0, FGroove);
  QStyleOptionProgressBar contents = option;
  contents.rect = style()->subElementRect(QStyle::SE_ProgressBarContents, &option, this);
  style()->drawControl(QStyle::CE_ProgressBarContents, &contents, &p, this);
  if (!withText) return;

  // Where the filled part ends.
  const QRect& area = contents.rect;
  const int range = maximum() - minimum();
  const double fraction = range > 0 ? double(value() - minimum()) / range : 0.0;
  // With a range of 0 .. 100, a value of 25 and a contents width of 200, filled is 50 pixels.
  const int filled = static_cast<int>(std::lround(area.width() * std::clamp(fraction, 0.0, 1.0)));
  // Right-to-left layout and inverted appearance each flip the side the fill grows from; both
  // together cancel.
  const bool fromRight = (layoutDirection() == Qt::RightToLeft) != invertedAppearance();
  const QRect full = rect();
  // over runs from the widget's edge to the end of the fill and beside covers the rest, so text
  // outside the contents rectangle still falls in one part.
  QRect over = full, beside = full;
  if (fromRight) {
    over.setLeft(area.right() + 1 - filled);
    beside.setRight(over.left() - 1);
  } else {
    over.setRight(area.left() + filled - 1);
    beside.setLeft(over.right() + 1);
  }

  const QColor normal = palette().color(QPalette::Text);
  p.setFont(font());
  for (const bool onFilled : {true, false}) {
    const QRect& part = onFilled ? over : beside;
    if (part.width() <= 0) continue;
    p.save();
    p.setClipRect(part);
    p.setPen(TextColourOver(BarColourBetween(part.left(), part.right() + 1, onFilled), normal));
    p.drawText(full, static_cast<int>(alignment()) | Qt::TextSingleLine, option.text);
    p.restore();
  }
}
