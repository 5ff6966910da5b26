#include "frontend/FileUtils.h"
#include "frontend/globals.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTemporaryDir>

#include <clocale>
#include <ctime>
#include <fstream>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

class NumericLocale {
 public:
  explicit NumericLocale(const char* name) : FOld(setlocale(LC_NUMERIC, nullptr)) {
    FOk = setlocale(LC_NUMERIC, name) != nullptr;
  }
  ~NumericLocale() { setlocale(LC_NUMERIC, FOld.c_str()); }
  bool Ok() const { return FOk; }

 private:
  std::string FOld;
  bool FOk;
};

class FileUtils : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    Folder = FDir.path().toStdString() + "/";
    GlobalVars = TGlobalVars{};
    InitFileLists();
  }
  void TearDown() override { GlobalVars = TGlobalVars{}; }

  std::string Put(const std::string& name, const std::string& data) {
    const std::string path = Folder + name;
    std::ofstream(path, std::ios::binary) << data;
    return path;
  }

  QTemporaryDir FDir;
  std::string Folder;
};

TEST_F(FileUtils, SizeTextUsesUnitsOfThousandAndTheUsersSeparators) {
  NumericLocale de("de_DE.UTF-8");
  if (!de.Ok()) GTEST_SKIP() << "locale de_DE.UTF-8 missing (scripts/setup generates it)";
  struct Case {
    int64_t size;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"},
      {1000, "1000"},            // not above one unit
      {1001, "1,00K"},
      {1000000, "1.000,00K"},    // exactly one M is still shown in K
      {1000001, "1,00M"},
      {999999999, "1.000,00M"},
      {1500000000, "1,50G"},
      {5000000000000, "5.000,00G"},  // 64 bits
      {-1, "-1"},                // a size that could not be read
  };
  for (const Case& c : cases) EXPECT_EQ(FileSizeText(c.size), c.text) << c.size;
}

TEST_F(FileUtils, SizeTextWithoutThousandsSeparator) {
  NumericLocale c("C");
  EXPECT_EQ(FileSizeText(1000000), "1000.00K");
  EXPECT_EQ(FileSizeText(1001), "1.00K");
}

TEST_F(FileUtils, ExtensionTestIsASubstringTestAgainstThePatterns) {
  struct Case {
    const char* ext;
    bool accepted;
  };
  const Case cases[] = {
      {".", true}, {".w", true}, {".wa", true}, {".wav", true}, {".WAV", true}, {".Wav", true},
      {".m3u", true}, {".pls", true}, {".PLS", true}, {";", true},  // the patterns' separator
      {"", false}, {".mp3", false}, {".wave", false}, {"wav", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSupportedExtension(c.ext), c.accepted) << c.ext;

  GlobalVars.FileTypes.Clear();
  EXPECT_FALSE(IsSupportedExtension(".wav"));
}

TEST_F(FileUtils, EncoderTypesAndDialogFilter) {
  ASSERT_EQ(GlobalVars.FileTypes.Count(), 2);
  EXPECT_EQ(GlobalVars.FileTypes[0], "Wave Files (*.wav)=*.wav");
  EXPECT_EQ(GlobalVars.FileTypes[1], "Playlists (*.m3u;*.pls)=*.m3u;*.pls");
  std::string filter = "old";
  BuildDialogFilter(GlobalVars.FileTypes, filter);
  EXPECT_EQ(filter, "Wave Files (*.wav)|*.wav|Playlists (*.m3u;*.pls)|*.m3u;*.pls|All Files|*.*");
  InitFileLists();  // empties first
  EXPECT_EQ(GlobalVars.FileTypes.Count(), 2);
}

TEST_F(FileUtils, SizeByNameIsSixtyFourBitAndMinusOneWhenMissing) {
  EXPECT_EQ(GetFileSizeByName(Folder + "missing.wav"), -1);
  EXPECT_EQ(GetFileSizeByName(""), -1);
  EXPECT_EQ(GetFileSizeByName(Put("empty.wav", "")), 0);
  EXPECT_EQ(GetFileSizeByName(Put("five.wav", "12345")), 5);
  // A sparse file of 3 GiB: the full size, not its low 32 bits.
  const std::string big = Put("big.wav", "");
  ASSERT_EQ(truncate(big.c_str(), 3LL << 30), 0);
  EXPECT_EQ(GetFileSizeByName(big), 3LL << 30);
  EXPECT_GE(GetFileSizeByName(Folder), 0);  // folders are entries too
}

TEST_F(FileUtils, DeleteIfEmptyTouchesOnlyEmptyFiles) {
  EXPECT_FALSE(DeleteIfEmpty(Folder + "missing.mp3"));
  const std::string one = Put("one.mp3", "x");
  EXPECT_FALSE(DeleteIfEmpty(one));
  EXPECT_TRUE(FileExists(one));
  const std::string empty = Put("empty.mp3", "");
  EXPECT_TRUE(DeleteIfEmpty(empty));
  EXPECT_FALSE(FileExists(empty));
  ASSERT_EQ(mkdir((Folder + "emptydir").c_str(), 0755), 0);
  EXPECT_FALSE(DeleteIfEmpty(Folder + "emptydir"));
  EXPECT_TRUE(DirectoryExists(Folder + "emptydir"));
}

TEST_F(FileUtils, FileDateIsLocalTimeAtTwoSeconds) {
  const std::string file = Put("dated.wav", "x");
  struct tm local {};
  local.tm_year = 2021 - 1900;
  local.tm_mon = 5;
  local.tm_mday = 7;
  local.tm_hour = 13;
  local.tm_min = 45;
  local.tm_sec = 31;  // odd: the date keeps 30
  local.tm_isdst = -1;
  const time_t t = mktime(&local);
  const struct timeval times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(utimes(file.c_str(), times), 0);
  const double expected = UnixToDateTime(static_cast<double>(t - 1));
  EXPECT_NEAR(GetFileDateTime(file), expected, 1e-9);
}

TEST_F(FileUtils, DateTextReadsBackInTheUsersFormats) {
  const double date = 44354.0 + (13 * 3600 + 45 * 60 + 30) / 86400.0;  // 2021-06-07 13:45:30
  for (const char* name : {"de_DE", "en_US", "C"}) {
    QLocale::setDefault(QLocale(name));
    const std::string text = FileDateText(date);
    const QLocale l;
    const std::string expected =
        l.toString(QDateTime(QDate(2021, 6, 7), QTime(13, 45, 30)),
                   l.dateFormat(QLocale::ShortFormat) + " " + l.timeFormat(QLocale::ShortFormat))
            .toStdString();
    EXPECT_EQ(text, expected) << name;
    // Read back: as far as the text shows the time (minutes, or seconds).
    const double back = FileDateTextValue(text);
    EXPECT_GT(back, date - 60.0 / 86400) << name << " " << text;
    EXPECT_LE(back, date + 1e-9) << name << " " << text;
  }
  QLocale::setDefault(QLocale::system());
  EXPECT_EQ(FileDateTextValue("no date"), 0);
}

// ---- Playlists ----

TEST_F(FileUtils, M3UEntriesResolveAgainstThePlaylistsFolder) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> entries;  // "~" stands for the playlist's folder
  };
  const Case cases[] = {
      {"relative", "a.wav\r\nsub/b.wav\r\n", {"~a.wav", "~sub/b.wav"}},
      {"absolute", "/music/c.wav\r\n", {"/music/c.wav"}},
      {"not normalised", "../e.wav\r\n", {"~../e.wav"}},
      {"comments and directives", "#EXTM3U\r\n#EXTINF:123,Artist - Title\r\na.wav\r\n  # indented comment\r\n",
       {"~a.wav"}},
      {"indented", "   \ta.wav\r\n", {"~a.wav"}},
      {"trailing blanks stay", "a.wav \t\r\n", {"~a.wav \t"}},
      {"blank lines", "\r\n\r\na.wav\r\n\r\n", {"~a.wav"}},
      {"ctrl-z ends", "a.wav\r\n\x1a" "b.wav\r\n", {"~a.wav"}},
      {"ctrl-z inside a line", "a.wav\x1a\r\nb.wav\r\n", {"~a.wav"}},
      {"lone LF ends lines", "a.wav\nb.wav\n/abs/c.wav", {"~a.wav", "~b.wav", "/abs/c.wav"}},
      {"CR alone", "a.wav\rb.wav", {"~a.wav", "~b.wav"}},
      {"web address", "http://example.com/a.wav\r\n", {"~http://example.com/a.wav"}},
      {"no line end at the end", "a.wav", {"~a.wav"}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    const std::string list = Put("mix.m3u", c.content);
    std::string text = "before";
    ReadM3UPlaylist(list, text);
    std::string expected = "before";
    for (std::string e : c.entries) {
      if (e[0] == '~') e = Folder + e.substr(1);
      expected += "\r\n" + e;
    }
    EXPECT_EQ(text, expected) << c.name;
  }
}

