// The output checks of the batch, the same in both programs: a second row whose output this
// batch has already written is refused and keeps its source, and an old output that the run
// left alone is not the run's work. Each program's batch tests run them with its own facts:
//   struct Facts {
//     using Fixture = ...;                     // the program's batch window
//     static constexpr const char *In, *Out;   // the extensions of a source and an output
//     static constexpr const char* Verb;       // "encode" or "decode", as in its log lines
//     // A good run that writes `bytes` bytes of output (0: none), first waiting for the file
//     // `waitFor` when one is given.
//     static std::string Run(int bytes, const std::string& waitFor = "");
//     static void Prepare();                   // the program's settings for these cases
//   };
#pragma once

#include "tests/BatchFixture.h"

#include <algorithm>

#include <sys/stat.h>

namespace batchtest {

template <class Facts>
class BatchOutputCases : public Facts::Fixture {
 protected:
  void SetUp() override {
    Facts::Fixture::SetUp();
    if (this->HasFatalFailure()) return;
    Facts::Prepare();
    GlobalVars.DeleteSource = true;
  }

  bool LogHas(const std::string& line) {
    const std::vector<std::string> log = GlobalVars.LogLines.Lines();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
};

TYPED_TEST_SUITE_P(BatchOutputCases);

TYPED_TEST_P(BatchOutputCases, ASecondRowWithTheSameOutputIsRefusedAndKeepsItsSource) {
  using F = TypeParam;
  const std::string in = F::In, out = F::Out;
  const std::string upperIn = QString::fromStdString(in).toUpper().toStdString();
  // One name in two folders with an output folder, and two names that differ only in case;
  // the second clashing row is also refused when it is added while the first runs.
  struct Case {
    const char* name;
    std::string first, second;  // names below In
    bool outDir;
    bool addedDuringTheBatch;
  } cases[] = {
      {"two folders", "one/x" + in, "two/x" + in, true, false},
      {"letter case", "Song" + in, "Song" + upperIn, false, false},
      {"added while the first runs", "one/y" + in, "two/y" + in, true, true},
  };
  const std::string& root = this->Root;
  ASSERT_EQ(0, system(("mkdir -p '" + this->In + "one' '" + this->In + "two' '" + root + "out'").c_str()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalVars.OutDir = c.outDir ? root + "out/" : "";
    const std::string first = this->Input(c.first, 1000,
                                          F::Run(50000, c.addedDuringTheBatch ? root + "go" : std::string()));
    const std::string second = this->Input(c.second, 1000, F::Run(60000));
    const std::string output = (c.outDir ? root + "out/" : this->In) +
                               ChangeFileExt(ExtractFileName(first), out);
    std::remove(this->RunLog.c_str());
    std::remove((root + "go").c_str());
    this->Add({first});
    if (c.addedDuringTheBatch)
      this->When([this] { return this->Form->FRedirector->Active(); },
                 [this, second, root] {
                   this->Form->AddFile(second);
                   WriteAll(root + "go", "");
                 });
    else
      this->Add({second});
    this->Answer({"&No"});

    this->ClickEncode();

    EXPECT_TRUE(this->Errors.empty());
    EXPECT_EQ(BatchFinished, GlobalVars.BatchState);
    EXPECT_EQ(1u, this->Runs().size()) << "the second row never runs";
    EXPECT_EQ(50000, GetFileSizeByName(output)) << "the first run's output stays";
    EXPECT_FALSE(FileExists(first));
    EXPECT_TRUE(FileExists(second)) << "its audio is in no output";
    EXPECT_EQ((std::vector<std::string>{ExtractFileName(second)}), this->Rows());
    EXPECT_EQ(1, GlobalVars.DoneFiles);
    EXPECT_EQ(1, GlobalVars.FailedFiles);
    EXPECT_TRUE(this->LogHas("\"" + second + "\" was not " + F::Verb + "d: its output \"" + output +
                             "\" was already written from another file in this batch."));
    EXPECT_EQ(1u, this->Shown.size()) << "the view-the-log question";
    this->Shown.clear();
    this->Form->ActionClearListExecute();
    PumpUntil([] { return false; }, 20);
  }
}

TYPED_TEST_P(BatchOutputCases, AnOldOutputThatTheRunLeftAloneIsNotItsWork) {
  using F = TypeParam;
  // The user lets the run overwrite an old output; a codec that ends well without writing
  // leaves the old file, which must not count as this run's output.
  struct Case {
    const char* name;
    int bytes;
    bool done;
  } cases[] = {
      {"nothing written", 0, false},
      {"rewritten at the old size", 50000, true},
      {"written anew", 60000, true},
  };
  const std::string output = this->In + "a" + F::Out, old(50000, 'o');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = this->Input(std::string("a") + F::In, 1000, F::Run(c.bytes));
    WriteAll(output, old);
    this->Add({in});
    this->Answer(c.done ? std::vector<std::string>{"&Yes"} : std::vector<std::string>{"&Yes", "&No"});
    this->ClickEncode();
    EXPECT_EQ(c.done ? 1 : 0, GlobalVars.DoneFiles);
    EXPECT_EQ(!c.done, FileExists(in)) << "the source goes only after a run that wrote its output";
    if (!c.done) {
      EXPECT_EQ(old, ReadAll(output));
      EXPECT_TRUE(
          this->LogHas(std::string("An error occurred while trying to ") + F::Verb + " \"" + in + "\"!"));
    }
    this->Form->ActionClearListExecute();
    PumpUntil([] { return false; }, 20);
  }
}

TYPED_TEST_P(BatchOutputCases, AnOutputNameWhereNoRegularFileStandsIsRefused) {
  using F = TypeParam;
  // The codec would wait on a pipe for ever (and stay blocked after the program ends); into a
  // folder it writes nothing.
  const std::string output = this->In + "a" + F::Out;
  for (const bool pipe : {true, false}) {
    SCOPED_TRACE(pipe ? "a pipe" : "a folder");
    std::remove(this->RunLog.c_str());
    ASSERT_EQ(0, pipe ? ::mkfifo(output.c_str(), 0666) : ::mkdir(output.c_str(), 0777));
    const std::string in = this->Input(std::string("a") + F::In, 1000, F::Run(50000));
    this->Add({in});
    // The overwrite question is asked of a pipe, not of a folder; then the view-the-log one.
    this->Answer(pipe ? std::vector<std::string>{"Yes to &All", "&No"} : std::vector<std::string>{"&No"});
    this->ClickEncode();
    EXPECT_TRUE(this->Runs().empty());
    EXPECT_EQ(1, GlobalVars.FailedFiles);
    EXPECT_TRUE(FileExists(in));
    EXPECT_TRUE(this->LogHas("\"" + in + "\" was not " + F::Verb + "d: its output \"" + output +
                             "\" is not a regular file (a folder, pipe or device stands in its place)."));
    ::remove(output.c_str());
    this->Shown.clear();
    this->Form->ActionClearListExecute();
    PumpUntil([] { return false; }, 20);
  }
}

REGISTER_TYPED_TEST_SUITE_P(BatchOutputCases, ASecondRowWithTheSameOutputIsRefusedAndKeepsItsSource,
                            AnOldOutputThatTheRunLeftAloneIsNotItsWork,
                            AnOutputNameWhereNoRegularFileStandsIsRefused);

}  // namespace batchtest
