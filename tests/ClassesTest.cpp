/*
 * Exercises TStringList and SaveTextToFile: name=value lookup, splitting and joining text, the
 * CRLF file format, and how loads and saves report failures. Each test builds a list or file, acts
 * on it, and compares the result byte for byte or line by line. The save tests also check two
 * things: writing through a symbolic link replaces the target and keeps the link, and a write
 * refused part way leaves the old file and no stray file.
 */
#include "platform/Classes.h"
#include "platform/SysUtils.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A line without '=' has an empty name. Lookups by name ignore case until CaseSensitive is set.
// Values returns the first matching line, so the duplicate name at index 3 is never reached.
TEST(TStringList, NameValueLinesAndLookup) {
  TStringList types;
  types.Add("Wave Files (*.wav)=*.wav");
  types.Add("Playlists (*.m3u;*.pls)=*.m3u;*.pls");
  types.Add("no equals sign");
  types.Add("Wave Files (*.wav)=duplicate");
  EXPECT_EQ(types.Names(0), "Wave Files (*.wav)");
  EXPECT_EQ(types.ValueFromIndex(1), "*.m3u;*.pls");
  EXPECT_EQ(types.Names(2), "");
  EXPECT_EQ(types.Values("wave files (*.WAV)"), "*.wav");  // the first line of that name
  EXPECT_EQ(types.IndexOf("NO EQUALS SIGN"), 2);
  types.CaseSensitive = true;
  EXPECT_EQ(types.IndexOf("NO EQUALS SIGN"), -1);
  types.SetValues("Playlists (*.m3u;*.pls)", "");  // an empty value deletes the line
  EXPECT_EQ(types.Count(), 3);
  // The deletion left three lines, so a name not yet present is appended as "New=x" at index 3.
  types.SetValues("New", "x");
  EXPECT_EQ(types[3], "New=x");
  types.Insert(0, "first");
  // Insert(0) moved the old first line to index 1, and Delete(1) removes it. An index past Count
  // throws instead of being ignored.
  types.Delete(1);
  EXPECT_EQ(types[0], "first");
  EXPECT_THROW(types.Delete(10), Exception);
}

TEST(TStringList, TextRoundTrip) {
  TStringList list;
  // CRLF, LF and a lone CR all end a line. The final CRLF adds no empty line, but the blank line
  // between two CRLFs is kept. Text then writes CRLF after each of the five lines.
  list.SetText("a\r\n\r\nb\nc\rd\r\n");
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"a", "", "b", "c", "d"}));
  EXPECT_EQ(list.Text(), "a\r\n\r\nb\r\nc\r\nd\r\n");
  list.Clear();
  EXPECT_EQ(list.Text(), "");
}

TEST(TStringList, FilesEndEveryLineWithCrLf) {
  QTemporaryDir dir;
  const std::string file = dir.path().toStdString() + "/Lorvane.log";
  TStringList log;
  log.Add("Encoded one file in 0:00:03");
  log.Add("");
  log.SaveToFile(file);
  // Reading in binary keeps the CR bytes, so the check sees the exact line ends, including the
  // CRLF after the empty last line.
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), "Encoded one file in 0:00:03\r\n\r\n");

  TStringList back;
  back.Add("old");
  // The list held "old" beforehand; loading replaces its lines rather than appending.
  back.LoadFromFile(file);
  EXPECT_EQ(back.Lines(), log.Lines());

  TStringList().SaveToFile(file);  // an empty list gives an empty file
  back.LoadFromFile(file);
  EXPECT_EQ(back.Count(), 0);
}

// A save replaces the whole file, whatever it held before; through a symbolic link it
// replaces the file the link leads to, and the link stays. A device is no file to replace.
TEST(TStringList, SaveReplacesWhatTheFileHeld) {
  QTemporaryDir dir;
  const std::string file = dir.path().toStdString() + "/kept.lst";
  const std::string link = dir.path().toStdString() + "/Lorvane.lst";
  const auto read = testsupport::ReadAll;
  // The link may point at a file that does not exist yet; each case writes that file before saving
  // through the link.
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
  const struct {
    std::string before, text;
  } cases[] = {
      {"a much longer old list\r\nwith two lines\r\n", "short\r\n"},
      {"x\r\n", "a list longer than the old one\r\n"},
      {"same length\r\n", "SAME LENGTH\r\n"},
      {"old rows\r\n", ""},
  };
  for (const auto& c : cases) {
    // The old contents are longer, shorter, as long as, and longer than an empty text. Any tail
    // left from the old bytes would show up in the comparison.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.before;
    SaveTextToFile(link, c.text);
    EXPECT_EQ(read(file), c.text) << c.before;
    struct stat st {};
    // lstat, unlike stat, examines the link itself, so this proves the save left a symbolic link
    // in place.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.before;
  }
  std::remove(file.c_str());
  std::remove(link.c_str());
  // With both paths removed, the save must create the file from nothing.
  SaveTextToFile(file, "new\r\n");
  EXPECT_EQ(read(file), "new\r\n");
  try {
    SaveTextToFile("/dev/null", "into nothing\r\n");
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file /dev/null");
  }
}

TEST(TStringList, FileErrors) {
  QTemporaryDir dir;
  // The directory "none" does not exist, so both opening and creating fail, and each message names
  // the full path.
  const std::string missing = dir.path().toStdString() + "/none/x.lst";
  TStringList list;
  try {
    list.LoadFromFile(missing);
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file " + missing);
  }
  try {
    list.SaveToFile(missing);
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file " + missing);
  }
  // A full disk refuses the bytes half way: the old file stays as it was, and no part-written
  // file is left beside it.
  const std::string file = dir.path().toStdString() + "/Lorvane.lst";
  SaveTextToFile(file, "old rows\r\n");
  for (int i = 0; i < 100; ++i) list.Add("a row that is long enough");
  // A hundred rows of 25 characters plus CRLF come to 2700 bytes, far past the 64-byte limit, so
  // the write fails midway.
  testsupport::WithFileSizeLimit(64, [&] {
    try {
      list.SaveToFile(file);
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.Message(), "Stream write error");
    }
  });
  EXPECT_EQ(testsupport::ReadAll(file), "old rows\r\n");
  // Hidden files are counted as well, so any file left beside the list would raise the count above
  // one.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

}  // namespace
