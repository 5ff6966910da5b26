// Every case starts from a clean state whatever the case before it left: an answer armed for a
// dialog that never showed, a timer that captured the fixture, a dialog left open by an answer
// that stopped at a failure. And what a case leaves unheard fails it: an answer no dialog took,
// an error it did not take. Proved in child runs of this program, whose cases fail on purpose.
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

class Unheard : public BatchFixture {};

TEST_F(Unheard, DISABLED_AnAnswerNoDialogTook) { Answer({"&Yes"}); }

TEST(UnheardWithoutAFixture, DISABLED_AnAnswerNoDialogTook) {
  modal::OnModal([](QWidget*) {});
}

TEST_F(Unheard, DISABLED_AnErrorTheCaseDidNotTake) {
  HandleApplicationException(Exception("nobody took this"));
}

TEST_F(Unheard, DISABLED_AnErrorTheCaseTook) {
  HandleApplicationException(Exception("expected"));
  EXPECT_EQ(std::vector<std::string>{"expected"}, TakeErrors());
}

// The output of a child run of this program's disabled cases that match `filter`; its exit code
// is 1, as some fail.
std::string ChildRun(const QString& filter) {
  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests", "--gtest_filter=" + filter});
  EXPECT_TRUE(child.waitForFinished(testsupport::kHangMs));
  const std::string out = child.readAll().toStdString();
  EXPECT_EQ(QProcess::NormalExit, child.exitStatus()) << out;
  EXPECT_EQ(1, child.exitCode()) << out;
  return out;
}

TEST(Isolation, WhatACaseLeftUnheardFailsIt) {
  const std::string out = ChildRun("Unheard*.*");
  for (const char* line : {"[  FAILED  ] Unheard.DISABLED_AnAnswerNoDialogTook",
                           "[  FAILED  ] UnheardWithoutAFixture.DISABLED_AnAnswerNoDialogTook",
                           "[  FAILED  ] Unheard.DISABLED_AnErrorTheCaseDidNotTake",
                           "[       OK ] Unheard.DISABLED_AnErrorTheCaseTook",
                           "the dialog answer armed here was never used", "unexpected error: nobody took this"})
    EXPECT_NE(std::string::npos, out.find(line)) << line << "\n" << out;
}

TEST(Isolation, AFailedCaseLeavesNothingForTheNextOne) {
  const std::string out = ChildRun("LeftBehind.*");
  EXPECT_NE(std::string::npos,
            out.find("[  FAILED  ] LeftBehind.DISABLED_AFailingCaseLeavesAnAnswerAndATimerArmed"))
      << out;
  EXPECT_NE(std::string::npos, out.find("[       OK ] LeftBehind.DISABLED_TheNextCaseAnswersItsOwnDialog"))
      << out;
}

}  // namespace
