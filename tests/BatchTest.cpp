// The batch with the fake codec: order of runs, booking, the log, stopping, questions,
// output folders, failures, and one batch with the real LAME.
#include "tests/BatchFixture.h"
#include "frontend/Mp3Frames.h"
#include "tests/BatchOutputCases.h"
#include "tests/UrlCatcher.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>

#include "frontend/MessageDialogs.h"
#include "frontend/ResStr.h"
#include "frontend/UtilFuncs.h"
#include "platform/EnhListView.h"
#include "platform/Skin.h"
#include "platform/Sound.h"
#include "platform/TrayIcon.h"

using namespace batchtest;

namespace {

const char* const kSummary = "Encoded 16 samples in 0:03 (CPU: 0:01) (12.345x x)";

bool IsDuration(const std::string& s) {
  int h, m, sec;
  char tail;
  return std::sscanf(s.c_str(), "%d:%2d:%2d%c", &h, &m, &sec, &tail) == 3 && s.size() >= 7 &&
         s[s.size() - 3] == ':' && s[s.size() - 6] == ':';
}

// "Encoded 3 files in 0:00:01" -> the part before the time, and whether the time is one.
std::string WithoutTime(const std::string& line) {
  const size_t p = line.rfind(' ');
  return p != std::string::npos && IsDuration(line.substr(p + 1)) ? line.substr(0, p + 1) + "<t>" : line;
}

class BatchTest : public BatchFixture {};

// The program folder of every case has a blank in its path ("Program Files").
TEST_F(BatchTest, ThreeFilesRunInOrderAndTheLogHoldsTheirBlocks) {
  const std::string a = Input("a.wav", 1000, GoodRun());
  const std::string b = Input("b.wav", 2000, GoodRun());
  const std::string c = Input("c.wav", 3000, GoodRun());
  Add({a, b, c});
  WriteAll(Prog + "Lorvane.log", "old log\r\n");

  ClickEncode();

  EXPECT_TRUE(Errors.empty()) << Errors.front();
  EXPECT_EQ(BatchFinished, GlobalVars.BatchState);
  // One run per file, in list order, with the switches and both paths as single arguments.
  const std::vector<std::string> runs = Runs();
  ASSERT_EQ(3u, runs.size());
  EXPECT_EQ("-b | 128 | -m | j | " + a + " | " + In + "a.mp3", runs[0]);
  EXPECT_EQ("-b | 128 | -m | j | " + b + " | " + In + "b.mp3", runs[1]);
  EXPECT_EQ("-b | 128 | -m | j | " + c + " | " + In + "c.mp3", runs[2]);
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(ReadAll(Prog + "Lorvane.lst").empty());
  EXPECT_TRUE(FileExists(a)) << "sources stay without DeleteSource";

  const std::vector<std::string> block = {"----- bitrate statistics -----", " 128 [  116] *************",
                                          kSummary};
  std::vector<std::string> want;
  for (int i = 0; i < 3; ++i) {
    want.insert(want.end(), block.begin(), block.end());
    want.push_back("");
  }
  want.push_back("Encoded 3 files in <t>");
  std::vector<std::string> log = LogFile();
  ASSERT_EQ(want.size(), log.size());
  log.back() = WithoutTime(log.back());
  EXPECT_EQ(want, log);
  EXPECT_EQ(GlobalVars.LogLines.Text(), ReadAll(Prog + "Lorvane.log")) << "CR LF after every line";

  EXPECT_EQ("Encoding finished", Form->LabelBatchRemaining->text().toStdString());
  EXPECT_EQ("Finished encoding", Form->TrayIcon->ToolTip());
  EXPECT_EQ(3, GlobalVars.DoneFiles);
  EXPECT_TRUE(Form->isVisible()) << "the exit box is not ticked";
}

TEST_F(BatchTest, AfterEachFinishedFileTheListFileHoldsExactlyTheRemainingRows) {
  // Each later file waits for a flag, so the list file can be read while it runs.
  const std::string a = Input("a.wav", 1000, GoodRun());
  const std::string b = Input("b.wav", 1000, Header() + "waitfile " + Root + "go-b\n" + GoodRun());
  const std::string c = Input("c.wav", 1000, Header() + "waitfile " + Root + "go-c\n" + GoodRun());
  Add({a, b, c});
  std::vector<std::string> seen;
  for (const char* name : {"b", "c"}) {
    When([this, name] { return GlobalVars.CurrentName == std::string(name) + ".wav" && GlobalVars.HeaderSeen; },
         [this, name, &seen] {
           seen.push_back(ReadAll(Prog + "Lorvane.lst"));
           WriteAll(Root + "go-" + name, "");
         });
  }
  ClickEncode();
  EXPECT_TRUE(Errors.empty()) << Errors.front();
  EXPECT_EQ(seen, (std::vector<std::string>{b + "\r\n" + c + "\r\n", c + "\r\n"}));
  EXPECT_EQ("", ReadAll(Prog + "Lorvane.lst"));
}

// Runs a function for each event of one type that reaches an object, before the object has it.
class BeforeEvent : public QObject {
 public:
  BeforeEvent(QObject* Target, int Type, std::function<void()> Step)
      : FTarget(Target), FType(Type), FStep(std::move(Step)) {
    FTarget->installEventFilter(this);
  }
  ~BeforeEvent() override { FTarget->removeEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (static_cast<int>(e->type()) == FType) FStep();
    return false;
  }

