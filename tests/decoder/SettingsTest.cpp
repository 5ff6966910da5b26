// The decoder's settings file, its start values, its codec path and its accepted file types.
#include "tests/decoder/DecoderFixture.h"

#include "frontend/UtilFuncs.h"
#include "platform/IniFiles.h"
#include "platform/Skin.h"

using namespace decodertest;

namespace {

// Reads the settings file back through the same ini reader the program uses, so each check sees
// the keys as the program itself would parse them.
class DecoderSettings : public DecoderFixture {
 protected:
  std::vector<std::string> Values(const std::string& section) {
    TStringList values;
    // A fresh TIniFile on each call, so every read sees the file as it is on disk at that moment,
    // after any WriteAll, save or close.
    TIniFile(Ini()).ReadSectionValues(section, values);
    return values.Lines();
  }
  std::vector<std::string> Sections() {
    TStringList sections;
    TIniFile(Ini()).ReadSections(sections);
    return sections.Lines();
  }
};

// Seven General lines in the order a first start writes them; with System's LastOpenDir that makes
// the eight keys of the next test.
const std::vector<std::string> kFirstStartGeneral = {"OutDir=",     "tmpOutDir=",  "ExitWhenDone=0",
                                                     "PlaySound=1", "Stayontop=0", "AutoOpen=0",
                                                     "Delete=0"};

TEST_F(DecoderSettings, TheFirstStartWritesEightKeysInOrderWithThePlaySoundOn) {
  // The fixture's window has just made its first start in an empty program folder.
  ASSERT_TRUE(FileExists(Ini()));
  // The settings file must carry the executable's name, so no file under this other name may
  // appear.
  EXPECT_FALSE(FileExists(Prog + "lorvane.ini")) << "the file is named after the decoder's executable";
  EXPECT_EQ((std::vector<std::string>{"General", "System"}), Sections());
  EXPECT_EQ(kFirstStartGeneral, Values("General"));
  EXPECT_EQ((std::vector<std::string>{"LastOpenDir="}), Values("System"));
  // PlaySound is the one flag that starts on; every other flag starts at 0.
  EXPECT_TRUE(GlobalVars.PlaySound);
  EXPECT_FALSE(GlobalVars.ExitWhenDone);
  EXPECT_FALSE(Form->CheckBoxCloseApp->isChecked());
  // The codec path comes from the program folder, not from the settings file.
  EXPECT_EQ(Prog + "utils.exe", GlobalVars.DecoderPath);

  std::remove(Ini().c_str());
  // With the file gone, loading reports false and writes the start values again; the second load
  // finds the file and reports true.
  EXPECT_FALSE(LoadIniSettings());
  EXPECT_EQ(kFirstStartGeneral, Values("General"));
  EXPECT_TRUE(LoadIniSettings());
}

TEST_F(DecoderSettings, MissingKeysKeepTheStartValuesAndTheNextSaveWritesThem) {
  WriteAll(Ini(), "[General]\nOutDir=/out/\nExitWhenDone=1\nAutoOpen=1\n");
  // Set before the restart to show that the restart resets it rather than keeping the old value.
  GlobalVars.LastOpenDir = "/before/";
  Restart();
  EXPECT_TRUE(GlobalVars.PlaySound) << "the decoder's start value";
  EXPECT_TRUE(GlobalVars.ExitWhenDone);
  EXPECT_TRUE(Form->CheckBoxCloseApp->isChecked());
  EXPECT_TRUE(GlobalVars.AutoOpen);
  EXPECT_EQ("/out/", GlobalVars.OutDir);
  EXPECT_EQ("", GlobalVars.LastOpenDir) << "no section System: empty";

  SaveIniSettings();
  // Keys already in the file keep their places, and the four missing ones follow in first-start
  // order.
  EXPECT_EQ((std::vector<std::string>{"OutDir=/out/", "ExitWhenDone=1", "AutoOpen=1",
                                      "tmpOutDir=", "PlaySound=1", "Stayontop=0", "Delete=0"}),
            Values("General"));
  EXPECT_EQ((std::vector<std::string>{"LastOpenDir="}), Values("System"));
}

TEST_F(DecoderSettings, EverySaveWritesTheOpenDialogsFolder) {
  GlobalVars.LastOpenDir = "/music/new/";
  SaveIniSettings();
  EXPECT_EQ((std::vector<std::string>{"LastOpenDir=/music/new/"}), Values("System"));
  // Overwrites the file behind the running window; only the Restart below reads it.
  WriteAll(Ini(), "[System]\nLastOpenDir=/kept/\n[General]\nPlaySound=0\n");
  Restart();
  EXPECT_EQ("/kept/", GlobalVars.LastOpenDir);
  EXPECT_FALSE(GlobalVars.PlaySound);
  Form->close();  // closing saves the settings
  EXPECT_EQ((std::vector<std::string>{"LastOpenDir=/kept/"}), Values("System"));
  // The close saves the restarted values, so the PlaySound=0 read from the file survives the save.
  EXPECT_NE(std::string::npos, ReadAll(Ini()).find("PlaySound=0"));
}

// Folder names with line breaks: saved on closing, they come back whole at the next start and
// add no section or key of their own.
TEST_F(DecoderSettings, FoldersWithLineBreaksComeBackWhole) {
  GlobalVars.OutDir = "/media/nl\nain/";
  // Holds a line that would read as a section header and a key if it were written out raw.
  GlobalVars.LastOpenDir = "/music/odd\n[Files]\n1=/etc/hostname.mp3\r\n";
  Form->close();
  GlobalVars.OutDir = GlobalVars.LastOpenDir = "";
  Restart();
  EXPECT_EQ("/media/nl\nain/", GlobalVars.OutDir);
  EXPECT_EQ("/music/odd\n[Files]\n1=/etc/hostname.mp3\r\n", GlobalVars.LastOpenDir);
  // No row was added, so the embedded section line was not taken as a file list.
  EXPECT_EQ(0, Form->ListViewFiles->Count());
  // Form is written by the close; no section comes from the folder names.
  EXPECT_EQ((std::vector<std::string>{"General", "System", "Form"}), Sections());
  // A single System key, so the embedded "1=" line did not become a key of its own.
  EXPECT_EQ(1u, Values("System").size());
}

TEST_F(DecoderSettings, NoKeyChangesTheCodecPath) {
  // Path-like keys in both sections, none of which may be taken up.
  WriteAll(Ini(),
           "[General]\nOutDir=\nDecoderPath=/bin/false\nEncoderPath=/bin/false\nPlaySound=1\n"
           "[System]\nLastOpenDir=\nDecoderPath=/bin/false\nCodec=/bin/false\n");
  Restart();
  EXPECT_EQ(Prog + "utils.exe", GlobalVars.DecoderPath);
  // Saving and starting again still ignores them, so a save does not turn them into a path.
  SaveIniSettings();
  Restart();
  EXPECT_EQ(Prog + "utils.exe", GlobalVars.DecoderPath);
}

TEST_F(DecoderSettings, MP3FilesAndPlaylistsAreAcceptedOthersRefused) {
  EXPECT_EQ((std::vector<std::string>{"MP3 Files (*.mp3)=*.mp3", "Playlists (*.m3u;*.pls)=*.m3u;*.pls"}),
            GlobalVars.FileTypes.Lines());
  // The filter joins the pairs with "|" and appends an all-files entry; FilterIndex 1 selects the
  // first type.
  EXPECT_EQ("MP3 Files (*.mp3)|*.mp3|Playlists (*.m3u;*.pls)|*.m3u;*.pls|All Files|*.*",
            Form->OpenDialog.Filter);
  EXPECT_EQ(1, Form->OpenDialog.FilterIndex);
  struct Case {
    const char* name;
    bool accepted;
  } cases[] = {
      {"song.wav", false}, {"song.aif", false}, {"song.aiff", false}, {"song.WAV", false}, {"song.mp3", true},
      {"loud.MP3", true},  {"list.m3u", true},  {"list.pls", true},   {"LIST.PLS", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counted before each add so that only this file's effect is measured, since accepted rows
    // build up.
    const int before = Form->ListViewFiles->Count();
    Form->AddFile(Input(c.name));
    EXPECT_EQ(before + (c.accepted ? 1 : 0), Form->ListViewFiles->Count());
  }
}

TEST_F(DecoderSettings, TheWindowShowsTheDecodersTexts) {
  EXPECT_EQ("Dremmit 1.22", Form->windowTitle().toStdString());
  EXPECT_EQ("&Decode", Form->btnDecode->text().toStdString());
  EXPECT_EQ("&Exit when done decoding", Form->CheckBoxCloseApp->text().toStdString());
  EXPECT_EQ("MP3 File", Form->ListViewFiles->headerItem()->text(0).toStdString());
}

}  // namespace
