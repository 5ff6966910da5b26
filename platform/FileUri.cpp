/*
 * Turns file: URIs into the exact bytes of local paths. LocalPathsFromUriList trims each line of a
 * uri-list, skips blank and "#" lines, and hands the rest to LocalPathFromFileUri, which checks
 * scheme and host before Decode unescapes the path.
 */
#include "platform/FileUri.h"

#include "platform/SysUtils.h"

namespace {

bool StartsWithText(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Clears and fills `decoded`, stopping with false at the first refused byte, so the caller copies
// it out only on true. The NUL, CR and LF check runs after unescaping, so "%0A" is refused like a
// raw LF.
bool Decode(std::string_view encoded, std::string& decoded) {
  decoded.clear();
  decoded.reserve(encoded.size());
  for (size_t i = 0; i < encoded.size(); ++i) {
    char c = encoded[i];
    if (c == '#') return false;
    if (c == '%') {
      // Both digits must lie inside the string: for a trailing "%4", i + 2 reaches the end and
      // high is -1.
      const int high = i + 2 < encoded.size() ? HexDigit(encoded[i + 1]) : -1;
      const int low = high >= 0 ? HexDigit(encoded[i + 2]) : -1;
      if (low < 0) return false;
      c = static_cast<char>(high * 16 + low);
      if (c == '/') return false;
      i += 2;
    }
    if (c == '\0' || c == '\r' || c == '\n') return false;
    decoded += c;
  }
  return true;
}

}  // namespace

bool LocalPathFromFileUri(std::string_view uri, std::string& path) {
  if (!StartsWithText(uri, "file://")) return false;
  std::string_view rest = uri.substr(7);
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view host = rest.substr(0, slash);
  if (!host.empty() && !SameText(host, "localhost")) return false;
  std::string decoded;
  if (!Decode(rest.substr(slash), decoded)) return false;
  path = std::move(decoded);
  return true;
}

std::vector<std::string> LocalPathsFromUriList(std::string_view list) {
  std::vector<std::string> paths;
  for (const std::string& line : SplitLines(list)) {
    const std::string uri = Trim(line);
    if (uri.empty() || uri[0] == '#') continue;
    std::string path;
    if (LocalPathFromFileUri(uri, path)) paths.push_back(std::move(path));
  }
  return paths;
}
