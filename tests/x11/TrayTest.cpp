// Sending the main window to the tray and back, the tray menu, the tray button's pictures and
// the tip during a batch, on a real X display with a tray host (trayer) that the cases start;
// and the tray button on the same display without a tray host.
#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <cstdlib>

#include "frontend/ResStr.h"
#include "platform/ExtCtrls.h"
#include "platform/Skin.h"
#include "platform/TrayIcon.h"
#include "tests/BatchFixture.h"
#include "tests/x11/X11Support.h"

using namespace batchtest;
using x11test::Click;

namespace {

class TrayTest : public x11test::WithTrayHost<BatchFixture> {
 protected:
  void SetUp() override {
    BatchFixture::SetUp();
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
  }
  static void MoveOver(QWidget* w) {
    const QPointF at(2, 2);
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
  }

  void Activate(QSystemTrayIcon::ActivationReason Reason) {
    emit Form->TrayIcon->Handle()->activated(Reason);
  }

  struct State {
    bool WindowShown, Minimized, IconShown;
    bool operator==(const State&) const = default;
  };
  State Now() const { return {Form->isVisible(), Form->isMinimized(), Form->TrayIcon->Active()}; }

  static std::vector<std::string> VisibleItems(QMenu* menu) {
    std::vector<std::string> items;
    for (QAction* a : menu->actions())
      if (a->isVisible()) items.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return items;
  }
};

TEST_F(TrayTest, BothWaysBackLeaveTheStartState) {
  const State normal = Now();
  ASSERT_EQ((State{true, false, false}), normal);
  struct Way {
    const char* Name;
    std::function<void()> Back;
  };
  const std::vector<Way> ways = {
      {"double click on the icon", [this] { Activate(QSystemTrayIcon::DoubleClick); }},
      {"\"&ShowWindow\" in the tray menu", [this] { Form->mnuShow->trigger(); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.Name);
    Click(Form->ImgTray);
    EXPECT_EQ((State{false, false, true}), Now());
    EXPECT_EQ("Lorvane 1.22", Form->TrayIcon->ToolTip());
    way.Back();
    EXPECT_EQ(normal, Now());
  }
  EXPECT_TRUE(Errors.empty());
}

TEST_F(TrayTest, ALeftAndARightClickOpenTheSameMenuAtTheMouse) {
  Click(Form->ImgTray);
  const QPoint mouse(300, 200);
  QCursor::setPos(mouse);
  for (auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::Context}) {
    SCOPED_TRACE(reason == QSystemTrayIcon::Trigger ? "left" : "right");
    Activate(reason);
    // A click waits for the double-click time before it counts as one.
    EXPECT_TRUE(PumpUntil([this] { return Form->PopupMenu3->isVisible(); }));
    EXPECT_EQ(mouse, Form->PopupMenu3->pos());
    EXPECT_EQ((std::vector<std::string>{"&ShowWindow", "&Exit"}), VisibleItems(Form->PopupMenu3));
    Form->PopupMenu3->hide();
  }
  // A double click is no click: it brings the window back and leaves no click waiting to
  // open the menu.
  Activate(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(Form->TrayIcon->ClickPending());
  Activate(QSystemTrayIcon::DoubleClick);
  EXPECT_FALSE(Form->TrayIcon->ClickPending());
  QApplication::processEvents();
  EXPECT_FALSE(Form->PopupMenu3->isVisible());
  EXPECT_TRUE(Form->isVisible());
}

TEST_F(TrayTest, TheButtonShowsTheHoverPictureAndTheBandPutsTheNormalOneBackOnce) {
  TImage* button = Form->ImgTray;
  const QImage normal = Form->ImgOrg->Picture().toImage();
  const QImage hover = Form->ImgMov->Picture().toImage();
  ASSERT_NE(normal, hover);

  MoveOver(button);
  EXPECT_EQ(hover, button->Picture().toImage());
  EXPECT_EQ(0, button->Tag);
  MoveOver(Form->Image4);
  EXPECT_EQ(normal, button->Picture().toImage());
  EXPECT_EQ(1, button->Tag);
  // Further movement over the band does not set the picture again.
  QPixmap marker(17, 17);
  marker.fill(Qt::red);
  const QPixmap original = Form->ImgOrg->Picture();
  Form->ImgOrg->SetPicture(marker);
  MoveOver(Form->Image4);
  EXPECT_EQ(normal, button->Picture().toImage());
  // Back over the button, then onto the band: the normal picture once more.
  MoveOver(button);
  EXPECT_EQ(hover, button->Picture().toImage());
  MoveOver(Form->Image4);
  EXPECT_EQ(marker.toImage(), button->Picture().toImage());
  Form->ImgOrg->SetPicture(original);
}

TEST_F(TrayTest, InTheTrayTheTipFollowsTheNextProgressLine) {
  const std::string longName = std::string(70, 'x') + ".wav";
  struct Case {
    std::string Name, Tip;
  };
  const std::vector<Case> cases = {
      {"a.wav", "Current file:a.wav, Percent: 60%"},
      // 62 characters kept: "Current file:" and the first 49 of the name.
      {longName, "Current file:" + longName.substr(0, 49)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string go = Root + c.Name + ".go";
    Add({Input(c.Name, 1000,
               Header() + Progress(10) + "waitfile " + go + "\n" + Progress(60) + "waitfile " + go + "2\n" +
                   Progress(100) + "convert\n")});
    std::string sent, followed;
    When([&] { return Running(c.Name) && GlobalVars.FilePercent == 10; },
         [&] {
           Click(Form->ImgTray);
           sent = Form->TrayIcon->ToolTip();
           WriteAll(go, "");
           PumpUntil([this] { return GlobalVars.FilePercent == 60; });
           followed = Form->TrayIcon->ToolTip();
           EXPECT_FALSE(Form->isVisible());
           WriteAll(go + "2", "");
         });
    ClickEncode();
    EXPECT_EQ("Lorvane 1.22", sent);
    EXPECT_EQ(c.Tip, followed);
    EXPECT_EQ(STrayFinished, Form->TrayIcon->ToolTip());
    Form->mnuShow->trigger();
  }
  EXPECT_TRUE(Errors.empty()) << Errors.front();
}

// The tray host takes the icon in; a real double click on it brings the window back.
TEST_F(TrayTest, RealTrayHostShowsTheIconAndADoubleClickBringsTheWindowBack) {
  QApplication::setWindowIcon(ProgramIcon("Lorvane"));  // as the program block sets it
  Click(Form->ImgTray);
  QSystemTrayIcon* icon = Form->TrayIcon->Handle();
  EXPECT_TRUE(icon->isVisible());
  EXPECT_EQ("Lorvane 1.22", icon->toolTip().toStdString());
  EXPECT_FALSE(Form->isVisible());
  QWidget* iconWindow = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return x11test::Embedded(iconWindow = x11test::TrayIconWindow()); }))
      << "the tray host did not take the icon in";
  x11test::Screenshot("tray-icon");
  ASSERT_TRUE(x11test::DoubleClick(iconWindow));
  EXPECT_TRUE(PumpUntil([this] { return Form->isVisible(); }));
  EXPECT_FALSE(Form->TrayIcon->Active());
  EXPECT_FALSE(icon->isVisible());
}

