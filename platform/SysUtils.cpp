#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

// Message templates; those holding %s are filled through Format with a file name or, for
// SInvalidFormat, the offending format text.
const char* const SFOpenError = "Cannot open file %s";
const char* const SFCreateError = "Cannot create file %s";
const char* const SWriteError = "Stream write error";
const char* const SReadError = "Stream read error";
const char* const SIniFileWriteError = "Unable to write to %s";
const char* const SCannotOpenClipboard = "Cannot open clipboard";
const char* const SInvalidFormat = "Format '%s' invalid or incompatible with argument";

// ---- Exceptions -------------------------------------------------------------------------

std::string InOutErrorMessage(int errorCode) {
  // Maps an errno value to a fixed text; EACCES and EPERM share one, and any other code is shown
  // by its number.
  switch (errorCode) {
    case ENOENT: return "File not found";
    case EMFILE: return "Too many open files";
    case EACCES:
    case EPERM: return "File access denied";
    case ENOSPC: return "Disk full";
    default: return Format("I/O error %d", errorCode);
  }
}

// The exception carries the raw code as well as the text, so a handler can branch on the code.
void RaiseInOutError(int errorCode) { throw EInOutError(InOutErrorMessage(errorCode), errorCode); }

// ---- Separators and reals ---------------------------------------------------------------

std::string DecimalSeparator() {
  // localeconv reflects the locale chosen through setlocale; a missing or empty point falls back
  // to "." so a number never loses its decimal mark.
  const lconv* lc = localeconv();
  if (lc == nullptr || lc->decimal_point == nullptr || *lc->decimal_point == '\0') return ".";
  return lc->decimal_point;
}

std::string ThousandSeparator() {
  const lconv* lc = localeconv();
  // The "C" locale has an empty thousands separator, and then NumberText groups invisibly.
  if (lc == nullptr || lc->thousands_sep == nullptr) return "";
  return lc->thousands_sep;
}

namespace {

// Fixed notation with p decimals, "." as the point, locale independent.
std::string FixedText(double value, int decimals) {
  // When the fixed text does not fit in 400 chars, to_chars reports an error and the result is
  // "0".
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (res.ec != std::errc()) return "0";
  return std::string(buf, res.ptr);
}

// Example with "," as separator and 2 decimals: -1234.5 gives "-1234.50", split into "1234" and
// "50", grouped as "1,234", giving "-1,234.50". NaN and infinities never reach to_chars.
std::string NumberText(double value, int decimals) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  std::string text = FixedText(value, decimals);
  bool negative = !text.empty() && text[0] == '-';
  if (negative) text.erase(0, 1);
  std::string intPart = text, fracPart;
  if (auto dot = text.find('.'); dot != std::string::npos) {
    intPart = text.substr(0, dot);
    fracPart = text.substr(dot + 1);
  }
  // A value that rounds to zero shows no sign.
  if (negative && intPart.find_first_not_of('0') == std::string::npos &&
      fracPart.find_first_not_of('0') == std::string::npos)
    negative = false;
  std::string sep = ThousandSeparator();
  std::string grouped;
  for (size_t i = 0; i < intPart.size(); ++i) {
    // A separator goes before each digit that has a multiple of three digits to its right: for
    // "1234567", before the 2 and the 5.
    if (i > 0 && (intPart.size() - i) % 3 == 0) grouped += sep;
    grouped += intPart[i];
  }
  std::string result = negative ? "-" : "";
  result += grouped;
  // With 0 decimals to_chars writes no point, so fracPart is empty and no decimal mark is added.
  if (!fracPart.empty()) result += DecimalSeparator() + fracPart;
  return result;
}

}  // namespace

