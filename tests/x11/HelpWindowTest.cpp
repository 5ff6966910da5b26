// The help window on a real X server without a window manager, as the main window's questions
// item and the options dialog's help button open it: over its caller, transient for it, on
// the screen's free area at the scale it runs at (the suite runs at QT_SCALE_FACTOR 1 and 2),
// and closed by Esc from every pane.
#include <QAbstractButton>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWindow>
#include <unistd.h>

#include "frontend/HTMLHelp_Decl.h"
#include "frontend/options.h"
#include "platform/HelpWindow.h"
#include "tests/MainWindowFixture.h"
#include "tests/x11/X11Support.h"

using namespace windowtest;

namespace {

// The window a WM_TRANSIENT_FOR property names, or 0 without one.
WId TransientFor(QWidget* w) {
  const QString out = x11test::Tool("xprop", {"-id", x11test::Hex(w->winId()), "WM_TRANSIENT_FOR"});
  const auto m = QRegularExpression(QStringLiteral("window id # (0x[0-9a-f]+)")).match(out);
  return m.hasMatch() ? m.captured(1).toULongLong(nullptr, 16) : 0;
}

HelpWindow* OpenHelpWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* help = qobject_cast<HelpWindow*>(w); help && help->isVisible()) return help;
  return nullptr;
}

// The server's rectangle of a window, in the screen's pixels.
QRect OnServer(QWidget* w) {
  const x11test::WindowInfo info = x11test::Info(w->winId());
  return QRect(info.TopLeft, info.Size);
}

class HelpWindowX11 : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under an X server";
    for (const char* file : {"Lorvane.chm", "Dremmit.chm", "Quessel.chm"})
      ASSERT_EQ(0, symlink((std::string(PROGRAM_DIR) + "/" + file).c_str(), (Prog + file).c_str()));
    Start();
    ASSERT_TRUE(PumpUntil([this] { return Form->windowHandle() && Form->windowHandle()->isExposed(); }, 10000));
  }
  void TearDown() override {
    if (QPointer<HelpWindow> help = OpenHelpWindow()) delete help.data();
    MainWindowFixture::TearDown();
  }

  static bool Mapped(QWidget* w) {
    return PumpUntil([w] { return x11test::Info(w->winId()).Viewable; }, 10000);
  }

  // The help window is whole on the screen's pixels, transient for Caller and centred on it
  // as far as the screen lets it be.
  static void ExpectOver(HelpWindow* help, QWidget* caller, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(Mapped(help));
    EXPECT_EQ(TransientFor(help), caller->winId());
    const QRect root(QPoint(0, 0), QGuiApplication::primaryScreen()->geometry().size() *
                                       QGuiApplication::primaryScreen()->devicePixelRatio());
    const QRect shown = OnServer(help), asking = OnServer(caller);
    EXPECT_TRUE(root.contains(shown))
        << "on the screen " << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
    // Centred on the caller wherever the screen leaves room for that.
    const QPoint want(std::clamp(asking.center().x(), shown.width() / 2, root.width() - shown.width() / 2),
                      std::clamp(asking.center().y(), shown.height() / 2, root.height() - shown.height() / 2));
    EXPECT_LE((shown.center() - want).manhattanLength(), 4)
        << "centre " << shown.center().x() << "," << shown.center().y() << ", wanted " << want.x() << ","
        << want.y();
  }

  // Esc on the X server, to the window that has the keyboard.
  static bool EscapeCloses(HelpWindow* help, QWidget* focus) {
    QPointer<HelpWindow> alive = help;
    help->activateWindow();
    focus->setFocus();
    PumpUntil([focus] { return focus->hasFocus(); }, 5000);
    if (system("xdotool key Escape") != 0) return false;
    return PumpUntil([&alive] { return alive.isNull() || !alive->isVisible(); }, 10000);
  }
};

