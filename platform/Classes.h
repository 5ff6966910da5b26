// The class library's string list: unsorted, duplicates allowed, "name=value" lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class TStringList {
 public:
  TStringList() = default;

  int Count() const { return static_cast<int>(FLines.size()); }
  const std::string& operator[](int index) const { return FLines.at(static_cast<size_t>(index)); }
  std::string& operator[](int index) { return FLines.at(static_cast<size_t>(index)); }
  const std::string& Strings(int index) const { return (*this)[index]; }
  void SetStrings(int index, const std::string& s) { (*this)[index] = s; }

  int Add(const std::string& s);  // returns the new line's index
  void Insert(int index, const std::string& s);
  void Delete(int index);
  void Clear() { FLines.clear(); }
  void AddStrings(const TStringList& other);

  // Compares without regard to ASCII letter case unless CaseSensitive is set (the class
  // library's default is case-insensitive).
  int IndexOf(std::string_view s) const;
  int IndexOfName(std::string_view name) const;
  bool CaseSensitive = false;

  // "name=value" lines: the name is the text before the first "=", the value the rest.
  std::string Names(int index) const;  // empty when the line has no "="
  std::string ValueFromIndex(int index) const;
  std::string Values(std::string_view name) const;                  // of the first line with that name
  void SetValues(std::string_view name, const std::string& value);  // empty value deletes

  // Every line followed by CR LF.
  std::string Text() const;
  // Replaces the lines by those of the text (see SplitLines).
  void SetText(std::string_view text);

  // Raises Exception: "Cannot open file %s" (or the read error's text) when the file
  // cannot be read.
  void LoadFromFile(const std::string& fileName);
  // Writes Text(); raises "Cannot create file %s" when the file cannot be created and
  // "Stream write error" when writing fails afterwards.
  void SaveToFile(const std::string& fileName) const;

  const std::vector<std::string>& Lines() const { return FLines; }
  std::vector<std::string>::const_iterator begin() const { return FLines.begin(); }
  std::vector<std::string>::const_iterator end() const { return FLines.end(); }

 private:
  bool Equal(std::string_view a, std::string_view b) const;
  std::vector<std::string> FLines;
};

// Writes the text as the whole file, all or nothing (ReplaceFileBytes), with the errors of
// TStringList::SaveToFile: "Cannot create file" when no new file can be made, the file
// refuses writing or no regular file stands at the name, "Stream write error" when writing
// it failed (the old file stays).
void SaveTextToFile(const std::string& fileName, std::string_view text);