// Prints at most 15 significant digits (one plus 14 after the point in scientific form), drops
// trailing zeros, and places the point itself. Example 1234.5: "1.23450000000000e+03" gives digits
// "12345", exp10 3, pointPos 4, so "1234.5".
std::string FloatToStr(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  std::string sci(buf, res.ptr);  // [-]d.ddddddddddddddde[+-]xx
  bool negative = sci[0] == '-';
  if (negative) sci.erase(0, 1);
  size_t e = sci.find('e');
  // stoi takes the sign and leading zeros of an exponent such as "+03" or "-05".
  int exp10 = std::stoi(sci.substr(e + 1));
  std::string digits;
  for (size_t i = 0; i < e; ++i)
    if (sci[i] != '.') digits += sci[i];
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // The class library's decimal exponent: value = 0.DIGITS x 10^pointPos.
  int pointPos = exp10 + 1;
  std::string out = negative ? "-" : "";
  // Exponent form only outside pointPos -3..15: 0.0001 (pointPos -3) stays "0.0001", while 0.00001
  // (pointPos -4) becomes "1E-5"; 1e14 prints as "1" plus 14 zeros, 1e15 as "1E15".
  if (pointPos > 15 || pointPos < -3) {
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += DecimalSeparator() + digits.substr(1);
    out += "E" + std::to_string(exp10);
    return out;
  }
  // pointPos 0 or below: leading zeros after the point, e.g. 0.001 has pointPos -2, giving "0" +
  // point + "00" + "1".
  if (pointPos <= 0) {
    out += "0" + DecimalSeparator() + std::string(-pointPos, '0') + digits;
  } else if (static_cast<size_t>(pointPos) >= digits.size()) {
    out += digits + std::string(pointPos - digits.size(), '0');
  } else {
    out += digits.substr(0, pointPos) + DecimalSeparator() + digits.substr(pointPos);
  }
  return out;
}

// ---- Format -----------------------------------------------------------------------------

std::string FormatList(const std::string& fmt, const std::vector<FormatArg>& args) {
  // Knows %%, %s, %d and %n, with an optional ".digits" precision allowed only on %n; letters may
  // be upper case. Any mismatch, missing argument or unknown type throws with SInvalidFormat;
  // arguments left over are ignored. Example "%.1n" with Real 1234.56 gives "1,234.6" under a ","
  // separator.
  std::string out;
  size_t argIndex = 0;
  auto fail = [&]() -> void { throw Exception(Format(SInvalidFormat, fmt)); };
  auto next = [&]() -> const FormatArg& {
    if (argIndex >= args.size()) fail();
    return args[argIndex++];
  };
  for (size_t i = 0; i < fmt.size(); ++i) {
    char c = fmt[i];
    if (c != '%') {
      out += c;
      continue;
    }
    // A lone '%' at the end of the format fails.
    if (++i >= fmt.size()) fail();
    if (fmt[i] == '%') {
      out += '%';
      continue;
    }
    int precision = -1;
    if (fmt[i] == '.') {
      precision = 0;
      size_t start = ++i;
      // Digits stop being read once precision reaches 100; "%.1234n" reads 123 and then meets '4'
      // as the type, which fails.
      while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9' && precision < 100)
        precision = precision * 10 + (fmt[i++] - '0');
      // "%." with no digits, or a format ending right after the digits, has no type letter and
      // fails.
      if (i == start || i >= fmt.size()) fail();
    }
    char type = fmt[i];
    if (type >= 'A' && type <= 'Z') type = static_cast<char>(type - 'A' + 'a');
    switch (type) {
      case 's': {
        const FormatArg& a = next();
        if (a.kind != FormatArg::Str || precision >= 0) fail();
        out += a.s;
        break;
      }
      case 'd': {
        const FormatArg& a = next();
        if (a.kind != FormatArg::Int || precision >= 0) fail();
        out += std::to_string(a.i);
        break;
      }
      case 'n': {
        const FormatArg& a = next();
        if (a.kind == FormatArg::Str) fail();
        // %n takes an Int or a Real; without a precision it shows 2 decimals.
        double v = a.kind == FormatArg::Real ? a.d : static_cast<double>(a.i);
        out += NumberText(v, precision < 0 ? 2 : precision);
        break;
      }
      default: fail();
    }
  }
  return out;
}

// ---- Strings ----------------------------------------------------------------------------