 private:
  QObject* FTarget;
  int FType;
  std::function<void()> FStep;
};

// The next codec does not wait for the list file: a finished row's save follows the next
// file's start, and the file is up to date before that file's end is booked.
TEST_F(BatchTest, AFinishedRowIsSavedOnceTheNextFileHasStarted) {
  const std::string a = Input("a.wav", 1000, GoodRun()), b = Input("b.wav", 1000, GoodRun()),
                    c = Input("c.wav", 1000, GoodRun());
  Add({a, b, c});
  Form->SaveFileList();
  std::vector<std::string> atNextStart;
  const BeforeEvent nextFile(Form.get(), QEvent::User + WM_NEXTFILE,
                             [&] { atNextStart.push_back(ReadAll(Prog + "Lorvane.lst")); });
  ClickEncode();
  EXPECT_TRUE(Errors.empty()) << Errors.front();
  EXPECT_EQ(atNextStart,
            (std::vector<std::string>{a + "\r\n" + b + "\r\n" + c + "\r\n", b + "\r\n" + c + "\r\n"}));
  EXPECT_EQ("", ReadAll(Prog + "Lorvane.lst")) << "the last row's save is made at the batch's end";
}

TEST_F(BatchTest, OneFileEndsWithTheOneFileLineAndClosesWhenTicked) {
  Add({Input("a.wav", 1000, GoodRun())});
  Form->CheckBoxCloseApp->setChecked(true);
  ClickEncode();
  const std::vector<std::string> log = LogFile();
  ASSERT_EQ(5u, log.size());
  EXPECT_EQ(kSummary, log[2]);
  EXPECT_EQ("", log[3]);
  EXPECT_EQ("Encoded one file in <t>", WithoutTime(log[4]));
  EXPECT_FALSE(Form->isVisible()) << "a finished batch closes the window when the box is ticked";
}

TEST_F(BatchTest, ACodecThatEndsBeforeItsHeaderFailsTheFile) {
  // It leaves an empty output behind, which goes; the second file runs, the first once only.
  const std::string a = Input("a.wav", 1000, "err LAME 3.100\\nEncoding $IN to $OUT\\n\nwrite 0\nexit 0\n");
  const std::string b = Input("b.wav", 1000, GoodRun());
  Add({a, b});
  WriteAll(Prog + "Lorvane.log", "old log\r\n");
  Form->CheckBoxCloseApp->setChecked(true);
  Answer({"&No"});

  ClickEncode();

  ASSERT_EQ(1u, Shown.size());
  EXPECT_EQ("warning", Shown[0].Title);
  EXPECT_EQ("At least one error occurred. Do you want to view the log?", Shown[0].Text);
  EXPECT_EQ((std::vector<std::string>{"&Yes", "&No", "Cancel"}), Shown[0].Buttons);
  EXPECT_EQ(2u, Runs().size());
  EXPECT_EQ((std::vector<std::string>{"a.wav"}), Rows()) << "the failed row is moved behind the others";
  EXPECT_FALSE(FileExists(In + "a.mp3")) << "the empty output is deleted";
  EXPECT_TRUE(FileExists(In + "b.mp3"));
  const std::vector<std::string> want = {
      "An error occurred while trying to encode \"" + a + "\"!",
      "",
      "----- bitrate statistics -----",
      " 128 [  116] *************",
      kSummary,
      "",
      "Encoded one file in <t>",
      "One file couldn't be encoded, probably wrong format or using with other application."};
  std::vector<std::string> log = GlobalVars.LogLines.Lines();
  ASSERT_EQ(want.size(), log.size());
  log[6] = WithoutTime(log[6]);
  EXPECT_EQ(want, log);
  EXPECT_EQ("old log\r\n", ReadAll(Prog + "Lorvane.log")) << "No leaves the previous log";
  EXPECT_TRUE(Form->isVisible()) << "a batch with errors never closes the program";
}

TEST_F(BatchTest, ViewingTheLogAfterAnErrorShowsItAndThenWritesIt) {
  Add({Input("a.wav", 1000, "exit 1\n"), Input("b.wav", 1000, "exit 2\n")});
  std::string memo;
  OnModal([&](QWidget* box) {
    ButtonWithText(box, "&Yes")->click();
    OnModal([&](QWidget* log) {
      Shown.push_back(Describe(log));
      if (auto* m = log->findChild<QPlainTextEdit*>("MemoLog")) memo = m->toPlainText().toStdString();
      ButtonWithText(log, "&OK")->click();
    });
  });
  ClickEncode();
  ASSERT_EQ(1u, Shown.size());
  EXPECT_EQ("Lorvane Log", Shown[0].Title);
  std::vector<std::string> lines = GlobalVars.LogLines.Lines();
  ASSERT_EQ(6u, lines.size());
  EXPECT_EQ("2 files couldn't be encoded, probably wrong format or using with other application.", lines[5]);
  EXPECT_EQ("Encoded 0 files in <t>", WithoutTime(lines[4]));
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
  EXPECT_EQ(joined, memo);
  EXPECT_EQ(GlobalVars.LogLines.Text(), ReadAll(Prog + "Lorvane.log"));
}

// A batch stopped at once after a failure still asks; only a viewed log is written.
TEST_F(BatchTest, AStoppedBatchWithAFailureAsksAndWritesTheLogOnceViewed) {
  for (const std::string answer : {"&No", "Cancel", "&Yes"}) {
    SCOPED_TRACE(answer);
    Form->ActionClearListExecute();
    PumpUntil([] { return false; }, 20);
    WriteAll(Prog + "Lorvane.log", "old log\r\n");
    Add({Input("a.wav", 1000, "exit 1\n"), Input("b.wav", 1000, Header() + Progress(10) + "hang 20000\n")});
    When([this] { return Running("b.wav"); },
         [this, answer] {
           std::vector<std::string> answers = {"Stop now", answer};
           if (answer == "&Yes") answers.push_back("&OK");  // the log window
           Answer(answers);
           Form->btnCancelClick();
         });
    ClickEncode();
    EXPECT_EQ(BatchStopNow, GlobalVars.BatchState);
    EXPECT_EQ("An error occurred while trying to encode \"" + In + "a.wav\"!",
              GlobalVars.LogLines.Lines().at(0));
    EXPECT_EQ(answer == "&Yes" ? GlobalVars.LogLines.Text() : "old log\r\n", ReadAll(Prog + "Lorvane.log"));
    EXPECT_TRUE(PumpUntil([this] { return !Form->FRedirector->Active(); }));
  }
}

// The program's own ending: closing the window ends its message loop. Closed inside the batch
// loop, the batch's end still runs whole: the question is seen, the log written.
TEST_F(BatchTest, ClosingTheWindowAfterAFailureEndsTheProgramOnlyAfterTheBatchHasEnded) {
  QObject::connect(Form.get(), &TFormMain::Closed, qApp, [] { ExitProgram(0); });
  WriteAll(Prog + "Lorvane.log", "old log\r\n");
  Add({Input("a.wav", 1000, "exit 1\n"), Input("b.wav", 1000, Header() + Progress(10) + "hang 20000\n")});
  When([this] { return Running("b.wav"); },
       [this] {
         Answer({"OK", "&Yes", "&OK"});
         Form->close();
       });
  bool returned = false;
  QTimer::singleShot(0, [this, &returned] {
    ClickEncode();
    returned = true;
  });
  QTimer::singleShot(testsupport::kHangMs, Form.get(), [] { QCoreApplication::exit(99); });
  const int code = QApplication::exec();
  EXPECT_EQ(0, code);
  EXPECT_TRUE(returned);
  ASSERT_EQ(3u, Shown.size());
  EXPECT_EQ("Would you want to abort decoding and exit?", Shown[0].Text);
  EXPECT_EQ("At least one error occurred. Do you want to view the log?", Shown[1].Text);
  EXPECT_EQ("Lorvane Log", Shown[2].Title);
  EXPECT_FALSE(Form->isVisible());
  EXPECT_EQ(GlobalVars.LogLines.Text(), ReadAll(Prog + "Lorvane.log"));
  EXPECT_NE(std::string::npos, ReadAll(Prog + "Lorvane.log").find("An error occurred while trying to encode"));
}

// Without failures, closing inside the batch loop asks only the close question: the done file
// is booked, the killed one stays listed (also in the list file the next start reads), and the
// log of the done file is written before the program ends.
TEST_F(BatchTest, ClosingTheWindowInABatchWithoutFailuresBooksTheDoneRowsAndWritesTheLog) {
  QObject::connect(Form.get(), &TFormMain::Closed, qApp, [] { ExitProgram(0); });
  WriteAll(Prog + "Lorvane.log", "old log\r\n");
  const std::string b = Input("b.wav", 1000, Header() + Progress(10) + "hang 20000\n");
  Add({Input("a.wav", 1000, GoodRun()), b});
  When([this] { return Running("b.wav"); },
       [this] {
         Answer({"OK"});
         Form->close();
       });
  QTimer::singleShot(0, [this] { ClickEncode(); });
  QTimer::singleShot(testsupport::kHangMs, Form.get(), [] { QCoreApplication::exit(99); });
  EXPECT_EQ(0, QApplication::exec());
  ASSERT_EQ(1u, Shown.size());
  EXPECT_EQ("Would you want to abort decoding and exit?", Shown[0].Text);
  EXPECT_EQ(BatchStopNow, GlobalVars.BatchState);
  EXPECT_EQ(1, GlobalVars.DoneFiles);
  EXPECT_EQ((std::vector<std::string>{"b.wav"}), Rows());
  EXPECT_EQ(b + "\r\n", ReadAll(Prog + "Lorvane.lst"));
  EXPECT_EQ((std::vector<std::string>{"----- bitrate statistics -----", " 128 [  116] *************",
                                      kSummary, ""}),
            LogFile());
  EXPECT_FALSE(Form->isVisible());
}

TEST_F(BatchTest, TheExitStatusAndTheOutputJudgeARunThatShowedItsHeader) {
  // A failed run keeps its source even with DeleteSource, and a non-empty output stays.
  struct Case {
    const char* name;
    std::string script;
    bool failed;
  } cases[] = {
      {"exit code", Header() + Progress(100) + "convert\nexit 3\n", true},
      {"signal", Header() + Progress(100) + "convert\nsignal 15\n", true},
      {"no output", Header() + Progress(100), true},
      {"empty output", Header() + Progress(100) + "write 0\n", true},
      {"good", Header() + Progress(100) + "convert\n", false},
  };
  GlobalVars.DeleteSource = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = Input("x.wav", 100, c.script);
    std::remove((In + "x.mp3").c_str());
    Form->AddFile(in);
    if (c.failed) Answer({"&No"});
    ClickEncode();
    EXPECT_EQ(c.failed ? 1 : 0, GlobalVars.FailedFiles);
    EXPECT_EQ(c.failed, FileExists(in)) << "the source is deleted only after a good run";
    Form->ActionClearListExecute();
    PumpUntil([] { return false; }, 20);
  }
}

TEST_F(BatchTest, ARunWhoseExitStatusCannotBeReadFailsAndKeepsItsSource) {
  // The codec is reaped behind the runner's back while it runs: a good run reads as unknown.
  GlobalVars.DeleteSource = true;
  const std::string a = Input(
      "a.wav", 1000, Header() + Progress(10) + "waitfile " + Root + "go\n" + Progress(100) + "convert\n");
  const std::string b = Input("b.wav", 1000, GoodRun());
  Add({a, b});
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGCHLD, nullptr, &previous);
  When([this] { return Running("a.wav"); },
       [&] {
         sigaction(SIGCHLD, &ignore, nullptr);
         WriteAll(Root + "go", "");
       });
  Answer({"&No"});
  ClickEncode();
  sigaction(SIGCHLD, &previous, nullptr);
  EXPECT_EQ(1, GlobalVars.FailedFiles);
  EXPECT_EQ(1, GlobalVars.DoneFiles) << "the next run reads its status again";
  EXPECT_TRUE(FileExists(a)) << "an unproven run keeps its source";
  EXPECT_FALSE(FileExists(b));
  EXPECT_EQ((std::vector<std::string>{"a.wav"}), Rows());
  const std::vector<std::string> log = GlobalVars.LogLines.Lines();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ("An error occurred while trying to encode \"" + a + "\"!", log[0]);
  EXPECT_EQ("The codec's exit status for \"" + a +
                "\" could not be read: the file counts as failed and is kept.",
            log[1]);
}

TEST_F(BatchTest, StopNowDuringTheSecondOfThreeBooksNothingForIt) {
  const std::string hang = Header() + Progress(10) + "hang 20000\n";
  Add({Input("a.wav", 1000, GoodRun()), Input("b.wav", 1000, hang), Input("c.wav", 1000, GoodRun())});
  GlobalVars.PlaySound = false;
  Form->CheckBoxCloseApp->setChecked(true);
  When([this] { return Running("b.wav"); },
       [this] {
         Answer({"Stop now"});
         Form->btnCancelClick();
       });

  ClickEncode();

  ASSERT_EQ(1u, Shown.size());
  EXPECT_EQ("Question", Shown[0].Title);
  EXPECT_EQ("Do you want to stop encoding now or stop encoding when the currently processed file is done?",
            Shown[0].Text);
  EXPECT_EQ((std::vector<std::string>{"Stop now", "When done", "Cancel"}), Shown[0].Buttons);
  EXPECT_EQ(BatchStopNow, GlobalVars.BatchState);
  EXPECT_TRUE(PumpUntil([this] { return !Form->FRedirector->Active(); }));
  EXPECT_TRUE(Form->FRedirector->ExitStatus().KilledByUs);
  EXPECT_EQ((std::vector<std::string>{"b.wav", "c.wav"}), Rows());
  EXPECT_EQ(1, GlobalVars.DoneFiles);
  EXPECT_EQ(0, GlobalVars.FailedFiles);
  // The first file's lines, an empty line before the next, and no end lines.
  EXPECT_EQ((std::vector<std::string>{"----- bitrate statistics -----", " 128 [  116] *************",
                                      kSummary, ""}),
            LogFile());
  EXPECT_TRUE(Form->isVisible()) << "a stopped batch never closes the program";
}

// A stopped run leaves no cut output under a finished file's name: the output it wrote goes,
// and the log says so; an old output it never touched, or a listed source, stays.
TEST_F(BatchTest, StopNowDeletesTheOutputTheStoppedRunWrote) {
  struct Case {
    const char* name;
    bool writes;     // the run wrote part of its output before it was stopped
    bool oldOutput;  // an output stood there before the run
  } cases[] = {
      {"a cut output", true, false},
      {"an old output overwritten in part", true, true},
      {"an old output the run never touched", false, true},
  };
  const std::string out = In + "long.mp3";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(out.c_str());
    if (c.oldOutput) WriteAll(out, "an old take");
    const std::string in = Input("long.wav", 1000,
                                 Header() + Progress(10) + (c.writes ? "mp3 20 4000\n" : "") + "hang 20000\n");
    Add({in});
    When([this] { return Running("long.wav"); },
         [this] {
           Answer({"Stop now"});
           Form->btnCancelClick();
         });
    if (c.oldOutput) Answer({"&Yes"});
    ClickEncode();
    EXPECT_TRUE(PumpUntil([this] { return !Form->FRedirector->Active(); }));
    EXPECT_EQ(c.writes, !FileExists(out)) << "only what the stopped run wrote goes";
    const std::vector<std::string> log = GlobalVars.LogLines.Lines();
    const std::string line = "The output \"" + out +
                             "\" of the stopped run held only part of the audio and was deleted.";
    EXPECT_EQ(c.writes, std::find(log.begin(), log.end(), line) != log.end());
    EXPECT_TRUE(FileExists(in));
    EXPECT_EQ((std::vector<std::string>{"long.wav"}), Rows());
    Shown.clear();
    Form->ActionClearListExecute();
    PumpUntil([] { return false; }, 20);
  }
}

