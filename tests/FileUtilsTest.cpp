/*
 * Tests the frontend's file helpers against a fresh temporary folder. It covers size and date
 * texts under chosen locales, the extension test and dialog filter built from the global file
 * types, size, deletion and identity of files, and the reading of M3U and PLS playlists with their
 * size and content limits. Before each test the fixture resets GlobalVars and calls InitFileLists,
 * so FileTypes always starts with its two default entries. Put writes test files into the folder.
 * NumericLocale switches number formatting for one test, and EndsWithin guards reads that could
 * block.
 */
#include "frontend/FileUtils.h"
#include "frontend/ResStr.h"
#include "frontend/globals.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTemporaryDir>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <future>
#include <thread>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Switches LC_NUMERIC for its lifetime and restores the previous setting when destroyed.
class NumericLocale {
 public:
  // The old name is copied into a std::string first, because the pointer setlocale returns may be
  // overwritten by the next setlocale call.
  explicit NumericLocale(const char* name) : FOld(setlocale(LC_NUMERIC, nullptr)) {
    // This is false when the locale is not installed. The caller then skips its test.
    FOk = setlocale(LC_NUMERIC, name) != nullptr;
  }
  // Restores the old setting even when the switch failed, which leaves it unchanged.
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
    // Resetting the globals keeps one test's changes, such as clearing FileTypes, from reaching
    // the next test.
    GlobalVars = TGlobalVars{};
    InitFileLists();
  }
  void TearDown() override { GlobalVars = TGlobalVars{}; }

  std::string Put(const std::string& name, const std::string& data) {
    const std::string path = Folder + name;
    // Binary mode writes "\r\n" and control bytes exactly. The temporary stream is flushed and
    // closed at the end of this statement, so the file is complete before the path is returned.
    std::ofstream(path, std::ios::binary) << data;
    return path;
  }

  // QTemporaryDir removes the folder and its contents when the fixture is destroyed.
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
  // Under de_DE the decimal separator is "," and thousands are grouped with ".". Sizes are divided
  // by 1000 only when they lie above one unit. For example, 999999999 is above one M and becomes
  // 999.999999M, which rounds to "1.000,00M" rather than moving up to G. 5000000000000 needs more
  // than 32 bits and stays in G, the largest unit.
  const Case cases[] = {
      {0, "0"},
      {1000, "1000"},  // not above one unit
      {1001, "1,00K"},
      {1000000, "1.000,00K"},  // exactly one M is still shown in K
      {1000001, "1,00M"},
      {999999999, "1.000,00M"},
      {1500000000, "1,50G"},
      {5000000000000, "5.000,00G"},  // 64 bits
      {-1, "-1"},                    // a size that could not be read
  };
  for (const Case& c : cases) EXPECT_EQ(FileSizeText(c.size), c.text) << c.size;
}

// The C locale has no thousands separator and uses "." for decimals.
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
  // An extension counts as supported when it occurs, ignoring case, inside the patterns text. That
  // is why ".", ".w", "wav" without a dot, and the ";" between patterns all pass. ".wave" and
  // ".mp3" do not occur there, and the empty text is refused.
  const Case cases[] = {
      {".", true},    {".w", true},    {".wa", true},    {".wav", true}, {".WAV", true}, {".Wav", true},
      {".m3u", true}, {".pls", true},  {".PLS", true},   {";", true},  // the patterns' separator
      {"", false},    {".mp3", false}, {".wave", false}, {"wav", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSupportedExtension(c.ext), c.accepted) << c.ext;

  // With no file types, nothing matches. The fixture's reset restores the list for later tests.
  GlobalVars.FileTypes.Clear();
  EXPECT_FALSE(IsSupportedExtension(".wav"));
}

