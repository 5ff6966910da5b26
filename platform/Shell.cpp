#include "platform/Shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {

// "scheme://..." or "mailto:...": anything else is a path, even when it holds a colon.
bool IsAddress(const QString& text) {
  static const QRegularExpression address(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
  return address.match(text).hasMatch() || text.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
}

}  // namespace

bool ShellOpen(const std::string& target) {
  if (target.empty()) return false;
  const QString text = QString::fromStdString(target);
  if (IsAddress(text)) {
    const QUrl url(text, QUrl::TolerantMode);
    return url.isValid() && QDesktopServices::openUrl(url);
  }
  // A path goes through fromLocalFile, so "#", "%" or "?" in a name stay part of the name.
  const QFileInfo info(text);
  if (!info.exists()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::cleanPath(info.absoluteFilePath())));
}