// Sets the CPUs of every thread of this process, as `taskset -a -p` does from outside.
static void SetProcessCpus(const std::vector<int>& cpus) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (const int cpu : cpus) CPU_SET(cpu, &set);
  DIR* tasks = opendir("/proc/self/task");
  ASSERT_NE(nullptr, tasks);
  while (const dirent* e = readdir(tasks))
    if (e->d_name[0] != '.') sched_setaffinity(std::atoi(e->d_name), sizeof set, &set);
  closedir(tasks);
}

// The user narrows the program's CPUs while a batch runs: the next codec runs on those CPUs
// only, and nothing sets the program's own CPUs back when the batch ends.
TEST_F(BatchTest, ACodecStartedAfterTheUserNarrowedTheProgramsCpusRunsOnThoseOnly) {
  const auto cpus = testsupport::AllowedCpus;
  const std::vector<int> before = cpus(0);
  if (before.size() < 2) GTEST_SKIP() << "one CPU only: there is nothing to narrow";
  const std::vector<int> narrowed{before.back()};
  struct Restore {
    std::vector<int> cpus;
    ~Restore() { SetProcessCpus(cpus); }
  } restore{before};
  const std::string wait = Header() + Progress(10) + "waitfile " + Root + "go\n" + Progress(100) + "convert\n";
  Add({Input("a.wav", 1000, wait), Input("b.wav", 1000, Header() + Progress(10) + "hang 20000\n")});
  std::vector<int> first, second;
  When([this] { return Running("a.wav"); },
       [&] {
         first = cpus(Form->FRedirector->ProcessHandle());
         SetProcessCpus(narrowed);
         WriteAll(Root + "go", "");
       });
  When([this] { return Running("b.wav"); },
       [&] {
         second = cpus(Form->FRedirector->ProcessHandle());
         Answer({"Stop now"});
         Form->btnCancelClick();
       });
  ClickEncode();
  EXPECT_EQ(before, first) << "a codec inherits the program's CPUs as they stand";
  EXPECT_EQ(narrowed, second);
  EXPECT_EQ(narrowed, cpus(0)) << "the program keeps the CPUs the user gave it";
}

// What the window starts during a batch (the output folder's opener at its end) is started
// with the program's own CPUs.
TEST_F(BatchTest, AProgramTheWindowStartsDuringABatchGetsTheProgramsCpus) {
  const std::vector<int> before = testsupport::AllowedCpus(0);
  UrlCatcher opened;
  std::vector<int> atOpen;
  opened.OnOpen = [&] { atOpen = testsupport::AllowedCpus(0); };
  const std::string out = Root + "out/";
  ASSERT_EQ(0, mkdir(out.c_str(), 0755));
  GlobalVars.AutoOpen = true;
  GlobalVars.OutDir = out;
  Add({Input("a.wav", 1000, GoodRun())});
  ClickEncode();
  ASSERT_EQ(1u, opened.Opened.size());
  EXPECT_EQ(before, atOpen);
}

// The end of a batch that ran to its end plays the completion sound and opens the output
// folder; a batch stopped at once does neither.
TEST_F(BatchTest, AFinishedBatchPlaysTheSoundAndOpensTheOutputFolderAStoppedOneNeither) {
  static std::vector<std::string> played;
  PlaySoundFileHook = [](const std::string& file) {
    played.push_back(file);
    return true;
  };
  UrlCatcher opened;
  const std::string out = Root + "out/";
  ASSERT_EQ(0, mkdir(out.c_str(), 0755));
  struct Case {
    const char* name;
    bool stopNow;
    std::vector<std::string> sounds, folders;
  };
  const Case cases[] = {
      {"finished",
       false,
       {Prog + "complete.wav"},
       {QUrl::fromLocalFile(QString::fromStdString(Root + "out")).toString().toStdString()}},
      {"stopped now", true, {}, {}},
  };
  for (const Case& c : cases) {
    played.clear();
    opened.Opened.clear();
    Shown.clear();
    GlobalVars.PlaySound = true;
    GlobalVars.AutoOpen = true;
    GlobalVars.OutDir = out;
    Add({Input(std::string(c.name) + ".wav", 1000,
               Header() + Progress(10) + "waitfile " + Root + "go\n" + Progress(100) + "convert\n" +
                   Statistics())});
    std::remove((Root + "go").c_str());
    When([this] { return GlobalVars.HeaderSeen && Form->FRedirector->Active(); },
         [this, &c] {
           if (c.stopNow) {
             Answer({"Stop now"});
             Form->btnCancelClick();
           } else {
             WriteAll(Root + "go", "");
           }
         });
    ClickEncode();
    EXPECT_TRUE(PumpUntil([this] { return !Form->FRedirector->Active(); })) << c.name;
    EXPECT_EQ(c.sounds, played) << c.name;
    EXPECT_EQ(c.folders, opened.Opened) << c.name;
    Form->ActionClearListExecute();
  }
  PlaySoundFileHook = nullptr;
}

TEST_F(BatchTest, WhenDoneEndsTheBatchAfterTheCurrentFile) {
  const std::string wait = Header() + Progress(10) + "waitfile " + Root + "go\n" + Progress(100) +
                           "convert\n" + Statistics();
  Add({Input("a.wav", 1000, GoodRun()), Input("b.wav", 1000, wait), Input("c.wav", 1000, GoodRun())});
  Form->CheckBoxCloseApp->setChecked(true);
  When([this] { return Running("b.wav"); },
       [this] {
         Answer({"When done"});
         Form->btnCancelClick();
         WriteAll(Root + "go", "");
       });

  ClickEncode();

  EXPECT_EQ(BatchFinished, GlobalVars.BatchState);
  EXPECT_EQ(2u, Runs().size());
  EXPECT_EQ((std::vector<std::string>{"c.wav"}), Rows());
  const std::vector<std::string> log = LogFile();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ("Encoded 2 files in <t>", WithoutTime(log.back()));
  EXPECT_NE("Encoding finished", Form->LabelBatchRemaining->text().toStdString());
  EXPECT_FALSE(Form->isVisible()) << "a finished batch closes the program when ticked";
}

TEST_F(BatchTest, WhenDoneThenCancelRunsTheBatchToItsEnd) {
  const std::string wait = Header() + Progress(10) + "waitfile " + Root + "go\n" + Progress(100) + "convert\n";
  Add({Input("a.wav", 1000, wait), Input("b.wav", 1000, GoodRun()), Input("c.wav", 1000, GoodRun())});
  When([this] { return Running("a.wav"); },
       [this] {
         Answer({"When done"});
         Form->btnCancelClick();
         EXPECT_TRUE(GlobalVars.StopWhenDone);
         EXPECT_EQ(BatchStopWhenDone, GlobalVars.BatchState);
         Answer({"Cancel"});
         Form->btnCancelClick();
         WriteAll(Root + "go", "");
       });
  ClickEncode();
  EXPECT_FALSE(GlobalVars.StopWhenDone);
  EXPECT_EQ(3u, Runs().size());
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ("Encoded 3 files in <t>", WithoutTime(LogFile().back()));
}

TEST_F(BatchTest, TheLastFileEndingWhileTheCancelQuestionIsOpenKeepsTheBatchFinished) {
  const std::string wait = Header() + Progress(10) + "waitfile " + Root + "go\n" + Progress(100) + "convert\n";
  Add({Input("a.wav", 1000, GoodRun()), Input("b.wav", 1000, wait)});
  When([this] { return Running("b.wav"); },
       [this] {
         OnModal([this](QWidget* question) {
           // The codec ends while the question is open; its end is booked inside the question.
           WriteAll(Root + "go", "");
           EXPECT_TRUE(PumpUntil([] { return GlobalVars.BatchState == BatchFinished; }));
           ButtonWithText(question, "Stop now")->click();
         });
         Form->btnCancelClick();
       });
  ClickEncode();
  EXPECT_EQ(BatchFinished, GlobalVars.BatchState);
  EXPECT_FALSE(GlobalVars.StopWhenDone);
  EXPECT_EQ("Encoded 2 files in <t>", WithoutTime(LogFile().back()));
}

TEST_F(BatchTest, ClosingTheWindowWhileTheCancelQuestionIsOpenKeepsTheBatchStopped) {
  // The close question's OK kills the codec; a Cancel to the cancel question afterwards
  // must not revive the batch, or the killed run would be booked as done.
  GlobalVars.DeleteSource = true;
  const std::string a = Input("a.wav", 1000, Header() + Progress(10) + "write 100\nhang 20000\n");
  Add({a});
  When([this] { return Running("a.wav"); },
       [this] {
         OnModal([this](QWidget* question) {
           Answer({"OK"});
           bool canClose = true;
           Form->FormCloseQuery(canClose);
           EXPECT_TRUE(canClose);
           // Answered before the killed codec's end arrives.
           ButtonWithText(question, "Cancel")->click();
         });
         Form->btnCancelClick();
       });
  ClickEncode();
  EXPECT_EQ(BatchStopNow, GlobalVars.BatchState);
  EXPECT_TRUE(FileExists(a)) << "the source of the killed run stays";
  EXPECT_EQ((std::vector<std::string>{"a.wav"}), Rows());
  EXPECT_EQ(0, GlobalVars.DoneFiles);
}

