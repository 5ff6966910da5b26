// The encoder's options dialog: its form, filling and storing the settings, the folder browser,
// the help button, and the options command, also while a batch runs.
#include <QComboBox>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <optional>

#include "frontend/HTMLHelp_Decl.h"
#include "frontend/ResStr.h"
#include "frontend/UtilFuncs.h"
#include "frontend/options.h"
#include "platform/HelpWindow.h"
#include "platform/IniFiles.h"
#include "tests/BatchFixture.h"
#include "tests/DialogLayout.h"

using namespace batchtest;

namespace {

// Q and S convert between std::string and QString through UTF-8, so the expectations can compare
// widget text with plain string literals in either direction.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Each test starts from the batch fixture's main form and globals; TearDown puts the help library
// globals back after the help test redirects them.
class OptionsTest : public BatchFixture {
 protected:
  void TearDown() override {
    // Clearing the loaded library and its entry point before restoring the file name means the
    // next test that opens help loads it again from the default file, rather than keeping the
    // state left by the missing-library case.
    HtmlHelpLibrary = nullptr;
    HtmlHelpEntry = nullptr;
    HtmlHelpLibraryFile = "libchm.so.1";
    BatchFixture::TearDown();
  }

  // A dialog filled from the settings, as the command makes it.
  std::unique_ptr<TFormOptions> Filled() {
    // The dialog is parented to the main form and filled by SettingsToControls; tests store it
    // back with ControlsToSettings, so each Filled dialog starts from the current globals.
    auto d = std::make_unique<TFormOptions>(Form.get());
    d->SettingsToControls();
    return d;
  }

  // Runs the options command; `step` acts in the open dialog and ends it.
  void WithDialog(std::function<void(TFormOptions*)> step) {
    // The flag tells "no modal widget appeared" apart from "the step ran". An ASSERT inside the
    // lambda only returns from the lambda, so a wrong widget leaves opened false and the EXPECT
    // below fails.
    bool opened = false;
    OnModal([&opened, step](QWidget* w) {
      auto* d = qobject_cast<TFormOptions*>(w);
      ASSERT_NE(d, nullptr) << "the open dialog is no options dialog";
      opened = true;
      step(d);
    });
    // Execute runs the options command, whose modal dialog triggers the OnModal callback
    // registered above; the step must close the dialog, or Execute does not return.
    Guarded([this] { Form->ActionOptions->Execute(); });
    EXPECT_TRUE(opened);
  }

  // The settings file lives in the program folder Prog; the command tests read it back with
  // TIniFile or compare its bytes.
  std::string Ini() const { return Prog + "lorvane.ini"; }

  // Under a real display, OPTIONSTEST_SCREENSHOTS=folder takes a picture of the screen.
  static void Snapshot(const std::string& name) {
    // Without the variable nothing happens, so ordinary runs take no pictures.
    const char* folder = std::getenv("OPTIONSTEST_SCREENSHOTS");
    if (!folder) return;
    // The predicate is never true, so this only pumps events until the 500 timeout, letting the
    // dialog paint before the screen is grabbed.
    PumpUntil([] { return false; }, 500);
    EXPECT_EQ(0, system(("import -window root '" + std::string(folder) + "/" + name + ".png'").c_str()));
  }
};

// Follows the focus chain from the dialog until it wraps back to it, and keeps the widgets a Tab
// press could reach. isHidden and isEnabledTo are used rather than isVisible and isEnabled because
// the dialog is never shown here, and isVisible would be false for every child.
std::vector<QWidget*> TabChain(QWidget* dialog) {
  std::vector<QWidget*> chain;
  for (QWidget* w = dialog->nextInFocusChain(); w != dialog; w = w->nextInFocusChain())
    if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabledTo(dialog) && !w->isHidden()) chain.push_back(w);
  return chain;
}

// ---- The form -----------------------------------------------------------------------------

