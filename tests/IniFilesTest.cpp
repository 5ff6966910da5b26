#include "platform/IniFiles.h"
#include "platform/SysUtils.h"
#include "tests/TestSupport.h"
#include "tests/Unprivileged.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class IniFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(FDir.isValid()); }

  std::string Path(const std::string& name) const { return FDir.path().toStdString() + "/" + name; }

  static void Put(const std::string& file, const std::string& text) { testsupport::WriteAll(file, text); }
  static std::string Get(const std::string& file) { return testsupport::ReadAll(file); }

  QTemporaryDir FDir;
};

TEST_F(IniFiles, ValuesAsWrittenAndRead) {
  TIniFile ini(Path("a.ini"));
  ini.WriteString("General", "OutDir", "/music/out/");
  ini.WriteString("General", "Empty", "");
  ini.WriteInteger("Form", "x", -50);
  ini.WriteBool("Form", "maximized", true);
  ini.WriteBool("Form", "other", false);
  const std::string text = Get(Path("a.ini"));
  for (const char* line : {"[General]\n", "OutDir=/music/out/\n", "Empty=\n", "[Form]\n", "x=-50\n",
                           "maximized=1\n", "other=0\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  EXPECT_EQ(ini.ReadString("General", "OutDir", "d"), "/music/out/");
  EXPECT_EQ(ini.ReadString("General", "Empty", "d"), "");  // present but empty is no default
  EXPECT_EQ(ini.ReadInteger("Form", "x", 0), -50);
}

TEST_F(IniFiles, NumbersAndBooleansRead) {
  Put(Path("a.ini"),
      "[S]\nd=42\nneg=-1\nhex=0x1F\ndollar=$10\ntwo=2\nzero=0\nword=yes\nempty=\nhalf=1.5\nspaced=  7  \n");
  TIniFile ini(Path("a.ini"));
  struct Case {
    const char* key;
    int32_t integer;  // read with default -99
    bool boolTrueDefault, boolFalseDefault;
  };
  const Case cases[] = {
      {"d", 42, true, true},      {"neg", -1, true, true},       {"hex", 31, true, true},
      {"dollar", 16, true, true}, {"two", 2, true, true},        {"zero", 0, false, false},
      {"word", -99, true, false}, {"empty", -99, true, false},   {"half", -99, true, false},
      {"spaced", 7, true, true},  {"missing", -99, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ini.ReadInteger("S", c.key, -99), c.integer) << c.key;
    EXPECT_EQ(ini.ReadBool("S", c.key, true), c.boolTrueDefault) << c.key;
    EXPECT_EQ(ini.ReadBool("S", c.key, false), c.boolFalseDefault) << c.key;
  }
}

TEST_F(IniFiles, MissingFileAndSectionGiveDefaults) {
  TIniFile none(Path("none.ini"));
  EXPECT_EQ(none.ReadString("General", "OutDir", "def"), "def");
  EXPECT_EQ(none.ReadInteger("Form", "x", 194), 194);
  EXPECT_FALSE(none.SectionExists("General"));
  none.EraseSection("Files");  // nothing to erase: no file appears
  EXPECT_FALSE(FileExists(Path("none.ini")));

  Put(Path("a.ini"), "[General]\nOutDir=x\n");
  TIniFile ini(Path("a.ini"));
  EXPECT_EQ(ini.ReadString("System", "LastOpenDir", ""), "");
  EXPECT_EQ(ini.ReadString("General", "tmpOutDir", "keep"), "keep");
}

TEST_F(IniFiles, NamesMatchWithoutRegardToCase) {
  Put(Path("a.ini"), "[General]\nOutDir=old\nDelete=1\n[Other]\nk=v\n");
  TIniFile ini(Path("a.ini"));
  EXPECT_EQ(ini.ReadString("GENERAL", "outdir", ""), "old");
  ini.WriteString("general", "OUTDIR", "new");
  EXPECT_EQ(ini.ReadString("General", "OutDir", ""), "new");
  // Replaced in place: one key, still first in its section, written name kept.
  EXPECT_EQ(Get(Path("a.ini")).find("OutDir=new\nDelete=1\n") != std::string::npos, true) << Get(Path("a.ini"));
  EXPECT_EQ(Get(Path("a.ini")).find("OUTDIR"), std::string::npos);
  EXPECT_TRUE(ini.ValueExists("general", "delete"));
  EXPECT_TRUE(ini.SectionExists("OTHER"));
}

TEST_F(IniFiles, HandEditedFileKeepsItsRest) {
  const std::string original =
      "; Settings of Lorvane\r\n"
      "\r\n"
      "[General]\r\n"
      "; where the MP3 files go\r\n"
      "OutDir=/old/\r\n"
      "Delete=0\r\n"
      "\r\n"
      "[Mine]\r\n"
      "# my own notes\r\n"
      "Colour=blue\r\n"
      "Quoted=\"a b\"\r\n"
      "; closing remark\r\n";
  Put(Path("a.ini"), original);
  TIniFile ini(Path("a.ini"));
  ini.WriteString("General", "OutDir", "/new/");
  ini.WriteBool("General", "PlaySound", true);
  ini.WriteInteger("Form", "x", 5);
  const std::string text = Get(Path("a.ini"));
  const char* kept[] = {"; Settings of Lorvane", "; where the MP3 files go", "# my own notes",
                        "Colour=blue",           "Quoted=\"a b\"",           "; closing remark"};
  for (const char* k : kept) EXPECT_NE(text.find(k), std::string::npos) << k << " in\n" << text;
  // Order: the sections stay where they were, a new section comes after them.
  size_t general = text.find("[General]"), mine = text.find("[Mine]"), form = text.find("[Form]");
  EXPECT_LT(general, mine);
  EXPECT_LT(mine, form);
  EXPECT_LT(text.find("; where the MP3 files go"), text.find("OutDir=/new/"));
  EXPECT_LT(text.find("Delete=0"), text.find("PlaySound=1"));  // new key after the old ones
  EXPECT_LT(text.find("PlaySound=1"), mine);
  EXPECT_EQ(ini.ReadString("Mine", "Quoted", ""), "\"a b\"");  // strings as they are
  // A second write keeps the closing remark once.
  ini.WriteInteger("Form", "y", 6);
  const std::string again = Get(Path("a.ini"));
  EXPECT_EQ(again.find("; closing remark"), again.rfind("; closing remark"));
}

TEST_F(IniFiles, SectionsListedAndErased) {
  Put(Path("a.ini"), "[General]\nOutDir=x\n[Files]\n2=/b.wav\n1=/a.wav\n5=/e.wav\n[Form]\nx=1\n");
  TIniFile ini(Path("a.ini"));
  TStringList keys;
  ini.ReadSection("files", keys);
  EXPECT_EQ(keys.Lines(), (std::vector<std::string>{"2", "1", "5"}));  // file order
  TStringList values;
  ini.ReadSectionValues("Files", values);
  EXPECT_EQ(values.Values("1"), "/a.wav");
  TStringList sections;
  ini.ReadSections(sections);
  EXPECT_EQ(sections.Lines(), (std::vector<std::string>{"General", "Files", "Form"}));

  ini.EraseSection("FILES");
  EXPECT_FALSE(ini.SectionExists("Files"));
  EXPECT_EQ(ini.ReadString("Files", "1", "gone"), "gone");
  EXPECT_EQ(ini.ReadString("General", "OutDir", ""), "x");
  EXPECT_EQ(ini.ReadInteger("Form", "x", 0), 1);
  ini.DeleteKey("Form", "x");
  EXPECT_FALSE(ini.ValueExists("Form", "x"));
}

TEST_F(IniFiles, DuplicateKeysReadTheFirst) {
  Put(Path("a.ini"), "[S]\nk=first\nK=second\n");
  TIniFile ini(Path("a.ini"));
  EXPECT_EQ(ini.ReadString("S", "k", ""), "first");
  ini.WriteString("S", "k", "new");
  EXPECT_EQ(ini.ReadString("S", "k", ""), "new");
}

TEST_F(IniFiles, EveryWriteReachesTheDiskAtOnce) {
  const std::string file = Path("a.ini");
  TIniFile ini(file);
  ini.WriteString("General", "OutDir", "/x/");
  // Another reader sees it before the object is gone.
  EXPECT_NE(Get(file).find("OutDir=/x/"), std::string::npos);
  ini.WriteString("General", "tmpOutDir", "/y/");
  EXPECT_EQ(TIniFile(file).ReadString("General", "tmpOutDir", ""), "/y/");
}

TEST_F(IniFiles, RefusedWriteNamesTheFile) {
  // A parent that is a regular file refuses even root.
  Put(Path("plain"), "x");
  const std::string file = Path("plain") + "/lorvane.ini";
  TIniFile ini(file);
  try {
    ini.WriteString("General", "OutDir", "");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unable to write to " + file);
  }
  EXPECT_THROW(ini.WriteBool("Form", "maximized", true), Exception);
}

// A value with a line break would become lines of its own: a section, a key. Such values are
// stored encoded and read back exactly; others stay as they are, so older files read as ever.
TEST_F(IniFiles, ValuesWithLineBreaksReadBackExactly) {
  const std::string values[] = {
      "/music/odd\n[Files]\n1=/etc/hostname.wav", "/media/nl\rain/",     "/ends/in/a/break\r\n",
      "%%/starts/like/the/encoded/form",          " /blank and\n100% /",
  };
  for (const std::string& v : values) {
    const std::string file = Path("a.ini");
    Put(file, "[General]\nOutDir=/before/\n");
    TIniFile ini(file);
    ini.WriteString("System", "LastOpenDir", v);
    EXPECT_EQ(ini.ReadString("System", "LastOpenDir", ""), v);
    TStringList sections, keys, values2;
    ini.ReadSections(sections);
    EXPECT_EQ(sections.Lines(), (std::vector<std::string>{"General", "System"})) << v;
    ini.ReadSection("System", keys);
    EXPECT_EQ(keys.Lines(), (std::vector<std::string>{"LastOpenDir"})) << v;
    ini.ReadSectionValues("System", values2);
    EXPECT_EQ(values2.Lines(), (std::vector<std::string>{"LastOpenDir=" + v}));
    EXPECT_EQ(Get(file).find("\n[Files]"), std::string::npos);
  }
  // What earlier versions wrote, and plain values written now, stand as they are.
  Put(Path("old.ini"), "[General]\r\nOutDir=/old%0Adir/\r\ntmpOutDir=50%\r\n");
  TIniFile old(Path("old.ini"));
  EXPECT_EQ(old.ReadString("General", "OutDir", ""), "/old%0Adir/");
  old.WriteString("General", "tmpOutDir", "/tmp/100%/");
  EXPECT_EQ(Get(Path("old.ini")), "[General]\r\nOutDir=/old%0Adir/\r\ntmpOutDir=/tmp/100%/\r\n");
}

// A write changes the line of its key and nothing else: what the reader cannot make sense of
// (a NUL byte, lines without "=", a broken section line) stays where and as it was, and the
// values behind it still count.
TEST_F(IniFiles, AWriteKeepsEveryOtherByte) {
  const std::string before = std::string("; kept\r\n[General]\r\nOutDir=/old/\r\n  odd line without equals\r\n") +
                             std::string("bin\0ary\x01\xff", 9) + "\r\n[broken\r\n=no key\r\n" +
                             "[System]\r\nLastOpenDir = /after/the/nul/ \r\n[Mine]\r\nColour=blue";
  const std::string file = Path("a.ini");
  Put(file, before);
  TIniFile ini(file);
  EXPECT_EQ(ini.ReadString("System", "LastOpenDir", ""), "/after/the/nul/");
  EXPECT_EQ(ini.ReadString("Mine", "Colour", ""), "blue");

  ini.WriteString("General", "OutDir", "/new/");
  std::string expected = before;
  expected.replace(expected.find("OutDir=/old/"), 12, "OutDir=/new/");
  EXPECT_EQ(Get(file), expected);

  // A key after the NUL, a new key in a section, a new section: each adds or changes its line.
  ini.WriteString("System", "LastOpenDir", "/x/");
  expected.replace(expected.find("LastOpenDir = /after/the/nul/ "), 30, "LastOpenDir=/x/");
  ini.WriteBool("General", "Delete", true);
  expected.insert(expected.find("OutDir=/new/\r\n") + 14, "Delete=1\r\n");
  ini.WriteInteger("Form", "x", 5);
  expected += "\r\n\r\n[Form]\r\nx=5\r\n";
  EXPECT_EQ(Get(file), expected);

  // Erasing a section takes its section line and values; the rest stays.
  ini.EraseSection("System");
  expected.erase(expected.find("[System]\r\nLastOpenDir=/x/\r\n"), 27);
  EXPECT_EQ(Get(file), expected);
}

// A damaged settings file of 1 MB (random bytes, NULs among them) is not cut down by a write.
TEST_F(IniFiles, ADamagedFileSurvivesWrites) {
  std::string damaged;
  uint32_t seed = 12345;
  for (int i = 0; i < (1 << 20); ++i) {
    seed = seed * 1103515245u + 12345u;
    damaged += static_cast<char>(seed >> 24);
  }
  const std::string file = Path("a.ini");
  Put(file, damaged);
  TIniFile ini(file);
  ini.WriteString("General", "OutDir", "/out/");
  ini.WriteInteger("Form", "width", 452);
  const std::string after = Get(file);
  EXPECT_EQ(after.substr(0, damaged.size()), damaged);
  EXPECT_EQ(ini.ReadString("General", "OutDir", ""), "/out/");
  EXPECT_EQ(ini.ReadInteger("Form", "width", 0), 452);
}

// A byte order mark that an editor put in front is no part of the first section's line, and
// stays in front.
TEST_F(IniFiles, AByteOrderMarkIsSkippedAndKept) {
  const std::string file = Path("a.ini");
  Put(file, "\xEF\xBB\xBF[General]\r\nOutDir=/music/\r\n");
  TIniFile ini(file);
  EXPECT_EQ(ini.ReadString("General", "OutDir", ""), "/music/");
  ini.WriteBool("General", "Delete", true);
  EXPECT_EQ(Get(file), "\xEF\xBB\xBF[General]\r\nOutDir=/music/\r\nDelete=1\r\n");
}

// A pipe or a folder at the name reads as empty at once (a pipe's opening would wait for a
// writer for good) and takes no write: it stays what it is.
TEST_F(IniFiles, OnlyARegularFileIsReadOrReplaced) {
  for (const bool pipe : {true, false}) {
    const std::string file = Path(pipe ? "pipe.ini" : "folder.ini");
    ASSERT_EQ(pipe ? mkfifo(file.c_str(), 0644) : mkdir(file.c_str(), 0755), 0);
    testsupport::TPipeRescue rescue(file);
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("General", "OutDir", "none"), "none");
    try {
      ini.WriteString("General", "OutDir", "/out/");
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Unable to write to " + file);
    }
    EXPECT_FALSE(rescue.Rescued()) << file;
    struct stat st {};
    ASSERT_EQ(lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(pipe ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode)) << file;
  }
}

// Under root these run as a user the permission bits bind (see tests/Unprivileged.h).
TEST_F(IniFiles, ReadOnlyFolderRefusesANewFile) {
  const std::string dir = Path("ro");
  ASSERT_EQ(mkdir(dir.c_str(), 0555), 0);
  const std::string file = dir + "/lorvane.ini";
  const auto run = unprivileged::RunWhereWritesAreDenied(FDir.path().toStdString(), dir, [&]() -> std::string {
    try {
      TIniFile(file).WriteString("General", "OutDir", "");
      return "no exception";
    } catch (const Exception& e) {
      if (e.Message() != "Unable to write to " + file) return "message \"" + e.Message() + "\"";
    }
    return FileExists(file) ? "the file was created" : "";
  });
  chmod(dir.c_str(), 0755);
  if (!run.Ran) GTEST_SKIP() << run.SkipReason;
  EXPECT_EQ(run.Failure, "");
}

TEST_F(IniFiles, ReadOnlyFileRefusesAndStaysWhole) {
  const std::string file = Path("a.ini");
  Put(file, "[General]\nOutDir=/keep/\n");
  chmod(file.c_str(), 0444);
  const auto run = unprivileged::RunWhereWritesAreDenied(FDir.path().toStdString(), file, [&]() -> std::string {
    try {
      TIniFile(file).WriteString("General", "OutDir", "/new/");
      return "no exception";
    } catch (const Exception&) {
    }
    const std::string now = Get(file);
    return now == "[General]\nOutDir=/keep/\n" ? "" : "the file now reads \"" + now + "\"";
  });
  if (!run.Ran) GTEST_SKIP() << run.SkipReason;
  EXPECT_EQ(run.Failure, "");
}

// A write that fails half-way (here: the file size limit, which binds root too) leaves the
// keys written before it, and the file readable.
TEST_F(IniFiles, FailedWriteKeepsEarlierKeys) {
  const std::string file = Path("a.ini");
  TIniFile ini(file);
  ini.WriteString("General", "OutDir", "/first/");
  ini.WriteString("General", "tmpOutDir", "/second/");

  bool raised = false;
  testsupport::WithFileSizeLimit(200, [&] {
    try {
      ini.WriteString("General", "Huge", std::string(1000, 'x'));
    } catch (const Exception& e) {
      raised = e.Message() == "Unable to write to " + file;
    }
  });
  EXPECT_TRUE(raised);
  EXPECT_EQ(ini.ReadString("General", "OutDir", ""), "/first/");
  EXPECT_EQ(ini.ReadString("General", "tmpOutDir", ""), "/second/");
  EXPECT_EQ(ini.ReadString("General", "Huge", "none"), "none");
}

}  // namespace