std::vector<std::string> SplitLines(std::string_view text) {
  // Each line ForEachLine hands over becomes its own string, in order.
  std::vector<std::string> lines;
  ForEachLine(text, [&lines](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

namespace {
// Prefix that marks a stored line as percent-encoded; text that itself starts with it must be
// encoded so it is not misread.
constexpr std::string_view kLineTextMarker = "%%";

bool LineCannotHold(std::string_view text) {
  // The explicit length 3 keeps the NUL in the search set, which a plain C string literal would
  // end at.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos ||
         text.substr(0, kLineTextMarker.size()) == kLineTextMarker;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

// Text that fits on a line comes back unchanged. Otherwise the marker is prepended and '%', every
// byte up to space, and DEL become %XX; "a b\n" gives "%%a%20b%0A", and "%%x" gives "%%%25%25x",
// which decodes back to "%%x".
std::string EncodeLineText(std::string_view text) {
  if (!LineCannotHold(text)) return std::string(text);
  static const char kHex[] = "0123456789ABCDEF";
  std::string line(kLineTextMarker);
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // Blanks too: a settings reader trims them from the ends of a value.
    if (c == '%' || b <= ' ' || b == 0x7F) {
      line += '%';
      line += kHex[b >> 4];
      line += kHex[b & 15];
    } else {
      line += c;
    }
  }
  return line;
}

// Undoes EncodeLineText; hex may be either case, and a '%' not followed by two hex digits is kept
// as it stands.
std::string DecodeLineText(std::string_view line) {
  if (line.substr(0, kLineTextMarker.size()) != kLineTextMarker) return std::string(line);
  const std::string_view body = line.substr(kLineTextMarker.size());
  std::string text;
  for (size_t i = 0; i < body.size(); ++i) {
    const int hi = body[i] == '%' && i + 2 < body.size() ? HexDigit(body[i + 1]) : -1;
    const int lo = hi >= 0 ? HexDigit(body[i + 2]) : -1;
    if (lo >= 0) {
      text += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      text += body[i];
    }
  }
  return text;
}

namespace {
// Every control byte, NUL and space count as blanks; bytes from 0x80 up stay, since the comparison
// is unsigned.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }
}  // namespace

std::string TrimLeft(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && IsTrimmed(s[b])) ++b;
  return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && IsTrimmed(s[e - 1])) --e;
  return std::string(s.substr(0, e));
}

// Returns a view into s, valid only while the caller's buffer lives; Trim copies it.
std::string_view TrimView(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsTrimmed(s[b])) ++b;
  while (e > b && IsTrimmed(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

namespace {

// Reads into a magnitude with its sign; hex magnitudes may use the full unsigned width.
bool ParseInteger(std::string_view s, bool& negative, bool& hex, uint64_t& magnitude, uint64_t limitHex,
                  uint64_t limitDec) {
  // Only spaces are skipped before the sign, not tabs, and nothing may follow the digits: " -12"
  // parses, "12 " fails.
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  hex = false;
  // "$" or "0x"/"0X" selects hex; a lone "0" stays decimal.
  if (i < s.size() && s[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // An empty string, a sign alone or a prefix with no digits fails.
  if (i >= s.size()) return false;
  magnitude = 0;
  const uint64_t limit = hex ? limitHex : limitDec;
  for (; i < s.size(); ++i) {
    char c = s[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    uint64_t base = hex ? 16 : 10;
    // Rejects before overflow: with the decimal limit 2147483648, 214748364 then digit 8 passes,
    // since (2147483648-8)/10 is 214748364, while digit 9 fails.
    if (magnitude > (limit - digit) / base) return false;
    magnitude = magnitude * base + digit;
  }
  return true;
}

}  // namespace

bool TryStrToInt(std::string_view s, int32_t& value) {
  bool negative, hex;
  uint64_t m;
  // The decimal limit admits 2^31 so that -2147483648 parses; hex may use all 32 bits.
  if (!ParseInteger(s, negative, hex, m, 0xFFFFFFFFull, 2147483648ull)) return false;
  if (hex) {
    int32_t v = static_cast<int32_t>(static_cast<uint32_t>(m));
    // Hex is a bit pattern: "$FFFFFFFF" is -1, and a minus negates the pattern, so "-$1" is -1 and
    // "-$FFFFFFFF" is 1.
    value = negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v;
    return true;
  }
  // A positive 2147483648 gets past the parser but not this check.
  if (!negative && m > 2147483647ull) return false;
  value = negative ? static_cast<int32_t>(-static_cast<int64_t>(m)) : static_cast<int32_t>(m);
  return true;
}

bool TryStrToInt64(std::string_view s, int64_t& value) {
  bool negative, hex;
  uint64_t m;
  if (!ParseInteger(s, negative, hex, m, ~0ull, 9223372036854775808ull)) return false;
  if (hex) {
    // Same bit-pattern rule as the 32-bit form, over 64 bits.
    uint64_t v = negative ? 0ull - m : m;
    value = static_cast<int64_t>(v);
    return true;
  }
  if (!negative && m > 9223372036854775807ull) return false;
  // Negating m in unsigned arithmetic lets a magnitude of 2^63 become the minimum int64 value.
  value = negative ? static_cast<int64_t>(0ull - m) : static_cast<int64_t>(m);
  return true;
}

int32_t StrToIntDef(std::string_view s, int32_t def) {
  int32_t v;
  return TryStrToInt(s, v) ? v : def;
}

int64_t StrToInt64Def(std::string_view s, int64_t def) {
  int64_t v;
  return TryStrToInt64(s, v) ? v : def;
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

// ASCII only: bytes of multibyte UTF-8 sequences pass unchanged, as in LowerCase.
std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

bool SameText(std::string_view a, std::string_view b) {
  // Equal lengths are checked first, so strings of different length never get lowered.
  return a.size() == b.size() && LowerCase(a) == LowerCase(b);
}

// ---- Day-based time ---------------------------------------------------------------------

double UnixToDateTime(double unixSeconds) {
  // The local offset, taken from localtime at the whole second, shifts the instant to local wall
  // time before it becomes days plus 25569. Example: 0 seconds in a zone 3600 s ahead gives 25569
  // + 1/24.
  time_t whole = static_cast<time_t>(std::floor(unixSeconds));
  tm local{};
  localtime_r(&whole, &local);
  return (unixSeconds + static_cast<double>(local.tm_gmtoff)) / 86400.0 + 25569.0;
}

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // Nanoseconds become the fraction of a second, so Now keeps sub-second precision.
  return UnixToDateTime(static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9);
}

// The sign is dropped, hours do not wrap, and NaN or infinity shows "0:00:00". Example 1.5 days:
// 129600000 ms, 129600 s, "36:00:00". Milliseconds are rounded, then cut to whole seconds.
std::string FormatDuration(double days) {
  if (!std::isfinite(days)) days = 0;
  long long ms = std::llround(std::fabs(days) * 86400000.0);
  long long secs = ms / 1000;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", secs / 3600, (secs / 60) % 60, secs % 60);
  return buf;
}

// ---- Paths ------------------------------------------------------------------------------

std::string ExtractFilePath(std::string_view path) {
  // The trailing slash is kept: "a/b.txt" gives "a/"; a name without a slash gives "".
  size_t p = path.rfind('/');
  return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p + 1));
}

std::string ExtractFileName(std::string_view path) {
  size_t p = path.rfind('/');
  return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

namespace {
// Only a dot after the last slash counts: "dir.v/file" has none, "a.tar.gz" gives ".gz", and
// ".bashrc" starts at 0, so the whole name is its extension.
size_t ExtPos(std::string_view path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return std::string_view::npos;
  return dot;
}
}  // namespace

std::string ExtractFileExt(std::string_view path) {
  size_t p = ExtPos(path);
  return p == std::string_view::npos ? std::string() : std::string(path.substr(p));
}

// "a/b.txt" with ".ini" gives "a/b.ini"; a name with no extension gets ext appended.
std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  size_t p = ExtPos(path);
  std::string r(p == std::string_view::npos ? path : path.substr(0, p));
  r += ext;
  return r;
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  std::string r(path);
  if (r.empty() || r.back() != '/') r += '/';
  return r;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
  std::string r(path);
  if (!r.empty() && r.back() == '/') r.pop_back();
  return r;
}

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  // getcwd fails with ERANGE while the buffer is too short, so the buffer doubles; any other
  // failure gives "".
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  return IncludeTrailingPathDelimiter(buffer.data());
}

// A relative path is joined to the working folder as written, without resolving "." or ".."; an
// unreadable folder gives "".
std::string AbsolutePath(std::string_view path) {
  if (path.empty()) return std::string();
  if (path.front() == '/') return std::string(path);
  const std::string folder = CurrentDirectory();
  return folder.empty() ? std::string() : folder + std::string(path);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  // stat follows links; anything but a folder counts, pipes and devices included.
  return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsRegularOrAbsent(const std::string& path) {
  // Where nothing can be looked at (no such name, a link that leads nowhere, a file where a
  // folder should be), nothing is in the way: a write there fails with its own error.
  struct stat st {};
  // An empty path also gives true, since stat fails on it.
  return stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

int OpenRegularFile(const std::string& path) {
  // O_NONBLOCK keeps the open of a pipe with no writer from waiting; fstat then rejects anything
  // not regular, with EISDIR for a folder and ENODEV otherwise.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

namespace {
// Reads from the descriptor's position to the end, going on after interruptions; false with
// errno set.
bool ReadAllBytes(int fd, std::string& data) {
  // Reads in 64 KiB stack-buffer steps.
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    data.append(buf, static_cast<size_t>(n));
  }
}
}  // namespace

// data is cleared first, so after a read error it may hold the bytes read so far; openFailed tells
// an open failure from a read failure.
bool TryReadFile(const std::string& fileName, std::string& data, int& errorCode, bool* openFailed) {
  data.clear();
  const int fd = OpenRegularFile(fileName);
  if (openFailed) *openFailed = fd < 0;
  if (fd < 0) {
    errorCode = errno;
    return false;
  }
  const bool ok = ReadAllBytes(fd, data);
  if (!ok) errorCode = errno;
  close(fd);
  return ok;
}

bool WriteAllBytes(int fd, std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // A write that returns 0 would repeat forever; it is reported as a full disk.
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// The file behind a link is the one rewritten, so a link stays a link; when realpath fails, as it
// does for a name that does not exist yet, the name is used as given.
std::string LinkTarget(const std::string& fileName) {
  std::string target = fileName;
  if (char* real = realpath(fileName.c_str(), nullptr)) {
    target = real;
    free(real);
  }
  return target;
}

namespace {

bool WriteAllBytesAt(int fd, std::string_view data, off_t offset) {
  // lseek returns the new offset, so anything else means the seek failed.
  return lseek(fd, offset, SEEK_SET) == offset && WriteAllBytes(fd, data);
}

// The folder refuses a new entry (no write permission on it, or a sticky folder that keeps
// another user's file), although the file itself may be writable.
bool FolderRefuses(int err) { return err == EACCES || err == EPERM; }

// Where the folder takes no new file, the file's own bytes are rewritten. It first grows to
// the new length (the new text's tail behind the old text), so a full disk refuses before an
// old byte has changed; a write that fails after that puts the old bytes back.
TReplaceResult RewriteInPlace(const std::string& target, std::string_view data) {
  // Example, 10 old bytes: new 15 bytes are written by first appending new[10..15) at 10, then
  // new[0..10) at 0; new 6 bytes overwrite at 0, then the file is cut to 6. fsync completes
  // success.
  const int fd = open(target.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return TReplaceResult::rrNotWritable;
  // Keeps errno from the failed step across close, so the caller sees the real cause.
  const auto fail = [fd](TReplaceResult result) {
    const int err = errno;
    close(fd);
    errno = err;
    return result;
  };
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    errno = ENODEV;
    return fail(TReplaceResult::rrNotRegular);
  }
  std::string old;
  // The file was just opened, so the read starts at byte 0 and takes the whole old text.
  if (!ReadAllBytes(fd, old)) return fail(TReplaceResult::rrWriteFailed);
  const off_t oldSize = static_cast<off_t>(old.size()), newSize = static_cast<off_t>(data.size());
  if (newSize > oldSize && !WriteAllBytesAt(fd, data.substr(old.size()), oldSize)) {
    const int err = errno;
    if (ftruncate(fd, oldSize) != 0) {
      // The old bytes are all there; only part of the tail may stay behind them.
    }
    errno = err;
    return fail(TReplaceResult::rrWriteFailed);
  }
  if (WriteAllBytesAt(fd, data.substr(0, std::min(data.size(), old.size())), 0) &&
      (newSize >= oldSize || ftruncate(fd, newSize) == 0) && fsync(fd) == 0) {
    close(fd);
    return TReplaceResult::rrDone;
  }
  const int err = errno;
  if (WriteAllBytesAt(fd, old, 0) && ftruncate(fd, oldSize) == 0) {
    // The old text is back.
  }
  errno = err;
  return fail(TReplaceResult::rrWriteFailed);
}

}  // namespace

// The new bytes go to a temporary file in the same folder, which rename then swaps in.
// rrNotRegular for an existing non-file, rrNoNewFile when nothing can be created, rrNotWritable
// for a write-protected file.
TReplaceResult ReplaceFileBytes(const std::string& fileName, std::string_view data) {
  const std::string target = LinkTarget(fileName);
  struct stat st {};
  const bool existed = stat(target.c_str(), &st) == 0;
  // A stat failure other than ENOENT, such as a folder without search permission, gives
  // rrNoNewFile; a missing file is created.
  if (existed ? !S_ISREG(st.st_mode) : errno != ENOENT) {
    if (existed) errno = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    return existed ? TReplaceResult::rrNotRegular : TReplaceResult::rrNoNewFile;
  }
  // A file that refuses writing stays as it is, although its folder would take a new one.
  if (existed && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
    return TReplaceResult::rrNotWritable;
  // The process id keeps names apart between processes and the counter within one; O_EXCL refuses
  // a name that exists anyway.
  static std::atomic<unsigned> counter{0};
  const std::string tmp = target + "." + std::to_string(getpid()) + "." + std::to_string(++counter) + ".tmp";
  // Private until it has the old file's permission bits: never more open than the file it
  // replaces, also where those bits cannot be set.
  const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existed ? 0600 : 0666);
  if (fd < 0) {
    if (existed && FolderRefuses(errno)) return RewriteInPlace(target, data);
    return TReplaceResult::rrNoNewFile;
  }
  // Copies the permission bits, including set-id and sticky bits, but not the owner.
  if (existed && fchmod(fd, st.st_mode & 07777) != 0) {
    // Stays private.
  }
  bool ok = WriteAllBytes(fd, data);
  int err = errno;
  // close can report the error of a deferred write, so it counts as a failed write.
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  // rename replaces the target in one step, so a reader sees the old file or the new one whole.
  if (ok && rename(tmp.c_str(), target.c_str()) == 0) return TReplaceResult::rrDone;
  if (ok) err = errno;
  unlink(tmp.c_str());
  // A folder that lets the temporary file in but refuses the rename, such as a sticky folder
  // holding another user's file, gets the in-place rewrite.
  if (ok && FolderRefuses(err)) return RewriteInPlace(target, data);
  errno = err;
  return TReplaceResult::rrWriteFailed;
}

// ---- The process ------------------------------------------------------------------------

namespace {
// Guards the override globals below; ExeName's cached path is set up once by the language's rule
// for local statics.
std::mutex gProcessMutex;
std::string gExeOverride;
bool gParamsOverridden = false;
std::vector<std::string> gParamsOverride;

// Takes Qt's argument list once an application object exists; otherwise splits /proc/self/cmdline,
// whose arguments each end with a NUL.
std::vector<std::string> ProcessArguments() {
  std::vector<std::string> args;
  if (QCoreApplication::instance() != nullptr) {
    const QStringList list = QCoreApplication::arguments();
    for (const QString& a : list) args.push_back(a.toStdString());
    return args;
  }
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t start = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i] == '\0') {
      args.push_back(all.substr(start, i - start));
      start = i + 1;
    }
  }
  // Picks up a last argument that lacks its terminating NUL.
  if (start < all.size()) args.push_back(all.substr(start));
  return args;
}
}  // namespace

std::string ExeName() {
  {
    std::lock_guard<std::mutex> lock(gProcessMutex);
    if (!gExeOverride.empty()) return gExeOverride;
  }
  // readlink adds no NUL, so n bounds the copy; the path is read once, while an override is
  // checked on every call and wins.
  static const std::string path = [] {
    std::string buf(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    return n > 0 ? buf.substr(0, static_cast<size_t>(n)) : std::string();
  }();
  return path;
}

void OverrideExeName(const std::string& path) {
  std::lock_guard<std::mutex> lock(gProcessMutex);
  gExeOverride = path;
}

std::string ProgramFolder() { return ExtractFilePath(ExeName()); }

// Index 0 is the program; the override list holds only parameters, so index 1 is its first entry.
// Example with {"a","b"}: 1 gives "a", 3 gives "".
std::string ParamStr(int index) {
  if (index == 0) return ExeName();
  if (index < 0) return std::string();
  {
    std::lock_guard<std::mutex> lock(gProcessMutex);
    if (gParamsOverridden)
      return static_cast<size_t>(index) <= gParamsOverride.size() ? gParamsOverride[index - 1] : std::string();
  }
  std::vector<std::string> args = ProcessArguments();
  return static_cast<size_t>(index) < args.size() ? args[index] : std::string();
}

int ParamCount() {
  {
    std::lock_guard<std::mutex> lock(gProcessMutex);
    if (gParamsOverridden) return static_cast<int>(gParamsOverride.size());
  }
  std::vector<std::string> args = ProcessArguments();
  // The program name is not counted; an empty argument list gives 0.
  return args.empty() ? 0 : static_cast<int>(args.size()) - 1;
}

// With active false the list is still stored but ignored until a later call activates it.
void OverrideParams(const std::vector<std::string>& params, bool active) {
  std::lock_guard<std::mutex> lock(gProcessMutex);
  gParamsOverridden = active;
  gParamsOverride = params;
}
