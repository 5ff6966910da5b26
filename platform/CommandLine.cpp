#include "platform/CommandLine.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// One argument from position i on, up to the blank or tab outside quotes that ends it: double
// quotes group; 2n backslashes before a quote give n backslashes and the quote toggles
// quoting; 2n+1 give n and a literal quote; "" inside quotes is a literal quote.
std::string NextArgument(std::string_view s, size_t& i, bool& inQuotes) {
  const size_t n = s.size();
  std::string arg;
  for (;;) {
    size_t backslashes = 0;
    while (i < n && s[i] == '\\') {
      ++backslashes;
      ++i;
    }
    bool copy = true;
    if (i < n && s[i] == '"') {
      if (backslashes % 2 == 0) {
        if (inQuotes && i + 1 < n && s[i + 1] == '"') {
          ++i;  // "" inside quotes: a literal quote, quoting stays on
        } else {
          copy = false;
          inQuotes = !inQuotes;
        }
      }
      backslashes /= 2;
    }
    arg.append(backslashes, '\\');
    if (i >= n || (!inQuotes && IsBlank(s[i]))) break;
    if (copy) arg += s[i];
    ++i;
  }
  return arg;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
  const size_t nul = commandLine.find('\0');
  const std::string_view s = commandLine.substr(0, nul);
  const size_t n = s.size();
  std::vector<std::string> args;
  size_t i = 0;
  bool inQuotes = false;
  // The program name ends at the first blank or tab outside quotes, even an empty one.
  args.push_back(NextArgument(s, i, inQuotes));
  inQuotes = false;
  for (;;) {
    while (i < n && IsBlank(s[i])) ++i;
    if (i >= n) break;
    args.push_back(NextArgument(s, i, inQuotes));
  }
  return args;
}

std::string QuoteArgument(std::string_view argument) {
  std::string out = "\"";
  size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // Backslashes before a quote are doubled and the quote itself escaped.
      out.append(2 * backslashes + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  // Before the closing quote backslashes are doubled, so they stay literal.
  out.append(2 * backslashes, '\\');
  out += '"';
  return out;
}
