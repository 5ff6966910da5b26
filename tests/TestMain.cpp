// Test entry: a QApplication (offscreen unless a display is chosen) around GoogleTest,
// so widget tests and the runner's main-thread hand-overs have an event loop.
#include <QApplication>
#include <gtest/gtest.h>

#include "tests/ModalDriver.h"

namespace {

// Whatever a test left armed or pending (answers, claimed dialogs, timers) goes before the
// next one starts; an answer it armed and no dialog took fails it.
class CleanStart : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { modal::Reset(); }
  void OnTestEnd(const ::testing::TestInfo&) override { modal::FinishCase(); }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // As the program block has it: only the main window's closing ends a program, which a case
  // that runs the loop to the program's end does through ExitProgram.
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  // Behind the printer: the end of a case reaches the listeners in reverse order, so a failure
  // that FinishCase adds comes before the printer reports the case.
  ::testing::UnitTest::GetInstance()->listeners().Append(new CleanStart);
  return RUN_ALL_TESTS();
}