TEST_F(FileUtils, EncoderTypesAndDialogFilter) {
  ASSERT_EQ(GlobalVars.FileTypes.Count(), 2);
  // Each entry is "label=patterns".
  EXPECT_EQ(GlobalVars.FileTypes[0], "Wave Files (*.wav)=*.wav");
  EXPECT_EQ(GlobalVars.FileTypes[1], "Playlists (*.m3u;*.pls)=*.m3u;*.pls");
  std::string filter = "old";
  // BuildDialogFilter replaces the old content with label|patterns pairs joined by "|" and appends
  // an "All Files|*.*" pair.
  BuildDialogFilter(GlobalVars.FileTypes, filter);
  EXPECT_EQ(filter, "Wave Files (*.wav)|*.wav|Playlists (*.m3u;*.pls)|*.m3u;*.pls|All Files|*.*");
  // The count stays at 2 rather than 4.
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
  // truncate extends the empty file to 3 GiB (3221225472 bytes) without writing data. That is
  // above the largest signed 32-bit value, 2147483647.
  ASSERT_EQ(truncate(big.c_str(), 3LL << 30), 0);
  EXPECT_EQ(GetFileSizeByName(big), 3LL << 30);
  EXPECT_GE(GetFileSizeByName(Folder), 0);  // folders are entries too
}

// Only an existing, empty, regular file is deleted and reported true. A missing file, a file with
// content and an empty folder all give false and stay as they were.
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

// Which file a name gives: links lead to their file, and an inode number alone names no file,
// as every file system numbers its own files (an output on another mount may have a source's
// number).
TEST_F(FileUtils, SameFileIsTheSameDeviceAndInode) {
  const std::string a = Put("a.wav", "a"), hard = Folder + "hard.wav", soft = Folder + "soft.wav";
  ASSERT_EQ(link(a.c_str(), hard.c_str()), 0);
  ASSERT_EQ(symlink(a.c_str(), soft.c_str()), 0);
  // The stamp records device and inode. Links are followed, so the symbolic link stamps the
  // target.
  const TFileStamp A = FileStamp(a);
  ASSERT_TRUE(A.Exists);
  TFileStamp onAnotherDevice = A;
  // Flipping one bit of the device keeps the inode number but must no longer count as the same
  // file.
  onAnotherDevice.Dev ^= 1;
  const struct {
    const char* what;
    TFileStamp stamp;
    bool same;
  } cases[] = {
      {"the file itself", FileStamp(a), true},
      {"a hard link", FileStamp(hard), true},
      {"a symbolic link", FileStamp(soft), true},
      {"another file", FileStamp(Put("b.wav", "b")), false},
      {"its inode number on another device", onAnotherDevice, false},
      {"a missing file", FileStamp(Folder + "missing.wav"), false},
      {"a folder", FileStamp(Folder), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.same, SameFile(A, c.stamp)) << c.what;
    // Both argument orders are checked, so SameFile must be symmetric.
    EXPECT_EQ(c.same, SameFile(c.stamp, A)) << c.what;
  }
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
  // -1 lets mktime decide whether daylight saving applies on that date.
  local.tm_isdst = -1;
  const time_t t = mktime(&local);
  // Sets both the access and modification times to t.
  const struct timeval times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(utimes(file.c_str(), times), 0);
  // The file date keeps only even seconds, so second 31 becomes 30, that is t - 1. UnixToDateTime
  // turns seconds since 1970 into the date value GetFileDateTime returns.
  const double expected = UnixToDateTime(static_cast<double>(t - 1));
  EXPECT_NEAR(GetFileDateTime(file), expected, 1e-9);
}

