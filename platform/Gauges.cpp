#include "platform/Gauges.h"

#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kReadable = 4.5;  // the contrast ratio that normal text needs

double Luminance(const QColor& c) {
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The mean colour of the bar's pixels from x0 to x1 (excluded) on the lines the text covers
// most: the middle three.
QColor MeanColour(const QImage& bar, int x0, int x1) {
  double r = 0, g = 0, b = 0;
  int n = 0;
  const int middle = bar.height() / 2;
  for (int y = std::max(0, middle - 1); y <= std::min(bar.height() - 1, middle + 1); ++y) {
    for (int x = std::max(0, x0); x < std::min(bar.width(), x1); ++x) {
      const QColor c = bar.pixelColor(x, y);
      r += c.redF();
      g += c.greenF();
      b += c.blueF();
      ++n;
    }
  }
  if (n == 0) return QColor();
  return QColor::fromRgbF(static_cast<float>(r / n), static_cast<float>(g / n), static_cast<float>(b / n));
}

}  // namespace

double TGauge::Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor TGauge::TextColourOver(const QColor& background, const QColor& preferred) {
  if (!background.isValid() || Contrast(background, preferred) >= kReadable) return preferred;
  // White first: on a mid-blue bar both can pass, and white is the usual text over a bar.
  const QColor white(Qt::white), black(Qt::black);
  if (Contrast(background, white) >= kReadable) return white;
  return Contrast(background, black) > Contrast(background, white) ? black : white;
}

void TGauge::paintEvent(QPaintEvent*) {
  QStyleOptionProgressBar option;
  initStyleOption(&option);
  const bool withText = option.textVisible && !option.text.isEmpty();
  option.textVisible = false;

  // The bar without its text, kept to see the colours the text will stand on.
  QImage bar(size(), QImage::Format_ARGB32_Premultiplied);
  bar.fill(Qt::transparent);
  {
    QPainter p(&bar);
    style()->drawControl(QStyle::CE_ProgressBar, &option, &p, this);
  }
  QPainter p(this);
  p.drawImage(0, 0, bar);
  if (!withText) return;

  // Where the filled part ends.
  const QRect contents = style()->subElementRect(QStyle::SE_ProgressBarContents, &option, this);
  const int range = maximum() - minimum();
  const double fraction = range > 0 ? double(value() - minimum()) / range : 0.0;
  const int filled = static_cast<int>(std::lround(contents.width() * std::clamp(fraction, 0.0, 1.0)));
  const bool fromRight = (layoutDirection() == Qt::RightToLeft) != invertedAppearance();
  const QRect full = rect();
  QRect over = full, beside = full;
  if (fromRight) {
    over.setLeft(contents.right() + 1 - filled);
    beside.setRight(over.left() - 1);
  } else {
    over.setRight(contents.left() + filled - 1);
    beside.setLeft(over.right() + 1);
  }

  const QColor normal = palette().color(QPalette::Text);
  p.setFont(font());
  for (const QRect& part : {over, beside}) {
    if (part.width() <= 0) continue;
    p.save();
    p.setClipRect(part);
    p.setPen(TextColourOver(MeanColour(bar, part.left(), part.right() + 1), normal));
    p.drawText(full, static_cast<int>(alignment()) | Qt::TextSingleLine, option.text);
    p.restore();
  }
}