TEST_F(BatchTest, OverwriteQuestions) {
  struct Case {
    std::vector<std::string> answers;
    size_t questions;
    bool runs;
  } cases[] = {
      {{"Yes to &All"}, 1, true}, {{"&Yes", "&Yes"}, 2, true}, {{"&Yes", "&No"}, 2, false},
      {{"Cancel"}, 1, false},     {{"&No"}, 1, false},
  };
  const std::string a = Input("a.wav", 1000, GoodRun()), b = Input("b.wav", 1000, GoodRun()),
                    c = Input("c.wav", 1000, GoodRun());
  for (const Case& k : cases) {
    SCOPED_TRACE(k.answers.front() + " then " + k.answers.back());
    Form->ActionClearListExecute();
    PumpUntil([] { return false; }, 20);
    std::remove(RunLog.c_str());
    WriteAll(In + "a.mp3", "old");
    WriteAll(In + "c.mp3", "old");
    std::remove((In + "b.mp3").c_str());
    Shown.clear();
    Add({a, b, c});
    Answer(k.answers);
    ClickEncode();
    ASSERT_EQ(k.questions, Shown.size());
    EXPECT_EQ("Overwrite file?", Shown[0].Title);
    EXPECT_EQ("File \"" + In + "a.mp3\" already exists.\n\nAre you sure overwrite it?", Shown[0].Text);
    EXPECT_EQ((std::vector<std::string>{"&Yes", "&No", "Cancel", "Yes to &All"}), Shown[0].Buttons);
    if (k.questions > 1) {
      EXPECT_EQ("File \"" + In + "c.mp3\" already exists.\n\nAre you sure overwrite it?", Shown[1].Text);
    }
    EXPECT_EQ(k.runs ? 3u : 0u, Runs().size());
    EXPECT_EQ(k.runs ? 0u : 3u, Rows().size());
    PumpUntil([this] { return !Form->FRedirector->Active(); });
  }
}

TEST_F(BatchTest, AMissingOutDirIsCreatedByTheFirstRunWhileTheChecksLookBesideTheInputs) {
  GlobalVars.OutDir = Root + "out/";
  const std::string a = Input("a.wav", 1000, GoodRun());
  WriteAll(In + "a.mp3", "beside");
  Add({a});
  Answer({"&Yes"});
  ClickEncode();
  ASSERT_EQ(1u, Shown.size()) << "the check looked beside the input";
  EXPECT_TRUE(DirectoryExists(Root + "out/"));
  EXPECT_TRUE(FileExists(Root + "out/a.mp3"));
  EXPECT_EQ("beside", ReadAll(In + "a.mp3"));
  EXPECT_EQ("-b | 128 | -m | j | " + a + " | " + Root + "out/a.mp3", Runs().at(0));
}

TEST_F(BatchTest, AnOutDirThatCannotBeMadeIsNamedWithItsCauseAndNothingStarts) {
  WriteAll(Root + "plain", "a file");
  struct Case {
    std::string OutDir;
    std::string Message;
  } cases[] = {
      {Root + "missing/out/", "The output folder \"" + Root + "missing/out/\" cannot be created: the folder \"" +
                                  Root + "missing/\" that should hold it does not exist."},
      {Root + "plain/",
       "The output folder \"" + Root + "plain/\" cannot be created: a file of that name is in the way."},
      {Root + "plain/out/", "The output folder \"" + Root +
                                "plain/out/\" cannot be created: part of its path is a "
                                "file, not a folder."},
  };
  Add({Input("a.wav", 1000, GoodRun())});
  WriteAll(Prog + "Lorvane.log", "old log\r\n");
  for (const int32_t before : {BatchNotStarted, BatchFinished}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.OutDir);
      GlobalVars.BatchState = before;
      GlobalVars.OutDir = c.OutDir;
      ClickEncode();
      EXPECT_EQ(std::vector<std::string>{c.Message}, TakeErrors());
      EXPECT_EQ(before, GlobalVars.BatchState) << "the batch never ran: the state is idle as before";
      EXPECT_FALSE(Form->FRedirector->Active());
      EXPECT_TRUE(Runs().empty());
      EXPECT_EQ("old log\r\n", ReadAll(Prog + "Lorvane.log"));
    }
  }
  // The next start command resets everything.
  GlobalVars.OutDir = Root + "out/";
  ClickEncode();
  EXPECT_EQ(BatchFinished, GlobalVars.BatchState);
}

// The output folder as a user writes it into the settings file: without its trailing "/" it
// still names the folder; a relative one names no folder the user can know, and is refused.
TEST_F(BatchTest, AnOutDirWrittenByHandIsAFolderOrRefusedWhenRelative) {
  const std::string ini = Prog + "lorvane.ini";
  const std::string a = Input("a.wav", 1000, GoodRun());
  ASSERT_EQ(0, ::mkdir((Root + "out").c_str(), 0777));
  WriteAll(ini, "[General]\r\nOutDir=" + Root + "out\r\n");
  LoadIniSettings();
  GlobalVars.EncoderPath = Codec;
  Add({a});
  ClickEncode();
  EXPECT_EQ("-b | 128 | -m | j | " + a + " | " + Root + "out/a.mp3", Runs().at(0));
  EXPECT_TRUE(FileExists(Root + "out/a.mp3"));
  EXPECT_FALSE(FileExists(Root + "outa.mp3"));

  for (const std::string outDir : {".", "out/", "music"}) {
    SCOPED_TRACE(outDir);
    Shown.clear();
    ::unlink(RunLog.c_str());
    WriteAll(ini, "[General]\r\nOutDir=" + outDir + "\r\n");
    LoadIniSettings();
    GlobalVars.EncoderPath = Codec;
    Add({Input("b.wav", 1000, GoodRun())});
    Answer({"OK"});
    ClickEncode();
    ASSERT_EQ(1u, Shown.size());
    EXPECT_NE(std::string::npos, Shown[0].Text.find("\"" + outDir)) << Shown[0].Text;
    EXPECT_NE(std::string::npos, Shown[0].Text.find("not a full path")) << Shown[0].Text;
    EXPECT_TRUE(Runs().empty());
    EXPECT_EQ((std::vector<std::string>{"b.wav"}), Rows());
  }
}

// A pipe in the log's place would keep the batch's end asleep in its opening for good. The
// log not saved, the program stays open although it should exit when done, so its message is
// seen.
TEST_F(BatchTest, ALogFileThatIsAPipeIsLeftAloneWithAMessage) {
  const std::string log = Prog + "Lorvane.log";
  ASSERT_EQ(0, ::mkfifo(log.c_str(), 0644));
  testsupport::TPipeRescue rescue(log);
  Add({Input("a.wav", 1000, GoodRun())});
  Answer({"OK"});
  Form->CheckBoxCloseApp->setChecked(true);
  ClickEncode();
  EXPECT_TRUE(Form->isVisible()) << "the program closed without its log";
  EXPECT_FALSE(rescue.Rescued()) << "the batch's end waited on the pipe";
  EXPECT_EQ(1, GlobalVars.DoneFiles);
  ASSERT_EQ(1u, Shown.size());
  EXPECT_NE(std::string::npos, Shown[0].Text.find(log)) << Shown[0].Text;
  struct stat st {};
  ASSERT_EQ(0, ::lstat(log.c_str(), &st));
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(Errors.empty());
}

TEST_F(BatchTest, ALaterFileThatCannotStartEndsTheBatch) {
  const std::string wait = Header() + Progress(10) + "waitfile " + Root + "go\n" + Progress(100) + "convert\n";
  Add({Input("a.wav", 1000, wait), Input("b.wav", 1000, GoodRun())});
  When([this] { return Running("a.wav"); },
       [this] {
         ::unlink(Codec.c_str());
         WriteAll(Root + "go", "");
       });
  ClickEncode();
  EXPECT_EQ(std::vector<std::string>{"Error creating process : 2"}, TakeErrors());
  EXPECT_EQ(BatchStopNow, GlobalVars.BatchState);
  EXPECT_EQ((std::vector<std::string>{"b.wav"}), Rows());
  EXPECT_FALSE(LogFile().empty()) << "the log of the stopped batch is written";
}

// The list file cannot be written: the save after the first file raises, once the next file
// has started. The failure is shown once, and the batch ends without booking that file.
TEST_F(BatchTest, AListFileThatCannotBeSavedIsShownAndEndsTheBatch) {
  ASSERT_EQ(0, ::mkdir((Prog + "Lorvane.lst").c_str(), 0777));
  Add({Input("a.wav", 1000, GoodRun()), Input("b.wav", 1000, GoodRun())});
  ClickEncode();
  const std::vector<std::string> errors = TakeErrors();
  ASSERT_EQ(1u, errors.size());
  EXPECT_NE(std::string::npos, errors[0].find("Cannot create file " + Prog + "Lorvane.lst")) << errors[0];
  EXPECT_EQ(BatchStopNow, GlobalVars.BatchState);
  EXPECT_TRUE(PumpUntil([this] { return !Form->FRedirector->Active(); }));
  EXPECT_EQ(1, GlobalVars.DoneFiles);
  EXPECT_EQ(0, GlobalVars.FailedFiles);
  EXPECT_EQ((std::vector<std::string>{"b.wav"}), Rows());
}

TEST_F(BatchTest, RowsAddedDuringABatchRunAndFailedRowsRunOnce) {
  const std::string wait = Header() + Progress(10) + "waitfile " + Root + "go\n" + Progress(100) + "convert\n";
  const std::string a = Input("a.wav", 1000, "exit 1\n"), b = Input("b.wav", 1000, wait),
                    c = Input("c.wav", 1000, GoodRun());
  Add({a, b});
  Answer({"&No"});
  When([this] { return Running("b.wav"); },
       [this, c] {
         Form->AddFile(c);  // lands behind the failed a.wav
         WriteAll(Root + "go", "");
       });
  ClickEncode();
  const std::vector<std::string> runs = Runs();
  ASSERT_EQ(3u, runs.size());
  EXPECT_NE(std::string::npos, runs[2].find("c.wav"));
  EXPECT_EQ((std::vector<std::string>{"a.wav"}), Rows());
  EXPECT_EQ(2, GlobalVars.DoneFiles);
  EXPECT_EQ(1, GlobalVars.FailedFiles);
  EXPECT_EQ(BatchFinished, GlobalVars.BatchState);
}

TEST_F(BatchTest, RemovingAFailedRowDuringTheBatchNeitherHangsNorSkipsRows) {
  // a fails; b runs while the user removes a; the counted test would now end after b and
  // never run c, or never end once c is done.
  const std::string wait = Header() + Progress(10) + "waitfile " + Root + "go\n" + Progress(100) + "convert\n";
  Add({Input("a.wav", 1000, "exit 1\n"), Input("b.wav", 1000, wait), Input("c.wav", 1000, GoodRun())});
  Answer({"&No"});
  When([this] { return Running("b.wav"); },
       [this] {
         ASSERT_EQ((std::vector<std::string>{"b.wav", "c.wav", "a.wav"}), Rows());
         Form->ListViewFiles->SetSelected(2, true);
         Form->ActionRemoveExecute();
         WriteAll(Root + "go", "");
       });
  ClickEncode();
  EXPECT_EQ(3u, Runs().size());
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(BatchFinished, GlobalVars.BatchState);
}