// The tray host ends while the window is in the tray: the window comes back on the screen
// and the icon is gone, as after a double click.
TEST_F(TrayTest, TheWindowComesBackWhenTheTrayHostGoesAway) {
  Click(Form->ImgTray);
  ASSERT_EQ((State{false, false, true}), Now());
  ASSERT_TRUE(PumpUntil([] { return x11test::Embedded(x11test::TrayIconWindow()); }, 20000));
  Host->Stop();
  EXPECT_TRUE(PumpUntil([this] { return Form->isVisible(); }, 5000));
  EXPECT_EQ((State{true, false, false}), Now());
  EXPECT_TRUE(PumpUntil([this] { return x11test::Info(Form->winId()).Viewable; }, 10000));
  EXPECT_TRUE(Errors.empty());
  ASSERT_TRUE(Host->Start()) << "the tray host did not start again";
}

// No tray host on the display: the tray button minimises the window, which stays where the
// user can reach it, and shows no icon.
class NoTrayTest : public BatchFixture {};

TEST_F(NoTrayTest, TheTrayButtonMinimisesTheWindowAndShowsNoIcon) {
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
  ASSERT_TRUE(PumpUntil([this] { return x11test::Info(Form->winId()).Viewable; }));
  Click(Form->ImgTray);
  QApplication::processEvents();
  EXPECT_TRUE(Form->isMinimized());
  EXPECT_TRUE(Form->isVisible());
  EXPECT_FALSE(Form->TrayIcon->Active());
  EXPECT_FALSE(Form->TrayIcon->Handle()->isVisible());
  // Without a window manager nothing iconifies it: it stays mapped on the screen.
  EXPECT_TRUE(x11test::Info(Form->winId()).Viewable);
}

}  // namespace