TEST_F(FileUtils, DateTextReadsBackInTheUsersFormats) {
  const double date = 44354.0 + (13 * 3600 + 45 * 60 + 30) / 86400.0;  // 2021-06-07 13:45:30
  struct Case {
    const char* locale;
    const char* text;  // the locale's short date, a blank, its short time
  };
  const Case cases[] = {
      {"de_DE", "07.06.21 13:45"},
      {"en_US", "6/7/21 1:45 PM"},
      {"C", "7 Jun 2021 13:45:30"},
  };
  for (const Case& c : cases) {
    // The default QLocale decides the short date and time formats that FileDateText writes and
    // FileDateTextValue reads.
    QLocale::setDefault(QLocale(c.locale));
    const std::string text = FileDateText(date);
    EXPECT_EQ(text, c.text) << c.locale;
    // Read back: as far as the text shows the time (minutes, or seconds).
    const double back = FileDateTextValue(text);
    // The de_DE and en_US texts drop the seconds, so the value read back may lie up to one minute
    // before the date, but never after it.
    EXPECT_GT(back, date - 60.0 / 86400) << c.locale << " " << text;
    EXPECT_LE(back, date + 1e-9) << c.locale << " " << text;
  }
  // Restores the system locale so later tests format as usual.
  QLocale::setDefault(QLocale::system());
  // Text that holds no date reads back as 0.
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
      {"comments and directives",
       "#EXTM3U\r\n#EXTINF:123,Artist - Title\r\na.wav\r\n  # indented comment\r\n",
       {"~a.wav"}},
      {"indented", "   \ta.wav\r\n", {"~a.wav"}},
      {"trailing blanks stay", "a.wav \t\r\n", {"~a.wav \t"}},
      {"blank lines", "\r\n\r\na.wav\r\n\r\n", {"~a.wav"}},
      {"ctrl-z ends",
       "a.wav\r\n\x1a"
       "b.wav\r\n",
       {"~a.wav"}},
      {"ctrl-z inside a line", "a.wav\x1a\r\nb.wav\r\n", {"~a.wav"}},
      {"lone LF ends lines", "a.wav\nb.wav\n/abs/c.wav", {"~a.wav", "~b.wav", "/abs/c.wav"}},
      {"CR alone", "a.wav\rb.wav", {"~a.wav", "~b.wav"}},
      {"web address", "http://example.com/a.wav\r\n", {"~http://example.com/a.wav"}},
      {"no line end at the end", "a.wav", {"~a.wav"}},
      {"empty", "", {}},
      // Local files as the common players write them.
      {"extended, CR LF, file URIs",
       "#EXTM3U\r\n#EXTINF:215,Artist - Title\r\nfile:///music/My%20Song.wav\r\n"
       "#EXTINF:-1,Other\r\nfile://localhost/music/caf%E9.wav\r\n",
       {"/music/My Song.wav", "/music/caf\xE9.wav"}},
      {"extended, LF, URIs beside paths",
       "#EXTM3U\n#EXTINF:1,A\nFILE:///x/a.wav\nrel.wav\n  file:///x/b%2Cc.wav \n",
       {"/x/a.wav", "~rel.wav", "/x/b,c.wav"}},
      {"other hosts and schemes as before",
       "file://otherhost/a.wav\r\nsmb://srv/a.wav\r\nfile:///bad%zz.wav\r\n",
       {"~file://otherhost/a.wav", "~smb://srv/a.wav", "~file:///bad%zz.wav"}},
      {"a line of 1 MB",
       std::string(1 << 20, 'x') + ".wav\r\nb.wav\r\n",
       {"~" + std::string(1 << 20, 'x') + ".wav", "~b.wav"}},
  };
  for (const Case& c : cases) {
    // Each case overwrites the same file.
    const std::string list = Put("mix.m3u", c.content);
    // The reader appends each entry after a "\r\n" and keeps what the text already held, so the
    // preset "before" must survive.
    std::string text = "before";
    ReadM3UPlaylist(list, text);
    std::string expected = "before";
    for (std::string e : c.entries) {
      // Relative entries come back as the playlist's folder joined with the entry, unnormalised,
      // so "../e.wav" keeps its "..".
      if (e[0] == '~') e = Folder + e.substr(1);
      expected += "\r\n" + e;
    }
    EXPECT_EQ(text, expected) << c.name;
  }
}

TEST_F(FileUtils, M3UThatCannotBeOpenedRaisesTheInputOutputError) {
  std::string text;
  try {
    // The text must stay empty when the file cannot be opened.
    ReadM3UPlaylist(Folder + "missing.m3u", text);
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), "File not found");
  }
  EXPECT_EQ(text, "");
  // A folder opens but cannot be read.
  EXPECT_THROW(ReadM3UPlaylist(Folder, text), EInOutError);
}

