// The tray icon layer: Active, the 62-character tip kept while hidden, the icon, the clicks.
#include "platform/TrayIcon.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPixmap>

namespace {

// A 16x16 pixmap of one colour, so a test can tell which icon the tray shows by sampling its
// middle pixel at 8,8.
QIcon SomeIcon(const QColor& colour) {
  QPixmap p(16, 16);
  p.fill(colour);
  return QIcon(p);
}

}  // namespace

// The cut counts characters, not bytes. The two-byte é counts as one, so 62 of them (124 bytes)
// stay whole and a 63rd is dropped. "Current file:" takes 13 characters, which leaves room for 49
// x's.
TEST(TrayIcon, ToolTipKeepsTheFirst62Characters) {
  const std::string a62(62, 'a');
  const std::string e = "\xc3\xa9";  // é, two bytes
  std::string e62;
  for (int i = 0; i < 62; ++i) e62 += e;
  struct Case {
    const char* what;
    std::string in, out;
  } cases[] = {
      {"empty", "", ""},
      {"short", "Lorvane 1.22", "Lorvane 1.22"},
      {"62", a62, a62},
      {"63", a62 + "b", a62},
      {"long file name", "Current file:" + std::string(80, 'x') + ".wav, Percent: 42%",
       "Current file:" + std::string(49, 'x')},
      {"a two-byte character is the 62nd", std::string(61, 'a') + e + "b", std::string(61, 'a') + e},
      {"two-byte characters only", e62 + e + "x", e62},
  };
  // One tray serves every case, so each SetToolTip replaces the tip of the case before it.
  TTrayIcon tray;
  for (const Case& c : cases) {
    tray.SetToolTip(c.in);
    EXPECT_EQ(tray.ToolTip(), c.out) << c.what;
  }
}

// Tips set while the tray is hidden are kept, and the last one appears when it is shown. While it
// is shown, each tip reaches the handle at once, cut to 62 characters as ToolTip is.
TEST(TrayIcon, TipSetWhileHiddenIsShownNextTime) {
  TTrayIcon tray;
  tray.SetIcon(SomeIcon(Qt::blue));
  tray.SetToolTip("Lorvane 1.22");
  tray.SetToolTip("Current file:a.wav, Percent: 5%");
  EXPECT_FALSE(tray.Handle()->isVisible());

  tray.SetActive(true);
  EXPECT_TRUE(tray.Active());
  EXPECT_TRUE(tray.Handle()->isVisible());
  EXPECT_EQ(tray.Handle()->toolTip(), QStringLiteral("Current file:a.wav, Percent: 5%"));
  tray.SetToolTip("Current file:a.wav, Percent: 6%");  // shown at once
  EXPECT_EQ(tray.Handle()->toolTip(), QStringLiteral("Current file:a.wav, Percent: 6%"));
  tray.SetToolTip(std::string(70, 'z'));
  EXPECT_EQ(tray.Handle()->toolTip(), QString(62, 'z'));

  // A tip set after hiding still waits for the next show. A second SetActive(true) leaves the
  // visibility and the tip as they are.
  tray.SetActive(false);
  EXPECT_FALSE(tray.Handle()->isVisible());
  tray.SetToolTip("Coding finished");
  tray.SetActive(true);
  tray.SetActive(true);  // the present value changes nothing
  EXPECT_TRUE(tray.Handle()->isVisible());
  EXPECT_EQ(tray.Handle()->toolTip(), QStringLiteral("Coding finished"));
}

// With no icon of its own the tray shows the application's window icon, and an icon set later
// replaces it. The window icon is put back at the end because every later test in the process
// shares it.
TEST(TrayIcon, ShowsTheApplicationsIconWhenItHasNone) {
  const QIcon before = QApplication::windowIcon();
  QApplication::setWindowIcon(SomeIcon(Qt::red));
  TTrayIcon tray;
  tray.SetActive(true);
  EXPECT_EQ(tray.Handle()->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
  tray.SetIcon(SomeIcon(Qt::green));
  EXPECT_EQ(tray.Handle()->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::green));
  QApplication::setWindowIcon(before);
}

TEST(TrayIcon, ClicksRaiseTheirEventsAndARightClickOpensTheMenu) {
  TTrayIcon tray;
  tray.SetIcon(SomeIcon(Qt::blue));
  QMenu menu;
  menu.addAction("&ShowWindow");
  menu.addAction("&Exit");
  tray.SetPopupMenu(&menu);
  tray.SetActive(true);
  int click = 0, dbl = 0, right = 0;
  QObject::connect(&tray, &TTrayIcon::OnClick, [&] { ++click; });
  QObject::connect(&tray, &TTrayIcon::OnDblClick, [&] { ++dbl; });
  QObject::connect(&tray, &TTrayIcon::OnRightClick, [&] { ++right; });

  // A click counts once the double-click time is over; a double click is no click.
  emit tray.Handle()->activated(QSystemTrayIcon::Trigger);
  EXPECT_EQ(click, 0);
  // The click is held back until the double-click interval passes, so it must be pumped for rather
  // than expected at once.
  EXPECT_TRUE(testsupport::PumpUntil([&] { return click == 1; }));
  EXPECT_FALSE(menu.isVisible());  // a left click opens nothing by itself
  // A Trigger followed within the interval by a DoubleClick drops the pending click. After the
  // interval has passed, dbl is 1 and click stays at 1.
  emit tray.Handle()->activated(QSystemTrayIcon::Trigger);
  emit tray.Handle()->activated(QSystemTrayIcon::DoubleClick);
  testsupport::PumpFor(QApplication::doubleClickInterval() + 100);
  EXPECT_EQ(dbl, 1);
  EXPECT_EQ(click, 1);

  // Context raises OnRightClick at once, without a wait, and opens the menu given to SetPopupMenu.
  emit tray.Handle()->activated(QSystemTrayIcon::Context);
  EXPECT_EQ(right, 1);
  EXPECT_TRUE(menu.isVisible());
  menu.hide();

  tray.PopupAtCursor();  // what the left-click handler calls
  EXPECT_TRUE(menu.isVisible());
  menu.hide();

  // MiddleClick raises none of the three events, so the counters still sum to 1+1+1.
  emit tray.Handle()->activated(QSystemTrayIcon::MiddleClick);
  EXPECT_EQ(click + dbl + right, 3);
}