TEST_F(HelpWindowX11, TheQuestionsPageOpensOverTheMainWindowWhereverItIs) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char* What;
    QPoint At;
  } cases[] = {
      {"in the middle", screen.center() - QPoint(Form->width() / 2, Form->height() / 2)},
      {"at the top left", screen.topLeft()},
      {"at the bottom right", screen.bottomRight() - QPoint(Form->width(), Form->height())},
  };
  for (const Case& c : cases) {
    Form->move(c.At);
    Pump(200);
    Form->Tr1Click();
    HelpWindow* help = OpenHelpWindow();
    ASSERT_NE(help, nullptr) << c.What;
    ExpectOver(help, Form.get(), c.What);
    EXPECT_EQ(help->currentTopic(), "/Frequently Asked Questions.htm");
    x11test::Screenshot(std::string("help-over-main-") + c.What);
    delete help;
    Pump(100);
  }
}

TEST_F(HelpWindowX11, TheContentsPaneShowsItsEntriesWhole) {
  for (const char* file : {"Lorvane.chm", "Dremmit.chm", "Quessel.chm"}) {
    SCOPED_TRACE(file);
    auto* help = qobject_cast<HelpWindow*>(HtmlHelp(Form.get(), Prog + file, HH_DISPLAY_TOC, 0));
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(Mapped(help));
    QTreeWidget* tree = help->contentsTree();
    const int widest = static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(0);
    EXPECT_GE(tree->columnWidth(0), widest) << "entries are cut";
    EXPECT_GE(tree->viewport()->width(), widest) << "the pane does not show its entries whole";
    x11test::Screenshot(std::string("help-contents-") + file);
    delete help;
  }
}

TEST_F(HelpWindowX11, EscClosesItFromEveryPane) {
  struct Case {
    const char* What;
    std::function<QWidget*(HelpWindow*)> Focus;
  } cases[] = {
      {"the page", [](HelpWindow* h) -> QWidget* { return h->browser(); }},
      {"the contents", [](HelpWindow* h) -> QWidget* { return h->contentsTree(); }},
      {"the index's keyword",
       [](HelpWindow* h) -> QWidget* {
         h->showIndex();
         return h->indexKeyword();
       }},
  };
  for (const Case& c : cases) {
    Form->Tr1Click();
    HelpWindow* help = OpenHelpWindow();
    ASSERT_NE(help, nullptr) << c.What;
    ASSERT_TRUE(Mapped(help)) << c.What;
    EXPECT_TRUE(EscapeCloses(help, c.Focus(help))) << c.What;
    EXPECT_TRUE(Form->isVisible()) << c.What;
  }
}

// The options dialog's help button: the window is the dialog's, above it, and Esc closes the
// help window alone.
TEST_F(HelpWindowX11, TheOptionsHelpOpensOverTheOptionsDialog) {
  bool checked = false;
  modal::OnModal([&](QWidget* dialog) {
    // The dialog has the keyboard before its help is asked for, as a user's click gives it.
    EXPECT_TRUE(Mapped(dialog));
    EXPECT_TRUE(PumpUntil([dialog] { return dialog->isActiveWindow(); }, 10000));
    QAbstractButton* helpButton = ButtonWithText(dialog, "&Help");
    if (!helpButton) {
      ADD_FAILURE() << "no help button";
      dialog->close();
      return;
    }
    helpButton->click();
    HelpWindow* help = OpenHelpWindow();
    if (!help) {
      ADD_FAILURE() << "no help window";
    } else {
      ExpectOver(help, dialog, "over the options dialog");
      x11test::Screenshot("help-over-options");
      EXPECT_TRUE(EscapeCloses(help, help->browser()));
      EXPECT_TRUE(dialog->isVisible()) << "Esc in the help window closed the dialog";
      checked = true;
    }
    if (QAbstractButton* cancel = ButtonWithText(dialog, "Cancel"))
      cancel->click();
    else
      dialog->close();
  });
  Form->ActionOptionsExecute();
  EXPECT_TRUE(checked);
}

}  // namespace