// Only File1 to FileN are read, where N is NumberOfEntries, and they come out in number order
// wherever they stand. Empty values, File0 and zero-padded numbers give nothing. Key and section
// names ignore case, and the count may be written in hexadecimal.
TEST_F(FileUtils, PLSEntriesByNumberUpToNumberOfEntries) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"count 2, File2 empty, File3 beyond",
       "[playlist]\nNumberOfEntries=2\nFile1=a.wav\nFile2=\nFile3=c.wav\n",
       {"~a.wav"}},
      {"no NumberOfEntries", "[playlist]\nFile1=a.wav\n", {}},
      {"count 0", "[playlist]\nNumberOfEntries=0\nFile1=a.wav\n", {}},
      {"count not a number", "[playlist]\nNumberOfEntries=two\nFile1=a.wav\n", {}},
      {"hexadecimal count", "[playlist]\nNumberOfEntries=0x2\nFile1=a.wav\nFile2=b.wav\n", {"~a.wav", "~b.wav"}},
      {"absolute entries, case of names",
       "[Playlist]\nnumberofentries=2\nfile1=/x/a.wav\nFILE2=sub/b.wav\n",
       {"/x/a.wav", "~sub/b.wav"}},
      {"entry 0 and leading zeros unread", "[playlist]\nNumberOfEntries=1\nFile0=z.wav\nFile01=y.wav\n", {}},
      {"missing section", "[other]\nNumberOfEntries=1\nFile1=a.wav\n", {}},
      {"in the order of the numbers",
       "[playlist]\nFile10=j.wav\nFile2=b.wav\nNumberOfEntries=10\nFile1=a.wav\n",
       {"~a.wav", "~b.wav", "~j.wav"}},
      // As the common players write them: titles, lengths, a version, CR LF, local file URIs.
      {"player's playlist",
       "[playlist]\r\nFile1=file:///music/My%20Song.wav\r\nTitle1=Artist - Title\r\nLength1=215\r\n"
       "File2=file://localhost/music/caf%E9.wav\r\nTitle2=Caf\xC3\xA9\r\nLength2=-1\r\n"
       "File3=file://otherhost/x.wav\r\nFile4=http://radio.example/stream\r\nFile5=rel.wav\r\n"
       "NumberOfEntries=5\r\nVersion=2\r\n",
       {"/music/My Song.wav", "/music/caf\xE9.wav", "~file://otherhost/x.wav", "~http://radio.example/stream",
        "~rel.wav"}},
      {"a line of 1 MB",
       "[playlist]\nNumberOfEntries=1\nFile1=" + std::string(1 << 20, 'x') + ".wav\n",
       {"~" + std::string(1 << 20, 'x') + ".wav"}},
  };
  for (const Case& c : cases) {
    const std::string list = Put("mix.pls", c.content);
    std::string text;
    ReadPLSPlaylist(list, text);
    // Unlike the M3U case, the text starts empty, but entries are appended in the same "\r\n"
    // form.
    std::string expected;
    for (std::string e : c.entries) {
      if (e[0] == '~') e = Folder + e.substr(1);
      expected += "\r\n" + e;
    }
    EXPECT_EQ(text, expected) << c.name;
  }
  std::string text;
  // A missing .pls gives no entries and, unlike a missing .m3u, no error.
  EXPECT_NO_THROW(ReadPLSPlaylist(Folder + "missing.pls", text));
  EXPECT_EQ(text, "");
}

// Runs `work` and waits for it generously; work that does not end fails the whole program,
// as no thread can be stopped from outside.
void EndsWithin(int seconds, const std::function<void()>& work, const char* what) {
  std::promise<void> done;
  std::future<void> ended = done.get_future();
  // The thread captures work and done by reference, and this function returns normally only after
  // the work has signalled completion.
  std::thread([&work, &done] {
    work();
    done.set_value();
  }).detach();
  if (ended.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
    std::fprintf(stderr, "FAILED: %s has not ended after %d s\n", what, seconds);
    std::fflush(stderr);
    // _Exit ends the process at once, running no destructors or exit handlers, because the blocked
    // thread cannot be stopped.
    std::_Exit(1);
  }
}