TEST_F(BatchTest, AnEmptyBatchComputesNoPercentAndCompletes) {
  // The rows were listed while their files were empty; the files have a WAV head by now.
  const std::string a = Input("a.wav", 0, GoodRun()), b = Input("b.wav", 0, GoodRun());
  Add({a, b});
  WriteAll(a, testsupport::WaveBytes(44));
  WriteAll(b, testsupport::WaveBytes(44));
  GlobalVars.BatchPercent = 37;
  Form->ProgressBarBatch->setValue(370);
  ClickEncode();
  EXPECT_EQ(BatchFinished, GlobalVars.BatchState);
  EXPECT_EQ(0, GlobalVars.TotalBytes);
  EXPECT_EQ(37, GlobalVars.BatchPercent);
  EXPECT_EQ("Encoded 2 files in <t>", WithoutTime(LogFile().back()));
}

TEST_F(BatchTest, AMissingCodecIsNamedAndNothingChanges) {
  ::unlink(Codec.c_str());
  Add({Input("a.wav", 1000, GoodRun())});
  GlobalVars.LogLines.Add("kept");
  Answer({"OK"});
  ClickEncode();
  ASSERT_EQ(1u, Shown.size());
  EXPECT_EQ("Hint", Shown[0].Title);
  EXPECT_EQ("The file \"" + Codec + "\" couldn't be found.", Shown[0].Text);
  EXPECT_EQ((std::vector<std::string>{"a.wav"}), Rows());
  EXPECT_EQ(BatchNotStarted, GlobalVars.BatchState);
  EXPECT_EQ((std::vector<std::string>{"kept"}), GlobalVars.LogLines.Lines());
  EXPECT_FALSE(FileExists(Prog + "Lorvane.log"));
}

TEST_F(BatchTest, AnEmptyListAndAnOutputEqualToItsInputAreRefused) {
  // The start action is disabled on an empty list: the command itself says so.
  Answer({"OK"});
  Form->ActionDecodeExecute();
  ASSERT_EQ(1u, Shown.size());
  EXPECT_EQ("There are no files to encode!", Shown[0].Text);
  EXPECT_EQ("Hint", Shown[0].Title);

  GlobalVars.FileTypes.Add("Test (*.mp3)=*.mp3");
  Add({Input("a.mp3", 1000, GoodRun())});
  Answer({"OK"});
  ClickEncode();
  ASSERT_EQ(2u, Shown.size());
  EXPECT_EQ("Information", Shown[1].Title);
  EXPECT_EQ("Input file and output file must be different!", Shown[1].Text);
  EXPECT_TRUE(Runs().empty());
}

TEST_F(BatchTest, ANameWithADoubleQuoteStaysOneArgument) {
  const std::string a = Input("say \"hi\" -b 8 .wav", 1000, GoodRun());
  Add({a});
  ClickEncode();
  EXPECT_EQ(BatchFinished, GlobalVars.BatchState);
  EXPECT_EQ("-b | 128 | -m | j | " + a + " | " + In + "say \"hi\" -b 8 .mp3", Runs().at(0));
  EXPECT_TRUE(FileExists(In + "say \"hi\" -b 8 .mp3"));
}

TEST_F(BatchTest, ACodecInAFolderWhosePathHoldsADoubleQuoteStarts) {
  const std::string folder = Root + "Tom \"T\\\" -b 8/";
  ASSERT_EQ(0, ::mkdir(folder.c_str(), 0777));
  GlobalVars.EncoderPath = folder + "Lame.exe";
  ASSERT_EQ(0, symlink(TEST_HELPER_DIR "/fakecodec", GlobalVars.EncoderPath.c_str()));
  const std::string a = Input("a.wav", 1000, GoodRun());
  Add({a});
  ClickEncode();
  EXPECT_TRUE(Errors.empty()) << Errors.front();
  EXPECT_EQ(1, GlobalVars.DoneFiles);
  EXPECT_EQ("-b | 128 | -m | j | " + a + " | " + In + "a.mp3", Runs().at(0));
}

// A row whose file has become a pipe or a folder since it was listed is not run (the codec
// would wait on a pipe for ever): it is booked as failed with a log line that says what it is
// now, and the other rows run. A batch of such rows only ends at once.
TEST_F(BatchTest, ARowThatIsNoRegularFileAnyMoreIsBookedAsFailedNotRun) {
  const std::string a = Input("a.wav", 1000, GoodRun()), b = Input("b.wav", 1000, GoodRun()),
                    c = Input("c.wav", 1000, GoodRun());
  Add({a, b, c});
  ASSERT_EQ(0, ::unlink(a.c_str()));
  ASSERT_EQ(0, ::mkfifo(a.c_str(), 0644));
  ASSERT_EQ(0, ::unlink(c.c_str()));
  ASSERT_EQ(0, ::mkdir(c.c_str(), 0755));
  Answer({"&No"});
  ClickEncode();
  EXPECT_EQ(BatchFinished, GlobalVars.BatchState);
  EXPECT_EQ((std::vector<std::string>{"-b | 128 | -m | j | " + b + " | " + In + "b.mp3"}), Runs());
  EXPECT_EQ((std::vector<std::string>{"a.wav", "c.wav"}), Rows());
  const std::vector<std::string> log = GlobalVars.LogLines.Lines();
  for (const std::string& row : {a, c})
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(),
                                   "\"" + row + "\" is no longer a regular file and was not run."))
        << row;
  EXPECT_EQ(2, GlobalVars.FailedFiles);
  ASSERT_EQ(1u, Shown.size());

  ::unlink(RunLog.c_str());
  Shown.clear();
  Answer({"&No"});
  ClickEncode();
  EXPECT_EQ(BatchFinished, GlobalVars.BatchState);
  EXPECT_TRUE(Runs().empty());
  EXPECT_EQ(1u, Shown.size());
}

// A line with the four fields at their columns: 9, 21, 39 and 57.
std::string FieldLine(const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
  std::string line(66, ' ');
  line.replace(8, a.size(), a);
  line.replace(20, b.size(), b);
  line.replace(38, c.size(), c);
  line.replace(56, d.size(), d);
  return line;
}

