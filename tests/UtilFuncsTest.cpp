/*
 * Checks the settings file and window placement helpers: the ini name taken from the executable,
 * first-run creation of the file, reading of [General] and [System] values into GlobalVars, saving
 * that keeps hand edits, refused writes that raise with the file name, and placements fitted to a
 * screen set by OverrideScreenSize. The UtilFuncs fixture points the executable into a temporary
 * folder, so every default ini lands there, and it resets the global state at both ends of each
 * test. Placement adds a 1024x768 screen and a form with designed bounds of 194,107 and 452x261.
 */
#include "frontend/UtilFuncs.h"
#include "frontend/globals.h"
#include "platform/IniFiles.h"
#include "platform/Skin.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include "tests/TestSupport.h"

#include <QTemporaryDir>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A program folder of its own, with the program named as the test says.
class UtilFuncs : public ::testing::Test {
 protected:
  // UseProgram comes before EncoderPath because ProgramFolder follows the overridden executable
  // name. GlobalVars is reset so that values from an earlier test do not leak in.
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    Folder = FDir.path().toStdString() + "/";
    UseProgram("Lorvane");
    GlobalVars = TGlobalVars{};
    GlobalVars.EncoderPath = ProgramFolder() + "Lame.exe";  // as the window's creation sets it
  }
  // Undoes the overrides so that tests outside this fixture, such as SideFiles, see none of them.
  void TearDown() override {
    OverrideExeName("");
    OverrideScreenSize(0, 0);
    GlobalVars = TGlobalVars{};
  }

  // The ini name is derived from this path, so it decides which file in Folder the helpers use.
  void UseProgram(const std::string& name) { OverrideExeName(Folder + name); }

  static void Put(const std::string& file, const std::string& text) { testsupport::WriteAll(file, text); }
  static std::string Get(const std::string& file) { return testsupport::ReadAll(file); }

  // The temporary folder is removed with the fixture.
  QTemporaryDir FDir;
  std::string Folder;
};

// Only ASCII A to Z in the file part are lowered, and any extension is replaced by ".ini". The
// list, log and help names keep the program's case and take their own extensions.
TEST(SideFiles, NamesFromTheExecutable) {
  struct Case {
    const char* exe;
    const char* ini;
  };
  const Case cases[] = {
      {"/opt/Tools/Lorvane", "/opt/Tools/lorvane.ini"},      // folder keeps its case
      {"/opt/Tools/LorVANE.EXE", "/opt/Tools/lorvane.ini"},  // extension replaced
      {"/opt/My.Apps/Dremmit", "/opt/My.Apps/dremmit.ini"},  // a dot in the folder is no extension
      {"/p/\xc3\x84Prog", "/p/\xc3\x84prog.ini"},            // only A to Z change
  };
  for (const Case& c : cases) EXPECT_EQ(IniFileNameFor(c.exe), c.ini) << c.exe;

  OverrideExeName("/opt/Tools/Lorvane");
  EXPECT_EQ(IniFileName(), "/opt/Tools/lorvane.ini");
  EXPECT_EQ(ListFileName(), "/opt/Tools/Lorvane.lst");
  EXPECT_EQ(LogFileName(), "/opt/Tools/Lorvane.log");
  EXPECT_EQ(HelpFileName(), "/opt/Tools/Lorvane.chm");
  OverrideExeName("");
}