// What the user sees of the form: its controls with their captions in their groups, laid out
// so that each shows whole and clear of the others, and each label beside what it names.
TEST_F(OptionsTest, TheFormShowsEveryControlWholeAndEachLabelBesideWhatItNames) {
  TFormOptions d(Form.get());
  EXPECT_EQ("Options", S(d.windowTitle()));
  // Equal minimum and maximum sizes fix the dialog's size.
  EXPECT_EQ(d.minimumSize(), d.maximumSize()) << "a dialog frame is not sizeable";

  // One expected control: the widget, the parent it must sit in, and its caption with any "&"
  // marker compared verbatim.
  struct Control {
    QWidget* Widget;
    QWidget* Parent;
    QString Text;
  };
  // Buttons, group boxes and labels report their caption; any other widget gives an empty string,
  // which the entries with "" expect.
  auto text = [](QWidget* w) -> QString {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    return {};
  };
  const std::vector<Control> controls = {
      {d.GroupBox1, &d, "Select out directory"},
      {d.RadioButtonSame, d.GroupBox1, "&Same as input file folder"},
      {d.RadioButtonNew, d.GroupBox1, "&Choose directory"},
      {d.EditOutputDir, d.GroupBox1, ""},
      {d.SpeedButtonOutputDir, d.GroupBox1, ""},
      {d.CheckBoxOpen, d.GroupBox1, "&Open out directory when done encoding"},
      {d.GroupBoxBitrate, &d, "Bitrate"},
      {d.LabelBitrate, d.GroupBoxBitrate, "Current bitrate:"},
      {d.TrackBarBitrate, d.GroupBoxBitrate, ""},
      {d.LabelQualityLow, d.GroupBoxBitrate, "poor quality"},
      {d.LabelQualityHigh, d.GroupBoxBitrate, "good quality"},
      {d.LabelFileSmall, d.GroupBoxBitrate, "small file"},
      {d.LabelFileBig, d.GroupBoxBitrate, "big file"},
      {d.Label1, &d, "Channel Mode:"},
      {d.ComboBoxMode, &d, ""},
      {d.CheckBoxDeleteFileAfterProcessing, &d, "&Delete source file after processing"},
      {d.CheckBoxPlaySound, &d, "&Play a sound when done encodeing"},
      {d.Bevel1, &d, ""},
      {d.SpeedButton1, &d, "OK"},
      {d.SpeedButton2, &d, "Cancel"},
      {d.SpeedButton3, &d, "&Help"},
  };
  for (const Control& c : controls) {
    // ASSERT stops the test on a missing widget before it is dereferenced; the trace then names
    // the failing control by its object name.
    ASSERT_NE(c.Widget, nullptr);
    SCOPED_TRACE(S(c.Widget->objectName()));
    EXPECT_EQ(c.Parent, c.Widget->parentWidget());
    EXPECT_EQ(c.Text, text(c.Widget));
  }
  d.RadioButtonNewClick();  // the folder row shown as the user edits it
  dialoglayout::ExpectReadable(&d, {d.Bevel1});
  dialoglayout::ExpectNoEmptyBand(&d);
  dialoglayout::ExpectBeside(d.Label1, d.ComboBoxMode);
  dialoglayout::ExpectBeside(d.EditOutputDir, d.SpeedButtonOutputDir);
  // The flag is false for the labels under the left end of their anchor and true for those under
  // the right end.
  dialoglayout::ExpectUnderEnd(d.LabelQualityLow, d.TrackBarBitrate, false);
  dialoglayout::ExpectUnderEnd(d.LabelQualityHigh, d.TrackBarBitrate, true);
  dialoglayout::ExpectUnderEnd(d.LabelFileSmall, d.LabelQualityLow, false);
  dialoglayout::ExpectUnderEnd(d.LabelFileBig, d.LabelQualityHigh, true);
  // The buttons sit in one row below the rule, in the order OK, Cancel, Help.
  EXPECT_GT(d.SpeedButton1->y(), d.Bevel1->geometry().center().y());
  // All three buttons share the OK button's top edge, so they form one row.
  for (QToolButton* b : {d.SpeedButton2, d.SpeedButton3}) EXPECT_EQ(d.SpeedButton1->y(), b->y());
  EXPECT_LT(d.SpeedButton1->x(), d.SpeedButton2->x());
  EXPECT_LT(d.SpeedButton2->x(), d.SpeedButton3->x());

  // Tab order; the trackbar and the flat buttons are no tab stops.
  d.RadioButtonSame->setChecked(true);
  // setChecked above emits no clicked signal. The chain below lists the edit and the open box,
  // which TabChain keeps only when enabled, so after this direct call they are enabled even though
  // Same is checked.
  d.RadioButtonNewClick();
  // The combo box follows the check boxes in the tab order, although its row comes first in the
  // control list above.
  const std::vector<QWidget*> chain = {d.RadioButtonSame,
                                       d.RadioButtonNew,
                                       d.EditOutputDir,
                                       d.CheckBoxOpen,
                                       d.CheckBoxDeleteFileAfterProcessing,
                                       d.CheckBoxPlaySound,
                                       d.ComboBoxMode};
  EXPECT_EQ(chain, TabChain(&d));
  // These tool buttons take no focus, which is why none of them appears in the chain.
  for (QToolButton* b : {d.SpeedButton1, d.SpeedButton2, d.SpeedButton3, d.SpeedButtonOutputDir})
    EXPECT_EQ(Qt::NoFocus, b->focusPolicy());

  // A second dialog shows the construction defaults, because d has been clicked and edited above.
  TFormOptions fresh(Form.get());
  EXPECT_FALSE(fresh.SpeedButtonOutputDir->isEnabled()) << "disabled at creation";
  EXPECT_FALSE(fresh.SpeedButtonOutputDir->icon().isNull());
  // Positions 1 to 18 index the bitrate table; the cases below map position 1 to 8, 3 to 24, 8 to
  // 64, 12 to 128 and 18 to 320 kbit/s.
  EXPECT_EQ(1, fresh.TrackBarBitrate->minimum());
  EXPECT_EQ(18, fresh.TrackBarBitrate->maximum());
  EXPECT_EQ(1, fresh.TrackBarBitrate->value());
  EXPECT_EQ(1, fresh.TrackBarBitrate->tickInterval());
  EXPECT_EQ(QSlider::TicksBelow, fresh.TrackBarBitrate->tickPosition());
  EXPECT_FALSE(fresh.ComboBoxMode->isEditable());
  // The item order is the channel mode value: mode n selects index n, so Mono is 3.
  const QStringList modes = {"Stereo", "Joint Stereo", "Forced Joint Stereo", "Mono"};
  QStringList items;
  for (int i = 0; i < fresh.ComboBoxMode->count(); ++i) items << fresh.ComboBoxMode->itemText(i);
  EXPECT_EQ(modes, items);
  // Title becomes the browser's file-name label and Caption its window title, as the folder
  // browser test checks.
  EXPECT_EQ("Choose folder where decoded waves should be saved:", fresh.dfsBrowseDirectoryDlgOutputDir.Title);
  EXPECT_EQ("Browse for folder", fresh.dfsBrowseDirectoryDlgOutputDir.Caption);
}

