// The class library's basics, written once: the exception class, Format, line splitting,
// trimming, integer reading, day-based times, paths and the process's own path and arguments.
// Strings are UTF-8 bytes; "/" is the path delimiter and folders end with "/".
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// ---- Exceptions -------------------------------------------------------------------------

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : FMessage(std::move(message)) {}
  const std::string& Message() const { return FMessage; }
  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  std::string FMessage;
};

// The class library's input/output error: opening, reading, writing or creating a file or a
// folder failed with the system error ErrorCode (an errno value).
class EInOutError : public Exception {
 public:
  EInOutError(std::string message, int errorCode) : Exception(std::move(message)), ErrorCode(errorCode) {}
  int ErrorCode;
};

// The text of an input/output error: "File not found" for ENOENT, a few more of the class
// library's texts, else "I/O error %d" with the code.
std::string InOutErrorMessage(int errorCode);
[[noreturn]] void RaiseInOutError(int errorCode);

// The class library's own message texts used by several units.
extern const char* const SFOpenError;           // "Cannot open file %s"
extern const char* const SFCreateError;         // "Cannot create file %s"
extern const char* const SWriteError;           // "Stream write error"
extern const char* const SReadError;            // "Stream read error"
extern const char* const SIniFileWriteError;    // "Unable to write to %s"
extern const char* const SCannotOpenClipboard;  // "Cannot open clipboard"
extern const char* const SInvalidFormat;        // "Format '%s' invalid or incompatible with argument"

// ---- Format -----------------------------------------------------------------------------

// One argument of Format: an integer, a real or a string.
struct FormatArg {
  enum Kind { Int, Real, Str } kind;
  int64_t i = 0;
  double d = 0;
  std::string s;

  template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  FormatArg(T v) : kind(Int), i(static_cast<int64_t>(v)) {}
  template <typename T, std::enable_if_t<std::is_floating_point_v<T>, int> = 0>
  FormatArg(T v) : kind(Real), d(static_cast<double>(v)) {}
  FormatArg(const std::string& v) : kind(Str), s(v) {}
  FormatArg(std::string_view v) : kind(Str), s(v) {}
  FormatArg(const char* v) : kind(Str), s(v ? v : "") {}
};

// Supports "%s", "%d" (any integer), "%%" and "%.<p>n" / "%n" (a real with p decimals, 2 by
// default, the user's decimal separator and thousands separators in the integer part).
// A directive it does not know, a missing argument or an argument of the wrong kind raises
// Exception(SInvalidFormat). Arguments are inserted verbatim (a "%" in them is not read).
std::string FormatList(const std::string& fmt, const std::vector<FormatArg>& args);

template <typename... Args>
std::string Format(const std::string& fmt, Args&&... args) {
  return FormatList(fmt, std::vector<FormatArg>{FormatArg(std::forward<Args>(args))...});
}

// The user's separators, from the C library's numeric locale of the process (LC_NUMERIC; Qt's
// application object sets the process locale from the environment at start). Thousands: empty
// when the locale has none (as "C" has).
std::string DecimalSeparator();
std::string ThousandSeparator();

// The class library's general real format: at most 15 significant digits, no trailing zeros,
// no decimal point for whole numbers, no thousands separators, exponent notation ("1E20",
// "1.5E-7") only when the integer part has more than 15 digits or the value is below 0.0001.
// Uses the user's decimal separator.
std::string FloatToStr(double value);

// ---- Strings ----------------------------------------------------------------------------

// A line ends at CR, at LF, or at CR LF; the first NUL ends the text; a line end at the very
// end makes no further line; lines are not trimmed.
std::vector<std::string> SplitLines(std::string_view text);

// The same lines as SplitLines, handed to `line` one by one as views into `text`, without a
// copy; returns the number of lines.
template <typename LineFunction>
size_t ForEachLine(std::string_view text, LineFunction&& line) {
  if (auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  size_t count = 0, start = 0, i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      line(text.substr(start, i - start));
      ++count;
      ++i;
      if (c == '\r' && i < text.size() && text[i] == '\n') ++i;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) {
    line(text.substr(start));
    ++count;
  }
  return count;
}

// The number of lines that ForEachLine hands out.
inline size_t CountLines(std::string_view text) {
  return ForEachLine(text, [](std::string_view) {});
}

// A text that a line of a line-based file (a settings value, a list file row) cannot hold as
// it stands (a CR, LF or NUL in it, or the leading "%%" of this form) is stored as "%%"
// followed by the text with "%", blanks and control characters written as "%XX". Every
// other text is stored unchanged, so lines written before this form read as they always did.
std::string EncodeLineText(std::string_view text);
// The text back from a stored line: "%%" texts decoded ("%" not followed by two hex digits
// stays as it is), every other line unchanged.
std::string DecodeLineText(std::string_view line);

