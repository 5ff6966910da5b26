// A program's window fed its codec's output directly, as the runner hands it over, in the
// middle of a batch of three files of 1,000 bytes each: for both programs' parser tests.
#pragma once

#include <QLabel>

#include <string>
#include <utility>

#include "frontend/globals.h"
#include "frontend/main.h"
#include "platform/SysUtils.h"

namespace batchtest {

template <class Window>
class ParserFixture : public Window {
 protected:
  explicit ParserFixture(std::string currentName) : FirstName(std::move(currentName)) {}

  void SetUp() override {
    Window::SetUp();
    if (this->HasFatalFailure()) return;
    GlobalVars.TotalFiles = 3;
    GlobalVars.CurrentName = FirstName;
    GlobalVars.CurrentSize = 1000;
    GlobalVars.TotalBytes = 3000;
    GlobalVars.BatchStart = Now() - 10.0 / 86400;  // ten seconds ago
  }

  void Feed(const std::string& chunk) {
    this->Form->RedirectorOutput(nullptr, chunk.data(), static_cast<uint32_t>(chunk.size()));
  }
  std::string Working() { return this->Form->LabelWorking->text().toStdString(); }
  std::string Remaining() { return this->Form->LabelBatchRemaining->text().toStdString(); }

 private:
  std::string FirstName;
};

}  // namespace batchtest