// ---- Bitrate and channel mode -----------------------------------------------------------

TEST_F(OptionsTest, TheTrackbarStandsAtTheBitrateAndOkKeepsIt) {
  // At start the encoder's defaults are in place: 128 kbit/s, joint stereo.
  {
    auto d = Filled();
    // Position 12 stands for the default 128 kbit/s.
    EXPECT_EQ(12, d->TrackBarBitrate->value());
    EXPECT_EQ("Joint Stereo", S(d->ComboBoxMode->currentText()));
    EXPECT_EQ("Current bitrate: 128 kbit", S(d->LabelBitrate->text()));
  }
  // Bitrate is put into the settings, Position and Shown are what the dialog must show, and Stored
  // is what ControlsToSettings writes back.
  struct Case {
    int Bitrate, Position;
    std::string Shown;
    int Stored;
  };
  // An unknown value is not rounded to its nearest neighbour: 100 lands on 64, not on 96 or 112,
  // and so do 0 and 3200.
  const std::vector<Case> cases = {
      {8, 1, "8", 8},
      {64, 8, "64", 64},
      {128, 12, "128", 128},
      {192, 15, "192", 192},
      {224, 16, "224", 224},
      {256, 17, "256", 256},
      {320, 18, "320", 320},
      // Not in the table: the trackbar shows 64, and OK stores it.
      {100, 8, "64", 64},
      {0, 8, "64", 64},
      {3200, 8, "64", 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Bitrate);
    MP3Settings.Bitrate = c.Bitrate;
    auto d = Filled();
    EXPECT_EQ(c.Position, d->TrackBarBitrate->value());
    const QString label = Q("Current bitrate: " + c.Shown + " kbit");
    EXPECT_EQ(label, d->LabelBitrate->text());
    // The label must be at least as wide as its text in its own font; the three-digit bitrates are
    // the widest case.
    EXPECT_GE(d->LabelBitrate->width(), d->LabelBitrate->fontMetrics().horizontalAdvance(label)) << "cut off";
    // Storing reads the position back through the table, so an unknown bitrate such as 100 is
    // saved as 64.
    d->ControlsToSettings();
    EXPECT_EQ(c.Stored, MP3Settings.Bitrate);
  }
  // Moving the trackbar shows the bitrate at once.
  auto d = Filled();
  // The label follows the trackbar's value change at once, without OK: position 3 gives 24.
  d->TrackBarBitrate->setValue(3);
  EXPECT_EQ("Current bitrate: 24 kbit", S(d->LabelBitrate->text()));
}