// The UTF-8 byte order mark that some editors put in front of a text file; it is no part of
// the file's first line.
// The unsigned 32-bit number stored at P, least significant byte first (RIFF, ID3 and APE
// headers).
inline uint32_t LittleEndian32(const unsigned char* P) {
  return uint32_t{P[0]} | uint32_t{P[1]} << 8 | uint32_t{P[2]} << 16 | uint32_t{P[3]} << 24;
}

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
inline std::string_view WithoutByteOrderMark(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

// Remove blanks and control characters (bytes <= ' ') from the ends.
std::string Trim(std::string_view s);
// The same, as a view into `s`.
std::string_view TrimView(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// Integer reading: leading blanks skipped, an optional sign, decimal digits, or hexadecimal
// after "$" or "0x"/"0X"; nothing may follow. Out of range or no number: false / the default.
bool TryStrToInt(std::string_view s, int32_t& value);
bool TryStrToInt64(std::string_view s, int64_t& value);
int32_t StrToIntDef(std::string_view s, int32_t def);
int64_t StrToInt64Def(std::string_view s, int64_t def);
std::string IntToStr(int64_t value);

// ASCII letters only, as the class library's UpperCase/LowerCase/SameText.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);

// ---- Day-based time ---------------------------------------------------------------------

// Date-time values are floating-point days since 1899-12-30 (the fraction is the time of day),
// in local time.
double Now();
double UnixToDateTime(double unixSeconds);  // local time

// "h:nn:ss": all whole hours of the duration (also past a day), two-digit minutes and seconds.
// The value is taken to the millisecond and then cut to whole seconds; a negative duration
// shows its absolute value (the class library takes the time of day of the absolute value).
std::string FormatDuration(double days);

// ---- Paths ------------------------------------------------------------------------------

std::string ExtractFilePath(std::string_view path);  // up to and including the last "/"
std::string ExtractFileName(std::string_view path);  // after the last "/"
std::string ExtractFileExt(std::string_view path);   // from the name's last "." on, "" if none
std::string ChangeFileExt(std::string_view path, std::string_view ext);  // replaced or appended
std::string IncludeTrailingPathDelimiter(std::string_view path);
std::string ExcludeTrailingPathDelimiter(std::string_view path);
// The process's current folder with its trailing "/", or "" when it cannot be told (deleted).
std::string CurrentDirectory();
// A relative path as a full one, behind the current folder (no "." or ".." is resolved);
// a full path as it is; "" for an empty path or when the current folder cannot be told.
std::string AbsolutePath(std::string_view path);
bool FileExists(const std::string& path);  // exists and is no directory
bool DirectoryExists(const std::string& path);
// A regular file, or a link that leads to one: no folder, pipe, device or socket.
bool IsRegularFile(const std::string& path);

// Whether the name can serve as a file of the program's own (settings, list, log): nothing
// stands there yet, or a regular file (also through a link). A folder, pipe, device or socket
// in its place is left alone.
bool IsRegularOrAbsent(const std::string& path);

// Opens a regular file for reading without ever waiting (a pipe without a writer would keep
// the open asleep for good): -1 with errno set when it cannot be opened, and with errno EISDIR
// for a folder, ENODEV for a pipe, device or socket.
int OpenRegularFile(const std::string& path);

// Reads a whole regular file (as OpenRegularFile opens it); false with the errno in errorCode
// when it cannot be opened or read (openFailed, when given, tells which).
bool TryReadFile(const std::string& fileName, std::string& data, int& errorCode, bool* openFailed = nullptr);

// Replaces a file's bytes all or nothing: they go to a new file in the same folder, which
// then takes the old one's place by rename, so a full disk or a crash half way leaves the old
// file whole (and the new one never half written). A symbolic link stays a link: the file it
// leads to is replaced. The new file keeps the old one's permission bits. Only a regular file
// or a name that holds nothing is replaced; a folder, pipe or device stays as it is, and so
// does a file that refuses writing. Where the folder takes no new file but the file itself is
// writable, the file's own bytes are rewritten: it grows to the new length first, so a full
// disk or a failed write leaves its old bytes (only a crash during that rewrite can leave it
// part written).
enum class TReplaceResult {
  rrDone,
  rrNotRegular,   // something else than a regular file stands at the name
  rrNotWritable,  // the file refuses writing (errno tells why)
  rrNoNewFile,    // the folder takes no new file and no file stands there (errno tells why)
  rrWriteFailed,  // writing or renaming the new file failed (errno); the old file stays
};
TReplaceResult ReplaceFileBytes(const std::string& fileName, std::string_view data);
// The file a name stands for once every link is followed (the name itself when a link leads
// nowhere), so a write through a link replaces its target and not the link.
std::string LinkTarget(const std::string& fileName);
// Writes all bytes to a descriptor, going on after interruptions; false with errno set.
bool WriteAllBytes(int fd, std::string_view data);

// ---- The process ------------------------------------------------------------------------

// Full path of the running executable (from /proc/self/exe), ParamStr(0) of the class library.
std::string ExeName();
// Lets a test stand in a program path of its own (an empty path ends the override).
void OverrideExeName(const std::string& path);
// The program's folder: ExtractFilePath(ExeName()), ending with "/".
std::string ProgramFolder();

// ParamStr(0) is ExeName(); ParamStr(i) the i-th argument (empty beyond ParamCount()).
// Arguments come from the application object when one exists, else from /proc/self/cmdline.
std::string ParamStr(int index);
int ParamCount();
// Lets a test stand in arguments (without the program path); an empty list with
// active = false ends the override.
void OverrideParams(const std::vector<std::string>& params, bool active = true);
