// Every case starts from a clean state whatever the case before it left: an answer armed for a
// dialog that never showed, a timer that captured the fixture, a dialog left open by an answer
// that stopped at a failure. Proved in a child run of this program, whose first cases fail on
// purpose.
#include "tests/BatchFixture.h"

#include <QProcess>

using namespace batchtest;

namespace {

class LeftBehind : public BatchFixture {};

// Arms an answer and a timer for things that never happen in this case, then fails.
TEST_F(LeftBehind, DISABLED_AFailingCaseLeavesAnAnswerAndATimerArmed) {
  Answer({"&Yes"});
  When([this] { return Form->ListViewFiles->Count() > 0; }, [this] { Errors.push_back("a stale step ran"); });
  ADD_FAILURE() << "fails on purpose";
}

// Stops at a fatal failure inside the answer to its dialog, which it leaves open.
TEST_F(LeftBehind, DISABLED_ACaseStoppedInsideItsDialogEnds) {
  Add({Input("a.wav", 1000, "exit 1\n")});
  OnModal([](QWidget*) { FAIL() << "fails on purpose inside the dialog"; });
  ClickEncode();
}

// The next case's dialog is answered by its own answer, once, and no stale step runs.
TEST_F(LeftBehind, DISABLED_TheNextCaseAnswersItsOwnDialog) {
  Add({Input("a.wav", 1000, "exit 1\n")});
  Answer({"&No"});
  ClickEncode();
  ASSERT_EQ(1u, Shown.size());
  EXPECT_EQ("At least one error occurred. Do you want to view the log?", Shown[0].Text);
  EXPECT_EQ(BatchFinished, GlobalVars.BatchState);
  EXPECT_TRUE(Errors.empty()) << Errors.front();
}

TEST(Isolation, AFailedCaseLeavesNothingForTheNextOne) {
  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests", "--gtest_filter=LeftBehind.*"});
  ASSERT_TRUE(child.waitForFinished(testsupport::kHangMs));
  const std::string out = child.readAll().toStdString();
  ASSERT_EQ(QProcess::NormalExit, child.exitStatus()) << out;
  EXPECT_EQ(1, child.exitCode()) << out;
  EXPECT_NE(std::string::npos,
            out.find("[  FAILED  ] LeftBehind.DISABLED_AFailingCaseLeavesAnAnswerAndATimerArmed"))
      << out;
  EXPECT_NE(std::string::npos, out.find("[       OK ] LeftBehind.DISABLED_TheNextCaseAnswersItsOwnDialog"))
      << out;
}

}  // namespace