// Modes 0 to 3 select the item with the same index. Any larger value selects nothing (index -1),
// and storing then gives 255, which is -1 taken modulo 256 into the eight-bit field.
TEST_F(OptionsTest, AChannelModeOutsideTheItemsSelectsNoneAndStores255) {
  struct Case {
    uint8_t Mode;
    int Index;
    uint8_t Stored;
  };
  for (const Case& c :
       std::vector<Case>{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, -1, 255}, {255, -1, 255}}) {
    SCOPED_TRACE(c.Mode);
    MP3Settings.ChannelMode = c.Mode;
    auto d = Filled();
    EXPECT_EQ(c.Index, d->ComboBoxMode->currentIndex());
    d->ControlsToSettings();
    EXPECT_EQ(c.Stored, MP3Settings.ChannelMode);
  }
  // The user picks an item after all.
  MP3Settings.ChannelMode = 9;
  auto d = Filled();
  d->ComboBoxMode->setCurrentIndex(3);
  d->ControlsToSettings();
  EXPECT_EQ(3, MP3Settings.ChannelMode);
}

// ---- The output folder ----------------------------------------------------------------

// A stored folder whose name is no UTF-8 shows with a replacement character; OK without a
// change keeps its bytes, a folder typed in its place is taken as typed.
TEST_F(OptionsTest, AnOutDirThatIsNoUtf8KeepsItsBytesUnlessChanged) {
  // The folder name carries the lone byte 0xE9, which is not valid UTF-8 on its own.
  const std::string latin = Root + "caf\xE9/";
  GlobalVars.OutDir = GlobalVars.tmpOutDir = latin;
  auto d = Filled();
  // The edit shows U+FFFD in place of the byte, so converting the text back would lose the
  // original byte.
  EXPECT_EQ(QString::fromUtf8(Root + "caf\uFFFD/"), d->EditOutputDir->text());
  // The edit still holds what SettingsToControls put there, so the stored bytes are kept as they
  // were rather than converted back from the text.
  d->ControlsToSettings();
  EXPECT_EQ(latin, GlobalVars.OutDir);
  EXPECT_EQ(latin, GlobalVars.tmpOutDir);
  // A typed folder is taken as typed, with a trailing "/" added: Root+"new" is stored as
  // Root+"new/".
  d->EditOutputDir->setText(Q(Root + "new"));
  d->ControlsToSettings();
  EXPECT_EQ(Root + "new/", GlobalVars.OutDir);
}

