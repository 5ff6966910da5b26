#include "frontend/FileUtils.h"

#include "frontend/ResStr.h"
#include "frontend/globals.h"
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
#include <unordered_map>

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
  return QDateTime(kDayZero.addDays(static_cast<qint64>(whole)), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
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

std::string ReadWholeFileOrRaise(const std::string& FileName) {
  int fd = open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) RaiseInOutError(errno);
  std::string data;
  char buf[65536];
  for (;;) {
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
  return data;
}

bool IsAbsolute(std::string_view path) { return !path.empty() && path[0] == '/'; }

constexpr char kCtrlZ = 26;

}  // namespace

void ReadM3UPlaylist(const std::string& FileName, std::string& Text) {
  const std::string folder = ExtractFilePath(FileName);
  const std::string data = ReadWholeFileOrRaise(FileName);
  const size_t n = data.size();
  size_t i = 0;
  for (;;) {
    while (i < n && static_cast<unsigned char>(data[i]) <= 32 && data[i] != kCtrlZ) ++i;
    if (i >= n || data[i] == kCtrlZ) break;
    size_t start = i;
    while (i < n && data[i] != '\r' && data[i] != '\n' && data[i] != kCtrlZ) ++i;
    std::string line = data.substr(start, i - start);
    if (i < n && data[i] == '\r') {
      ++i;
      if (i < n && data[i] == '\n') ++i;
    } else if (i < n && data[i] == '\n') {
      ++i;
    }
    const std::string trimmed = Trim(line);
    if (!trimmed.empty() && trimmed[0] == '#') continue;
    if (!IsAbsolute(trimmed)) line = folder + line;
    Text += "\r\n";
    Text += line;
  }
}

void ReadPLSPlaylist(const std::string& FileName, std::string& Text) {
  const std::string folder = ExtractFilePath(FileName);
  // One reading of the file: a lookup per entry would read it once per entry.
  TStringList pairs;
  TIniFile(FileName).ReadSectionValues("playlist", pairs);
  std::unordered_map<std::string, std::string> values;
  for (int i = 0; i < pairs.Count(); ++i) values.emplace(LowerCase(pairs.Names(i)), pairs.ValueFromIndex(i));
  auto value = [&](const std::string& key) {
    auto it = values.find(LowerCase(key));
    return it == values.end() ? std::string() : it->second;
  };
  const std::string count = value("NumberOfEntries");
  const int32_t entries = count.empty() ? 0 : StrToIntDef(count, 0);
  for (int32_t i = 1; i <= entries; ++i) {
    std::string s = value("File" + IntToStr(i));
    if (Trim(s).empty()) continue;
    if (!IsAbsolute(s)) s = folder + s;
    Text += "\r\n";
    Text += s;
  }
}
