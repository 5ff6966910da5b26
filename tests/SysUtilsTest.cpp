#include "platform/SysUtils.h"
#include "tests/NumericLocale.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <string>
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

}  // namespace
