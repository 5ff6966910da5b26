#include "platform/IniFiles.h"

#include "platform/SysUtils.h"

#define SI_IMPLEMENTATION
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsCommentOrBlank(const std::string& line) {
  std::string t = Trim(line);
  return t.empty() || t[0] == ';' || t[0] == '#';
}

// One reading of the file. SimpleIni keeps the comments that stand before a section or a
// key; the comment lines after the last entry it would drop, so they are kept aside here and
// put back at the end on saving.
class Profile {
public:
  explicit Profile(const std::string& fileName) : FFileName(fileName) {
    FIni.SetUnicode(false);
    FIni.SetMultiKey(true);  // duplicates: the first one is read, a write replaces them all
    FIni.SetSpaces(false);
    FIni.SetQuotes(false);
  }

  // Reading never fails: an unreadable file reads as empty. For a write, a file that exists
  // but cannot be read is refused rather than overwritten with a single key.
  void Load(bool forWrite) {
    std::string data;
    int err = 0;
    if (!TryReadFile(FFileName, data, err)) {
      if (forWrite && err != ENOENT) RefuseWrite();
      return;
    }
    if (auto nul = data.find('\0'); nul != std::string::npos) data.resize(nul);
    std::vector<std::string> lines = SplitLines(data);
    int last = -1;
    for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i)
      if (!IsCommentOrBlank(lines[i])) {
        last = i;
        break;
      }
    bool tailHasComment = false;
    for (size_t i = static_cast<size_t>(last + 1); i < lines.size(); ++i)
      if (!Trim(lines[i]).empty()) tailHasComment = true;
    if (tailHasComment) {
      for (size_t i = static_cast<size_t>(last + 1); i < lines.size(); ++i) FTail += lines[i] + "\n";
      lines.resize(static_cast<size_t>(last + 1));
    }
    std::string body;
    for (const std::string& l : lines) body += l + "\n";
    if (FIni.LoadData(body) < 0 && forWrite) RefuseWrite();
  }

  CSimpleIniA& Ini() { return FIni; }

  void Save() {
    std::string out;
    if (FIni.Save(out) < 0) RefuseWrite();
    if (!FTail.empty()) {
      if (!out.empty() && out.back() != '\n') out += '\n';
      out += FTail;
    }
    WriteFile(out);
  }

  [[noreturn]] void RefuseWrite() const { throw Exception(Format(SIniFileWriteError, FFileName)); }

private:
  // A new version goes to a temporary file beside the old one and replaces it by rename, so a
  // failing write leaves the previous file whole. Where the folder takes no new file but the
  // file itself is writable (as the profile API allows), the file is rewritten in place.
  void WriteFile(const std::string& data) const {
    std::string target = FFileName;
    if (char* real = realpath(FFileName.c_str(), nullptr)) {
      target = real;
      free(real);
    }
    struct stat st {};
    bool existed = stat(target.c_str(), &st) == 0;
    // A file that refuses writing stays refused, although the folder would take a new one.
    if (existed && access(target.c_str(), W_OK) != 0) RefuseWrite();
    static std::atomic<unsigned> counter{0};
    const std::string tmp = target + "." + std::to_string(getpid()) + "." + std::to_string(++counter) + ".tmp";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (existed) fchmod(fd, st.st_mode & 07777);
      bool ok = WriteAllBytes(fd, data);
      ok = close(fd) == 0 && ok;
      if (ok && rename(tmp.c_str(), target.c_str()) == 0) return;
      unlink(tmp.c_str());
      RefuseWrite();
    }
    if (!existed || (errno != EACCES && errno != EPERM)) RefuseWrite();
    fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) RefuseWrite();
    bool ok = WriteAllBytes(fd, data);
    ok = close(fd) == 0 && ok;
    if (!ok) RefuseWrite();
  }

  std::string FFileName;
  CSimpleIniA FIni;
  std::string FTail;
};

// Keys of a section in file order, each once.
std::vector<std::string> KeysOf(CSimpleIniA& ini, const std::string& section) {
  CSimpleIniA::TNamesDepend names;
  std::vector<std::string> keys;
  if (!ini.GetAllKeys(section.c_str(), names)) return keys;
  names.sort(CSimpleIniA::Entry::LoadOrder());
  for (const auto& e : names) {
    bool seen = false;
    for (const std::string& k : keys)
      if (SameText(k, e.pItem)) seen = true;
    if (!seen) keys.emplace_back(e.pItem);
  }
  return keys;
}

}  // namespace

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
  Profile p(FFileName);
  p.Load(false);
  const char* v = p.Ini().GetValue(section.c_str(), key.c_str(), nullptr);
  return v ? std::string(v) : def;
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
  // An existing key keeps its spelling; only its value changes.
  std::string name = key;
  for (const std::string& k : KeysOf(p.Ini(), section))
    if (SameText(k, key)) name = k;
  if (p.Ini().SetValue(section.c_str(), name.c_str(), value.c_str(), nullptr, true) < 0) p.RefuseWrite();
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
  if (p.Ini().GetSectionSize(section.c_str()) < 0) return;
  p.Ini().Delete(section.c_str(), nullptr);
  p.Save();
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  Profile p(FFileName);
  p.Load(true);
  if (!p.Ini().Delete(section.c_str(), key.c_str())) return;
  p.Save();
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
  for (const std::string& k : KeysOf(p.Ini(), section)) keys.Add(k);
}

void TIniFile::ReadSectionValues(const std::string& section, TStringList& values) const {
  Profile p(FFileName);
  p.Load(false);
  values.Clear();
  for (const std::string& k : KeysOf(p.Ini(), section))
    values.Add(k + "=" + p.Ini().GetValue(section.c_str(), k.c_str(), ""));
}

void TIniFile::ReadSections(TStringList& sections) const {
  Profile p(FFileName);
  p.Load(false);
  sections.Clear();
  CSimpleIniA::TNamesDepend names;
  p.Ini().GetAllSections(names);
  names.sort(CSimpleIniA::Entry::LoadOrder());
  for (const auto& e : names)
    if (*e.pItem != '\0') sections.Add(e.pItem);
}