TEST_F(BatchTest, TheSummaryLineTakesFourFieldsOfTheLastProgressLine) {
  struct Case {
    std::string line;
    std::string logged;  // empty: no line
  } cases[] = {
      {"   116/116   (100%)|    0:01/    0:02|    0:03/    0:04|   12.345x|    0:00 ", kSummary},
      {FieldLine("51200", "0:07", "0:09", "77.5"), "Encoded 51200 samples in 0:09 (CPU: 0:07) (77.5 x)"},
      {FieldLine("00042", "", "", ""), "Encoded 00042 samples in  (CPU: ) ( x)"},
      {"        12345", "Encoded 12345 samples in  (CPU: ) ( x)"},
      {"   11", ""},
      {"", ""},
      {FieldLine("0", "1", "2", "3"), ""},
      {FieldLine("-5", "1", "2", "3"), ""},
      {FieldLine("$1F", "1", "2", "3"), ""},
      {FieldLine("12x", "1", "2", "3"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    GlobalVars.LogLines.Clear();
    GlobalVars.LastProgressLine = c.line;
    Form->LogSummaryLine();
    EXPECT_EQ(c.logged.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.logged},
              GlobalVars.LogLines.Lines());
  }
}

TEST_F(BatchTest, TheRealLameEncodesABatch) {
  ::unlink(Codec.c_str());
  ASSERT_EQ(0, symlink("/usr/bin/lame", Codec.c_str()));
  const std::string a = In + "tone.wav";
  ASSERT_EQ(0, system(("sox -n -r 44100 -c 2 -b 16 '" + a + "' synth 2 sine 440 vol 0.5").c_str()));
  Add({a});
  ClickEncode();
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(1, GlobalVars.DoneFiles);
  EXPECT_EQ(100, GlobalVars.FilePercent);
  EXPECT_EQ(15, GlobalVars.PercentColumn);
  EXPECT_GT(GetFileSizeByName(In + "tone.mp3"), 10000);
  EXPECT_EQ("Encoded one file in <t>", WithoutTime(LogFile().back()));
}

TEST_F(BatchTest, ANextFileMessageOutsideABatchStartsNothingAndAnEmptyListFinishesIt) {
  Add({Input("a.wav", 1000, GoodRun())});
  for (int32_t state : {BatchNotStarted, BatchStopNow, BatchFinished}) {
    GlobalVars.BatchState = state;
    Form->WMNextFile();
    Form->WMStartFile();
    EXPECT_FALSE(Form->FRedirector->Active());
    EXPECT_EQ(state, GlobalVars.BatchState);
  }
  // The list was emptied between the end of a file and its next-file message.
  Form->ActionClearListExecute();
  GlobalVars.BatchState = BatchWorking;
  GlobalVars.DoneFiles = 2;
  Form->WMNextFile();
  EXPECT_EQ(BatchFinished, GlobalVars.BatchState);
  ASSERT_FALSE(GlobalVars.LogLines.Lines().empty());
  EXPECT_EQ("Encoded 2 files in <t>", WithoutTime(GlobalVars.LogLines.Lines().back()));
  EXPECT_TRUE(Runs().empty());
}

TEST_F(BatchTest, TheCancelCommandDoesNothingOutsideABatch) {
  GlobalVars.BatchState = BatchNotStarted;
  Form->ActionCancelExecute();
  GlobalVars.BatchState = BatchFinished;
  Form->ActionCancelExecute();
  EXPECT_TRUE(Shown.empty());
  EXPECT_EQ(BatchFinished, GlobalVars.BatchState);
}

// A second batch in the same run starts its counters, log and stop request anew, while the
// file's percent, the batch's percent, the percent column and the last progress line still
// hold the first batch's values until its own lines overwrite them.
TEST_F(BatchTest, ASecondBatchResetsItsCountersButCarriesThePercentsTheColumnAndTheLastLine) {
  // The first batch: a failure, then a file stopped "When done" at 70 percent.
  const std::string wait = Header() + Progress(40) + "convert\n" + Progress(70) + "waitfile " + Root +
                           "go\n" + Statistics();
  Add({Input("x.wav", 1000, "exit 1\n"), Input("a.wav", 1000, wait)});
  When([this] { return Running("a.wav") && GlobalVars.FilePercent == 70; },
       [this] {
         Answer({"When done", "&No"});
         Form->btnCancelClick();
         WriteAll(Root + "go", "");
       });
  ClickEncode();
  ASSERT_EQ(BatchFinished, GlobalVars.BatchState);
  ASSERT_TRUE(GlobalVars.StopWhenDone);
  ASSERT_TRUE(GlobalVars.ErrorsOccurred);
  EXPECT_EQ(70, GlobalVars.FilePercent);
  EXPECT_EQ(15, GlobalVars.PercentColumn);
  const std::string lastLine = GlobalVars.LastProgressLine;
  EXPECT_NE(std::string::npos, lastLine.find("( 70%)")) << lastLine;
  const int32_t batchPercent = GlobalVars.BatchPercent;
  EXPECT_GT(batchPercent, 0);

  // The second batch: b's first progress line has its percent two columns further right, so
  // the kept column reads no percent from it; c runs after b, as nobody asked to stop.
  Form->ActionClearListExecute();
  PumpUntil([] { return false; }, 20);
  const std::string shifted =
      "err \\r    58/116     ( 30%)|    0:01/    0:02|    0:03/    0:04|   12.345x|    0:00 \\n\n";
  const std::string b = Input("b.wav", 3000, "waitfile " + Root + "go-b\n" + Header() + shifted + "convert\n");
  const std::string c = Input("c.wav", 5000, "waitfile " + Root + "go-c\n" + GoodRun());
  Add({b, c});
  struct Seen {
    int32_t filePercent = -1, batchPercent = -1, column = -1, done = -1, failed = -1;
    std::string lastLine;
    bool errors = true, stopWhenDone = true;
    int64_t totalBytes = -1;
    size_t logLines = 99;
  } seen;
  When([this] { return GlobalVars.CurrentName == "b.wav" && Form->FRedirector->Active(); },
       [&] {
         seen = {GlobalVars.FilePercent,    GlobalVars.BatchPercent,
                 GlobalVars.PercentColumn,  GlobalVars.DoneFiles,
                 GlobalVars.FailedFiles,    GlobalVars.LastProgressLine,
                 GlobalVars.ErrorsOccurred, GlobalVars.StopWhenDone,
                 GlobalVars.TotalBytes,     GlobalVars.LogLines.Lines().size()};
         WriteAll(Root + "go-b", "");
       });
  When([this] { return GlobalVars.CurrentName == "c.wav" && Form->FRedirector->Active(); },
       [this] {
         EXPECT_EQ(70, GlobalVars.FilePercent) << "b's line read at the kept column gives no percent";
         EXPECT_NE(std::string::npos, GlobalVars.LastProgressLine.find("( 30%)"))
             << GlobalVars.LastProgressLine;
         WriteAll(Root + "go-c", "");
       });
  ClickEncode();

  EXPECT_EQ(70, seen.filePercent);
  EXPECT_EQ(batchPercent, seen.batchPercent);
  EXPECT_EQ(15, seen.column);
  EXPECT_EQ(lastLine, seen.lastLine);
  EXPECT_EQ(0, seen.done);
  EXPECT_EQ(0, seen.failed);
  EXPECT_FALSE(seen.errors);
  EXPECT_FALSE(seen.stopWhenDone);
  EXPECT_EQ(3000 + 5000, seen.totalBytes);
  EXPECT_EQ(0u, seen.logLines);
  EXPECT_EQ(BatchFinished, GlobalVars.BatchState);
  EXPECT_EQ(2, GlobalVars.DoneFiles);
  EXPECT_TRUE(Rows().empty()) << "both files ran: the first batch's When done is gone";
  EXPECT_EQ(15, GlobalVars.PercentColumn);
  EXPECT_EQ(100, GlobalVars.FilePercent);
  EXPECT_EQ("Encoded 2 files in <t>", WithoutTime(LogFile().back()));
}

// Cancel, or closing the error question, is a No: no log window, the previous log file stays,
// and the program stays open even with the exit box ticked.
TEST_F(BatchTest, CancellingTheErrorQuestionLeavesTheOldLogAndTheProgramOpen) {
  struct Case {
    const char* name;
    std::function<void(QWidget*)> answer;
  } cases[] = {
      {"Cancel", [](QWidget* box) { ButtonWithText(box, "Cancel")->click(); }},
      {"Escape", [](QWidget* box) { modal::Key(box, Qt::Key_Escape); }},
  };
  Form->CheckBoxCloseApp->setChecked(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Form->ActionClearListExecute();
    PumpUntil([] { return false; }, 20);
    WriteAll(Prog + "Lorvane.log", "old log\r\n");
    std::remove((In + "b.mp3").c_str());
    Add({Input("a.wav", 1000, "exit 1\n"), Input("b.wav", 1000, GoodRun())});
    Shown.clear();
    OnModal([this, &c](QWidget* box) {
      Shown.push_back(Describe(box));
      c.answer(box);
    });
    ClickEncode();
    // Anything shown after the answer would be a second dialog: the guard fails it.
    PumpUntil([] { return false; }, 200);
    ASSERT_EQ(1u, Shown.size());
    EXPECT_EQ("At least one error occurred. Do you want to view the log?", Shown[0].Text);
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(BatchFinished, GlobalVars.BatchState);
    EXPECT_EQ("old log\r\n", ReadAll(Prog + "Lorvane.log"));
    EXPECT_EQ("One file couldn't be encoded, probably wrong format or using with other application.",
              GlobalVars.LogLines.Lines().back())
        << "the batch's log is kept in memory";
    EXPECT_EQ((std::vector<std::string>{"a.wav"}), Rows());
    EXPECT_TRUE(Form->isVisible());
  }
}

// The last file ends while the cancel question is open; a late "When done" or Cancel leaves the
// batch finished, with its end whole, and the next batch runs all its files.
TEST_F(BatchTest, ALateAnswerToTheCancelQuestionLeavesTheBatchFinishedAndTheNextWhole) {
  static int sounds = 0;
  PlaySoundFileHook = [](const std::string&) {
    ++sounds;
    return true;
  };
  GlobalVars.PlaySound = true;
  for (const std::string answer : {"When done", "Cancel"}) {
    SCOPED_TRACE(answer);
    sounds = 0;
    std::remove((Root + "go").c_str());
    for (const char* output : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) std::remove((In + output).c_str());
    const std::string wait = Header() + Progress(10) + "waitfile " + Root + "go\n" + Progress(100) +
                             "convert\n";
    Add({Input("a.wav", 1000, GoodRun()), Input("b.wav", 1000, wait)});
    When([this] { return Running("b.wav"); },
         [this, answer] {
           OnModal([this, answer](QWidget* question) {
             WriteAll(Root + "go", "");
             EXPECT_TRUE(PumpUntil([] { return GlobalVars.BatchState == BatchFinished; }));
             ButtonWithText(question, answer)->click();
           });
           Form->btnCancelClick();
         });
    ClickEncode();
    EXPECT_EQ(BatchFinished, GlobalVars.BatchState);
    EXPECT_EQ(answer == "When done", GlobalVars.StopWhenDone);
    EXPECT_EQ(1, sounds);
    EXPECT_EQ("Encoded 2 files in <t>", WithoutTime(LogFile().back()));

    std::remove(RunLog.c_str());
    Add({Input("c.wav", 1000, GoodRun()), Input("d.wav", 1000, GoodRun())});
    ClickEncode();
    EXPECT_EQ(2u, Runs().size()) << "the late answer does not stop the next batch";
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(GlobalVars.StopWhenDone);
  }
  PlaySoundFileHook = nullptr;
}

// Rows whose files went away after they were listed, with the size read then or with a size
// that could not be read (-1), with a good file between them: neither is run, each is booked
// as failed in list order, and the batch's percent stays within its range.
TEST_F(BatchTest, RowsOfFilesThatWentAwayAreBookedAsFailedAndTheOthersRun) {
  const std::string good = Input("tone.wav", 1000, GoodRun());
  const std::string unknown = Input("unknown size.wav", 5000), listed = Input("listed size.wav", 5000);
  Add({unknown, good, listed});
  Form->ListViewFiles->Data(0)->Size = -1;
  ASSERT_EQ(0, ::unlink(unknown.c_str()));
  ASSERT_EQ(0, ::unlink(listed.c_str()));
  std::vector<int> gauge;
  QObject::connect(Form->ProgressBarBatch, &QProgressBar::valueChanged,
                   [&gauge](int v) { gauge.push_back(v); });
  Answer({"&No"});

  ClickEncode();

  EXPECT_TRUE(Errors.empty()) << Errors.front();
  EXPECT_EQ(BatchFinished, GlobalVars.BatchState);
  EXPECT_EQ(1, GlobalVars.DoneFiles);
  EXPECT_EQ(2, GlobalVars.FailedFiles);
  EXPECT_TRUE(FileExists(In + "tone.mp3"));
  EXPECT_EQ((std::vector<std::string>{"unknown size.wav", "listed size.wav"}), Rows());
  const std::vector<std::string> log = GlobalVars.LogLines.Lines();
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ("\"" + unknown + "\" no longer exists and was not run.", log.front());
  EXPECT_NE(log.end(),
            std::find(log.begin(), log.end(), "\"" + listed + "\" no longer exists and was not run."));
  EXPECT_EQ((std::vector<std::string>{"-b | 128 | -m | j | " + good + " | " + In + "tone.mp3"}), Runs());
  EXPECT_EQ("Encoded one file in <t>", WithoutTime(log[log.size() - 2]));
  EXPECT_EQ("2 files couldn't be encoded, probably wrong format or using with other application.", log.back());
  EXPECT_GE(GlobalVars.BatchPercent, 0);
  EXPECT_LE(GlobalVars.BatchPercent, 100);
  for (int v : gauge) {
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 1000);
  }
}

}  // namespace

// ---- Outputs that collide or are stale, sources that are no WAV ------------------------------

namespace {

class BatchOutputs : public BatchFixture {
 protected:
  void SetUp() override {
    BatchFixture::SetUp();
    GlobalVars.DeleteSource = true;
  }

  // A run that writes an MP3 stream of `bytes` bytes (its 116 frames, zeros behind them), so
  // the output tells which run wrote it.
  static std::string RunWriting(int bytes) {
    return Header() + Progress(50) + "mp3 116 " + std::to_string(bytes) + "\n" + Progress(100) + Statistics();
  }

