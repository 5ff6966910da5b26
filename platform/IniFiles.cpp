#include "platform/IniFiles.h"

#include "platform/SysUtils.h"

#include <cerrno>
#include <unordered_set>

namespace {

// The file is kept as its lines, each with its own line end, so a write changes the one line
// of its key (or adds one) and leaves every other byte as it was: comments, blank lines, line
// ends, and lines the reader makes nothing of (no "=", a broken section line, a NUL byte).
struct TLine {
  enum TKind { lkOther, lkSection, lkKey };
  std::string Text;  // without its line end
  std::string End;   // "\r\n", "\n", "\r", or "" for a last line without one
  TKind Kind = lkOther;
  std::string Name;     // the section's or the key's name as spelled, without the blanks around it
  std::string Value;    // a key's value as stored, without the blanks around it
  std::string Section;  // the section the line stands in (its own name for a section line)
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// What a line holds: "[name]" opens a section; "key=value" (a key of at least one character)
// is a value; ";" or "#" starts a comment; anything else, and every line with a NUL in it, is
// no entry.
void Classify(TLine& line) {
  const std::string_view text = line.Text;
  if (text.find('\0') != std::string_view::npos) return;
  const std::string_view t = TrimBlanks(text);
  if (t.empty() || t[0] == ';' || t[0] == '#') return;
  if (t[0] == '[') {
    const size_t close = t.find(']');
    if (close == std::string_view::npos) return;
    line.Kind = TLine::lkSection;
    line.Name = std::string(TrimBlanks(t.substr(1, close - 1)));
    return;
  }
  const size_t eq = t.find('=');
  if (eq == std::string_view::npos) return;
  const std::string_view key = TrimBlanks(t.substr(0, eq));
  if (key.empty()) return;
  line.Kind = TLine::lkKey;
  line.Name = std::string(key);
  line.Value = std::string(TrimBlanks(t.substr(eq + 1)));
}

std::vector<TLine> ParseLines(const std::string& data) {
  std::vector<TLine> lines;
  std::string section;
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find_first_of("\r\n", start);
    TLine line;
    if (end == std::string::npos) {
      line.Text = data.substr(start);
      start = data.size();
    } else {
      line.Text = data.substr(start, end - start);
      const size_t endLength = data.compare(end, 2, "\r\n") == 0 ? 2 : 1;
      line.End = data.substr(end, endLength);
      start = end + endLength;
    }
    Classify(line);
    if (line.Kind == TLine::lkSection) section = line.Name;
    line.Section = section;
    lines.push_back(std::move(line));
  }
  return lines;
}

// One reading of the file.
class Profile {
 public:
  explicit Profile(const std::string& fileName) : FFileName(fileName) {}

  // Reading never fails: an unreadable file reads as empty. For a write, a file that exists
  // but cannot be read is refused rather than overwritten with a single key.
  void Load(bool forWrite) {
    std::string data;
    int err = 0;
    if (!TryReadFile(FFileName, data, err)) {
      if (forWrite && err != ENOENT) RefuseWrite();
      return;
    }
    // A UTF-8 byte order mark (some editors write one) is no part of the first line; it is
    // written back in front of the file.
    FByteOrderMark = WithoutByteOrderMark(data).size() != data.size();
    if (FByteOrderMark) data.erase(0, kByteOrderMark.size());
    FLines = ParseLines(data);
  }

  // The first line of the key in the section (the sections of one name count as one), or -1.
  int FindKey(const std::string& section, const std::string& key) const {
    for (size_t i = 0; i < FLines.size(); ++i) {
      const TLine& l = FLines[i];
      if (l.Kind == TLine::lkKey && SameText(l.Section, section) && SameText(l.Name, key))
        return static_cast<int>(i);
    }
    return -1;
  }

  const std::vector<TLine>& Lines() const { return FLines; }

  // Replaces the first line of the key, or adds the key at the end of the section's first
  // part, or adds the section with the key at the end of the file.
  void SetValue(const std::string& section, const std::string& key, const std::string& value) {
    if (const int i = FindKey(section, key); i >= 0) {
      TLine& l = FLines[static_cast<size_t>(i)];
      l.Text = l.Name + "=" + value;  // an existing key keeps its spelling
      return;
    }
    TLine line;
    line.Kind = TLine::lkKey;
    line.Section = section;
    line.Name = key;
    line.Text = key + "=" + value;
    int header = -1;
    for (size_t i = 0; i < FLines.size() && header < 0; ++i)
      if (FLines[i].Kind == TLine::lkSection && SameText(FLines[i].Name, section))
        header = static_cast<int>(i);
    if (header < 0) {
      if (!FLines.empty()) InsertLine(FLines.size(), TLine{});  // a blank line between sections
      TLine head;
      head.Kind = TLine::lkSection;
      head.Name = head.Section = section;
      head.Text = "[" + section + "]";
      InsertLine(FLines.size(), head);
      InsertLine(FLines.size(), line);
      return;
    }
    // After the last value of that part: comments and blank lines before the next section
    // line stay with the section they stand before.
    size_t at = static_cast<size_t>(header) + 1;
    for (size_t i = at; i < FLines.size() && FLines[i].Kind != TLine::lkSection; ++i)
      if (FLines[i].Kind == TLine::lkKey) at = i + 1;
    InsertLine(at, line);
  }

