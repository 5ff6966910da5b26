// A main window in a program folder of its own (with a blank in its path), whose codecs
// "Lame.exe" and "utils.exe" are the fake codec of tests/helpers: for the window's and the
// commands' tests. A dialog that no case answers fails the case at once and is closed.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <source_location>
#include <string>
#include <vector>

#include <unistd.h>

#include "frontend/globals.h"
#include "frontend/main.h"
#include "platform/EnhListView.h"
#include "platform/SysUtils.h"
#include "runner/Redirect.h"
#include "tests/BatchFixture.h"
#include "tests/ModalDriver.h"

namespace windowtest {

using batchtest::ButtonWithText;
using batchtest::Describe;
using batchtest::PumpUntil;
using batchtest::ReadAll;
using batchtest::ShownDialog;
using batchtest::WriteAll;

inline void Pump(int ms) {
  PumpUntil([] { return false; }, ms);
}

class MainWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Tmp.isValid());
    Prog = Tmp.path().toStdString() + "/Program Files/Lorvane/";
    In = Tmp.path().toStdString() + "/in/";
    ASSERT_EQ(0, system(("mkdir -p '" + Prog + "' '" + In + "'").c_str()));
    ASSERT_EQ(0, symlink(TEST_HELPER_DIR "/fakecodec", (Prog + "Lame.exe").c_str()));
    ASSERT_EQ(0, symlink(TEST_HELPER_DIR "/fakecodec", (Prog + "utils.exe").c_str()));
    unsetenv("FAKECODEC_SCRIPT");
    unsetenv("FAKECODEC_LOG");
    OverrideExeName(Prog + "Lorvane");
    OverrideParams({}, true);
    GlobalVars = TGlobalVars();
    MP3Settings = TMP3Settings();
  }

  void TearDown() override {
    if (Form && Form->FRedirector && Form->FRedirector->Active()) {
      Form->FRedirector->Terminate(0);
      PumpUntil([this] { return !Form->FRedirector->Active(); });
    }
    Form.reset();
    OverrideExeName("");
    OverrideParams({}, false);
  }

  std::string Ini() const { return Prog + "lorvane.ini"; }

  // An input file of the accepted type.
  std::string Wav(const std::string& name) {
    WriteAll(In + name, testsupport::WaveBytes(1000));
    return In + name;
  }

  // Creates the window with the start parameters and lets the start-up message run. The 1 s
  // refresh is stopped: the cases refresh when they mean to.
  void Start(const std::vector<std::string>& params = {}) {
    OverrideParams(params, true);
    Form = std::make_unique<TFormMain>();
    if (Form->Timer1) Form->Timer1->stop();
    Pump(100);
  }

  // Answers the next modal dialog by the button with `caption`, recording what it showed.
  void Answer(const std::string& caption, std::source_location where = std::source_location::current()) {
    modal::OnModal(
        [this, caption](QWidget* w) {
          Shown.push_back(Describe(w));
          if (QAbstractButton* b = ButtonWithText(w, caption))
            b->click();
          else
            ADD_FAILURE() << "no button " << caption << " in \"" << Shown.back().Text << "\"";
        },
        testsupport::kHangMs, testsupport::kHangMs, where);
  }

  // A close request as the window's close button makes it; whether the window closed.
  bool RequestClose() {
    bool closed = false;
    auto c = QObject::connect(Form.get(), &TFormMain::Closed, [&closed] { closed = true; });
    Form->close();
    QObject::disconnect(c);
    return closed;
  }

  // A codec run that lasts until it is killed (at most 30 s).
  void StartLongProcess() {
    WriteAll(In + "long.fake", "hang 30000\n");
    Form->FRedirector->SetCommandLine("\"" + Prog + "Lame.exe\" \"" + In + "long\" \"" + In + "long.mp3\"");
    Form->FRedirector->Execute();
    ASSERT_TRUE(Form->FRedirector->Active());
  }

  std::vector<std::string> Rows() {
    std::vector<std::string> r;
    for (int i = 0; i < Form->ListViewFiles->Count(); ++i) r.push_back(Form->ListViewFiles->Caption(i));
    return r;
  }

  QTemporaryDir Tmp;
  std::string Prog, In;
  std::unique_ptr<TFormMain> Form;
  std::vector<ShownDialog> Shown;
  modal::UnexpectedDialogGuard DialogGuard;
};

}  // namespace windowtest