TEST_F(FileUtils, PLSCountThatTheFileDoesNotHoldCostsNothing) {
  // The counts are the largest signed 32-bit value, in decimal and in hex, and a count just large
  // enough to take in File99999999.
  for (const char* count : {"2147483647", "0x7FFFFFFF", "100000000"}) {
    const std::string list = Put("huge.pls", std::string("[playlist]\nNumberOfEntries=") + count +
                                                 "\nFile2=b.wav\nFile1=a.wav\nFile99999999=z.wav\n");
    std::string text;
    EndsWithin(
        60, [&] { ReadPLSPlaylist(list, text); }, "reading a .pls that claims many entries");
    // Only the entries the file holds appear, in number order, and the read must end within 60
    // seconds.
    EXPECT_EQ(text, "\r\n" + Folder + "a.wav\r\n" + Folder + "b.wav\r\n" + Folder + "z.wav") << count;
  }
}

TEST_F(FileUtils, PlaylistsTooLargeOrNotTextAreRefusedUnread) {
  // "a.wav\r\n" is 7 bytes, so this content is exactly kMaxPlaylistSize bytes long, and one more
  // blank makes it a byte too large.
  const std::string fits = "a.wav\r\n" + std::string(kMaxPlaylistSize - 7, ' ');
  const std::string pls = "[playlist]\nNumberOfEntries=1\nFile1=a.wav\n";
  struct Case {
    const char* name;
    std::string content;
    const char* refusal;  // the text's format, or nullptr when the playlist is read
  };
  const Case cases[] = {
      {"fits.m3u", fits, nullptr},
      {"large.m3u", fits + " ", SPlaylistTooLarge},
      {"fits.pls", pls + std::string(kMaxPlaylistSize - pls.size(), '\n'), nullptr},
      {"large.pls", pls + std::string(kMaxPlaylistSize - pls.size() + 1, '\n'), SPlaylistTooLarge},
      {"binary.m3u", std::string("a.wav\r\n\0\x01\xff", 10), SPlaylistNotText},
      {"binary.pls", pls + std::string("\0\x02", 2), SPlaylistNotText},
  };
  for (const Case& c : cases) {
    const std::string list = Put(c.name, c.content);
    // The reader is chosen by the file's extension.
    const bool m3u = ExtractFileExt(list) == ".m3u";
    std::string text;
    try {
      m3u ? ReadM3UPlaylist(list, text) : ReadPLSPlaylist(list, text);
      EXPECT_EQ(c.refusal, nullptr) << c.name << ": read";
      // A read playlist must begin with its first entry, a.wav in the temporary folder.
      EXPECT_EQ(text.substr(0, 2 + Folder.size() + 5), "\r\n" + Folder + "a.wav") << c.name;
    } catch (const Exception& e) {
      ASSERT_NE(c.refusal, nullptr) << c.name << ": " << e.what();
      // The too-large message takes the path and the limit in MiB (kMaxPlaylistSize shifted right
      // by 20). The not-text message takes only the path.
      const std::string want = c.refusal == SPlaylistTooLarge
                                   ? Format(c.refusal, list, static_cast<int>(kMaxPlaylistSize >> 20))
                                   : Format(c.refusal, list);
      EXPECT_EQ(e.Message(), want) << c.name;
      // A refused playlist adds nothing to the text.
      EXPECT_EQ(text, "") << c.name;
    }
  }
  // An endless stream and a pipe that nobody writes are no playlists; neither keeps the reader.
  ASSERT_EQ(symlink("/dev/zero", (Folder + "zero.m3u").c_str()), 0);
  // /dev/zero, reached through a link named like a playlist, yields zero bytes without end. A FIFO
  // with no writer has no data to give. Both must be refused as not text, within 60 seconds.
  ASSERT_EQ(mkfifo((Folder + "pipe.pls").c_str(), 0644), 0);
  for (const std::string& list : {Folder + "zero.m3u", Folder + "pipe.pls"}) {
    std::string text;
    EndsWithin(
        60,
        [&] {
          try {
            ExtractFileExt(list) == ".m3u" ? ReadM3UPlaylist(list, text) : ReadPLSPlaylist(list, text);
            ADD_FAILURE() << list << ": read";
          } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), Format(SPlaylistNotText, list));
          }
        },
        "reading a device or a pipe as a playlist");
  }
}

}  // namespace
