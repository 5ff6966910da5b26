// A main window in a program folder of its own (with a blank in its path), whose codec
// "Lame.exe" is the fake codec of tests/helpers: for the batch and parser tests.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <source_location>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "frontend/FileUtils.h"
#include "frontend/globals.h"
#include "frontend/main.h"
#include "platform/ActionList.h"
#include "platform/AppException.h"
#include "platform/Application.h"
#include "platform/EnhListView.h"
#include "platform/SysUtils.h"
#include "runner/Redirect.h"
#include "tests/ModalDriver.h"
#include "tests/TestSupport.h"

namespace batchtest {

using testsupport::ReadAll;
using testsupport::WriteAll;

inline std::vector<std::string> Lines(const std::string& text) { return SplitLines(text); }

// Pumps events until pred holds or the time is up; whether it holds.
inline bool PumpUntil(const std::function<bool()>& pred, int ms = testsupport::kHangMs) {
  return testsupport::PumpUntil(pred, ms);
}

// The button of a modal dialog whose text is `caption` (with its "&"), or null.
inline QAbstractButton* ButtonWithText(QWidget* dialog, const std::string& caption) {
  for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
    if (b->isVisible() && b->text().toStdString() == caption) return b;
  return nullptr;
}

using modal::Describe;
using modal::ShownDialog;

class BatchFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Tmp.isValid());
    Root = Tmp.path().toStdString() + "/";
    Prog = Root + "Program Files/Lorvane/";
    In = Root + "in/";
    ASSERT_EQ(0, system(("mkdir -p '" + Prog + "' '" + In + "'").c_str()));
    Codec = Prog + "Lame.exe";
    ASSERT_EQ(0, symlink(TEST_HELPER_DIR "/fakecodec", Codec.c_str()));
    RunLog = Root + "runs.txt";
    setenv("FAKECODEC_LOG", RunLog.c_str(), 1);
    unsetenv("FAKECODEC_SCRIPT");
    OverrideExeName(Prog + "Lorvane");
    OverrideParams({}, true);
    GlobalVars = TGlobalVars();
    MP3Settings = TMP3Settings();
    Form = std::make_unique<TFormMain>();
    SetApplicationExceptionHandler([this](const std::exception& e) { Errors.push_back(e.what()); });
    // The start-up message: the window shows, the (empty) list file is read.
    PumpUntil([] { return false; }, 50);
    // The 1 s refresh would reset the labels the cases look at after a batch.
    Form->Timer1->stop();
  }

  void TearDown() override {
    // A run the case left going is killed; its end notice books nothing after the batch.
    if (Form && Form->FRedirector && Form->FRedirector->Active()) {
      Form->FRedirector->Terminate(0);
      PumpUntil([this] { return !Form->FRedirector->Active(); });
    }
    Form.reset();
    SetApplicationExceptionHandler({});
    OverrideExeName("");
    OverrideParams({}, false);
    unsetenv("FAKECODEC_LOG");
    // A case that expects an error box takes its errors (TakeErrors).
    EXPECT_TRUE(Errors.empty()) << "unexpected error: " << Errors.front();
  }

  // The errors the application's handler got so far, which the case expected; the rest fail
  // the case at its end.
  std::vector<std::string> TakeErrors() { return std::exchange(Errors, {}); }

  // An input file of `size` bytes (a WAV file or an MP3 stream when it is named so); with a
  // script, the fake codec runs it for this input.
  std::string Input(const std::string& name, size_t size = 1000, const std::string& script = "") {
    const std::string path = In + name;
    const QString ext = name.size() >= 4 ? QString::fromStdString(name.substr(name.size() - 4)).toLower() : "";
    WriteAll(path, ext == ".wav"   ? testsupport::WaveBytes(size)
                   : ext == ".mp3" ? testsupport::Mp3Bytes(size)
                                   : std::string(size, 'W'));
    if (!script.empty()) WriteAll(path + ".fake", script);
    return path;
  }

  void Add(const std::vector<std::string>& paths) {
    for (const std::string& p : paths) Form->AddFile(p);
  }

  // Runs the start action as its button and "-C" do; returns when the command has ended.
  // What it raises goes to the application's handler, as from a click.
  void ClickEncode() {
    Guarded([this] { Form->ActionDecode->Execute(); });
  }

  // The fake codec's runs: one line of arguments each.
  std::vector<std::string> Runs() { return Lines(ReadAll(RunLog)); }

  std::vector<std::string> LogFile() { return Lines(ReadAll(Prog + "Lorvane.log")); }

  std::vector<std::string> Rows() {
    std::vector<std::string> r;
    for (int i = 0; i < Form->ListViewFiles->Count(); ++i) r.push_back(Form->ListViewFiles->Caption(i));
    return r;
  }

  // Runs `step` on the next modal dialog once it is visible, from inside its loop. The codec
  // runs at idle priority, so on a busy machine a dialog that follows a run can take long.
  static void OnModal(std::function<void(QWidget*)> step, int timeoutMs = testsupport::kHangMs,
                      std::source_location where = std::source_location::current()) {
    modal::OnModal(std::move(step), timeoutMs, 0, where);
  }

  // Answers the next modal dialogs in order, each by the button with the given caption,
  // and records what each showed.
  void Answer(std::vector<std::string> captions, std::source_location where = std::source_location::current()) {
    if (captions.empty()) return;
    OnModal(
        [this, captions, where](QWidget* w) {
          Shown.push_back(Describe(w));
          std::vector<std::string> rest(captions.begin() + 1, captions.end());
          Answer(rest, where);
          QAbstractButton* b = ButtonWithText(w, captions.front());
          if (!b) {
            ADD_FAILURE() << "no button " << captions.front() << " in \"" << Shown.back().Text << "\"";
            if (auto* d = qobject_cast<QDialog*>(w)) d->done(-99);
            return;
          }
          b->click();
        },
        testsupport::kHangMs, where);
  }

  // Runs `step` once, as soon as `pred` holds, from inside whatever loop is running; not after
  // the test has ended.
  void When(std::function<bool()> pred, std::function<void()> step) {
    QTimer* timer = testsupport::TestTimer();
    QObject::connect(timer, &QTimer::timeout, [timer, pred, step] {
      if (!pred()) return;
      timer->stop();
      timer->deleteLater();
      step();
    });
    timer->start(2);
  }

  // Runs a batch of the row `in` alone and clears the list after it. Without a reason the run
  // is booked as done; with one it is booked as failed, keeps its source, and the log begins
  // with the failure line ("encode" or "decode" its verb) and the reason, $OUT in it standing
  // for the output `out`.
  void ExpectOutputJudged(const std::string& in, const std::string& out, const std::string& verb,
                          std::string reason) {
    std::remove(out.c_str());
    Add({in});
    if (!reason.empty()) Answer({"&No"});
    ClickEncode();
    EXPECT_EQ(reason.empty() ? 1 : 0, GlobalVars.DoneFiles);
    EXPECT_EQ(!reason.empty(), FileExists(in)) << "the source stays after a cut output";
    if (!reason.empty()) {
      reason.replace(reason.find("$OUT"), 4, out);
      const std::vector<std::string> log = GlobalVars.LogLines.Lines();
      EXPECT_EQ((std::vector<std::string>{"An error occurred while trying to " + verb + " \"" + in + "\"!",
                                          reason}),
                std::vector<std::string>(log.begin(), log.begin() + std::min<size_t>(2, log.size())));
    }
    Form->ActionClearListExecute();
    PumpUntil([] { return false; }, 20);
  }

  bool Running(const std::string& name) {
    return GlobalVars.CurrentName == name && GlobalVars.HeaderSeen && Form->FRedirector->Active();
  }

  QTemporaryDir Tmp;
  std::string Root, Prog, In, Codec, RunLog;
  std::unique_ptr<TFormMain> Form;
  std::vector<std::string> Errors;
  std::vector<ShownDialog> Shown;
  modal::UnexpectedDialogGuard DialogGuard;
};

// Script pieces for the fake codec.
inline std::string Header(const std::string& name = "$IN") {
  return "err LAME 3.100 64bits (http://lame.sf.net)\\n\n"
         "err Encoding " +
         name +
         " to $OUT\\n\n"
         "err Encoding as 44.1 kHz j-stereo MPEG-1 Layer III (11x) 128 kbps qval=3\\n\n"
         "err \\r    Frame          |  CPU time/estim | REAL time/estim | play/CPU |    ETA \\n\n";
}
// A progress line of the codec at the given percent (its "%" at column 18).
inline std::string Progress(int percent) {
  char line[160];
  std::snprintf(line, sizeof line,
                "err \\r  %4d/116   (%3d%%)|    0:01/    0:02|    0:03/    0:04|   12.345x|    0:00 \\n\n",
                percent * 116 / 100, percent);
  return line;
}
inline std::string Statistics() {
  return "err ----- bitrate statistics -----\\n 128 [  116] *************\\n\n";
}
// A whole good run: header, progress to 100, the output the input gives, statistics.
inline std::string GoodRun() { return Header() + Progress(50) + "convert\n" + Progress(100) + Statistics(); }

}  // namespace batchtest