  // Removes the section lines and the values of the section; other lines stay.
  bool EraseSection(const std::string& section) {
    return EraseIf([&](const TLine& l) { return l.Kind != TLine::lkOther && SameText(l.Section, section); });
  }

  bool DeleteKey(const std::string& section, const std::string& key) {
    return EraseIf([&](const TLine& l) {
      return l.Kind == TLine::lkKey && SameText(l.Section, section) && SameText(l.Name, key);
    });
  }

  void Save() {
    std::string out = FByteOrderMark ? std::string(kByteOrderMark) : std::string();
    for (const TLine& l : FLines) out += l.Text + l.End;
    WriteFile(out);
  }

  [[noreturn]] void RefuseWrite() const { throw Exception(Format(SIniFileWriteError, FFileName)); }

 private:
  // The file's own line end for new lines (a new file gets LF).
  std::string LineEnd() const {
    for (const TLine& l : FLines)
      if (!l.End.empty()) return l.End;
    return "\n";
  }

  void InsertLine(size_t at, TLine line) {
    const std::string end = LineEnd();
    if (at > 0 && FLines[at - 1].End.empty()) FLines[at - 1].End = end;
    line.End = end;
    FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
  }

  template <typename Pred>
  bool EraseIf(Pred pred) {
    const size_t before = FLines.size();
    std::vector<TLine> kept;
    for (TLine& l : FLines)
      if (!pred(l)) kept.push_back(std::move(l));
    FLines = std::move(kept);
    return FLines.size() != before;
  }

  // The new version replaces the old one whole (ReplaceFileBytes), so a failing write leaves
  // the previous file as it was, also where the folder takes no new file and the file is
  // rewritten in place.
  void WriteFile(const std::string& data) const {
    if (ReplaceFileBytes(FFileName, data) != TReplaceResult::rrDone) RefuseWrite();
  }

  std::string FFileName;
  std::vector<TLine> FLines;
  bool FByteOrderMark = false;
};

// The keys of a section in file order, each once, with the value of its first line.
std::vector<const TLine*> KeysOf(const Profile& p, const std::string& section) {
  std::vector<const TLine*> keys;
  std::unordered_set<std::string> seen;
  for (const TLine& l : p.Lines())
    if (l.Kind == TLine::lkKey && SameText(l.Section, section) && seen.insert(LowerCase(l.Name)).second)
      keys.push_back(&l);
  return keys;
}

}  // namespace

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
  Profile p(FFileName);
  p.Load(false);
  const int i = p.FindKey(section, key);
  return i < 0 ? def : DecodeLineText(p.Lines()[static_cast<size_t>(i)].Value);
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key, int32_t def) const {
  std::string s = ReadString(section, key, "");
  return s.empty() ? def : StrToIntDef(s, def);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  Profile p(FFileName);
  p.Load(true);
  p.SetValue(section, key, EncodeLineText(value));
  p.Save();
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
  WriteString(section, key, IntToStr(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TIniFile::EraseSection(const std::string& section) {
  Profile p(FFileName);
  p.Load(true);
  if (p.EraseSection(section)) p.Save();
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  Profile p(FFileName);
  p.Load(true);
  if (p.DeleteKey(section, key)) p.Save();
}

bool TIniFile::SectionExists(const std::string& section) const {
  TStringList keys;
  ReadSection(section, keys);
  return keys.Count() > 0;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  TStringList keys;
  ReadSection(section, keys);
  return keys.IndexOf(key) >= 0;
}

void TIniFile::ReadSection(const std::string& section, TStringList& keys) const {
  Profile p(FFileName);
  p.Load(false);
  keys.Clear();
  for (const TLine* k : KeysOf(p, section)) keys.Add(k->Name);
}

void TIniFile::ReadSectionValues(const std::string& section, TStringList& values) const {
  Profile p(FFileName);
  p.Load(false);
  values.Clear();
  for (const TLine* k : KeysOf(p, section)) values.Add(k->Name + "=" + DecodeLineText(k->Value));
}

void TIniFile::ReadSections(TStringList& sections) const {
  Profile p(FFileName);
  p.Load(false);
  sections.Clear();
  std::unordered_set<std::string> seen;
  for (const TLine& l : p.Lines())
    if (l.Kind == TLine::lkSection && !l.Name.empty() && seen.insert(LowerCase(l.Name)).second)
      sections.Add(l.Name);
}
