// The gauge: the bar as the style draws it, and its percentage readable over the filled part
// as over the empty part, in the built-in look and in the skin, also after the look changes.
#include "platform/Gauges.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "tests/TestSupport.h"

namespace {

const QString kDefaultSkin = QStringLiteral(TEST_SOURCE_DIR "/../resources/skin");

QString ReadSkin() {
  QFile file(kDefaultSkin);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return QString::fromUtf8(file.readAll());
}

// The gauge with the style option it paints from.
class TProbeGauge : public TGauge {
 public:
  using TGauge::TGauge;
  QStyleOptionProgressBar Option() const {
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    return option;
  }
};

// The gauge as the main window sets it up, in a client area that carries the skin's sheet.
struct GaugeInClient {
  std::unique_ptr<QWidget> Client = std::make_unique<QWidget>();
  TProbeGauge* Gauge = new TProbeGauge(Client.get());

  explicit GaugeInClient(const QString& sheet) {
    Client->setObjectName("SkinClient");
    Client->setStyleSheet(sheet);
    Client->resize(400, 40);
    Gauge->setGeometry(10, 10, 362, 14);
    Gauge->setRange(0, 1000);
    Gauge->setTextVisible(true);
    Gauge->setFormat("%p%");
    Gauge->setAlignment(Qt::AlignCenter);
    QPalette palette = Gauge->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Light));
    palette.setColor(QPalette::Highlight, QColor(0x3a, 0x6e, 0xa5));
    Gauge->setPalette(palette);
    Client->ensurePolished();
    Gauge->ensurePolished();
  }

  // What the gauge paints, over an opaque ground of the given colour.
  QImage Painted(const QColor& ground = QColor(0x80, 0x90, 0xa0)) const {
    return testsupport::Rendered(Gauge, ground);
  }
  // The bar as the style draws the whole control in one go, without its text.
  QImage DrawnByTheStyle(const QColor& ground = QColor(0x80, 0x90, 0xa0)) const {
    QImage image = testsupport::ImageFor(Gauge, ground);
    QStyleOptionProgressBar option = Gauge->Option();
    option.textVisible = false;
    QPainter p(&image);
    Gauge->style()->drawControl(QStyle::CE_ProgressBar, &option, &p, Gauge);
    return image;
  }
};

int LargestChannelDifference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
    }
  return largest;
}

// The text's contrast with the bar under it on the middle lines, over the filled columns and
// over the empty ones: the ink (the pixel that stands out most from the bar there) against the
// bar's mean colour under the text. 0 where that part holds no text.
struct PartContrasts {
  double Filled = 0, Empty = 0;
};

PartContrasts TextContrasts(GaugeInClient& g, int value) {
  g.Gauge->setValue(0);
  g.Gauge->setTextVisible(false);
  const QImage emptyBar = g.Painted();
  g.Gauge->setValue(value);
  const QImage bare = g.Painted();
  g.Gauge->setTextVisible(true);
  const QImage withText = g.Painted();
  const int middle = bare.height() / 2;
  auto filledColumn = [&](int x) {
    return value == g.Gauge->maximum() || bare.pixel(x, middle) != emptyBar.pixel(x, middle);
  };

  PartContrasts result;
  for (const bool filled : {true, false}) {
    QColor ink;
    double inkContrast = 1, r = 0, gr = 0, b = 0;
    int n = 0;
    for (int y = middle - 1; y <= middle + 1; ++y)
      for (int x = 0; x < bare.width(); ++x) {
        if (filledColumn(x) != filled || bare.pixel(x, y) == withText.pixel(x, y)) continue;
        const QColor under = bare.pixelColor(x, y);
        r += under.redF(), gr += under.greenF(), b += under.blueF(), ++n;
        const double c = TGauge::Contrast(under, withText.pixelColor(x, y));
        if (c > inkContrast) inkContrast = c, ink = withText.pixelColor(x, y);
      }
    if (n == 0) continue;
    const QColor bar = QColor::fromRgbF(float(r / n), float(gr / n), float(b / n));
    (filled ? result.Filled : result.Empty) = TGauge::Contrast(ink, bar);
  }
  return result;
}

struct Look {
  const char* Name;
  bool Skinned;
};
const Look kLooks[] = {{"built-in look", false}, {"skin", true}};

}  // namespace

TEST(Gauge, TheBarIsWhatTheStyleDrawsAtEveryValue) {
  for (const Look& look : kLooks) {
    GaugeInClient g(look.Skinned ? ReadSkin() : QString());
    g.Gauge->setTextVisible(false);
    for (int value : {0, 1, 250, 500, 999, 1000}) {
      SCOPED_TRACE(std::string(look.Name) + ", value " + std::to_string(value));
      g.Gauge->setValue(value);
      EXPECT_LE(LargestChannelDifference(g.Painted(), g.DrawnByTheStyle()), 2);
      // Over another ground: the bar's transparent corners still show what lies under them.
      EXPECT_LE(LargestChannelDifference(g.Painted(Qt::red), g.DrawnByTheStyle(Qt::red)), 2);
    }
  }
}

TEST(Gauge, TheTextReadsOverTheFilledAndTheEmptyPart) {
  for (const Look& look : kLooks) {
    GaugeInClient g(look.Skinned ? ReadSkin() : QString());
    for (int value : {0, 500, 1000}) {
      SCOPED_TRACE(std::string(look.Name) + ", value " + std::to_string(value));
      const PartContrasts c = TextContrasts(g, value);
      if (value > 0) {
        EXPECT_GE(c.Filled, 4.5);
      }
      if (value < 1000) {
        EXPECT_GE(c.Empty, 4.5);
      }
      if (value == 500) {
        EXPECT_TRUE(c.Filled > 0 && c.Empty > 0) << "the split runs through the text";
      }
    }
  }
}

// The colours the text is chosen by, and the bar, follow a look that changes after the gauge
// was painted.
TEST(Gauge, TheTextFollowsABarWhoseLookChanges) {
  struct Change {
    const char* Name;
    bool Skinned;
    std::function<void(GaugeInClient&)> Apply;
  };
  const Change changes[] = {
      {"built-in look, the bar's colour turns light", false,
       [](GaugeInClient& g) {
         QPalette palette = g.Gauge->palette();
         palette.setColor(QPalette::Highlight, QColor(0xff, 0xf0, 0x80));
         g.Gauge->setPalette(palette);
       }},
      {"skin, a sheet with a light bar on a dark ground", true,
       [](GaugeInClient& g) {
         g.Client->setStyleSheet(ReadSkin() + R"(
           #SkinClient QProgressBar { color: #ffffff; background: #202020; }
           #SkinClient QProgressBar::chunk { background: #fff080; })");
       }},
      {"skin, the gauge widened", true, [](GaugeInClient& g) { g.Gauge->resize(600, 14); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.Name);
    GaugeInClient g(change.Skinned ? ReadSkin() : QString());
    TextContrasts(g, 500);
    change.Apply(g);
    const PartContrasts c = TextContrasts(g, 500);
    EXPECT_GE(c.Filled, 4.5);
    EXPECT_GE(c.Empty, 4.5);
    g.Gauge->setTextVisible(false);
    EXPECT_LE(LargestChannelDifference(g.Painted(), g.DrawnByTheStyle()), 2);
  }
}
