// Sending the main window to the tray and bringing it back, the tray menu, and the tray
// button's hover picture.
//
// state        window  taskbar button  tray icon
// normal       shown   shown           absent
// in the tray  hidden  hidden          shown; tip: the caption until the batch sets another
// Without a tray host on the desktop the tray button minimises the window; when the tray host
// goes away while the window is in the tray, the window is shown again.
#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

#include "frontend/ResStr.h"
#include "frontend/main.h"
#include "platform/Application.h"
#include "platform/ExtCtrls.h"
#include "platform/TrayIcon.h"

void TFormMain::WireTrayHandlers() {
  if (FTrayWired) return;
  FTrayWired = true;
  ImgTray->OnClick = [this] { ImgTrayClick(); };
  // Hidden, so they get no clicks; bound as the button is all the same.
  ImgOrg->OnClick = [this] { ImgTrayClick(); };
  ImgMov->OnClick = [this] { ImgTrayClick(); };
  ImgTray->OnMouseMove = [this](const QPoint&) { ImgTrayMouseMove(); };
  Image4->OnMouseMove = [this](const QPoint&) { Image4MouseMove(); };
  connect(TrayIcon, &TTrayIcon::OnClick, this, [this] { Guarded([this] { TrayIconClick(); }); });
  connect(TrayIcon, &TTrayIcon::OnDblClick, this, [this] { Guarded([this] { TrayIconDblClick(); }); });
  connect(mnuShow, &QAction::triggered, this, [this] { Guarded([this] { mnuShowClick(); }); });
  // A window hidden in a tray that has gone could not be reached: it comes back.
  connect(TrayIcon, &TTrayIcon::OnTrayGone, this, [this] { Guarded([this] { TrayIconDblClick(); }); });
}

void TFormMain::ImgTrayClick() {
  // Without a tray to hold the icon, a hidden window could not be reached again: it is
  // minimised instead.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    setWindowState(windowState() | Qt::WindowMinimized);
    return;
  }
  // Hiding the window takes its taskbar button with it.
  hide();
  TrayIcon->SetToolTip(SMainCaption);
  TrayIcon->SetActive(true);
}

void TFormMain::TrayIconDblClick() {
  show();
  raise();
  activateWindow();
  TrayIcon->SetActive(false);
}

void TFormMain::mnuShowClick() { TrayIconDblClick(); }

void TFormMain::TrayIconClick() {
  // A left click opens the menu a right click opens, where the mouse is.
  PopupMenu3->popup(QCursor::pos());
}

void TFormMain::ImgTrayMouseMove() {
  ImgTray->SetPicture(ImgMov->Picture());
  ImgTray->Tag = 0;
}

void TFormMain::Image4MouseMove() {
  // Once after leaving the button: further movement over the band repaints nothing.
  if (ImgTray->Tag != 0) return;
  ImgTray->SetPicture(ImgOrg->Picture());
  ImgTray->Tag = 1;
}