  bool LogHas(const std::string& line) {
    const std::vector<std::string> log = GlobalVars.LogLines.Lines();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
};

// The output checks both programs share, with the encoder's facts.
struct EncoderOutputs {
  using Fixture = BatchFixture;
  static constexpr const char *In = ".wav", *Out = ".mp3", *Verb = "encode";
  static std::string Run(int bytes, const std::string& waitFor = "") {
    return Header() + Progress(10) + (waitFor.empty() ? "" : "waitfile " + waitFor + "\n") +
           (bytes ? "mp3 116 " + std::to_string(bytes) + "\n" : "") + Progress(100) + Statistics();
  }
  static void Prepare() {}
};
INSTANTIATE_TYPED_TEST_SUITE_P(Encoder, BatchOutputCases, EncoderOutputs);

TEST_F(BatchOutputs, ASourceWithoutAWaveHeaderIsNotRunAndKeepsItsSource) {
  struct Case {
    const char* name;
    std::string bytes;
    bool runs;
  } cases[] = {
      {"random bytes",
       std::string("\x93\x11\xfe\x02 noise that lame reads as raw samples ") + std::string(500, '\x7f'), false},
      {"RIFF of another kind", std::string("RIFF\x10\0\0\0AVI LIST", 16) + std::string(500, 'v'), false},
      // The WAV file's form beyond 4 GB, which the codec reads.
      {"RF64", testsupport::Rf64Bytes(600), true},
      {"RF64 without its size chunk", std::string("RF64\xff\xff\xff\xffWAVEfmt ", 16) + std::string(500, 'w'),
       false},
      {"shorter than a header", "RIFF", false},
      {"a WAV head", testsupport::WaveBytes(600), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(RunLog.c_str());
    std::remove((In + "x.mp3").c_str());
    const std::string in = Input("x.wav", 1, RunWriting(50000));
    WriteAll(in, c.bytes);
    Add({in});
    if (!c.runs) Answer({"&No"});
    ClickEncode();
    EXPECT_EQ(BatchFinished, GlobalVars.BatchState);
    EXPECT_EQ(c.runs ? 1u : 0u, Runs().size());
    EXPECT_EQ(!c.runs, FileExists(in));
    EXPECT_EQ(c.runs, FileExists(In + "x.mp3"));
    if (!c.runs) {
      EXPECT_EQ(1, GlobalVars.FailedFiles);
      EXPECT_EQ((std::vector<std::string>{"x.wav"}), Rows());
      EXPECT_TRUE(LogHas("\"" + in + "\" was not encoded: it is not a WAV file (it has no RIFF/WAVE header)."));
    }
    Form->ActionClearListExecute();
    PumpUntil([] { return false; }, 20);
  }
}

TEST_F(BatchOutputs, TheHeaderCheckLeavesASourceThatIsNoRegularFileToTheCodec) {
  // Opening a FIFO for its header would wait for a writer, with the window frozen.
  const std::string fifo = In + "fifo.wav";
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0666));
  EXPECT_EQ("", Form->SourceRefusal(fifo));
  EXPECT_EQ("", Form->SourceRefusal(In + "missing.wav"));
}

TEST_F(BatchOutputs, ARefusedFirstRowLetsTheNextOneRun) {
  const std::string bad = Input("a.wav", 1, RunWriting(50000)), good = Input("b.wav", 1000, RunWriting(50000));
  WriteAll(bad, "not a wave at all");
  Add({bad, good});
  Answer({"&No"});
  ClickEncode();
  EXPECT_EQ(1u, Runs().size());
  EXPECT_EQ(1, GlobalVars.DoneFiles);
  EXPECT_EQ(1, GlobalVars.FailedFiles);
  EXPECT_EQ((std::vector<std::string>{"a.wav"}), Rows());
  const std::vector<std::string> log = GlobalVars.LogLines.Lines();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ("\"" + bad + "\" was not encoded: it is not a WAV file (it has no RIFF/WAVE header).", log[0]);
  EXPECT_EQ("", log[1]) << "an empty line before the next file";
}

}  // namespace

// ---- Outputs that are sources, cut outputs, sources replaced during their run -----------------

namespace {

class BatchSources : public BatchOutputs {
 protected:
  // A run that waits for the file "go" before it writes its output.
  std::string WaitingRun() {
    return Header() + Progress(10) + "waitfile " + Root + "go\nconvert\n" + Progress(100) + Statistics();
  }
  static void Link(const std::string& target, const std::string& link, bool hard = false) {
    ASSERT_EQ(0, hard ? ::link(target.c_str(), link.c_str()) : ::symlink(target.c_str(), link.c_str())) << link;
  }
};

TEST_F(BatchSources, AnOutputThatIsASourceThroughALinkIsRefusedAtTheStart) {
  // The codec empties its output before it reads its input: through a link the output can be
  // the row's own source or another row's.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string output, source;  // names below In, as the message gives them
  } cases[] = {
      {"a symbolic link to its own source", [this] { Link(In + "x.wav", In + "x.mp3"); }, "x.mp3", "x.wav"},
      {"a hard link to its own source", [this] { Link(In + "x.wav", In + "x.mp3", true); }, "x.mp3", "x.wav"},
      {"a link to another row's source", [this] { Link(In + "y.wav", In + "x.mp3"); }, "x.mp3", "y.wav"},
      {"an output folder that is a link to the sources' folder",
       [this] {
         GlobalVars.FileTypes.Add("Test (*.mp3)=*.mp3");
         Input("z.mp3", 1000, GoodRun());
         Form->AddFile(In + "z.mp3");
         Link(In, Root + "linked");
         GlobalVars.OutDir = Root + "linked/";
       },
       "../linked/z.mp3", "z.mp3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(0, system(("rm -rf '" + In + "' '" + Root + "linked' && mkdir '" + In + "'").c_str()));
    GlobalVars.OutDir = "";
    std::remove(RunLog.c_str());
    Add({Input("x.wav", 1000, GoodRun()), Input("y.wav", 1000, GoodRun())});
    c.arrange();
    Answer({"OK"});
    ClickEncode();
    ASSERT_EQ(1u, Shown.size());
    EXPECT_EQ("Information", Shown[0].Title);
    const std::string output = c.output.starts_with("../") ? Root + c.output.substr(3) : In + c.output;
    EXPECT_EQ("The output \"" + output + "\" is the same file as the source \"" + In + c.source +
                  "\" (through a link): the run would overwrite it.",
              Shown[0].Text);
    EXPECT_TRUE(Runs().empty());
    EXPECT_EQ(1000, GetFileSizeByName(In + c.source)) << "the source is whole";
    Shown.clear();
    Form->ActionClearListExecute();
    PumpUntil([] { return false; }, 20);
  }
}

TEST_F(BatchSources, ARowWhoseOutputBecameASourceIsRefusedWhenItsTurnComes) {
  // The link appears, or the row is added, while the first row runs: the start check never saw it.
  struct Case {
    const char* name;
    bool added;    // the second row is added during the batch (else the link appears then)
    bool toOther;  // its output is the third row's source, not its own
  } cases[] = {
      {"a link made during the batch", false, false},
      {"a row added during the batch", true, false},
      {"a link to a row still waiting", false, true},
  };
  GlobalVars.DeleteSource = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(0, system(("rm -rf '" + In + "' && mkdir '" + In + "' && rm -f '" + Root + "go'").c_str()));
    std::remove(RunLog.c_str());
    const std::string first = Input("a.wav", 1000, WaitingRun());
    const std::string second = Input("b.wav", 1000, GoodRun());
    const std::string third = Input("c.wav", 1000, GoodRun());
    const std::string source = c.toOther ? third : second;
    Add({first});
    if (!c.added) Add({second, third});
    When([this] { return Form->FRedirector->Active(); },
         [this, &c, second, third, source] {
           Link(source, In + "b.mp3");
           if (c.added) Add({second, third});
           WriteAll(Root + "go", "");
         });
    Answer({"&No"});
    ClickEncode();
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(BatchFinished, GlobalVars.BatchState);
    EXPECT_EQ((std::vector<std::string>{"b.wav"}), Rows());
    EXPECT_EQ(1000, GetFileSizeByName(source)) << "the source is whole";
    EXPECT_TRUE(FileExists(second));
    EXPECT_TRUE(LogHas("\"" + second + "\" was not encoded: its output \"" + In +
                       "b.mp3\" is the same file as the source \"" + source + "\"."));
    EXPECT_EQ(2u, Runs().size()) << "a.wav and c.wav";
    Shown.clear();
    Form->ActionClearListExecute();
    PumpUntil([] { return false; }, 20);
  }
}

TEST_F(BatchSources, AnOutputLinkedToAnOutputWrittenInTheBatchIsRefused) {
  ASSERT_EQ(0, system(("mkdir -p '" + Root + "out'").c_str()));
  GlobalVars.OutDir = Root + "out/";
  Link(Root + "out/a.mp3", Root + "out/b.mp3");  // dangling until a.wav is encoded
  const std::string a = Input("a.wav", 1000, RunWriting(50000)), b = Input("b.wav", 1000, RunWriting(60000));
  Add({a, b});
  Answer({"&No"});
  ClickEncode();
  EXPECT_EQ(50000, GetFileSizeByName(Root + "out/a.mp3"));
  EXPECT_TRUE(FileExists(b));
  EXPECT_TRUE(LogHas("\"" + b + "\" was not encoded: its output \"" + Root +
                     "out/b.mp3\" was already written from another file in this batch."));
}