TEST_F(OptionsTest, AnEmptyOutDirChecksSameAndDisablesTheFolderControls) {
  // Blanks and tabs count as empty, so each of these selects Same.
  for (const std::string outDir : {"", "   ", " \t "}) {
    SCOPED_TRACE("OutDir \"" + outDir + "\"");
    GlobalVars.OutDir = outDir;
    GlobalVars.tmpOutDir = "/music/old/";
    auto d = Filled();
    EXPECT_TRUE(d->RadioButtonSame->isChecked());
    EXPECT_FALSE(d->RadioButtonNew->isChecked());
    // The disabled edit still shows tmpOutDir, the folder kept from an earlier choice.
    EXPECT_EQ("/music/old/", S(d->EditOutputDir->text()));
    EXPECT_FALSE(d->EditOutputDir->isEnabled());
    EXPECT_FALSE(d->SpeedButtonOutputDir->isEnabled());
    EXPECT_FALSE(d->CheckBoxOpen->isEnabled());
  }
  // A folder checks "&Choose directory" with everything enabled and the text selected.
  GlobalVars.OutDir = GlobalVars.tmpOutDir = "/music/new/";
  auto d = Filled();
  EXPECT_TRUE(d->RadioButtonNew->isChecked());
  EXPECT_TRUE(d->EditOutputDir->isEnabled());
  EXPECT_TRUE(d->SpeedButtonOutputDir->isEnabled());
  EXPECT_TRUE(d->CheckBoxOpen->isEnabled());
  // The whole folder text is selected, ready to be typed over.
  EXPECT_EQ("/music/new/", S(d->EditOutputDir->selectedText()));
}

