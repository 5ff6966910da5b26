/*
 * Implements the string list over a vector of lines. Editing checks the index, lookups compare
 * through Equal, and "name=value" access is built on IndexOfName. Text and files go through
 * SplitLines and the all-or-nothing file replacement.
 */
#include "platform/Classes.h"

#include "platform/SysUtils.h"

#include <cerrno>

int TStringList::Add(const std::string& s) {
  FLines.push_back(s);
  return Count() - 1;
}

void TStringList::Insert(int index, const std::string& s) {
  // The index may equal Count, which appends; anything outside 0..Count raises.
  if (index < 0 || index > Count()) throw Exception(Format("List index out of bounds (%d)", index));
  FLines.insert(FLines.begin() + index, s);
}

void TStringList::Delete(int index) {
  if (index < 0 || index >= Count()) throw Exception(Format("List index out of bounds (%d)", index));
  FLines.erase(FLines.begin() + index);
}

void TStringList::AddStrings(const TStringList& other) {
  FLines.insert(FLines.end(), other.FLines.begin(), other.FLines.end());
}

bool TStringList::Equal(std::string_view a, std::string_view b) const {
  return CaseSensitive ? a == b : SameText(a, b);
}

int TStringList::IndexOf(std::string_view s) const {
  for (int i = 0; i < Count(); ++i)
    if (Equal(FLines[i], s)) return i;
  return -1;
}

std::string TStringList::Names(int index) const {
  const std::string& line = (*this)[index];
  // Splits at the first "=", so "a=b=c" gives the name "a" and, in ValueFromIndex, the value
  // "b=c".
  size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

std::string TStringList::ValueFromIndex(int index) const {
  const std::string& line = (*this)[index];
  size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

int TStringList::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    size_t eq = FLines[i].find('=');
    // Lines without "=" never match, even when the whole line equals the name.
    if (eq != std::string::npos && Equal(std::string_view(FLines[i]).substr(0, eq), name)) return i;
  }
  return -1;
}

std::string TStringList::Values(std::string_view name) const {
  int i = IndexOfName(name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValues(std::string_view name, const std::string& value) {
  int i = IndexOfName(name);
  // An empty value removes only the first line with that name; later duplicates stay.
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  std::string line = std::string(name) + "=" + value;
  if (i < 0)
    Add(line);
  else
    FLines[i] = line;
}

std::string TStringList::Text() const {
  std::string t;
  for (const std::string& line : FLines) {
    t += line;
    // CR LF follows the last line too: lines "a" and "b" give a, CR, LF, b, CR, LF.
    t += "\r\n";
  }
  return t;
}

void TStringList::SetText(std::string_view text) { FLines = SplitLines(text); }

void TStringList::LoadFromFile(const std::string& fileName) {
  std::string data;
  int err = 0;
  bool openFailed = false;
  if (!TryReadFile(fileName, data, err, &openFailed))
    throw EInOutError(openFailed ? Format(SFOpenError, fileName) : std::string(SReadError), err);
  SetText(data);
}

void TStringList::SaveToFile(const std::string& fileName) const { SaveTextToFile(fileName, Text()); }

void SaveTextToFile(const std::string& fileName, std::string_view text) {
  switch (ReplaceFileBytes(fileName, text)) {
    case TReplaceResult::rrDone: return;
    case TReplaceResult::rrNotRegular:
    case TReplaceResult::rrNotWritable:
    // Every failure other than rrWriteFailed is reported as a failure to create, with the file
    // name.
    case TReplaceResult::rrNoNewFile: throw EInOutError(Format(SFCreateError, fileName), errno);
    case TReplaceResult::rrWriteFailed: throw EInOutError(SWriteError, errno);
  }
}
