#include "frontend/FileUtils.h"

#include "frontend/ResStr.h"
#include "frontend/globals.h"
#include "platform/FileUri.h"
#include "platform/IniFiles.h"
#include "platform/SysUtils.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <map>

void BuildDialogFilter(const TStringList& List, std::string& Filter) {
  Filter.clear();
  for (int i = 0; i < List.Count(); ++i) Filter += List.Names(i) + "|" + List.ValueFromIndex(i) + "|";
  Filter += SAllFilesFilter;
}

double GetFileDateTime(const std::string& FileName) {
  struct stat st {};
  if (stat(FileName.c_str(), &st) != 0) return 0;
  time_t t = st.st_mtime;
  struct tm local {};
  localtime_r(&t, &local);
  // File dates keep even seconds only.
  t -= local.tm_sec & 1;
  return UnixToDateTime(static_cast<double>(t));
}

int64_t GetFileSizeByName(const std::string& FileName) {
  struct stat st {};
  if (FileName.empty() || stat(FileName.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

TFileStamp FileStamp(const std::string& FileName) {
  struct stat St;
  if (::stat(FileName.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) return {};
  const auto Ns = [](const timespec& T) { return int64_t{T.tv_sec} * 1000000000 + T.tv_nsec; };
  return {true, St.st_dev, St.st_ino, St.st_size, Ns(St.st_mtim), Ns(St.st_ctim)};
}

bool SameFile(const TFileStamp& A, const TFileStamp& B) {
  return A.Exists && B.Exists && A.Dev == B.Dev && A.Ino == B.Ino;
}

bool SameFileUnchanged(const TFileStamp& Then, const TFileStamp& Now) {
  return SameFile(Then, Now) && Then.Size == Now.Size && Then.MtimeNs == Now.MtimeNs;
}

bool DeleteIfEmpty(const std::string& FileName) {
  if (!FileExists(FileName) || GetFileSizeByName(FileName) != 0) return false;
  return unlink(FileName.c_str()) == 0;
}

bool IsSupportedExtension(const std::string& Ext) {
  if (Ext.empty()) return false;
  const std::string ext = LowerCase(Ext);
  const TStringList& types = GlobalVars.FileTypes;
  for (int i = 0; i < types.Count(); ++i) {
    if (LowerCase(types.ValueFromIndex(i)).find(ext) != std::string::npos) return true;
  }
  return false;
}

std::string FileSizeText(int64_t Size) {
  const double size = static_cast<double>(Size);
  if (size / 1000000000.0 > 1) return Format("%.2nG", size / 1000000000.0);
  if (size / 1000000.0 > 1) return Format("%.2nM", size / 1000000.0);
  if (size / 1000.0 > 1) return Format("%.2nK", size / 1000.0);
  return IntToStr(Size);
}

// ---- Dates as the user reads them ----

namespace {

const QDate kDayZero(1899, 12, 30);

QDateTime ToQDateTime(double days) {
  double whole = std::floor(days);
  // The time of day counts from midnight also before day zero.
  qint64 ms = std::llround((days - whole) * 86400000.0);
  if (ms >= 86400000) {
    whole += 1;
    ms -= 86400000;
  }
  return QDateTime(kDayZero.addDays(static_cast<qint64>(whole)),
                   QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

QString DateTextFormat() {
  const QLocale locale;
  return locale.dateFormat(QLocale::ShortFormat) + u' ' + locale.timeFormat(QLocale::ShortFormat);
}

}  // namespace

std::string FileDateText(double Date) {
  return QLocale().toString(ToQDateTime(Date), DateTextFormat()).toStdString();
}

double FileDateTextValue(const std::string& Text) {
  const QString format = DateTextFormat();
  QDateTime dt = QLocale().toDateTime(QString::fromStdString(Text), format);
  if (!dt.isValid()) return 0;
  QDate date = dt.date();
  if (!format.contains(QLatin1String("yyyy")) && format.contains(QLatin1String("yy"))) {
    // Two-digit years: the century that puts the year within 50 years of today.
    int year = date.year();
    const int now = QDate::currentDate().year();
    while (year < now - 50) year += 100;
    while (year > now + 49) year -= 100;
    date = QDate(year, date.month(), date.day());
  }
  return static_cast<double>(kDayZero.daysTo(date)) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

// ---- Playlists ----

namespace {

// Reads at most one byte more than a playlist may hold, so a huge file or a growing one costs
// no more than the largest playlist read whole. Only a regular file is a playlist: a pipe or a
// device would keep the window waiting for data that may never end (or never come), so the
// opening does not wait for a pipe's writer and such a file is refused.
std::string ReadPlaylistFile(const std::string& FileName) {
  int fd = open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) RaiseInOutError(errno);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool folder = S_ISDIR(st.st_mode);
    close(fd);
    if (folder) RaiseInOutError(EISDIR);
    throw Exception(Format(SPlaylistNotText, FileName));
  }
  std::string data;
  char buf[65536];
  while (data.size() <= kMaxPlaylistSize) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      close(fd);
      RaiseInOutError(err);
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  if (data.size() > kMaxPlaylistSize)
    throw Exception(Format(SPlaylistTooLarge, FileName, static_cast<int>(kMaxPlaylistSize >> 20)));
  // No text playlist holds a NUL byte; a file that does is some other kind of file.
  if (data.find('\0') != std::string::npos) throw Exception(Format(SPlaylistNotText, FileName));
  return data;
}

bool IsAbsolute(std::string_view path) { return !path.empty() && path[0] == '/'; }

// An entry's path: the one a local file URI names, the entry itself when it is absolute, or
// else the entry behind the playlist's folder.
std::string EntryPath(const std::string& folder, const std::string& entry, const std::string& trimmed) {
  std::string path;
  if (LocalPathFromFileUri(trimmed, path)) return path;
  return IsAbsolute(trimmed) ? entry : folder + entry;
}

constexpr char kCtrlZ = 26;

// Reads a number of decimal digits without a leading zero, up to `limit`; -1 otherwise.
int64_t EntryNumber(std::string_view digits, int64_t limit) {
  if (digits.empty() || digits[0] == '0') return -1;
  int64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
    if (n > limit) return -1;
  }
  return n;
}

}  // namespace

std::vector<std::string> NumberedValues(const TStringList& Pairs, std::string_view Prefix, int64_t Count) {
  std::map<int64_t, std::string> byNumber;
  for (int i = 0; i < Pairs.Count(); ++i) {
    const std::string name = Pairs.Names(i);
    if (name.size() <= Prefix.size() || !SameText(std::string_view(name).substr(0, Prefix.size()), Prefix))
      continue;
    const int64_t n = EntryNumber(std::string_view(name).substr(Prefix.size()), Count);
    if (n > 0) byNumber.emplace(n, Pairs.ValueFromIndex(i));
  }
  std::vector<std::string> values;
  values.reserve(byNumber.size());
  for (auto& [n, value] : byNumber) values.push_back(std::move(value));
  return values;
}

void ReadM3UPlaylist(const std::string& FileName, std::string& Text) {
  const std::string folder = ExtractFilePath(FileName);
  const std::string data(WithoutByteOrderMark(ReadPlaylistFile(FileName)));
  const size_t n = data.size();
  size_t i = 0;
  for (;;) {
    while (i < n && static_cast<unsigned char>(data[i]) <= 32 && data[i] != kCtrlZ) ++i;
    if (i >= n || data[i] == kCtrlZ) break;
    size_t start = i;
    while (i < n && data[i] != '\r' && data[i] != '\n' && data[i] != kCtrlZ) ++i;
    const std::string line = data.substr(start, i - start);
    if (i < n && data[i] == '\r') {
      ++i;
      if (i < n && data[i] == '\n') ++i;
    } else if (i < n && data[i] == '\n') {
      ++i;
    }
    const std::string trimmed = Trim(line);
    if (!trimmed.empty() && trimmed[0] == '#') continue;
    Text += "\r\n";
    Text += EntryPath(folder, line, trimmed);
  }
}

void ReadPLSPlaylist(const std::string& FileName, std::string& Text) {
  const std::string folder = ExtractFilePath(FileName);
  try {
    ReadPlaylistFile(FileName);
  } catch (const EInOutError&) {
    return;  // a playlist that cannot be read has no entries
  }
  TStringList pairs;
  TIniFile(FileName).ReadSectionValues("playlist", pairs);
  std::string count;
  for (int i = 0; i < pairs.Count() && count.empty(); ++i)
    if (SameText(pairs.Names(i), "NumberOfEntries")) count = pairs.ValueFromIndex(i);
  const int32_t entries = count.empty() ? 0 : StrToIntDef(count, 0);
  if (entries <= 0) return;
  // Only the keys the file holds are visited, however many entries it claims.
  for (const std::string& s : NumberedValues(pairs, "File", entries)) {
    const std::string trimmed = Trim(s);
    if (trimmed.empty()) continue;
    Text += "\r\n";
    Text += EntryPath(folder, s, s);
  }
}
