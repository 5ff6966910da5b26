#include "platform/CommandLine.h"

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
  const size_t nul = commandLine.find('\0');
  const std::string_view s = commandLine.substr(0, nul);
  const size_t n = s.size();
  std::vector<std::string> args;
  size_t i = 0;

  // The program name: quotes toggle and are dropped, no backslash rules.
  std::string program;
  bool inQuotes = false;
  while (i < n) {
    const char c = s[i];
    if (c == '"') {
      inQuotes = !inQuotes;
      ++i;
      continue;
    }
    if (!inQuotes && IsBlank(c)) break;
    program += c;
    ++i;
  }
  args.push_back(std::move(program));

  inQuotes = false;
  for (;;) {
    while (i < n && IsBlank(s[i])) ++i;
    if (i >= n) break;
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
    args.push_back(std::move(arg));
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
