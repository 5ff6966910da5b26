// The desktop as users see it, on a real X display (Xvfb, no window manager): the titles the X
// server holds, the open dialog's filters, texts that fit their boxes, the gauge's text over
// its bar, and the rows' icons on a desktop without an icon theme. Built once per program
// (X11_PROGRAM is "Lorvane" or "Dremmit"), each with its own variant units.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "frontend/Log.h"
#include "frontend/MessageDialogs.h"
#include "frontend/ResStr.h"
#include "frontend/globals.h"
#include "frontend/main.h"
#include "frontend/options.h"
#include "platform/AppException.h"
#include "platform/Application.h"
#include "platform/EnhListView.h"
#include "platform/Gauges.h"
#include "platform/Skin.h"
#include "platform/SysUtils.h"
#include "runner/Redirect.h"
#include "tests/ModalDriver.h"
#include "tests/TestSupport.h"
#include "tests/x11/X11Support.h"

namespace {

using testsupport::PumpUntil;
using testsupport::WriteAll;
using namespace x11test;

const std::string P = X11_PROGRAM;
const bool Encoder = P == "Lorvane";

class DesktopTest : public ::testing::Test {
 protected:
  // A desktop without an icon theme: no theme and nowhere to look for one.
  static void SetUpTestSuite() {
    QIcon::setThemeSearchPaths({});
    QIcon::setFallbackSearchPaths({});
    QIcon::setThemeName(QStringLiteral("none"));
    QIcon::setFallbackThemeName(QStringLiteral("none"));
  }

  void SetUp() override {
    ASSERT_TRUE(Tmp.isValid());
    Prog = Tmp.path().toStdString() + "/Program Files/" + P + "/";
    In = Tmp.path().toStdString() + "/in/";
    ASSERT_EQ(0, system(("mkdir -p '" + Prog + "' '" + In + "'").c_str()));
    for (const char* codec : {"Lame.exe", "utils.exe"})
      ASSERT_EQ(0, symlink(TEST_HELPER_DIR "/fakecodec", (Prog + codec).c_str()));
    // The windows as users see them: with the program folder's skin.
    ASSERT_EQ(0, system(("cp '" PROGRAM_DIR "/skin' '" + Prog + "skin'").c_str()));
    OverrideExeName(Prog + P);
    OverrideParams({}, true);
    GlobalVars = TGlobalVars();
    MP3Settings = TMP3Settings();
    // As the program block starts the program.
    QApplication::setWindowIcon(ProgramIcon(QString::fromStdString(P)));
    Application.SetTitle(SAppTitle);
    Form = std::make_unique<TFormMain>();
    Form->Timer1->stop();
    ASSERT_TRUE(PumpUntil([this] { return Exposed(Form.get()); }));
  }

  void TearDown() override {
    Form.reset();
    OverrideExeName("");
    OverrideParams({}, false);
  }

  static bool Exposed(QWidget* w) { return w->windowHandle() && w->windowHandle()->isExposed(); }

  // Runs `open`, which shows a modal window, and `look` on that window once the server shows
  // it; then closes it.
  static void WhileShown(const std::function<void()>& open, const std::function<void(QWidget*)>& look) {
    bool looked = false;
    modal::OnModal([&](QWidget* w) {
      EXPECT_TRUE(PumpUntil([w] { return Exposed(w); }));
      look(w);
      looked = true;
      if (auto* d = qobject_cast<QDialog*>(w))
        d->done(QDialog::Rejected);
      else
        w->close();
    });
    open();
    EXPECT_TRUE(looked);
  }

  std::string Wav(const std::string& name) {
    const std::string path = In + name + (Encoder ? ".wav" : ".mp3");
    WriteAll(path, std::string(2000, 'W'));
    return path;
  }

