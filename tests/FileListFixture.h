// A main window in a temporary program folder, for the file list's tests: files to add,
// the list file, the posted list saves, and a codec process that holds the runner.
#pragma once

#include "frontend/globals.h"
#include "frontend/main.h"
#include "platform/AppException.h"
#include "platform/EnhListView.h"
#include "platform/SysUtils.h"
#include "runner/Redirect.h"
#include "tests/ModalDriver.h"
#include "tests/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace filelisttest {

using testsupport::PumpFor;
using testsupport::ReadAll;
using testsupport::WriteAll;

inline bool PumpUntil(const std::function<bool()>& pred, int ms = testsupport::kHangMs) {
  return testsupport::PumpUntil(pred, ms);
}

// Counts the list saves posted to the window, without taking them.
class SaveCounter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* e) override {
    if (static_cast<int>(e->type()) == QEvent::User + WM_SAVELIST) ++Count;
    return false;
  }
  int Count = 0;
};

class FileListFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Tmp.isValid());
    Root = Tmp.path().toStdString() + "/";
    Prog = Root + "prog/";
    In = Root + "in/";
    ASSERT_EQ(mkdir(Prog.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(In.c_str(), 0755), 0);
    OverrideExeName(Prog + "Lorvane");
    OverrideParams({}, true);
    GlobalVars = TGlobalVars();
    MP3Settings = TMP3Settings();
    BeforeWindow();
    Form = std::make_unique<TFormMain>();
    SetApplicationExceptionHandler([this](const std::exception& e) { Errors.push_back(e.what()); });
    PumpFor(30);  // the start-up message: shown, the list loaded
    List = Form->ListViewFiles;
    Form->installEventFilter(&Saves);
  }

  void TearDown() override {
    if (Form && Form->FRedirector && Form->FRedirector->Active()) {
      Form->FRedirector->Terminate();
      PumpUntil([this] { return !Form->FRedirector->Active(); });
    }
    if (Form) Form->removeEventFilter(&Saves);
    Form.reset();
    SetApplicationExceptionHandler({});
    OverrideExeName("");
    OverrideParams({}, false);
    GlobalVars = TGlobalVars();
    // A case that expects an error box takes its errors (TakeErrors).
    EXPECT_TRUE(Errors.empty()) << "unexpected error: " << Errors.front();
  }

  // The errors the application's handler got so far, which the case expected; the rest fail
  // the case at its end.
  std::vector<std::string> TakeErrors() { return std::exchange(Errors, {}); }

  // Runs before the window is created (files the start-up reads).
  virtual void BeforeWindow() {}

  // A file of `size` bytes in the input folder (or under `folder`).
  std::string File(const std::string& name, size_t size = 10, const std::string& folder = "") {
    const std::string dir = folder.empty() ? In : folder;
    const std::string path = dir + name;
    WriteAll(path, std::string(size, 'w'));
    return path;
  }
  std::string Folder(const std::string& relative) {
    const std::string path = In + relative + "/";
    EXPECT_EQ(system(("mkdir -p '" + path + "'").c_str()), 0);
    return path;
  }

  std::vector<std::string> Rows() const {
    std::vector<std::string> r;
    for (int i = 0; i < List->Count(); ++i) r.push_back(List->Caption(i));
    return r;
  }
  std::vector<std::string> FullRows() const {
    std::vector<std::string> r;
    for (int i = 0; i < List->Count(); ++i) r.push_back(List->SubItem(i, 0) + List->Caption(i));
    return r;
  }

  std::string ListFile() const { return Prog + "Lorvane.lst"; }
  std::string IniFile() const { return Prog + "lorvane.ini"; }
  std::string ListFileText() const { return ReadAll(ListFile()); }
  static std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
  }

  // The runner holds a process until the test ends.
  void HoldProcess() {
    Form->FRedirector->SetCommandLine(std::string(TEST_HELPER_DIR) + "/childhelper sleep:20000");
    Form->FRedirector->Execute();
    ASSERT_TRUE(Form->FRedirector->Active());
  }

  QTemporaryDir Tmp;
  std::string Root, Prog, In;
  std::unique_ptr<TFormMain> Form;
  TdfsEnhListView* List = nullptr;
  SaveCounter Saves;
  std::vector<std::string> Errors;
  modal::UnexpectedDialogGuard DialogGuard;
};

}  // namespace filelisttest