// With no file, LoadIniSettings returns false and writes the seven [General] defaults in this
// order, with no other section. Once the file exists, it returns true and EncoderPath becomes
// utils.exe in the program folder.
TEST_F(UtilFuncs, FirstRunWritesTheFileLaterRunsUseUtils) {
  EXPECT_FALSE(LoadIniSettings());
  EXPECT_EQ(GlobalVars.EncoderPath, Folder + "Lame.exe");
  const std::string text = Get(Folder + "lorvane.ini");
  EXPECT_EQ(text.find("[General]"), 0u) << text;
  for (const char* line : {"\nOutDir=\n", "\ntmpOutDir=\n", "\nExitWhenDone=0\n", "\nPlaySound=0\n",
                           "\nStayontop=0\n", "\nAutoOpen=0\n", "\nDelete=0\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  TStringList keys;
  TIniFile(Folder + "lorvane.ini").ReadSection("General", keys);
  EXPECT_EQ(keys.Lines(), (std::vector<std::string>{"OutDir", "tmpOutDir", "ExitWhenDone", "PlaySound",
                                                    "Stayontop", "AutoOpen", "Delete"}));
  EXPECT_EQ(text.find("[System]"), std::string::npos);
  EXPECT_EQ(text.find("[Form]"), std::string::npos);

  // Resets the path the way the window's creation does, so the switch to utils.exe comes from this
  // load alone.
  GlobalVars.EncoderPath = ProgramFolder() + "Lame.exe";  // the next start
  EXPECT_TRUE(LoadIniSettings());
  EXPECT_EQ(GlobalVars.EncoderPath, Folder + "utils.exe");
}

TEST_F(UtilFuncs, ValuesReadIntoTheirFields) {
  Put(Folder + "lorvane.ini",
      "[General]\nOutDir=/out/\ntmpOutDir=/tmp out/\nDelete=1\nExitWhenDone=1\nPlaySound=0\n"
      "Stayontop=1\nAutoOpen=1\n[System]\nLastOpenDir=/music/\n");
  EXPECT_TRUE(LoadIniSettings());
  EXPECT_EQ(GlobalVars.OutDir, "/out/");
  EXPECT_EQ(GlobalVars.tmpOutDir, "/tmp out/");
  EXPECT_TRUE(GlobalVars.DeleteSource);
  EXPECT_TRUE(GlobalVars.ExitWhenDone);
  EXPECT_FALSE(GlobalVars.PlaySound);
  EXPECT_TRUE(GlobalVars.Stayontop);
  EXPECT_TRUE(GlobalVars.AutoOpen);
  EXPECT_EQ(GlobalVars.LastOpenDir, "/music/");
}

// Any number other than 0, including -1 and 0x10, reads as true. An empty value or one that is no
// number keeps the current value, just as a missing key does.
TEST_F(UtilFuncs, BooleansAndMissingKeys) {
  struct Case {
    const char* stored;  // nullptr: key missing
    bool current, want;
  };
  const Case cases[] = {
      {"2", false, true},    {"-1", false, true},     {"0x10", false, true}, {"0", true, false},
      {"word", true, true},  {"word", false, false},  {"", true, true},      {"", false, false},
      {nullptr, true, true}, {nullptr, false, false},
  };
  for (const Case& c : cases) {
    std::string text = "[General]\nOutDir=kept\n";
    if (c.stored) text += std::string("ExitWhenDone=") + c.stored + "\n";
    Put(Folder + "lorvane.ini", text);
    GlobalVars.ExitWhenDone = c.current;
    GlobalVars.tmpOutDir = "current";
    GlobalVars.LastOpenDir = "/set/before/";
    LoadIniSettings();
    EXPECT_EQ(GlobalVars.ExitWhenDone, c.want)
        << (c.stored ? c.stored : "(missing)") << " current " << c.current;
    EXPECT_EQ(GlobalVars.tmpOutDir, "current");  // a missing string keeps the field
    EXPECT_EQ(GlobalVars.LastOpenDir, "");       // but LastOpenDir defaults to empty
  }
}

// The file name is lowered even for a mixed-case name with an extension. The second load finds the
// file the first one wrote.
TEST_F(UtilFuncs, MixedCaseProgramUsesALowerCaseFile) {
  UseProgram("LorVane.Bin");
  EXPECT_FALSE(LoadIniSettings());
  EXPECT_TRUE(FileExists(Folder + "lorvane.ini"));
  EXPECT_FALSE(FileExists(Folder + "LorVane.ini"));
  EXPECT_TRUE(LoadIniSettings());
}

// Saving rewrites only its own keys: [Files], [Form] and the comment lines survive. Delete is
// written as false because the reset GlobalVars has DeleteSource off.
TEST_F(UtilFuncs, SaveKeepsAHandEditedFile) {
  Put(Folder + "lorvane.ini",
      "; my settings\n[General]\n; output\nOutDir=/old/\nDelete=1\n[Files]\n1=/a.wav\n"
      "[Form]\nx=10\n; end\n");
  GlobalVars.OutDir = "/new/";
  GlobalVars.PlaySound = true;
  SaveIniSettings();
  TIniFile ini(Folder + "lorvane.ini");
  EXPECT_EQ(ini.ReadString("General", "OutDir", ""), "/new/");
  EXPECT_FALSE(ini.ReadBool("General", "Delete", true));
  EXPECT_TRUE(ini.ReadBool("General", "PlaySound", false));
  EXPECT_EQ(ini.ReadString("Files", "1", ""), "/a.wav");
  EXPECT_EQ(ini.ReadInteger("Form", "x", 0), 10);
  const std::string text = Get(Folder + "lorvane.ini");
  for (const char* c : {"; my settings", "; output", "; end"})
    EXPECT_NE(text.find(c), std::string::npos) << c;
}

// Writes the one key without adding the [General] defaults. Section and key names are read without
// regard to case.
TEST_F(UtilFuncs, WriteIniStringStoresOneValue) {
  WriteIniString("System", "LastOpenDir", "/music/new/");
  EXPECT_EQ(TIniFile(Folder + "lorvane.ini").ReadString("system", "lastopendir", ""), "/music/new/");
  EXPECT_EQ(Get(Folder + "lorvane.ini").find("[General]"), std::string::npos);
}

// Both calls must raise an Exception that names the file. LoadIniSettings raises as well, because
// with no file it saves first.
TEST_F(UtilFuncs, RefusedWriteRaisesWithTheFileName) {
  // Root writes into read-only folders; a program "folder" that is a file refuses everyone.
  std::string folder = Folder;
  if (geteuid() == 0) {
    Put(Folder + "notafolder", "");
    folder = Folder + "notafolder/";
  } else {
    folder = Folder + "ro/";
    ASSERT_EQ(mkdir(folder.c_str(), 0555), 0);
  }
  OverrideExeName(folder + "Lorvane");
  for (int i = 0; i < 2; ++i) {
    try {
      if (i == 0)
        SaveIniSettings();
      else
        LoadIniSettings();  // a first run saves
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Unable to write to " + folder + "lorvane.ini");
    }
  }
  // The failed load leaves EncoderPath as SetUp set it.
  EXPECT_EQ(GlobalVars.EncoderPath, Folder + "Lame.exe");
  // Gives the read-only folder write permission again so the temporary folder can be removed.
  // Under root no such folder exists and the call simply fails.
  chmod((Folder + "ro").c_str(), 0755);
}

// ---- Placement ----------------------------------------------------------------------------

class Placement : public UtilFuncs {
 protected:
  // The fixed screen comes first, so the fitting in each case works against 1024x768.
  void SetUp() override {
    UtilFuncs::SetUp();
    OverrideScreenSize(1024, 768);
    Form.setGeometry(194, 107, 452, 261);
  }
  void Store(const std::string& keys) { Put(Folder + "lorvane.ini", "[Form]\n" + keys); }
  QWidget Form;
};

// Each edge is fitted on its own. Take x=900 with width 300: the right edge at 1200 passes 1024,
// so x becomes 1024-300=724. Widths or heights larger than the screen shrink to it at 0. Keys
// ignore case, and 0x20 reads as 32. At the integer limits, x becomes 1024-452=572 and y becomes
// 768-261=507.
TEST_F(Placement, FittedToTheScreen) {
  struct Case {
    const char* keys;
    int x, y, w, h;
  };
  const Case cases[] = {
      {"", 194, 107, 452, 261},  // nothing stored: designed bounds
      {"x=10\ny=20\nwidth=500\nheight=400\n", 10, 20, 500, 400},
      {"x=10\nwidth=3000\n", 0, 107, 1024, 261},   // wider than the screen
      {"x=900\nwidth=300\n", 724, 107, 300, 261},  // off the right edge
      {"x=-50\n", 0, 107, 452, 261},
      {"y=700\nheight=2000\n", 194, 0, 452, 768},
      {"y=-5\nx=0x20\n", 32, 0, 452, 261},
      {"x=abc\nwidth=\n", 194, 107, 452, 261},  // no numbers: current values
      {"X=5\nY=6\nWIDTH=100\nHEIGHT=50\n", 5, 6, 100, 50},
      // Sizes the window cannot be shown at: its present size stays.
      {"width=0\nheight=0\n", 194, 107, 452, 261},
      {"width=-500\nheight=-1\n", 194, 107, 452, 261},
      // Edges at the integer limits still end on the screen.
      {"x=2147483647\ny=2147483647\n", 572, 507, 452, 261},
      {"x=-2147483648\ny=-2147483648\n", 0, 0, 452, 261},
  };
  for (const Case& c : cases) {
    // Each case starts from the designed bounds, so no result carries over into the next.
    Form.setGeometry(194, 107, 452, 261);
    Store(c.keys);
    LoadFormPosition("Form", &Form, "");
    EXPECT_EQ(Form.geometry(), QRect(c.x, c.y, c.w, c.h)) << c.keys;
    EXPECT_FALSE(Form.isMaximized()) << c.keys;
  }
}

// The window's minimum size bounds what a stored placement may make of it; a rolled-up
// height (the caption bar alone) is such a size.
TEST_F(Placement, StoredSizeBelowTheMinimumKeepsThePresentSize) {
  // Width and height are judged separately against the minimum. In the third case 600 is kept,
  // while a height of 211 is below 212, so 261 stays.
  Form.setMinimumSize(320, 212);
  struct Case {
    const char* keys;
    int w, h;
  };
  const Case cases[] = {
      {"width=319\nheight=32\n", 452, 261},
      {"width=320\nheight=212\n", 320, 212},
      {"width=600\nheight=211\n", 600, 261},
  };
  for (const Case& c : cases) {
    Form.setGeometry(194, 107, 452, 261);
    Store(c.keys);
    LoadFormPosition("Form", &Form, "");
    EXPECT_EQ(Form.size(), QSize(c.w, c.h)) << c.keys;
  }
}

// The rolled-up window shrinks to a smaller height, yet the save stores the height it had before
// rolling up.
TEST_F(Placement, RolledUpWindowSavesItsWholeHeight) {
  QWidget window;
  auto* skin = new TSeSkinForm(&window);
  skin->FadeInTime = 0;
  skin->SetClientSize(452, 261);
  window.move(40, 50);
  const QSize whole = window.size();
  skin->RollUp();
  ASSERT_TRUE(skin->RolledUp());
  ASSERT_LT(window.height(), whole.height());
  SaveFormPosition("Form", &window, "");
  const TIniFile ini(Folder + "lorvane.ini");
  EXPECT_EQ(ini.ReadInteger("Form", "height", 0), whole.height());
  EXPECT_EQ(ini.ReadInteger("Form", "width", 0), whole.width());
  EXPECT_EQ(ini.ReadInteger("Form", "y", 0), 50);
}

// The blank name "  " still reads the program's own ini file.
TEST_F(Placement, MaximizedAfterTheBounds) {
  Store("x=900\ny=10\nwidth=300\nheight=200\nmaximized=1\n");
  LoadFormPosition("Form", &Form, "  ");
  EXPECT_TRUE(Form.windowState().testFlag(Qt::WindowMaximized));
  // The fitted bounds were in place before the state changed, so they are the normal bounds.
  EXPECT_EQ(Form.normalGeometry(), QRect(724, 10, 300, 200));

  Store("maximized=0\n");
  LoadFormPosition("Form", &Form, "");
  EXPECT_FALSE(Form.windowState().testFlag(Qt::WindowMaximized));
}

// Keys are written in the order x, y, height, width, maximized. The section given by the caller is
// used, and it is read back here without regard to case.
TEST_F(Placement, SavedInOrderAndReadBack) {
  Form.setGeometry(30, 40, 500, 300);
  SaveFormPosition("Form", &Form, "");
  const std::string text = Get(Folder + "lorvane.ini");
  EXPECT_NE(text.find("[Form]\nx=30\ny=40\nheight=300\nwidth=500\nmaximized=0\n"), std::string::npos) << text;

  Form.setGeometry(0, 0, 100, 100);
  LoadFormPosition("Form", &Form, "");
  EXPECT_EQ(Form.geometry(), QRect(30, 40, 500, 300));

  // Another file, named explicitly.
  const std::string other = Folder + "other.ini";
  Form.setGeometry(1, 2, 300, 200);
  SaveFormPosition("Win", &Form, other);
  EXPECT_EQ(TIniFile(other).ReadInteger("win", "width", 0), 300);
}

// A shown window's placement goes round unchanged: the stored outer bounds are applied with
// the frame it has, saved from the frame (offscreen frames add 2 px on each side), and the
// maximized state is kept.
TEST_F(Placement, ShownWindowRoundTrip) {
  // Drops the 1024x768 override, so the window fits on the offscreen platform's own screen.
  OverrideScreenSize(0, 0);  // the offscreen platform's own screen
  struct Case {
    const char* keys;
    bool maximized;
  };
  const Case cases[] = {
      {"x=20\ny=30\nwidth=400\nheight=250\nmaximized=0\n", false},
      {"x=20\ny=30\nwidth=400\nheight=250\nmaximized=1\n", true},
  };
  for (const Case& c : cases) {
    QWidget form;
    form.setGeometry(194, 107, 452, 261);
    form.show();
    // Waits until the window has a frame, which shows once the frame is wider than the client
    // area.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return form.frameGeometry().width() > form.width(); }));
    Store(c.keys);
    LoadFormPosition("Form", &form, "");
    ASSERT_TRUE(testsupport::PumpUntil([&] { return form.isMaximized() == c.maximized; })) << c.keys;
    if (!c.maximized) {
      // The stored outer bounds 20,30 400x250 lose the 2 px frame on each side: 22,32 and 396x246.
      EXPECT_EQ(QRect(22, 32, 396, 246), form.geometry()) << "the client area inside the frame";
    }
    SaveFormPosition("Form", &form, "");
    TIniFile ini(Folder + "lorvane.ini");
    EXPECT_EQ(ini.ReadBool("Form", "maximized", !c.maximized), c.maximized) << c.keys;
    if (c.maximized) continue;  // offscreen windows keep their bounds when maximized
    EXPECT_EQ((std::vector<int>{20, 30, 400, 250}),
              (std::vector<int>{ini.ReadInteger("Form", "x", -1), ini.ReadInteger("Form", "y", -1),
                                ini.ReadInteger("Form", "width", -1), ini.ReadInteger("Form", "height", -1)}))
        << c.keys;
  }
}

}  // namespace
