#include "platform/SysUtils.h"
#include "platform/Classes.h"
#include "platform/IniFiles.h"
#include "tests/NumericLocale.h"
#include "tests/TestSupport.h"
#include "tests/Unprivileged.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

TEST(Format, Directives) {
  NumericLocale c("C");
  struct Case {
    std::string got, want;
  };
  const Case cases[] = {
      {Format("The file \"%s\" couldn't be found.", "/p/Lame.exe"),
       "The file \"/p/Lame.exe\" couldn't be found."},
      {Format("Working on file %d of %d: \"%s\"", 1, 3, "a.wav"), "Working on file 1 of 3: \"a.wav\""},
      {Format("Current file:%s, Percent: %d%%", "a.wav", 42), "Current file:a.wav, Percent: 42%"},
      {Format("%d", int64_t(-5000000000)), "-5000000000"},
      {Format("%s", std::string("100% %d")), "100% %d"},  // arguments are not read as formats
      {Format("no directives"), "no directives"},
      {Format("%.2nK", 1.5), "1.50K"},
      {Format("%.2nM", 999.999), "1000.00M"},  // "C" has no thousands separator
      {Format("%.2n", 2.675), "2.67"},         // the binary value lies below the half
      {Format("%.2n", -0.001), "0.00"},
      {Format("%.2n", -1234.5), "-1234.50"},
      {Format("%.0n", 7.6), "8"},
      {Format("%n", 3), "3.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, NumberUsesTheUsersSeparators) {
  NumericLocale de("de_DE.UTF-8");
  if (!de.Ok()) GTEST_SKIP() << "locale de_DE.UTF-8 missing (scripts/setup generates it)";
  EXPECT_EQ(Format("%.2nG", 1234567.891), "1.234.567,89G");
  EXPECT_EQ(Format("%.2n", 999.5), "999,50");
  EXPECT_EQ(Format("%.2n", -1000.0), "-1.000,00");
  EXPECT_EQ(Format("%d", 1000), "1000");  // integers never get separators
}

TEST(Format, BadFormatsRaise) {
  const char* bad[] = {"%s %s", "%d", "%x", "50%", "%.n", "%5d"};
  for (const char* f : bad) EXPECT_THROW(Format(f, "one"), Exception) << f;
  EXPECT_THROW(Format("%d", "text"), Exception);
  EXPECT_THROW(Format("%s", 12), Exception);
  try {
    Format("%q");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Format '%q' invalid or incompatible with argument");
    EXPECT_STREQ(e.what(), e.Message().c_str());
  }
}

TEST(FloatToStr, GeneralFormat) {
  NumericLocale c("C");
  struct Case {
    double v;
    const char* want;
  };
  const Case cases[] = {
      {500.0, "500"},
      {15.5, "15.5"},
      {0.1, "0.1"},
      {-2.25, "-2.25"},
      {0, "0"},
      {22.05, "22.05"},
      {1.0 / 3, "0.333333333333333"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {1.5e20, "1.5E20"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {-1.25e-7, "-1.25E-7"},
      {2.0 / 3 * 1000, "666.666666666667"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToStr(c.v), c.want) << c.v;
}

TEST(FloatToStr, UsesTheLocaleDecimalSeparator) {
  NumericLocale de("de_DE.UTF-8");
  if (!de.Ok()) GTEST_SKIP() << "locale de_DE.UTF-8 missing";
  EXPECT_EQ(DecimalSeparator(), ",");
  EXPECT_EQ(FloatToStr(15.5), "15,5");
  EXPECT_EQ(FloatToStr(1234567.25), "1234567,25");  // no thousands separators
}

TEST(SplitLines, LineEnds) {
  using V = std::vector<std::string>;
  struct Case {
    std::string text;
    V want;
  };
  const Case cases[] = {
      {"", V{}},
      {"a", V{"a"}},
      {"a\rb", V{"a", "b"}},
      {"a\nb", V{"a", "b"}},
      {"a\r\nb", V{"a", "b"}},
      {"a\n\rb", V{"a", "", "b"}},  // LF CR: two breaks
      {"a\r\rb", V{"a", "", "b"}},
      {"a\r\n", V{"a"}},  // a trailing break adds no line
      {"a\n\n", V{"a", ""}},
      {"\r\n", V{""}},
      {" a \t\r\n  ", V{" a \t", "  "}},            // not trimmed
      {std::string("a\nb\0c\nd", 7), V{"a", "b"}},  // the first NUL ends the text
      {std::string("\0a", 2), V{}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitLines(c.text), c.want) << "text: " << c.text;
}

TEST(Trim, BlanksAndControlCharacters) {
  EXPECT_EQ(Trim(" \t\r\n\x01 a b \x1f "), "a b");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(TrimLeft("  a  "), "a  ");
  EXPECT_EQ(TrimRight("  a  "), "  a");
  EXPECT_EQ(Trim("\xc3\xa4"), "\xc3\xa4");  // bytes above 127 are text
}

TEST(StrToIntDef, Forms) {
  struct Case {
    const char* s;
    int32_t want;
  };
  const Case cases[] = {
      {"42", 42},
      {"-42", -42},
      {"+7", 7},
      {"  12", 12},
      {"0x1F", 31},
      {"0X1f", 31},
      {"$ff", 255},
      {"-$10", -16},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"$FFFFFFFF", -1},  // hexadecimal fills all 32 bits
      {"2147483648", -99},
      {"", -99},
      {"12 ", -99},
      {"1a", -99},
      {"word", -99},
      {"0x", -99},
      {"$", -99},
      {"-", -99},
      {"1.5", -99},
      {"\t5", -99},
  };
  for (const Case& c : cases) EXPECT_EQ(StrToIntDef(c.s, -99), c.want) << c.s;
  EXPECT_EQ(StrToInt64Def("5000000000", 0), 5000000000);
  EXPECT_EQ(StrToInt64Def("9223372036854775808", 1), 1);
}

TEST(FormatDuration, HoursMinutesSeconds) {
  const double sec = 1.0 / 86400;
  struct Case {
    double days;
    const char* want;
  };
  const Case cases[] = {
      {0, "0:00:00"},
      {187 * sec, "0:03:07"},
      {(3600 * 9 + 59 * 60 + 59) * sec, "9:59:59"},
      {1.0, "24:00:00"},  // all hours past a day
      {2.5 + 61 * sec, "60:01:01"},
      {59.9996 * sec, "0:01:00"},  // taken to the millisecond first
      {59.4 * sec, "0:00:59"},     // then cut to whole seconds
      {-187 * sec, "0:03:07"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDuration(c.days), c.want) << c.days;
}

TEST(DateTime, NowIsLocalDaysSince1899) {
  // The local wall-clock time read as if it were UTC, counted from 1899-12-30.
  QDateTime local = QDateTime::currentDateTime();
  QDateTime wall(local.date(), local.time(), Qt::UTC);
  QDateTime base(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
  double expected = base.msecsTo(wall) / 86400000.0;
  EXPECT_NEAR(Now(), expected, 5.0 / 86400);
}

TEST(Paths, Parts) {
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
    const char* ext;
    const char* ini;
  };
  const Case cases[] = {
      {"/a/b/Song.WAV", "/a/b/", "Song.WAV", ".WAV", "/a/b/Song.ini"},
      {"/a/b.d/Lorvane", "/a/b.d/", "Lorvane", "", "/a/b.d/Lorvane.ini"},
      {"/a/x.tar.gz", "/a/", "x.tar.gz", ".gz", "/a/x.tar.ini"},
      {"name.", "", "name.", ".", "name.ini"},
      {"/dir/", "/dir/", "", "", "/dir/.ini"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.path), c.dir) << c.path;
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
    EXPECT_EQ(ChangeFileExt(c.path, ".ini"), c.ini) << c.path;
  }
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
  EXPECT_TRUE(SameText("Lame.EXE", "lame.exe"));
  EXPECT_FALSE(SameText("lame.exe", "lame.ex"));
  EXPECT_EQ(UpperCase("-c \xc3\xa4"), "-C \xc3\xa4");
  EXPECT_TRUE(DirectoryExists("/tmp"));
  EXPECT_FALSE(FileExists("/tmp"));  // a folder is no file
  EXPECT_TRUE(FileExists("/proc/self/exe"));
}

TEST(Process, ExeNameAndParams) {
  const std::string real = ExeName();
  EXPECT_EQ(real.front(), '/');
  EXPECT_TRUE(FileExists(real));
  EXPECT_EQ(ParamStr(0), real);
  EXPECT_EQ(ProgramFolder(), ExtractFilePath(real));

  OverrideExeName("/opt/My Tools/Lorvane");
  EXPECT_EQ(ParamStr(0), "/opt/My Tools/Lorvane");
  EXPECT_EQ(ProgramFolder(), "/opt/My Tools/");
  OverrideExeName("");
  EXPECT_EQ(ExeName(), real);

  OverrideParams({"-C", "two"});
  EXPECT_EQ(ParamCount(), 2);
  EXPECT_EQ(ParamStr(1), "-C");
  EXPECT_EQ(ParamStr(2), "two");
  EXPECT_EQ(ParamStr(3), "");
  OverrideParams({}, false);
  EXPECT_GE(ParamCount(), 0);
}

TEST(InOutError, Messages) {
  EXPECT_EQ(InOutErrorMessage(ENOENT), "File not found");
  EXPECT_EQ(InOutErrorMessage(EIO), Format("I/O error %d", EIO));
  try {
    RaiseInOutError(ENOENT);
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, ENOENT);
    EXPECT_EQ(e.Message(), "File not found");
  }
}

// ---- Side files: the settings, the list and the log are written by one rule ----

// Each writer of a side file: it writes the text given as the file's value or line.
struct TSideFileWriter {
  const char* Name;
  std::function<void(const std::string& File, const std::string& Text)> Write;
};

const TSideFileWriter kSideFileWriters[] = {
    {"settings", [](const std::string& file,
                    const std::string& text) { TIniFile(file).WriteString("General", "OutDir", text); }},
    {"list", [](const std::string& file, const std::string& text) { SaveTextToFile(file, text + "\r\n"); }},
    {"log",
     [](const std::string& file, const std::string& text) {
       TStringList log;
       log.Add(text);
       log.SaveToFile(file);
     }},
};

std::string Octal(unsigned mode) {
  char text[16];
  std::snprintf(text, sizeof text, "%04o", mode);
  return text;
}

std::string Mode(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? Octal(st.st_mode & 07777) : "none";
}

// A save keeps the file's permission bits (a private settings file stays private), through a
// link those of the file it leads to, whatever the process's umask would give a new file.
TEST(SideFiles, ASaveKeepsThePermissionBits) {
  QTemporaryDir dir;
  const std::string base = dir.path().toStdString() + "/";
  for (const TSideFileWriter& w : kSideFileWriters) {
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0664}}) {
      for (const bool viaLink : {false, true}) {
        SCOPED_TRACE(std::string(w.Name) + (viaLink ? " through a link" : "") + " mode " + Octal(mode));
        const std::string file = base + w.Name + ".kept", name = viaLink ? base + w.Name + ".link" : file;
        testsupport::WriteAll(file, "[General]\nOutDir=/old/\n");
        ASSERT_EQ(chmod(file.c_str(), mode), 0);
        if (viaLink) {
          ASSERT_EQ(symlink(file.c_str(), name.c_str()), 0);
        }
        w.Write(name, "/new/");
        EXPECT_NE(testsupport::ReadAll(file).find("/new/"), std::string::npos);
        EXPECT_EQ(Mode(file), Octal(mode));
        struct stat st {};
        ASSERT_EQ(lstat(name.c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), viaLink);
        unlink(name.c_str());
        unlink(file.c_str());
      }
    }
  }
}

// What a check in a child found: a failure text, or this when the child could not set up the
// case (a read-only mount refuses the file itself too).
constexpr const char* kCannotSetUp = "cannot set up";

// A folder that takes no new file (a read-only program folder) with writable side files in it:
// each side file is rewritten in place; a write that fails half way (the size limit, which
// binds root too, stands for a full disk) leaves its old bytes. A side file that refuses
// writing stays as it is, also in a folder that would take a new one.
TEST(SideFiles, AFolderThatTakesNoNewFileAndAFileThatRefusesWriting) {
  QTemporaryDir dir;
  const std::string work = dir.path().toStdString(), ro = work + "/ro/";
  ASSERT_EQ(mkdir(ro.c_str(), 0755), 0);
  const std::string old = "[General]\nOutDir=/old/\n";
  for (const TSideFileWriter& w : kSideFileWriters) {
    for (const char* name : {"rewritten", "full"}) {
      testsupport::WriteAll(ro + w.Name + "." + name, old);
      ASSERT_EQ(chmod((ro + w.Name + "." + name).c_str(), 0666), 0);
    }
    testsupport::WriteAll(work + "/" + w.Name + ".readonly", old);
    ASSERT_EQ(chmod((work + "/" + w.Name + ".readonly").c_str(), 0444), 0);
  }
  ASSERT_EQ(chmod(ro.c_str(), 0555), 0);
  const auto run = unprivileged::RunWhereWritesAreDenied(work, ro, [&]() -> std::string {
    if (access(ro.c_str(), W_OK) == 0 || access((ro + "list.full").c_str(), W_OK) != 0) return kCannotSetUp;
    std::string failures;
    const auto refused = [](const std::function<void()>& write) {
      try {
        write();
      } catch (const Exception&) {
        return true;
      }
      return false;
    };
    for (const TSideFileWriter& w : kSideFileWriters) {
      const std::string rewritten = ro + w.Name + ".rewritten", full = ro + w.Name + ".full",
                        readonly = work + "/" + w.Name + ".readonly";
      if (refused([&] { w.Write(rewritten, "/new/"); }) ||
          testsupport::ReadAll(rewritten).find("/new/") == std::string::npos)
        failures += std::string(w.Name) + ": not rewritten in place (\"" + testsupport::ReadAll(rewritten) +
                    "\"); ";
      bool fullRefused = false;
      testsupport::WithFileSizeLimit(old.size() + 8, [&] {
        fullRefused = refused([&] { w.Write(full, std::string(200, 'x')); });
      });
      if (!fullRefused || testsupport::ReadAll(full) != old)
        failures += std::string(w.Name) + ": a failed write left \"" + testsupport::ReadAll(full) + "\"; ";
      if (!refused([&] { w.Write(readonly, "/new/"); }) || testsupport::ReadAll(readonly) != old)
        failures += std::string(w.Name) + ": a read-only file was written; ";
    }
    const QStringList left = QDir(QString::fromStdString(ro)).entryList(QDir::Files | QDir::Hidden);
    if (left.size() != 6) failures += "the folder holds " + left.join(", ").toStdString();
    return failures;
  });
  chmod(ro.c_str(), 0755);
  if (!run.Ran || run.Failure == kCannotSetUp)
    GTEST_SKIP() << (run.Ran ? "only a read-only mount here" : run.SkipReason);
  EXPECT_EQ(run.Failure, "");
}

}  // namespace
