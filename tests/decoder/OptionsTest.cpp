// The decoder's options dialog: its form without the bitrate group, its state on a first
// start, and what OK and Cancel store and write.
#include "tests/DialogLayout.h"
#include "tests/decoder/DecoderFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>

#include "frontend/options.h"
#include "platform/IniFiles.h"

using namespace decodertest;

namespace {

class DecoderOptions : public DecoderFixture {
 protected:
  // Opens the dialog through the options command; `step` runs while it is shown and ends it.
  void WithDialog(const std::function<void(TFormOptions*)>& step) {
    // The flag shows that the command really opened a modal dialog; without one, step never runs
    // and the expectation after Execute fails.
    bool ran = false;
    OnModal([&](QWidget* w) {
      ran = true;
      auto* d = qobject_cast<TFormOptions*>(w);
      ASSERT_NE(nullptr, d);
      step(d);
    });
    // Execute returns only once step has closed the dialog with one of its buttons.
    Form->ActionOptions->Execute();
    EXPECT_TRUE(ran);
  }
};

// Without the bitrate group the form closes up: no hole where it was, every control whole.
TEST_F(DecoderOptions, TheDialogHasNoBitrateGroupAndNoHoleWhereItWas) {
  // Ending with Cancel keeps the checks from storing or writing anything.
  WithDialog([](TFormOptions* d) {
    EXPECT_EQ("Options", d->windowTitle().toStdString());
    EXPECT_EQ(nullptr, d->findChild<QSlider*>());
    EXPECT_EQ(nullptr, d->findChild<QComboBox*>());
    EXPECT_EQ(1, d->findChildren<QGroupBox*>().size());
    dialoglayout::ExpectReadable(d, {d->Bevel1});
    dialoglayout::ExpectNoEmptyBand(d);
    // The open box stays inside the one group box, while the sound box sits on the dialog itself.
    EXPECT_EQ(d->GroupBox1, d->CheckBoxOpen->parentWidget());
    EXPECT_EQ(d, d->CheckBoxPlaySound->parentWidget());
    // The first start's state.
    EXPECT_TRUE(d->RadioButtonSame->isChecked());
    EXPECT_EQ("", d->EditOutputDir->text().toStdString());
    EXPECT_FALSE(d->EditOutputDir->isEnabled());
    EXPECT_FALSE(d->SpeedButtonOutputDir->isEnabled());
    EXPECT_FALSE(d->CheckBoxOpen->isEnabled());
    EXPECT_EQ("&Open out directory when done decoding", d->CheckBoxOpen->text().toStdString());
    EXPECT_EQ("&Play a sound when done decodeing", d->CheckBoxPlaySound->text().toStdString());
    EXPECT_TRUE(d->CheckBoxPlaySound->isChecked()) << "the decoder's default";
    EXPECT_FALSE(d->CheckBoxDeleteFileAfterProcessing->isChecked());
    EXPECT_EQ(QColor(239, 235, 231), d->palette().color(QPalette::Window));
    // SpeedButton2 is the dialog's Cancel: the next test shows that it leaves no settings file
    // behind.
    d->SpeedButton2->click();
  });
}

TEST_F(DecoderOptions, OKWritesTheEightKeysAndCancelWritesNothing) {
  // Removing the settings file first makes its existence after OK the proof that OK wrote it.
  std::remove(Ini().c_str());
  WithDialog([](TFormOptions* d) { d->SpeedButton2->click(); });
  EXPECT_FALSE(FileExists(Ini()));

  WithDialog([](TFormOptions* d) { d->SpeedButton1->click(); });
  ASSERT_TRUE(FileExists(Ini()));
  TStringList keys;
  TIniFile(Ini()).ReadSection("General", keys);
  // Seven keys in General and LastOpenDir in System make up the eight of the test's name.
  EXPECT_EQ((std::vector<std::string>{"OutDir", "tmpOutDir", "ExitWhenDone", "PlaySound", "Stayontop",
                                      "AutoOpen", "Delete"}),
            keys.Lines());
  EXPECT_TRUE(TIniFile(Ini()).ValueExists("System", "LastOpenDir"));
  // The default "x" would come back if the key were missing, so an empty result shows that an
  // empty value was written.
  EXPECT_EQ("", TIniFile(Ini()).ReadString("System", "LastOpenDir", "x"));
}

TEST_F(DecoderOptions, TheFolderRuleAndTheFinishingBoxes) {
  WithDialog([](TFormOptions* d) {
    d->RadioButtonNew->click();
    // Blank text trims to nothing, and an empty folder is stored as "/".
    d->EditOutputDir->setText("  ");
    d->CheckBoxOpen->setChecked(true);
    d->CheckBoxPlaySound->setChecked(false);
    d->CheckBoxDeleteFileAfterProcessing->setChecked(true);
    d->SpeedButton1->click();
  });
  EXPECT_EQ("/", GlobalVars.OutDir);
  EXPECT_EQ("/", GlobalVars.tmpOutDir);
  EXPECT_TRUE(GlobalVars.AutoOpen);
  EXPECT_FALSE(GlobalVars.PlaySound);
  EXPECT_TRUE(GlobalVars.DeleteSource);
  EXPECT_EQ("0", TIniFile(Ini()).ReadString("General", "PlaySound", ""));

  WithDialog([](TFormOptions* d) {
    EXPECT_TRUE(d->RadioButtonNew->isChecked());
    // " /music/wav " loses its spaces and gains a trailing slash, giving "/music/wav/" in
    // tmpOutDir, while choosing the same folder empties only OutDir.
    d->EditOutputDir->setText(" /music/wav ");
    d->RadioButtonSame->click();
    EXPECT_FALSE(d->CheckBoxOpen->isEnabled());
    d->SpeedButton1->click();
  });
  EXPECT_EQ("", GlobalVars.OutDir);
  EXPECT_EQ("/music/wav/", GlobalVars.tmpOutDir);
  EXPECT_TRUE(GlobalVars.AutoOpen) << "a disabled box keeps its check";
}

}  // namespace