TEST_F(FileUtils, M3UThatCannotBeOpenedRaisesTheInputOutputError) {
  std::string text;
  try {
    ReadM3UPlaylist(Folder + "missing.m3u", text);
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), "File not found");
  }
  EXPECT_EQ(text, "");
  // A folder opens but cannot be read.
  EXPECT_THROW(ReadM3UPlaylist(Folder, text), EInOutError);
}

TEST_F(FileUtils, PLSEntriesByNumberUpToNumberOfEntries) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"count 2, File2 empty, File3 beyond",
       "[playlist]\nNumberOfEntries=2\nFile1=a.wav\nFile2=\nFile3=c.wav\n", {"~a.wav"}},
      {"no NumberOfEntries", "[playlist]\nFile1=a.wav\n", {}},
      {"count 0", "[playlist]\nNumberOfEntries=0\nFile1=a.wav\n", {}},
      {"count not a number", "[playlist]\nNumberOfEntries=two\nFile1=a.wav\n", {}},
      {"hexadecimal count", "[playlist]\nNumberOfEntries=0x2\nFile1=a.wav\nFile2=b.wav\n", {"~a.wav", "~b.wav"}},
      {"absolute entries, case of names", "[Playlist]\nnumberofentries=2\nfile1=/x/a.wav\nFILE2=sub/b.wav\n",
       {"/x/a.wav", "~sub/b.wav"}},
      {"entry 0 and leading zeros unread", "[playlist]\nNumberOfEntries=1\nFile0=z.wav\nFile01=y.wav\n", {}},
      {"missing section", "[other]\nNumberOfEntries=1\nFile1=a.wav\n", {}},
  };
  for (const Case& c : cases) {
    const std::string list = Put("mix.pls", c.content);
    std::string text;
    ReadPLSPlaylist(list, text);
    std::string expected;
    for (std::string e : c.entries) {
      if (e[0] == '~') e = Folder + e.substr(1);
      expected += "\r\n" + e;
    }
    EXPECT_EQ(text, expected) << c.name;
  }
  std::string text;
  EXPECT_NO_THROW(ReadPLSPlaylist(Folder + "missing.pls", text));
  EXPECT_EQ(text, "");
}

}  // namespace
