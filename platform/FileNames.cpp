/*
 * Converts between byte-string file names and Qt types: names shown as UTF-8 text, local paths
 * from URLs and plain text from mime data kept as raw bytes.
 */
#include "platform/FileNames.h"

#include <QByteArray>
#include <QMimeData>
#include <QUrl>

QString DisplayName(std::string_view name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

std::string LocalFilePath(const QUrl& url) {
  // The encoded path keeps every byte that is no UTF-8 as a %XX escape.
  const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::string PlainTextBytes(const QMimeData* data) {
  if (!data) return std::string();
  QByteArray bytes = data->data(QStringLiteral("text/plain"));
  // Falls back to text() as UTF-8 when no raw text/plain bytes are present.
  if (bytes.isEmpty() && data->hasText()) bytes = data->text().toUtf8();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}
