// The tray icon component over QSystemTrayIcon: Active shows and hides the icon, ToolTip keeps
// its first 62 characters and, while the icon is hidden, waits for the next time it is shown.
// A left click raises OnClick, a left double click OnDblClick, a right click opens PopupMenu
// at the mouse (and raises OnRightClick). OnClick waits for the double-click time: a double
// click raises OnDblClick alone, so a menu opened on a click cannot swallow its second click.
// While the icon is shown, OnTrayGone is raised once the desktop's tray has gone away.
#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <string>

class TTrayIcon : public QObject {
  Q_OBJECT

 public:
  static constexpr int MaxToolTip = 62;          // characters of a tip that are kept
  static constexpr int TrayWatchInterval = 500;  // ms between looks for the tray while shown

  explicit TTrayIcon(QObject* parent = nullptr);
  ~TTrayIcon() override;

  bool Active() const { return FActive; }
  // True adds the icon to the tray with the icon (the application's when none is set) and the
  // current tip; false removes it. Setting the present value does nothing.
  void SetActive(bool Value);

  const std::string& ToolTip() const { return FToolTip; }
  // Keeps the text's first 62 characters (whole UTF-8 characters); shown at once while the
  // icon is in the tray, else the next time it is shown.
  void SetToolTip(const std::string& Value);

  QIcon Icon() const { return FIcon; }
  void SetIcon(const QIcon& Value);

  // The menu a right click opens; not owned.
  QMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(QMenu* Menu) { FPopupMenu = Menu; }
  // Opens the popup menu at the mouse position, as a right click does.
  void PopupAtCursor();
  // Whether a click is waiting out the double-click time before it raises OnClick.
  bool ClickPending() const { return FClickTimer.isActive(); }

  // The first Count characters of a UTF-8 text (a character is never cut in two).
  static std::string LeftChars(const std::string& Text, int Count);

  // The Qt icon underneath, for tests and for the platform's own messages.
  QSystemTrayIcon* Handle() const { return FTray; }

 signals:
  void OnClick();
  void OnDblClick();
  void OnRightClick();
  void OnTrayGone();

 private:
  void Activated(QSystemTrayIcon::ActivationReason Reason);
  QIcon EffectiveIcon() const;
  void CheckTray();

  QSystemTrayIcon* FTray;
  QTimer FClickTimer;
  QTimer FTrayWatch;  // runs while the icon is shown
  QPointer<QMenu> FPopupMenu;
  QIcon FIcon;
  std::string FToolTip;
  bool FActive = false;
};
