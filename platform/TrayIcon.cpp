#include "platform/TrayIcon.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>

TTrayIcon::TTrayIcon(QObject* parent) : QObject(parent), FTray(new QSystemTrayIcon(this)) {
  connect(FTray, &QSystemTrayIcon::activated, this, &TTrayIcon::Activated);
  FClickTimer.setSingleShot(true);
  connect(&FClickTimer, &QTimer::timeout, this, &TTrayIcon::OnClick);
  // Qt tells of a tray host that went away only by its availability.
  FTrayWatch.setInterval(TrayWatchInterval);
  connect(&FTrayWatch, &QTimer::timeout, this, &TTrayIcon::CheckTray);
}

TTrayIcon::~TTrayIcon() { FTray->hide(); }

namespace {

// The first Count characters of a UTF-8 text, as a view into it.
std::string_view LeftView(std::string_view Text, int Count) {
  size_t i = 0;
  for (int chars = 0; i < Text.size() && chars < Count; ++chars) {
    ++i;
    // Continuation bytes belong to the character before them.
    while (i < Text.size() && (static_cast<unsigned char>(Text[i]) & 0xC0) == 0x80) ++i;
  }
  return Text.substr(0, i);
}

}  // namespace

std::string TTrayIcon::LeftChars(const std::string& Text, int Count) {
  return std::string(LeftView(Text, Count));
}

QIcon TTrayIcon::EffectiveIcon() const { return FIcon.isNull() ? QApplication::windowIcon() : FIcon; }

void TTrayIcon::SetActive(bool Value) {
  if (FActive == Value) return;
  FActive = Value;
  if (Value) {
    FTray->setIcon(EffectiveIcon());
    FTray->setToolTip(QString::fromStdString(FToolTip));
    FTray->show();
    FTrayWatch.start();
  } else {
    FTrayWatch.stop();
    FTray->hide();
  }
}

void TTrayIcon::CheckTray() {
  if (!FActive || QSystemTrayIcon::isSystemTrayAvailable()) return;
  FTrayWatch.stop();
  emit OnTrayGone();
}

void TTrayIcon::SetToolTip(const std::string& Value) {
  const std::string_view tip = LeftView(Value, MaxToolTip);
  // Progress sets the same tip line after line; the tray hears only of a change.
  if (tip == FToolTip) return;
  FToolTip.assign(tip);
  if (FActive) FTray->setToolTip(QString::fromStdString(FToolTip));
}

void TTrayIcon::SetIcon(const QIcon& Value) {
  FIcon = Value;
  if (FActive) FTray->setIcon(EffectiveIcon());
}

void TTrayIcon::PopupAtCursor() {
  if (FPopupMenu) FPopupMenu->popup(QCursor::pos());
}

void TTrayIcon::Activated(QSystemTrayIcon::ActivationReason Reason) {
  switch (Reason) {
    case QSystemTrayIcon::Trigger: FClickTimer.start(QApplication::doubleClickInterval()); break;
    case QSystemTrayIcon::DoubleClick:
      FClickTimer.stop();
      emit OnDblClick();
      break;
    case QSystemTrayIcon::Context:
      PopupAtCursor();
      emit OnRightClick();
      break;
    default: break;
  }
}