// OutDir holds the folder only when "&Choose directory" is on, else "", while tmpOutDir keeps the
// last folder. Text is trimmed and given one trailing "/": "  /data/out  " becomes "/data/out/",
// and an empty or blank edit becomes "/".
TEST_F(OptionsTest, TheFolderRuleAndTheNextOpening) {
  struct Case {
    const char* Name;
    std::string OutDir, TmpOutDir;
    bool Choose;  // the radio button clicked
    std::optional<std::string> Typed;
    std::string WantOutDir, WantTmpOutDir;
  };
  const std::vector<Case> cases = {
      {"same, with a typed folder", "/old/", "/old/", false, "  /data/out  ", "", "/data/out/"},
      {"choose, empty edit", "", "", true, "", "/", "/"},
      {"choose, blank edit", "", "/old/", true, "   ", "/", "/"},
      {"a trailing slash is kept once, blanks dropped", "", "", true, "  /data/out/ ", "/data/out/",
       "/data/out/"},
      {"nothing changed", "/keep/", "/keep/", true, std::nullopt, "/keep/", "/keep/"},
      {"same keeps the folder for later", "/keep/", "/keep/", false, std::nullopt, "", "/keep/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    GlobalVars.OutDir = c.OutDir;
    GlobalVars.tmpOutDir = c.TmpOutDir;
    {
      // The block frees the first dialog before the next opening is checked.
      auto d = Filled();
      (c.Choose ? d->RadioButtonNew : d->RadioButtonSame)->click();
      // nullopt types nothing, leaving the text SettingsToControls put in the edit.
      if (c.Typed) d->EditOutputDir->setText(Q(*c.Typed));
      d->ControlsToSettings();
    }
    EXPECT_EQ(c.WantOutDir, GlobalVars.OutDir);
    EXPECT_EQ(c.WantTmpOutDir, GlobalVars.tmpOutDir);
    // The next opening.
    auto again = Filled();
    EXPECT_EQ(c.Choose, again->RadioButtonNew->isChecked());
    EXPECT_EQ(c.WantTmpOutDir, S(again->EditOutputDir->text()));
    EXPECT_EQ(c.Choose, again->EditOutputDir->isEnabled());
  }
}

// Disabling the open box via Same keeps its checked state, and ControlsToSettings stores it even
// though no out folder is set.
TEST_F(OptionsTest, TheDisabledOpenBoxStaysCheckedAndIsStored) {
  GlobalVars.OutDir = GlobalVars.tmpOutDir = "/out/";
  GlobalVars.AutoOpen = false;
  auto d = Filled();
  d->CheckBoxOpen->click();
  d->RadioButtonSame->click();
  EXPECT_FALSE(d->CheckBoxOpen->isEnabled());
  EXPECT_TRUE(d->CheckBoxOpen->isChecked());
  d->ControlsToSettings();
  EXPECT_TRUE(GlobalVars.AutoOpen);
  EXPECT_EQ("", GlobalVars.OutDir);
}

TEST_F(OptionsTest, TheFolderBrowserFillsTheEditOnlyWhenConfirmed) {
  const std::string pre = Root + "pre";
  const std::string chosen = Root + "chosen";
  // Both folders exist, so the file dialog can open at one and move to the other.
  ASSERT_EQ(0, mkdir(pre.c_str(), 0755));
  ASSERT_EQ(0, mkdir(chosen.c_str(), 0755));
  GlobalVars.OutDir = GlobalVars.tmpOutDir = pre + "/";
  auto d = Filled();

  // Confirmed: the edit gets the folder with a trailing "/".
  std::string title, label, openedAt;
  OnModal([&](QWidget* w) {
    auto* fd = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(fd, nullptr);
    title = S(fd->windowTitle());
    label = S(fd->labelText(QFileDialog::FileName));
    openedAt = S(fd->directory().absolutePath());
    Snapshot("browser");
    fd->setDirectory(Q(chosen));
    static_cast<QDialog*>(fd)->accept();
  });
  d->SpeedButtonOutputDir->click();
  EXPECT_EQ("Browse for folder", title);
  EXPECT_EQ("Choose folder where decoded waves should be saved:", label);
  // The edit's "pre/" is preselected; absolutePath reports it without the trailing slash.
  EXPECT_EQ(pre, openedAt) << "the edit's folder is preselected";
  // A confirmed choice is written back with a trailing "/".
  EXPECT_EQ(chosen + "/", S(d->EditOutputDir->text()));

  // Cancelled: the edit keeps its text.
  OnModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
  d->SpeedButtonOutputDir->click();
  EXPECT_EQ(chosen + "/", S(d->EditOutputDir->text()));

  // A blank edit leaves the browser's selection alone: a fresh dialog has none.
  auto blank = Filled();
  blank->RadioButtonNew->click();
  blank->EditOutputDir->setText("  ");
  OnModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
  blank->SpeedButtonOutputDir->click();
  EXPECT_EQ("", blank->dfsBrowseDirectoryDlgOutputDir.Selection);
  EXPECT_EQ("  ", S(blank->EditOutputDir->text()));
}

// ---- The command ------------------------------------------------------------------------

TEST_F(OptionsTest, OkStoresTheDialogAndWritesTheSettings) {
  // The count taken before the command shows afterwards that the command freed its dialog.
  const int before = Form->findChildren<TFormOptions*>().size();
  Form->setGeometry(100, 200, 600, 400);
  WithDialog([this](TFormOptions* d) {
    // Centred on the main window by the outer sizes known before the dialog was shown (its
    // frame comes with the showing: 340 x 353), in the dialog's colour, filled.
    EXPECT_EQ(QPoint(100 + (600 - 340) / 2, 200 + (400 - 353) / 2), d->frameGeometry().topLeft());
    EXPECT_EQ(QColor(239, 235, 231), d->palette().color(QPalette::Window));
    EXPECT_EQ(18, d->TrackBarBitrate->maximum());
    EXPECT_EQ("Current bitrate: 128 kbit", S(d->LabelBitrate->text()));
    Snapshot("options");

    d->RadioButtonNew->click();
    // The padded text is trimmed and given a slash, giving Root+"out/" below.
    d->EditOutputDir->setText(Q(" " + Root + "out "));
    d->CheckBoxOpen->click();
    d->CheckBoxDeleteFileAfterProcessing->click();
    d->CheckBoxPlaySound->click();
    // Position 18 stores 320 kbit/s and index 3 stores mode 3.
    d->TrackBarBitrate->setValue(18);
    d->ComboBoxMode->setCurrentIndex(3);
    d->SpeedButton1->click();
  });
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(Root + "out/", GlobalVars.OutDir);
  EXPECT_EQ(Root + "out/", GlobalVars.tmpOutDir);
  EXPECT_TRUE(GlobalVars.AutoOpen);
  EXPECT_TRUE(GlobalVars.DeleteSource);
  EXPECT_TRUE(GlobalVars.PlaySound);
  EXPECT_EQ(320, MP3Settings.Bitrate);
  EXPECT_EQ(3, MP3Settings.ChannelMode);
  // The booleans are written as "1"; Bitrate has no key in the file.
  const TIniFile ini(Ini());
  EXPECT_EQ(Root + "out/", ini.ReadString("General", "OutDir", ""));
  EXPECT_EQ(Root + "out/", ini.ReadString("General", "tmpOutDir", ""));
  EXPECT_EQ("1", ini.ReadString("General", "Delete", ""));
  EXPECT_EQ("1", ini.ReadString("General", "PlaySound", ""));
  EXPECT_EQ("1", ini.ReadString("General", "AutoOpen", ""));
  EXPECT_FALSE(ini.ValueExists("General", "Bitrate")) << "the bitrate holds for the run only";
  EXPECT_EQ(before, Form->findChildren<TFormOptions*>().size()) << "the dialog is freed";

  // OK without a change writes the settings file again.
  WriteAll(Ini(), "");
  WithDialog([](TFormOptions* d) { d->SpeedButton1->click(); });
  EXPECT_EQ(Root + "out/", TIniFile(Ini()).ReadString("General", "OutDir", ""));
}

TEST_F(OptionsTest, ASettingsFileThatCannotBeWrittenIsReportedAfterTheValuesAreStored) {
  // The fixture leaves a settings file, which is replaced by a folder of the same name so it
  // cannot be opened for writing.
  ASSERT_EQ(0, unlink(Ini().c_str()));
  ASSERT_EQ(0, mkdir(Ini().c_str(), 0755));  // written by nobody, root included
  WithDialog([this](TFormOptions* d) {
    d->RadioButtonNew->click();
    d->EditOutputDir->setText(Q(Root + "out"));
    d->SpeedButton1->click();
  });
  // Exactly one error, naming the file, is reported, while the globals still take the new folder.
  const std::vector<std::string> errors = TakeErrors();
  ASSERT_EQ(1u, errors.size());
  EXPECT_NE(std::string::npos, errors[0].find(Ini())) << errors[0];
  EXPECT_EQ(Root + "out/", GlobalVars.OutDir);
  EXPECT_TRUE(Form->findChildren<TFormOptions*>().isEmpty()) << "the dialog is freed";
}

TEST_F(OptionsTest, CancelTheCloseBoxAndEscWriteNothing) {
  GlobalVars.OutDir = GlobalVars.tmpOutDir = Root + "keep/";
  // The file is written first so its bytes are a known baseline for the byte-for-byte comparison
  // in unchanged.
  SaveIniSettings();
  const std::string ini = ReadAll(Ini());
  const TGlobalVars vars = GlobalVars;
  const TMP3Settings mp3 = MP3Settings;
  const std::string pick = Root + "picked";
  ASSERT_EQ(0, mkdir(pick.c_str(), 0755));

  // Touches every control, including the folder browser, so a leak of any single value would show.
  auto change = [&](TFormOptions* d) {
    d->RadioButtonSame->click();
    d->CheckBoxPlaySound->click();
    d->TrackBarBitrate->setValue(1);
    // Index -1 clears the mode selection.
    d->ComboBoxMode->setCurrentIndex(-1);
    d->RadioButtonNew->click();
    OnModal([&](QWidget* w) {
      auto* fd = static_cast<QFileDialog*>(w);
      fd->setDirectory(Q(pick));
      static_cast<QDialog*>(fd)->accept();
    });
    d->SpeedButtonOutputDir->click();
    EXPECT_EQ(pick + "/", S(d->EditOutputDir->text()));
  };
  auto unchanged = [&] {
    EXPECT_EQ(vars.OutDir, GlobalVars.OutDir);
    EXPECT_EQ(vars.tmpOutDir, GlobalVars.tmpOutDir);
    EXPECT_EQ(vars.PlaySound, GlobalVars.PlaySound);
    EXPECT_EQ(vars.AutoOpen, GlobalVars.AutoOpen);
    EXPECT_EQ(vars.DeleteSource, GlobalVars.DeleteSource);
    EXPECT_EQ(mp3.Bitrate, MP3Settings.Bitrate);
    EXPECT_EQ(mp3.ChannelMode, MP3Settings.ChannelMode);
    EXPECT_EQ(ini, ReadAll(Ini()));
  };

  WithDialog([&](TFormOptions* d) {
    change(d);
    d->SpeedButton2->click();
  });
  unchanged();

  // Esc is no cancel key here: the dialog stays open until its close box.
  bool openAfterEsc = false;
  WithDialog([&](TFormOptions* d) {
    change(d);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Esc is sent to the edit that has the text; the dialog is expected to stay visible, and
    // close() then acts as the close box.
    QApplication::sendEvent(d->EditOutputDir, &esc);
    openAfterEsc = d->isVisible();
    d->close();
  });
  EXPECT_TRUE(openAfterEsc);
  unchanged();
}

TEST_F(OptionsTest, HelpShowsTheOptionsTopicOrTheErrorReport) {
  // The shared help file beside the program.
  ASSERT_EQ(0, symlink(PROGRAM_DIR "/Quessel.chm", (Prog + "Quessel.chm").c_str()));
  std::string topic;
  bool childOfDialog = false;
  WithDialog([&](TFormOptions* d) {
    d->SpeedButton3->click();
    // The help window is looked up among the dialog's children, so it must be owned by the dialog
    // and show the Options topic.
    const QList<HelpWindow*> shown = d->findChildren<HelpWindow*>();
    if (shown.size() == 1) {
      topic = shown.front()->currentTopic();
      childOfDialog = shown.front()->isVisible();
    }
    d->SpeedButton2->click();
  });
  EXPECT_EQ("/Options.htm", topic);
  EXPECT_TRUE(childOfDialog);
  EXPECT_TRUE(Errors.empty());

  // Without the run time, the application's handler shows the error box; the dialog stays.
  HtmlHelpLibrary = nullptr;
  HtmlHelpEntry = nullptr;
  HtmlHelpLibraryFile = Root + "missing/libchm.so.1";
  // The failure goes to the main form's AppException, which shows the "Error Report" box; Answer
  // closes it with OK.
  SetApplicationExceptionHandler([this](const std::exception& e) { Form->AppException(e); });
  bool stillOpen = false;
  WithDialog([&](TFormOptions* d) {
    Answer({"OK"});
    d->SpeedButton3->click();
    stillOpen = d->isVisible();
    d->SpeedButton2->click();
  });
  EXPECT_TRUE(stillOpen);
  ASSERT_EQ(1u, Shown.size());
  EXPECT_EQ("Error Report", Shown[0].Title);
  EXPECT_NE(std::string::npos, Shown[0].Text.find("HHCtrl.OCX not installed!")) << Shown[0].Text;
}

// Scripts a and b each stop at 10% until their go file appears, then reach 100%, so the test
// decides when each one ends; c runs straight through.
TEST_F(OptionsTest, OkDuringABatchChangesOnlyTheFilesThatStartAfterIt) {
  const std::string waitA = Header() + Progress(10) + "waitfile " + Root + "goA\n" + Progress(100) +
                            "convert\n";
  const std::string waitB = Header() + Progress(10) + "waitfile " + Root + "goB\n" + Progress(100) +
                            "convert\n";
  const std::string a = Input("a.wav", 1000, waitA);
  const std::string b = Input("b.wav", 1000, waitB);
  const std::string c = Input("c.wav", 1000, GoodRun());
  Add({a, b, c});
  const std::string out = Root + "new/";
  bool nextStartedInside = false;
  When([this] { return Running("a.wav"); },
       [&] {
         WithDialog([&](TFormOptions* d) {
           // The batch goes on inside the dialog: a ends and b starts.
           WriteAll(Root + "goA", "");
           // Writing goA ends a while the dialog is open, and pumping shows that b starts before
           // OK is pressed.
           nextStartedInside = PumpUntil([this] { return Running("b.wav"); });
           d->RadioButtonNew->click();
           d->EditOutputDir->setText(Q(out));
           d->TrackBarBitrate->setValue(18);
           d->SpeedButton1->click();
         });
         WriteAll(Root + "goB", "");
       });

  ClickEncode();

  EXPECT_TRUE(nextStartedInside);
  EXPECT_TRUE(Errors.empty()) << Errors.front();
  EXPECT_EQ(BatchFinished, GlobalVars.BatchState);
  const std::vector<std::string> runs = Runs();
  ASSERT_EQ(3u, runs.size());
  // a and b ran with 128 kbit/s into the input folder In; only c, started after OK, gets 320 and
  // the new folder.
  EXPECT_EQ("-b | 128 | -m | j | " + a + " | " + In + "a.mp3", runs[0]);
  EXPECT_EQ("-b | 128 | -m | j | " + b + " | " + In + "b.mp3", runs[1]) << "running when OK was pressed";
  EXPECT_EQ("-b | 320 | -m | j | " + c + " | " + out + "c.mp3", runs[2]);
}

}  // namespace
