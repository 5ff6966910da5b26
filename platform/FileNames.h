// File names at the edge to Qt. A name on Linux is bytes and need not be valid UTF-8, while Qt
// holds text as QString: a name turned into a QString shows on screen (with a replacement
// character where its bytes are no UTF-8) but never comes back as a name. These helpers take
// the exact bytes out of what Qt hands over.
#pragma once

#include <QString>
#include <string>
#include <string_view>

class QMimeData;
class QUrl;

// The name as the screen shows it.
QString DisplayName(std::string_view name);

// The exact path of a local file URL ("file:///tmp/caf%E9.wav" gives "/tmp/caf\xE9.wav").
std::string LocalFilePath(const QUrl& url);

// The bytes of the plain text in Qt's data: as they were set where Qt keeps them, else the
// text in UTF-8.
std::string PlainTextBytes(const QMimeData* data);
