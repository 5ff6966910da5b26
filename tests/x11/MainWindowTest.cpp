// The main window under a window manager (openbox) with a tray host (trayer), both started by
// the suite on the display xvfb-run made: minimising it, restoring it from the manager,
// sending it to the tray and bringing it back, in the orders a user may take these.
#include <QAbstractButton>
#include <QAction>
#include <QProcess>
#include <QSystemTrayIcon>

#include "platform/ExtCtrls.h"
#include "platform/Skin.h"
#include "platform/TrayIcon.h"
#include "tests/BatchFixture.h"
#include "tests/x11/X11Support.h"

using namespace batchtest;
using x11test::Click;

namespace {

class ManagedWindow : public BatchFixture {
 protected:
  static void SetUpTestSuite() {
    Manager = new x11test::WindowManager;
    ASSERT_TRUE(Manager->Start()) << "the window manager did not start";
    Host = new x11test::TrayHost;
    ASSERT_TRUE(Host->Start()) << "the tray host did not start";
  }
  static void TearDownTestSuite() {
    delete Host;
    Host = nullptr;
    delete Manager;
    Manager = nullptr;
  }

  void SetUp() override {
    BatchFixture::SetUp();
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
  }

  QString Id() const { return QString::number(Form->winId()); }

  // Shown as the manager and the server see it: mapped, in the normal state.
  bool OnScreen() const {
    return x11test::Info(Form->winId()).Viewable && x11test::WmState(Form->winId()) == "Normal";
  }
  bool Iconified() const { return x11test::WmState(Form->winId()) == "Iconic"; }

  // A window of its own for each case: the manager takes it on when it is shown.
  void NewWindow() {
    Form.reset();
    Form = std::make_unique<TFormMain>();
    Form->Timer1->stop();
    ASSERT_TRUE(PumpUntil([this] { return OnScreen(); })) << "the window was not shown";
    Settle();
  }

  // The steps a user takes. Each waits until the manager, the server and the tray show it,
  // and until the program has heard all of it: a user takes the next step later than that.
  void Settle() { ASSERT_TRUE(x11test::Settled(Form.get())); }
  void MinimiseButton() {
    Form->SeSkinForm1->CaptionButton(TSeSkinForm::cbMinimize)->click();
    ASSERT_TRUE(PumpUntil([this] { return Iconified(); })) << "not iconified";
    Settle();
  }
  void MaximiseButton() {
    Form->SeSkinForm1->CaptionButton(TSeSkinForm::cbMaximize)->click();
    ASSERT_TRUE(PumpUntil([this] {
      const QString state = x11test::Tool("xprop", {"-id", x11test::Hex(Form->winId()), "_NET_WM_STATE"});
      return state.contains("_NET_WM_STATE_MAXIMIZED_HORZ") && state.contains("_NET_WM_STATE_MAXIMIZED_VERT");
    })) << "not maximised";
    Settle();
  }
  void MinimiseByManager() {
    ASSERT_EQ(0, QProcess::execute("xdotool", {"windowminimize", Id()}));
    ASSERT_TRUE(PumpUntil([this] { return Iconified(); })) << "not iconified";
    Settle();
  }
  // As a task list or the manager's window list does: the window is activated.
  void RestoreByManager() {
    ASSERT_EQ(0, QProcess::execute("xdotool", {"windowactivate", Id()}));
    ASSERT_TRUE(PumpUntil([this] { return OnScreen(); })) << "not restored";
    Settle();
  }
  void TrayButton() {
    Click(Form->ImgTray);
    ASSERT_TRUE(PumpUntil([] { return x11test::Embedded(x11test::TrayIconWindow()); }))
        << "the tray host did not take the icon in";
    Settle();
  }
  void DoubleClickIcon() {
    QWidget* iconWindow = x11test::TrayIconWindow();
    ASSERT_NE(nullptr, iconWindow);
    ASSERT_TRUE(x11test::DoubleClick(iconWindow));
    ASSERT_TRUE(PumpUntil([this] { return !Form->TrayIcon->Active(); })) << "the icon stayed";
    Settle();
  }
  void ShowWindowItem() {
    Form->mnuShow->trigger();
    ASSERT_FALSE(Form->TrayIcon->Active());
    Settle();
  }

  static inline x11test::WindowManager* Manager = nullptr;
  static inline x11test::TrayHost* Host = nullptr;
};

// Whatever the window went through before it went to the tray, it comes back from there on
// the screen, where the user can reach it without a task bar.
TEST_F(ManagedWindow, BackFromTheTrayTheWindowIsOnTheScreenInEveryOrder) {
  struct Step {
    const char* Name;
    std::function<void()> Do;
  };
  const Step minimise{"minimise button", [this] { MinimiseButton(); }};
  const Step minimiseByManager{"minimised by the manager", [this] { MinimiseByManager(); }};
  const Step restore{"restored by the manager", [this] { RestoreByManager(); }};
  const Step tray{"tray button", [this] { TrayButton(); }};
  const Step doubleClick{"double click on the icon", [this] { DoubleClickIcon(); }};
  const Step showWindow{"\"&ShowWindow\"", [this] { ShowWindowItem(); }};
  const Step maximise{"maximise button", [this] { MaximiseButton(); }};
  struct Order {
    std::vector<Step> Steps;
    bool Maximised;  // as the window was before it was minimised
  };
  const std::vector<Order> orders = {
      {{tray, doubleClick}, false},
      {{minimise, restore, tray, doubleClick}, false},
      {{minimise, restore, tray, showWindow}, false},
      {{minimiseByManager, restore, tray, doubleClick}, false},
      {{tray, doubleClick, minimise, restore, tray, doubleClick}, false},
      {{minimise, restore, minimise, restore, tray, showWindow, tray, doubleClick}, false},
      {{maximise, minimise, restore, tray, doubleClick}, true},
  };
  int n = 0;
  for (const Order& order : orders) {
    std::string name;
    for (const Step& s : order.Steps) name += std::string(name.empty() ? "" : ", ") + s.Name;
    SCOPED_TRACE(name);
    NewWindow();
    for (const Step& s : order.Steps) {
      s.Do();
      if (HasFatalFailure()) return;
    }
    // Mapped as an icon, the window would never come on the screen.
    EXPECT_TRUE(PumpUntil([this] { return OnScreen(); }, 10000))
        << "WM_STATE " << x11test::WmState(Form->winId());
    Settle();
    EXPECT_TRUE(OnScreen());
    EXPECT_TRUE(Form->isVisible());
    EXPECT_FALSE(Form->isMinimized());
    EXPECT_EQ(order.Maximised, Form->isMaximized());
    EXPECT_FALSE(Form->TrayIcon->Active());
    x11test::Screenshot("managed-" + std::to_string(++n));
  }
  EXPECT_TRUE(Errors.empty());
}

}  // namespace