TEST_F(BatchSources, ACutMp3FromACodecThatEndedWellFailsAndKeepsItsSource) {
  // A full disk: the codec can end well with its last frames missing. The fake codec's
  // progress counts 116 frames; its stream is an Info frame and 417 or 418 bytes a frame.
  struct Case {
    const char* name;
    std::string write;
    std::string line;  // the reason logged, "" for a done run
  } cases[] = {
      {"the last frame cut", "mp3 116 30000",
       "The MP3 file \"$OUT\" is cut: its frames end after 29631 of its 30000 bytes (is the disk full?)."},
      {"whole frames, fewer than encoded", "mp3 60",
       "The MP3 file \"$OUT\" is cut: it holds 60 frames, the codec encoded 116 (is the disk full?)."},
      {"the whole stream", "mp3 116", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectOutputJudged(Input("a.wav", 1000, Header() + Progress(50) + c.write + "\n" + Progress(100)),
                       In + "a.mp3", "encode", c.line);
  }
}

TEST_F(BatchSources, ASourceReplacedOrChangedDuringItsRunIsNotDeleted) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> change;  // applied to the source while it runs
    bool deleted;
  } cases[] = {
      {"left alone", [](const std::string&) {}, true},
      {"another file renamed over it",
       [](const std::string& path) {
         WriteAll(path + ".new", testsupport::WaveBytes(700));
         ASSERT_EQ(0, std::rename((path + ".new").c_str(), path.c_str()));
       },
       false},
      {"rewritten in place", [](const std::string& path) { WriteAll(path, testsupport::WaveBytes(700)); },
       false},
      {"the same size written again later",
       [](const std::string& path) {
         const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
         ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), later, 0));
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((Root + "go").c_str());
    std::remove((In + "take.mp3").c_str());
    const std::string take = Input("take.wav", 1000, WaitingRun());
    Add({take});
    When([this] { return Form->FRedirector->Active(); },
         [this, &c, take] {
           c.change(take);
           WriteAll(Root + "go", "");
         });
    ClickEncode();
    EXPECT_EQ(1, GlobalVars.DoneFiles) << "the run encoded the file it read";
    EXPECT_TRUE(ReadMp3Stream(In + "take.mp3").Chained);
    EXPECT_EQ(!c.deleted, FileExists(take));
    EXPECT_EQ(!c.deleted, LogHas("The source \"" + take +
                                 "\" was not deleted: it was replaced or changed while it was encoded."));
    EXPECT_TRUE(Rows().empty());
    Form->ActionClearListExecute();
    PumpUntil([] { return false; }, 20);
  }
}

TEST_F(BatchSources, TheRealLameEncodesAnRf64File) {
  ::unlink(Codec.c_str());
  ASSERT_EQ(0, symlink("/usr/bin/lame", Codec.c_str()));
  const std::string wav = Root + "tone.wav", rf64 = In + "tone.wav";
  ASSERT_EQ(0, system(("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 2 sine 440 vol 0.5").c_str()));
  // The same samples in the RF64 form: its sizes in a "ds64" chunk, the 32-bit ones all ones.
  const std::string bytes = ReadAll(wav);
  const auto le = [](uint64_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  const uint64_t data = bytes.size() - 44;
  std::string rf = "RF64" + le(0xFFFFFFFF, 4) + "WAVE" + "ds64" + le(28, 4) + le(bytes.size() + 36 - 8, 8) +
                   le(data, 8) + le(data / 4, 8) + le(0, 4) + bytes.substr(12, 24) + "data" +
                   le(0xFFFFFFFF, 4) + bytes.substr(44);
  WriteAll(rf64, rf);
  Add({rf64});
  ClickEncode();
  EXPECT_EQ(1, GlobalVars.DoneFiles);
  ASSERT_EQ(0, system(("lame --quiet --decode '" + In + "tone.mp3' '" + Root +
                       "a.wav' && lame --quiet -b 128 '" + wav + "' '" + Root +
                       "b.mp3' && lame --quiet --decode '" + Root + "b.mp3' '" + Root + "b.wav'")
                          .c_str()));
  EXPECT_EQ(ReadAll(Root + "b.wav"), ReadAll(Root + "a.wav")) << "the same audio as from the RIFF form";
}

}  // namespace

// ---- The figures between two files and at the end ------------------------------------------

namespace {

// Once the first of two files is done, before the second shows any progress, the gauge stands at
// half and the remaining time is estimated; a batch done to its end empties the gauge.
TEST_F(BatchTest, EachEndedFileMovesTheGaugeAndTheEstimateOnAndTheLastEmptiesTheGauge) {
  const std::string go = Root + "go";
  // a's one progress line neither refreshes the estimate nor reaches 100 %: its end does both.
  Add({Input("a.wav", 1000, Header() + "convert\n" + Progress(40) + Statistics()),
       Input("b.wav", 1000, "waitfile " + go + "\n" + GoodRun())});
  int gauge = -1;
  std::string remaining;
  When([this] { return GlobalVars.CurrentName == "b.wav" && Form->FRedirector->Active(); },
       [&] {
         gauge = Form->ProgressBarBatch->value() * 100 / Form->ProgressBarBatch->maximum();
         remaining = Form->LabelBatchRemaining->text().toStdString();
         WriteAll(go, "");
       });
  ClickEncode();
  ASSERT_EQ(2, GlobalVars.DoneFiles);
  EXPECT_EQ(50, gauge);
  EXPECT_TRUE(IsDuration(remaining)) << remaining;
  EXPECT_EQ(0, Form->ProgressBarBatch->value());
  EXPECT_EQ("Encoding finished", Form->LabelBatchRemaining->text().toStdString());
}

}  // namespace

// ---- Rows that end without their audio: their place and their bytes ----------------------

namespace {

class FailedRows : public BatchFixture {
 protected:
  enum Kind { Fails, Refused, Good };

  // Rows a.wav, b.wav, ... of 1,000 bytes each: a failing run, a source without a WAV header
  // (refused before its run) or a good run; no output of an earlier case is left.
  std::vector<std::string> MakeRows(const std::vector<Kind>& kinds) {
    Form->ActionClearListExecute();
    PumpUntil([] { return false; }, 20);
    std::vector<std::string> paths;
    for (size_t i = 0; i < kinds.size(); ++i) {
      const std::string name = std::string(1, static_cast<char>('a' + i));
      std::remove((In + name + ".mp3").c_str());
      const std::string path = Input(name + ".wav", 1000, kinds[i] == Good ? GoodRun() : "exit 1\n");
      if (kinds[i] == Refused) WriteAll(path, std::string(1000, 'x'));
      paths.push_back(path);
    }
    Add(paths);
    return paths;
  }
};

// They end behind the others in the order they ended, in the list and in the list file the
// next start reads.
TEST_F(FailedRows, EndBehindTheOthersInTheOrderTheyEnded) {
  const struct Case {
    const char* name;
    std::vector<Kind> rows;
    std::vector<std::string> left;
  } cases[] = {
      {"two failing runs", {Fails, Fails}, {"a.wav", "b.wav"}},
      {"a failure, a good run, a failure", {Fails, Good, Fails}, {"a.wav", "c.wav"}},
      {"a refused row, then a failing run", {Refused, Fails}, {"a.wav", "b.wav"}},
      {"a failing run, then a refused row", {Fails, Refused}, {"a.wav", "b.wav"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeRows(c.rows);
    Answer({"&No"});
    ClickEncode();
    ASSERT_EQ(BatchFinished, GlobalVars.BatchState);
    EXPECT_EQ(c.left, Rows());
    std::string listFile;
    for (const std::string& name : c.left) listFile += In + name + "\r\n";
    EXPECT_EQ(listFile, ReadAll(Prog + "Lorvane.lst"));
  }
}

// How often the list file was written (a save replaces it, or writes it where it stands).
class ListFileWrites {
 public:
  explicit ListFileWrites(const std::string& Folder) : FFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(inotify_add_watch(FFd, Folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
  }
  ~ListFileWrites() { close(FFd); }
  int Count() {
    alignas(inotify_event) char buffer[65536];
    for (ssize_t n; (n = read(FFd, buffer, sizeof buffer)) > 0;)
      for (char* p = buffer; p < buffer + n;
           p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
        if (auto* e = reinterpret_cast<inotify_event*>(p); e->len > 0 && std::string(e->name) == "Lorvane.lst")
          ++FCount;
    return FCount;
  }

 private:
  int FFd;
  int FCount = 0;
};

// A run of rows refused one after the other is saved once, not once a row, and while the
// next file runs the list file holds every row, the refused ones behind it: a kill at any
// moment leaves either that list or the one before, and no row is lost.
TEST_F(FailedRows, ARunOfRefusedRowsIsSavedOnce) {
  const struct Case {
    const char* name;
    std::vector<Kind> rows;
    std::vector<std::string> whileLastRuns, left;
  } cases[] = {
      {"at the batch's start", {Refused, Refused, Refused, Good}, {"d", "a", "b", "c"}, {"a", "b", "c"}},
      {"after a file", {Good, Refused, Refused, Good}, {"d", "b", "c"}, {"b", "c"}},
  };
  const auto listed = [this](const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += In + n + ".wav\r\n";
    return text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeRows(c.rows);
    Form->SaveFileList();
    // The last file waits, so the list file can be read while it runs.
    const std::string go = Root + "go-" + std::to_string(&c - cases);
    WriteAll(In + "d.wav.fake", Header() + "waitfile " + go + "\n" + GoodRun());
    std::string whileLastRuns;
    When([this] { return Running("d.wav"); },
         [&] {
           whileLastRuns = ReadAll(Prog + "Lorvane.lst");
           WriteAll(go, "");
         });
    ListFileWrites writes(Prog);
    Answer({"&No"});
    ClickEncode();
    ASSERT_EQ(BatchFinished, GlobalVars.BatchState);
    EXPECT_EQ(listed(c.whileLastRuns), whileLastRuns);
    EXPECT_EQ(listed(c.left), ReadAll(Prog + "Lorvane.lst"));
    EXPECT_EQ(2, writes.Count()) << "one save once the last file has started, one at the batch's end";
  }
}

// Their bytes count as finished: after such a row of 1,000 bytes, the next one of 1,000 at
// 50 % puts the batch at 75 %, and it is the second file of two.
TEST_F(FailedRows, CountAsFinishedBytesInTheBatchGauge) {
  for (const Kind first : {Refused, Fails}) {
    SCOPED_TRACE(first == Refused ? "refused" : "failed");
    const std::string go = Root + "go";
    std::remove(go.c_str());
    const std::vector<std::string> rows = MakeRows({first, Good});
    WriteAll(rows[1] + ".fake",
             Header() + Progress(50) + "waitfile " + go + "\nconvert\n" + Progress(100) + Statistics());
    int percent = -1, gauge = -1;
    std::string working;
    When([this] { return Running("b.wav") && GlobalVars.FilePercent == 50; },
         [&] {
           percent = GlobalVars.BatchPercent;
           gauge = Form->ProgressBarBatch->value() * 100 / Form->ProgressBarBatch->maximum();
           working = Form->LabelWorking->text().toStdString();
           WriteAll(go, "");
         });
    Answer({"&No"});
    ClickEncode();
    EXPECT_EQ(75, percent);
    EXPECT_EQ(75, gauge);
    EXPECT_EQ("Working on file 2 of 2: \"b.wav\"", working);
    EXPECT_EQ((std::vector<std::string>{"a.wav"}), Rows());
  }
}

}  // namespace