  QTemporaryDir Tmp;
  std::string Prog, In;
  std::unique_ptr<TFormMain> Form;
};

// ---- Titles ------------------------------------------------------------------------------

TEST_F(DesktopTest, EveryWindowIsTitledWithItsCaptionAlone) {
  EXPECT_EQ(P + " 1.22", ServerTitle(Form.get()));
  struct Case {
    const char* What;
    std::function<void()> Open;
    std::string Title;
  };
  TFormMain* form = Form.get();
  const std::vector<Case> cases = {
      {"options dialog", [form] { form->ActionOptionsExecute(); }, "Options"},
      {"log window",
       [form] {
         TFormLog log(form, SLogCaption);
         log.exec();
       },
       P + " Log"},
      {"hint box", [form] { form->ActionDecodeExecute(); }, "Hint"},
      {"error report", [] { HandleApplicationException(Exception("a fault")); }, "Error Report"},
      {"question",
       [] { CustomMessageDlg(SAbortQuestion, MsgDlgTypeTitle(mtWarning), mtWarning, mbOKCancel); }, "Warning"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::string title;
    WhileShown(c.Open, [&](QWidget* w) { title = ServerTitle(w); });
    EXPECT_EQ(c.Title, title);
  }
}

// The real program, as its program block starts it: its window is titled with the caption.
TEST_F(DesktopTest, TheProgramsWindowIsTitledWithTheCaption) {
  const std::string exe = Prog + P;
  ASSERT_EQ(0, system(("cp '" PROGRAM_DIR "/" + P + "' '" + exe + "'").c_str()));
  QProcess program;
  program.start(QString::fromStdString(exe), {});
  ASSERT_TRUE(program.waitForStarted(testsupport::kHangMs));
  // Waits (up to 30 s) for the program's window with the caption to be mapped.
  const QString found = Tool("timeout", {"30", "xdotool", "search", "--sync", "--onlyvisible", "--pid",
                                         QString::number(program.processId()), "--name",
                                         QString::fromStdString("^" + P + " 1\\.22$")});
  const WId window = found.split(u'\n', Qt::SkipEmptyParts).value(0).toULongLong();
  const std::string title = window ? TextProperty(window, "_NET_WM_NAME") : "";
  program.kill();
  program.waitForFinished(testsupport::kHangMs);
  ASSERT_NE(0u, window) << "no window titled " << P << " 1.22";
  EXPECT_EQ(P + " 1.22", title);
}

// ---- The open dialog ---------------------------------------------------------------------

TEST_F(DesktopTest, TheOpenDialogNamesEachFileTypeOnce) {
  QStringList filters;
  WhileShown([this] { Form->OpenDialog.Execute(Form.get()); },
             [&](QWidget* w) {
               auto* combo = w->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
               ASSERT_NE(nullptr, combo);
               for (int i = 0; i < combo->count(); ++i) filters << combo->itemText(i);
             });
  // Each type is shown by its description, as the filter gives it.
  const QStringList expected = {Encoder ? "Wave Files (*.wav)" : "MP3 Files (*.mp3)",
                                "Playlists (*.m3u;*.pls)", "All Files"};
  EXPECT_EQ(expected, filters);
}

// ---- Texts that fit ----------------------------------------------------------------------

// Where a text of a window does not fit its box, or runs into a neighbour: one line per fault.
std::vector<std::string> ClippedTexts(QWidget* window) {
  std::vector<std::string> faults;
  auto say = [&](QWidget* w, const QString& text, const std::string& what) {
    faults.push_back("\"" + text.toStdString() + "\" (" + w->objectName().toStdString() + "): " + what);
  };
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window) || w->inherits("TImage")) continue;
    QString text;
    int needed = 0;
    if (auto* l = qobject_cast<QLabel*>(w)) {
      text = l->text();
      if (text.isEmpty()) continue;
      needed = l->fontMetrics().horizontalAdvance(text) + 2 * l->margin();
      if (needed > l->contentsRect().width())
        say(w, text, std::to_string(needed) + " px in " + std::to_string(l->contentsRect().width()));
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      text = b->text();
      if (text.isEmpty()) continue;
      QString plain = text;
      plain.remove(u'&');
      const bool indicator = qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w);
      needed = indicator ? b->sizeHint().width() : b->fontMetrics().horizontalAdvance(plain) + 4;
      if (needed > b->width()) say(w, text, std::to_string(needed) + " px in " + std::to_string(b->width()));
    } else {
      continue;
    }
    // A label's text must not reach the control beside it (on its line).
    auto* l = qobject_cast<QLabel*>(w);
    if (!l) continue;
    QRect extent = w->geometry();
    extent.setWidth(needed);
    if (l->alignment() & Qt::AlignRight) extent.moveRight(w->geometry().right());
    const int line = extent.center().y();
    for (QObject* o : w->parentWidget()->children()) {
      auto* other = qobject_cast<QWidget*>(o);
      if (!other || other == w || !other->isVisibleTo(window) || other->inherits("TImage") || other->isWindow())
        continue;
      const QRect g = other->geometry();
      if (g.top() <= line && line <= g.bottom() && extent.intersects(g))
        say(w, text, "runs into " + other->objectName().toStdString());
    }
  }
  return faults;
}

TEST_F(DesktopTest, NoTextOfTheWindowsIsClipped) {
  Form->AddFile(Wav("a"));
  Screenshot(P + "-main");
  EXPECT_EQ(std::vector<std::string>{}, ClippedTexts(Form.get())) << "main window";
  TFormMain* form = Form.get();
  WhileShown([form] { form->ActionOptionsExecute(); },
             [](QWidget* w) {
               Screenshot(P + "-options");
               EXPECT_EQ(std::vector<std::string>{}, ClippedTexts(w)) << "options dialog";
             });
  WhileShown(
      [form] {
        TFormLog log(form, SLogCaption);
        log.SetLines({"Encoded 2 files in 0:00:03", "Error while encoding /tmp/in/a.wav"});
        log.exec();
      },
      [](QWidget* w) {
        Screenshot(P + "-log");
        EXPECT_EQ(std::vector<std::string>{}, ClippedTexts(w)) << "log window";
      });
}

