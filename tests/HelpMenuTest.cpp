// The "Help" label and its menu: colours, opening the menu, the help file, its questions page
// and its index through the help run time, the web pages, and the menu's silence about every
// failure.
#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTabWidget>

#include "frontend/HTMLHelp_Decl.h"
#include "frontend/ResStr.h"
#include "platform/ExtCtrls.h"
#include "platform/HelpWindow.h"
#include "tests/BatchFixture.h"
#include "tests/UrlCatcher.h"

using namespace batchtest;

namespace {

class HelpMenuTest : public BatchFixture {
 protected:
  void TearDown() override {
    Unbind();
    BatchFixture::TearDown();
  }
  static void Unbind() {
    HtmlHelpLibrary = nullptr;
    HtmlHelpEntry = nullptr;
    HtmlHelpLibraryFile = "libchm.so.1";
  }
  void HelpFileBesideTheProgram() {
    ASSERT_EQ(0, symlink(PROGRAM_DIR "/Lorvane.chm", (Prog + "Lorvane.chm").c_str()));
  }
  QColor LabelColour() const { return Form->Label1->palette().color(QPalette::WindowText); }

  static void Mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, const QPoint& at) {
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button,
                  type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }

  HelpWindow* ShownHelp() const {
    const QList<HelpWindow*> windows = Form->findChildren<HelpWindow*>();
    for (HelpWindow* w : windows)
      if (w->isVisible()) return w;
    return nullptr;
  }
};

TEST_F(HelpMenuTest, TheLabelTurnsBlueOverItAndBlackOverTheBand) {
  EXPECT_EQ(Form->palette().color(QPalette::WindowText), LabelColour());
  Mouse(Form->Label1, QEvent::MouseMove, Qt::NoButton, {3, 3});
  EXPECT_EQ(QColor(Qt::blue), LabelColour());
  Mouse(Form->Image1, QEvent::MouseMove, Qt::NoButton, {3, 3});
  EXPECT_EQ(QColor(Qt::black), LabelColour());
  Mouse(Form->Label1, QEvent::MouseMove, Qt::NoButton, {5, 5});
  EXPECT_EQ(QColor(Qt::blue), LabelColour());
}

TEST_F(HelpMenuTest, AnyButtonOnTheLabelOpensTheMenuAtThePointWithoutTheHiddenItems) {
  Form->move(0, 0);  // room for the whole menu below and right of the label
  const QPoint at(4, 6);
  for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
    SCOPED_TRACE(button);
    Mouse(Form->Label1, QEvent::MouseButtonPress, button, at);
    ASSERT_TRUE(Form->PopupMenu2->isVisible());
    EXPECT_EQ(Form->Label1->mapToGlobal(at), Form->PopupMenu2->pos());
    std::vector<std::string> items;
    for (QAction* a : Form->PopupMenu2->actions())
      if (a->isVisible()) items.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    EXPECT_EQ((std::vector<std::string>{"Contents...", "-", "Frequently Asked Questions (FAQ)", "-",
                                        "Technical Support", SWebCaption}),
              items);
    Form->PopupMenu2->hide();
    Mouse(Form->Label1, QEvent::MouseButtonRelease, button, at);
  }
}

TEST_F(HelpMenuTest, TheWebPagesGoToTheDesktop) {
  UrlCatcher desktop;
  Form->TechnicalSupport1->trigger();
  Form->Ostrelontheweb1->trigger();
  EXPECT_EQ((std::vector<std::string>{SSupportPage, SHomePage}), desktop.Opened);
  EXPECT_TRUE(Errors.empty());
}

// The help file opens in the help window from every item that shows it, the contents item
// too: the desktop has no program for it.
TEST_F(HelpMenuTest, TheContentsTheQuestionsPageAndTheIndexShowInTheHelpWindow) {
  HelpFileBesideTheProgram();
  UrlCatcher desktop;
  struct Case {
    QAction* Item;
    std::string Topic;  // the page shown
    int Pane;           // 0: the contents, 1: the index
  };
  const std::vector<Case> cases = {
      {Form->Contents1, "/Welcome.htm", 0},
      {Form->Tr1, "/Frequently Asked Questions.htm", 0},
      {Form->Index1, "/Frequently Asked Questions.htm", 1},
      // The open window keeps its page and shows its contents again.
      {Form->Contents1, "/Frequently Asked Questions.htm", 0},
  };
  HelpWindow* first = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Item->text().toStdString());
    c.Item->trigger();
    HelpWindow* help = ShownHelp();
    ASSERT_NE(nullptr, help);
    if (!first) first = help;
    EXPECT_EQ(first, help) << "one help window";
    EXPECT_EQ(Prog + "Lorvane.chm", help->fileName());
    EXPECT_EQ(c.Topic, help->currentTopic());
    EXPECT_EQ(c.Pane, help->panes()->currentIndex());
  }
  EXPECT_TRUE(desktop.Opened.empty());
  EXPECT_TRUE(Errors.empty());
}

TEST_F(HelpMenuTest, TheMenuDropsEveryError) {
  HelpFileBesideTheProgram();
  UrlCatcher desktop;
  struct Case {
    const char* Name;
    std::string Library;
  };
  for (const Case& c :
       std::vector<Case>{{"no library", Root + "missing/libchm.so.1"}, {"no entry point", "libc.so.6"}}) {
    SCOPED_TRACE(c.Name);
    Unbind();
    HtmlHelpLibraryFile = c.Library;
    for (QAction* item : {Form->Contents1, Form->Tr1, Form->Index1, Form->Contents1}) item->trigger();
    EXPECT_EQ(nullptr, ShownHelp());
    EXPECT_EQ(nullptr, HtmlHelpEntry) << "each use tries the binding again";
  }
  // A help file that is not there shows nothing either.
  Unbind();
  ASSERT_EQ(0, unlink((Prog + "Lorvane.chm").c_str()));
  for (QAction* item : {Form->Contents1, Form->Tr1}) item->trigger();
  EXPECT_EQ(nullptr, ShownHelp());

  EXPECT_TRUE(Errors.empty()) << Errors.front();
  EXPECT_EQ(nullptr, QApplication::activeModalWidget());
  EXPECT_TRUE(desktop.Opened.empty());
}

}  // namespace