// The width a cell's text needs: the text and the style's margin on either side of it.
int NeededWidth(TdfsEnhListView* list, int column) {
  const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
  int needed = 0;
  for (int row = 0; row < list->Count(); ++row)
    needed = std::max(needed, list->fontMetrics().horizontalAdvance(list->Row(row)->text(column)) + 2 * margin);
  return needed;
}

// The list's cells show their whole texts at the designed column widths; a column the user
// narrows elides its texts and stays as narrow when rows come.
TEST_F(DesktopTest, CellsShowTheirWholeTextsUntilTheUserNarrowsAColumn) {
  Form->AddFile(Wav("a"));
  TdfsEnhListView* list = Form->ListViewFiles;
  // The size and date texts have fixed forms; names and folders may be of any length.
  for (int column : {2, 3}) {
    SCOPED_TRACE(column);
    EXPECT_LE(NeededWidth(list, column), list->columnWidth(column));
    EXPECT_GE(list->columnWidth(column), column == 2 ? 75 : 100);
  }
  EXPECT_EQ(150, list->columnWidth(0));
  EXPECT_EQ(150, list->columnWidth(1));
  list->header()->resizeSection(3, 60);
  Form->AddFile(Wav("b"));
  EXPECT_EQ(60, list->columnWidth(3));
}

// The pixels a header section paints for its text and its sort arrow do not overlap.
TEST_F(DesktopTest, TheSortArrowIsNotDrawnOverTheHeadersText) {
  Form->AddFile(Wav("a"));
  TdfsEnhListView* list = Form->ListViewFiles;
  QHeaderView* header = list->header();
  for (int column : {0, 2}) {
    SCOPED_TRACE(column);
    list->ColumnClick(column);
    list->ShowSortArrows(true);
    const QString caption = list->headerItem()->text(column);
    const QRect section(header->sectionViewportPosition(column), 0, header->sectionSize(column),
                        header->height());
    auto shot = [&](bool text, bool arrow) {
      list->headerItem()->setText(column, text ? caption : QString());
      list->ShowSortArrows(arrow);
      QApplication::processEvents();
      return header->grab(section).toImage();
    };
    const QImage plain = shot(false, false), arrowOnly = shot(false, true), both = shot(true, true);
    shot(true, true);
    auto differing = [](const QImage& a, const QImage& b) {
      QRect r;
      for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
          if (a.pixel(x, y) != b.pixel(x, y)) r |= QRect(x, y, 1, 1);
      return r;
    };
    const QRect arrow = differing(plain, arrowOnly), text = differing(arrowOnly, both);
    ASSERT_FALSE(arrow.isEmpty());
    ASSERT_FALSE(text.isEmpty());
    EXPECT_FALSE(arrow.intersects(text))
        << "arrow " << arrow.x() << ".." << arrow.right() << ", text " << text.x() << ".." << text.right();
  }
}

// The percentage reads over the bar's filled part as well as over its empty part.
TEST_F(DesktopTest, TheGaugesTextContrastsWithTheBarUnderIt) {
  QProgressBar* gauge = Form->ProgressBarBatch;
  for (int value : {0, 1000}) {
    SCOPED_TRACE(value);
    gauge->setTextVisible(false);
    gauge->setValue(value);
    const QImage bare = gauge->grab().toImage();
    gauge->setTextVisible(true);
    const QImage withText = gauge->grab().toImage();
    // On the middle lines, where the strokes of the digits cover whole pixels: the text's ink
    // (the pixel that stands out most from the bar there) against the bar's mean colour.
    QColor ink;
    double inkContrast = 1, r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = bare.height() / 2 - 1; y <= bare.height() / 2 + 1; ++y)
      for (int x = 0; x < bare.width(); ++x) {
        if (bare.pixel(x, y) == withText.pixel(x, y)) continue;
        const QColor under = bare.pixelColor(x, y);
        r += under.redF(), g += under.greenF(), b += under.blueF(), ++n;
        const double c = TGauge::Contrast(under, withText.pixelColor(x, y));
        if (c > inkContrast) inkContrast = c, ink = withText.pixelColor(x, y);
      }
    ASSERT_GT(n, 0) << "no text on the middle lines";
    const QColor bar = QColor::fromRgbF(float(r / n), float(g / n), float(b / n));
    const double best = TGauge::Contrast(ink, bar);
    EXPECT_GE(best, 4.5) << ink.name().toStdString() << " on " << bar.name().toStdString();
  }
  gauge->setValue(500);
  Screenshot(P + "-gauge");
}

// ---- Icons -------------------------------------------------------------------------------

TEST_F(DesktopTest, WithoutAnIconThemeRowsShowTheProgramsIcon) {
  Form->AddFile(Wav("a"));
  ASSERT_EQ(1, Form->ListViewFiles->Count());
  const QImage row = Form->ListViewFiles->Icon(0).pixmap(16, 16).toImage();
  EXPECT_EQ(ProgramIcon(QString::fromStdString(P)).pixmap(16, 16).toImage(), row);
}

}  // namespace
