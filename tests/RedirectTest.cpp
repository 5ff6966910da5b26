// The runner with real child processes: tests/helpers/childhelper does what its arguments say.
#include "runner/Redirect.h"
#include "tests/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/AppException.h"
#include "platform/CommandLine.h"
#include "platform/SysUtils.h"

namespace {

const std::string Helper = TEST_HELPER_DIR "/childhelper";

std::string HelperCommand(const std::vector<std::string>& actions) {
  std::string line = "\"" + Helper + "\"";
  for (const std::string& a : actions) line += " " + QuoteArgument(a);
  return line;
}

// Runs the event loop until `done` holds or the time is up.
bool RunUntil(const std::function<bool()>& done, int timeoutMs = testsupport::kHangMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QEventLoop loop;
    QTimer::singleShot(2, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

void RunFor(int ms) {
  RunUntil([] { return false; }, ms);
}

int CountEntries(const char* dir) {
  int n = 0;
  DIR* d = opendir(dir);
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') ++n;
  closedir(d);
  return n - 1;  // the listing's own descriptor, or nothing for task/
}
int OpenFds() { return CountEntries("/proc/self/fd"); }
int Threads() { return CountEntries("/proc/self/task") + 1; }

// Fields of /proc/<pid>/stat after the command name: index 0 is field 3 (state).
std::vector<std::string> StatFields(pid_t pid) {
  // One line. Read through the stream, which turns a read error into a failed stream: the
  // process may end meanwhile (the read then fails with ESRCH), and a stream buffer iterator
  // would let the buffer's exception escape.
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all;
  std::getline(in, all);
  if (all.rfind(')') == std::string::npos) return {};
  std::istringstream rest(all.substr(all.rfind(')') + 2));
  std::vector<std::string> fields;
  for (std::string f; rest >> f;) fields.push_back(f);
  return fields;
}

// Our children that are zombies.
int Zombies() {
  int n = 0;
  DIR* d = opendir("/proc");
  while (dirent* e = readdir(d)) {
    const pid_t pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    const std::vector<std::string> f = StatFields(pid);
    if (f.size() > 1 && f[0] == "Z" && std::atoi(f[1].c_str()) == getpid()) ++n;
  }
  closedir(d);
  return n;
}

bool ProcessGone(pid_t pid) { return access(("/proc/" + std::to_string(pid)).c_str(), F_OK) != 0; }

uint64_t StatusMask(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + ":", 0) == 0) return std::stoull(line.substr(key.size() + 1), nullptr, 16);
  return ~0ull;
}

bool PatternIntact(const std::string& data, size_t expectedSize) {
  if (data.size() != expectedSize) return false;
  for (size_t i = 0; i < data.size(); ++i)
    if (static_cast<unsigned char>(data[i]) != i % 251) return false;
  return true;
}

// Runs `step` once on the main thread just before the worker's next hand-over runs there: the
// worker then waits in that hand-over, with what it peeked still unread. A hand-over is the
// worker's posted call, an event of a registered type sent to a plain object.
class BeforeHandOver : public QObject {
 public:
  explicit BeforeHandOver(std::function<void()> step) : FStep(std::move(step)) {
    qApp->installEventFilter(this);
  }
  ~BeforeHandOver() override { qApp->removeEventFilter(this); }
  bool Ran() const { return !FStep; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (FStep && e->type() >= QEvent::User && watched->metaObject() == &QObject::staticMetaObject)
      std::exchange(FStep, nullptr)();
    return false;
  }

 private:
  std::function<void()> FStep;
};

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "<no exception>";
}

struct Event {
  char kind;  // 'o' output, 'e' error, 't' end
  std::string data;
  bool operator==(const Event&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Event& e) { return os << e.kind << "[" << e.data << "]"; }

class RedirectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    R = std::make_unique<TRedirector>();
    R->OnData = [this](QObject* sender, const char* buffer, uint32_t size) {
      EXPECT_EQ(sender, R.get());
      out.append(buffer, size);
      events.push_back({'o', std::string(buffer, size)});
      if (onData) onData(std::string(buffer, size));
    };
    R->OnErrorData = [this](QObject* sender, const char* buffer, uint32_t size) {
      EXPECT_EQ(sender, R.get());
      err.append(buffer, size);
      events.push_back({'e', std::string(buffer, size)});
      if (onErrorData) onErrorData(std::string(buffer, size));
    };
    R->OnTerminated = [this](QObject* sender) {
      EXPECT_EQ(sender, R.get());
      ++terminated;
      activeInside = R->Active();
      status = R->ExitStatus();
      events.push_back({'t', ""});
      if (onTerminated) onTerminated();
    };
  }
  void TearDown() override {
    if (R && R->Active()) {
      R->Terminate();
      RunUntil([this] { return !R->Active(); });
    }
    SetApplicationExceptionHandler(nullptr);
  }

  void Start(const std::string& line) {
    R->SetCommandLine(line);
    R->Execute();
  }
  // Starts a child that writes "X" to standard error, then waits for a file in `dir` and runs
  // `rest`. The hand-over of the "X" makes the file and holds the worker there until the child
  // has run the rest and ended (without reaping it), so the rest is in the pipes at its end.
  void StartHeldAfterFirstChunk(const QTemporaryDir& dir, const std::vector<std::string>& rest) {
    const std::string flag = dir.path().toStdString() + "/go";
    std::vector<std::string> actions{"err:X", "waitfile:" + flag};
    actions.insert(actions.end(), rest.begin(), rest.end());
    Start(HelperCommand(actions));
    onErrorData = [flag, pid = R->ProcessHandle()](const std::string& chunk) {
      if (chunk != "X") return;
      std::ofstream{flag};
      siginfo_t info;
      waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    };
  }
  void Run(const std::string& line) {
    Start(line);
    ASSERT_TRUE(RunUntil([this] { return !R->Active(); })) << line;
  }
  // Descriptors and threads come back to these after each run.
  void TakeBaseline() {
    const int before = Threads();
    Run(HelperCommand({}));
    RunUntil([before] { return Threads() <= before; });  // the worker of that run has gone
    fdBaseline = OpenFds();
    threadBaseline = Threads();
    ResetRecords();
  }
  void ExpectNothingLeft() {
    EXPECT_TRUE(RunUntil([this] { return Threads() <= threadBaseline; })) << Threads();
    EXPECT_EQ(OpenFds(), fdBaseline);
    EXPECT_EQ(Zombies(), 0);
  }
  void ResetRecords() {
    events.clear();
    out.clear();
    err.clear();
    terminated = 0;
  }

  std::unique_ptr<TRedirector> R;
  std::vector<Event> events;
  std::string out, err;
  int terminated = 0;
  bool activeInside = false;
  TProcessExitStatus status;
  std::function<void(const std::string&)> onData, onErrorData;
  std::function<void()> onTerminated;
  int fdBaseline = 0, threadBaseline = 0;
};

// ---- Starting and refusing --------------------------------------------------------------

TEST_F(RedirectTest, QuietChildGivesOneEndNoticeWhileStillActive) {
  Run(HelperCommand({}));
  EXPECT_EQ(events, (std::vector<Event>{{'t', ""}}));
  EXPECT_TRUE(activeInside);
  EXPECT_FALSE(R->Active());
  EXPECT_EQ(R->ProcessHandle(), 0);
  EXPECT_TRUE(status.Exited);
  EXPECT_EQ(status.ExitCode, 0);
}

TEST_F(RedirectTest, ExecuteWhileActiveIsRefusedAndLeavesTheRunAlone) {
  Start(HelperCommand({"sleep:300", "out:done"}));
  const pid_t pid = R->ProcessHandle();
  EXPECT_EQ(ErrorOf([this] { R->Execute(); }), "Process is already active");
  EXPECT_EQ(R->ProcessHandle(), pid);
  ASSERT_TRUE(RunUntil([this] { return !R->Active(); }));
  EXPECT_EQ(out, "done");
  EXPECT_EQ(terminated, 1);
}

TEST_F(RedirectTest, StartFailuresGiveTheirErrnoAndLeaveNothingBehind) {
  TakeBaseline();
  QTemporaryDir dir;
  const std::string d = dir.path().toStdString() + "/";
  {
    std::ofstream(d + "plain.txt") << "data\n";
    std::ofstream(d + "script") << "echo hi\n";
    chmod((d + "script").c_str(), 0755);
  }
  struct Case {
    std::string line, directory, message;
  } cases[] = {
      {"", "", "No commandline to run"},
      {" \t\r\n ", "", "No commandline to run"},
      {QuoteArgument(d + "missing") + " x", "", "Error creating process : 2"},
      {"no-such-program-anywhere x", "", "Error creating process : 2"},
      {"\"\" x", "", "Error creating process : 2"},
      {QuoteArgument(d), "", "Error creating process : 13"},
      {QuoteArgument(d + "plain.txt"), "", "Error creating process : 13"},
      {QuoteArgument(d + "script"), "", "Error creating process : 8"},
      {HelperCommand({}), d + "no-such-folder", "Error creating process : 2"},
  };
  for (const Case& c : cases) {
    R->CurrentDirectory = c.directory;
    R->SetCommandLine(c.line);
    EXPECT_EQ(ErrorOf([this] { R->Execute(); }), c.message) << c.line;
    EXPECT_FALSE(R->Active());
    EXPECT_EQ(OpenFds(), fdBaseline) << c.line;
    EXPECT_EQ(Zombies(), 0) << c.line;
  }
  // A corrected command line runs.
  R->CurrentDirectory.clear();
  Run(HelperCommand({"out:ok"}));
  EXPECT_EQ(out, "ok");
  EXPECT_EQ(events, (std::vector<Event>{{'o', "ok"}, {'t', ""}}));
  ExpectNothingLeft();
}

TEST_F(RedirectTest, TerminateRefusedWhenIdleReturnsAtOnceWhenRunning) {
  EXPECT_EQ(ErrorOf([this] { R->Terminate(); }), "Cannot Terminate an inactive process");
  Start(HelperCommand({"sleep:20000"}));
  R->Terminate(0);
  EXPECT_TRUE(R->Active()) << "Terminate does not wait for the end";
  ASSERT_TRUE(RunUntil([this] { return !R->Active(); }));
  EXPECT_EQ(terminated, 1);
  EXPECT_TRUE(status.KilledByUs);
  EXPECT_EQ(status.Signal, SIGKILL);
  EXPECT_FALSE(status.Exited);
}

TEST_F(RedirectTest, GuardedWritersWhileActive) {
  // Idle: everything goes.
  R->SetInitialPriority(ppIdle);
  R->SetInitialPriority(ppDefault);
  R->SetDefaultErrorMode(true);
  R->SetDefaultErrorMode(false);
  const std::string line = HelperCommand({"sleep:20000"}) + " \xc3\xa9t\xc3\xa9";
  Start(line);

  EXPECT_EQ(ErrorOf([this] { R->SetInitialPriority(ppDefault); }),
            "Cannot change InititalPriority while process is active");
  EXPECT_EQ(ErrorOf([this] { R->SetInitialPriority(ppHigh); }),
            "Cannot change InititalPriority while process is active");
  EXPECT_EQ(R->InitialPriority(), ppDefault);

  R->SetDefaultErrorMode(false);
  EXPECT_EQ(ErrorOf([this] { R->SetDefaultErrorMode(true); }),
            "Cannot change DefaultErrorMode while process is active");
  EXPECT_FALSE(R->DefaultErrorMode());

  // The same text in other letter case (also beyond ASCII) is stored as given.
  std::string other = QString::fromStdString(line).toUpper().toStdString();
  ASSERT_NE(other, line);
  R->SetCommandLine(other);
  EXPECT_EQ(R->CommandLine(), other);
  EXPECT_EQ(ErrorOf([&] { R->SetCommandLine(line + " x"); }),
            "Cannot change Commandline while process is active");
  EXPECT_EQ(R->CommandLine(), other);
}

// ---- What the child gets ----------------------------------------------------------------

bool MayRaisePriority() {
  return (StatusMask(getpid(), "CapEff") >> 23) & 1;  // CAP_SYS_NICE
}

TEST_F(RedirectTest, PriorityReachesTheChild) {
  const std::vector<std::string> self = StatFields(getpid());
  const std::string ownNice = self[16], ownPolicy = self[38];
  struct Case {
    TProcessPriority priority;
    std::string policy, nice;
    bool needsPermission;
  } cases[] = {
      {ppDefault, ownPolicy, ownNice, false},
      {ppIdle, "5", "", false},
      {ppNormal, ownPolicy, ownNice, false},
      {ppHigh, "0", "-10", true},
      {ppRealTime, "1", "", true},
  };
  for (const Case& c : cases) {
    R->SetInitialPriority(c.priority);
    Start(HelperCommand({"sleep:20000"}));
    const std::vector<std::string> f = StatFields(R->ProcessHandle());
    if (!c.needsPermission || MayRaisePriority()) {
      EXPECT_EQ(f[38], c.policy) << int(c.priority);
      if (!c.nice.empty()) {
        EXPECT_EQ(f[16], c.nice) << int(c.priority);
      }
    }
    R->Terminate();
    ASSERT_TRUE(RunUntil([this] { return !R->Active(); }));
  }
}

TEST_F(RedirectTest, DefaultErrorModeGivesDefaultSignalsAndAnEmptyMask) {
  const uint64_t pipeBit = 1ull << (SIGPIPE - 1), termBit = 1ull << (SIGTERM - 1);
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  sigset_t term, oldMask;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &term, &oldMask);

  for (const bool defaultMode : {false, true}) {
    R->SetDefaultErrorMode(defaultMode);
    Start(HelperCommand({"sleep:20000"}));
    const uint64_t ignored = StatusMask(R->ProcessHandle(), "SigIgn");
    const uint64_t blocked = StatusMask(R->ProcessHandle(), "SigBlk");
    if (defaultMode) {
      // glibc's posix_spawn leaves its two internal signals (32, 33) ignored in every child.
      EXPECT_EQ(ignored & ~(3ull << 31), 0u);
      EXPECT_EQ(blocked, 0u);
    } else {
      EXPECT_TRUE(ignored & pipeBit);
      EXPECT_TRUE(blocked & termBit);
    }
    R->Terminate();
    ASSERT_TRUE(RunUntil([this] { return !R->Active(); }));
  }
  pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
  sigaction(SIGPIPE, &previous, nullptr);
}

TEST_F(RedirectTest, ChildSeesOnlyItsThreeStandardHandles) {
  const int inheritable = open("/dev/null", O_RDONLY);  // no close-on-exec on purpose
  ASSERT_GE(inheritable, 0);
  Run(HelperCommand({"fds"}));
  close(inheritable);
  EXPECT_EQ(out, "0\n1\n2\n");
}

TEST_F(RedirectTest, ApplicationNameIsPassedApartFromTheCommandLine) {
  R->ApplicationName = Helper;
  R->SetCommandLine("fakename argv \"a b\"");
  EXPECT_EQ(R->CommandLine(), Helper + " fakename argv \"a b\"");
  R->Execute();
  ASSERT_TRUE(RunUntil([this] { return !R->Active(); }));
  EXPECT_EQ(out, "fakename\nargv\na b\n");
}

TEST_F(RedirectTest, WorkingFolderEnvironmentAndRelativeProgram) {
  QTemporaryDir dir;
  char real[PATH_MAX];
  ASSERT_TRUE(realpath(dir.path().toUtf8().constData(), real));
  R->CurrentDirectory = real;
  // A relative program path counts from our folder, not the child's.
  const std::string relative = QDir::current().relativeFilePath(QString::fromStdString(Helper)).toStdString();
  ASSERT_NE(relative.find('/'), std::string::npos);
  std::string variable = "RUNNER_TEST=yes";
  char* environment[] = {variable.data(), nullptr};
  R->Environment = environment;
  Run(QuoteArgument(relative) + " cwd env:RUNNER_TEST env:HOME");
  EXPECT_EQ(out, std::string(real) + "\nyes\n<unset>\n");
}

TEST_F(RedirectTest, StandardInputStaysOpenUntilTheEnd) {
  Start(HelperCommand({"readin"}));
  RunFor(300);
  EXPECT_TRUE(R->Active());
  R->Terminate();
  ASSERT_TRUE(RunUntil([this] { return !R->Active(); }));
  EXPECT_EQ(out, "");
  EXPECT_TRUE(status.KilledByUs);
}

TEST_F(RedirectTest, ExitStatusesAndSignalsAreKeptApart) {
  for (const int code : {0, 1, 2, 42, 127, 128, 254, 255}) {
    Run("sh -c \"exit " + std::to_string(code) + "\"");
    ASSERT_TRUE(!status.Unknown && status.Exited && status.ExitCode == code && status.Signal == 0 &&
                !status.KilledByUs)
        << code;
  }
  enum Death { Self, OutsideTerm, OutsideKill, Ours };
  struct Case {
    Death how;
    int signal;
    bool ours;
  } cases[] = {{Self, SIGSEGV, false},
               {OutsideTerm, SIGTERM, false},
               {OutsideKill, SIGKILL, false},
               {Ours, SIGKILL, true}};
  for (const Case& c : cases) {
    Start(HelperCommand(c.how == Self ? std::vector<std::string>{"raise:" + std::to_string(c.signal)}
                                      : std::vector<std::string>{"sleep:20000"}));
    if (c.how == OutsideTerm || c.how == OutsideKill) kill(R->ProcessHandle(), c.signal);
    if (c.how == Ours) R->Terminate();
    ASSERT_TRUE(RunUntil([this] { return !R->Active(); }));
    EXPECT_FALSE(status.Exited) << c.how;
    EXPECT_EQ(status.Signal, c.signal) << c.how;
    EXPECT_EQ(status.KilledByUs, c.ours) << c.how;
    EXPECT_FALSE(status.Aborted);
  }
}

// A launcher can leave SIGCHLD ignored, flagged SA_NOCLDWAIT or blocked: the kernel would reap
// the children itself, and a good run would read as an unknown end.
TEST_F(RedirectTest, ExitStatusIsReadWhateverSIGCHLDStateWasInherited) {
  struct sigaction previous {};
  sigaction(SIGCHLD, nullptr, &previous);
  sigset_t oldMask;
  pthread_sigmask(SIG_SETMASK, nullptr, &oldMask);
  enum Inherited { Ignored, NoChildWait, Blocked };
  for (const Inherited how : {Ignored, NoChildWait, Blocked}) {
    struct sigaction action {};
    action.sa_handler = how == Ignored ? SIG_IGN : SIG_DFL;
    action.sa_flags = how == NoChildWait ? SA_NOCLDWAIT : 0;
    sigaction(SIGCHLD, &action, nullptr);
    if (how == Blocked) {
      sigset_t child;
      sigemptyset(&child);
      sigaddset(&child, SIGCHLD);
      pthread_sigmask(SIG_BLOCK, &child, nullptr);
    }
    Run(HelperCommand({"exit:3"}));
    EXPECT_FALSE(status.Unknown) << how;
    EXPECT_TRUE(status.Exited) << how;
    EXPECT_EQ(status.ExitCode, 3) << how;
    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
  }
  sigaction(SIGCHLD, &previous, nullptr);
  EXPECT_EQ(Zombies(), 0);
}

// A child reaped behind the runner's back (here: SIGCHLD ignored after its start) leaves no
// status: it reads as unknown, never as an exit with code 0.
TEST_F(RedirectTest, AStatusThatCannotBeReadIsUnknown) {
  QTemporaryDir dir;
  const std::string go = dir.path().toStdString() + "/go";
  Start(HelperCommand({"waitfile:" + go, "exit:0"}));
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGCHLD, &ignore, &previous);
  std::ofstream(go).put('x');
  ASSERT_TRUE(RunUntil([this] { return !R->Active(); }));
  sigaction(SIGCHLD, &previous, nullptr);
  EXPECT_EQ(terminated, 1);
  EXPECT_TRUE(status.Unknown);
  EXPECT_FALSE(status.Exited);
  EXPECT_EQ(status.Signal, 0);
  EXPECT_FALSE(status.KilledByUs);
  // The next run reads its status again.
  Run(HelperCommand({"exit:5"}));
  EXPECT_FALSE(status.Unknown);
  EXPECT_EQ(status.ExitCode, 5);
}

// ---- Delivery ---------------------------------------------------------------------------

// Both pipes hold data when a pass begins: standard output is delivered first, even though the
// child wrote its error text first.
TEST_F(RedirectTest, StandardOutputBeforeStandardErrorInOnePass) {
  QTemporaryDir dir;
  StartHeldAfterFirstChunk(dir, {"err:E", "out:O"});
  ASSERT_TRUE(RunUntil([this] { return !R->Active(); }));
  EXPECT_EQ(events, (std::vector<Event>{{'e', "X"}, {'o', "O"}, {'e', "E"}, {'t', ""}}));
}

// Output still in the pipes when the process has ended comes with the end notice: nothing
// queued on the main thread meanwhile (a repaint, a timer) runs between them, so a follow-up
// run is not held up by it.
TEST_F(RedirectTest, OutputLeftAtTheEndComesInTheSameDispatchAsTheEnd) {
  QTemporaryDir dir;
  StartHeldAfterFirstChunk(dir, {"out:O", "err:E"});
  onData = [&](const std::string&) { QTimer::singleShot(0, [&] { events.push_back({'p', ""}); }); };
  ASSERT_TRUE(RunUntil([this] { return !R->Active() && events.size() == 5; }));
  EXPECT_EQ(events, (std::vector<Event>{{'e', "X"}, {'o', "O"}, {'e', "E"}, {'t', ""}, {'p', ""}}));
}

TEST_F(RedirectTest, OutputWrittenJustBeforeExitArrivesBeforeTheEnd) {
  for (int i = 0; i < 20; ++i) {
    ResetRecords();
    Run(HelperCommand({"outbytes:60000", "errbytes:30000"}));
    ASSERT_TRUE(PatternIntact(out, 60000)) << i << " " << out.size();
    ASSERT_TRUE(PatternIntact(err, 30000)) << i << " " << err.size();
    ASSERT_EQ(events.back().kind, 't');
    ASSERT_EQ(terminated, 1);
  }
}

TEST_F(RedirectTest, KillStillDeliversTheRemainingOutputThenTheEnd) {
  Start(HelperCommand({"out:before", "sleep:20000"}));
  // The kill comes while the worker waits in its hand-over with the chunk.
  BeforeHandOver kill([this] { R->Terminate(); });
  ASSERT_TRUE(RunUntil([this] { return !R->Active(); }));
  EXPECT_TRUE(kill.Ran());
  EXPECT_EQ(events, (std::vector<Event>{{'o', "before"}, {'t', ""}}));
  EXPECT_TRUE(status.KilledByUs);
}

TEST_F(RedirectTest, NextRunStartsFromAPostedEventNotInsideTheEnd) {
  std::string refusal;
  bool activeInPosted = true;
  onTerminated = [&] {
    if (terminated > 1) return;
    refusal = ErrorOf([this] { R->Execute(); });
    QTimer::singleShot(0, [&] {
      activeInPosted = R->Active();
      R->SetCommandLine(HelperCommand({"out:second"}));
      R->Execute();
    });
  };
  Start(HelperCommand({"out:first"}));
  ASSERT_TRUE(RunUntil([this] { return terminated == 2 && !R->Active(); }));
  EXPECT_EQ(refusal, "Process is already active");
  EXPECT_FALSE(activeInPosted);
  EXPECT_EQ(events, (std::vector<Event>{{'o', "first"}, {'t', ""}, {'o', "second"}, {'t', ""}}));
}

TEST_F(RedirectTest, EventsArriveInsideAModalDialog) {
  QDialog dialog;
  bool dataInsideDialog = false;
  onData = [&](const std::string&) { dataInsideDialog = QApplication::activeModalWidget() == &dialog; };
  onTerminated = [&] { dialog.done(0); };
  QTimer::singleShot(10000, &dialog, [&] { dialog.done(1); });
  QTimer::singleShot(0, [&] { Start(HelperCommand({"sleep:100", "out:hi"})); });
  EXPECT_EQ(dialog.exec(), 0);
  EXPECT_TRUE(dataInsideDialog);
  EXPECT_EQ(out, "hi");
}

TEST_F(RedirectTest, ProgressLinesArriveGatheredWholeAndInOrder) {
  // One write every 2 ms for 0.3 s: a worker that woke and handed over on every write would
  // deliver about a chunk a line; gathered, a chunk holds what a short while brings.
  constexpr int kLines = 150;
  int chunks = 0;
  onErrorData = [&](const std::string&) { ++chunks; };
  Run(HelperCommand({"lines:" + std::to_string(kLines)}));
  std::string expected;
  for (int i = 0; i < kLines; ++i) expected += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(err, expected);
  EXPECT_EQ(events.back().kind, 't');
  EXPECT_LE(chunks, kLines / 3);
  EXPECT_GE(chunks, 2) << "output shows while the child runs, not all at its end";
}

// A chatty child is never held up by a full pipe while the worker waits: half a megabyte on
// each stream fits in the pipes even when nobody reads them (the main thread is not
// dispatching here, so the worker is stuck in its first hand-over or its wait).
TEST_F(RedirectTest, PipesHoldWhatAChattyChildWritesMeanwhile) {
  constexpr size_t kBytes = 512 * 1024;
  Start(HelperCommand({"outbytes:" + std::to_string(kBytes), "errbytes:" + std::to_string(kBytes)}));
  const pid_t pid = R->ProcessHandle();
  siginfo_t info{};
  bool ended = false;
  for (int i = 0; i < 1000 && !ended; ++i) {
    info.si_pid = 0;
    ended = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid;
    if (!ended) usleep(10000);
  }
  EXPECT_TRUE(ended) << "the child waits for a reader";
  ASSERT_TRUE(RunUntil([this] { return !R->Active(); }));
  EXPECT_TRUE(PatternIntact(out, kBytes)) << out.size();
  EXPECT_TRUE(PatternIntact(err, kBytes)) << err.size();
}

TEST_F(RedirectTest, TenMegabytesOnBothStreamsInOrder) {
  const size_t size = 10 * 1000 * 1000;
  out.reserve(size);
  err.reserve(size);
  Run(HelperCommand({"mixbytes:" + std::to_string(size)}));
  EXPECT_TRUE(PatternIntact(out, size)) << out.size();
  EXPECT_TRUE(PatternIntact(err, size)) << err.size();
}

TEST_F(RedirectTest, SlowHandlerHoldsTheChildBackAndLosesNothing) {
  size_t largest = 0;
  onData = [&](const std::string& chunk) {
    largest = std::max(largest, chunk.size());
    usleep(5000);
  };
  Run(HelperCommand({"slowbytes:1000000"}));
  EXPECT_TRUE(PatternIntact(out, 1000000)) << out.size();
  EXPECT_GE(largest, 32768u);  // the pipe filled while the handler slept
}

TEST_F(RedirectTest, GrandchildHoldingThePipesDoesNotDelayTheEnd) {
  bool grandchildAlive = false;
  onTerminated = [&] {
    const std::vector<std::string> lines = SplitLines(out);
    grandchildAlive = !lines.empty() && !ProcessGone(std::atoi(lines[0].c_str()));
  };
  Run("sh -c \"sleep 30 & echo $!; echo hi\"");
  EXPECT_TRUE(grandchildAlive) << "the end came while the grandchild still held the pipes";
  const std::vector<std::string> lines = SplitLines(out);
  ASSERT_EQ(lines.size(), 2u) << out;
  EXPECT_EQ(lines[1], "hi");
  kill(std::atoi(lines[0].c_str()), SIGKILL);
}

TEST_F(RedirectTest, FiveHundredRunsLeaveNothingBehind) {
  TakeBaseline();
  int runs = 0;
  R->OnTerminated = [&](QObject*) {
    if (++runs < 500) QTimer::singleShot(0, [this] { R->Execute(); });
  };
  R->SetCommandLine("/bin/true");
  R->Execute();
  ASSERT_TRUE(RunUntil([&] { return runs == 500 && !R->Active(); })) << runs;
  ExpectNothingLeft();
}

// ---- Failures inside the hand-overs -----------------------------------------------------

TEST_F(RedirectTest, ExceptionFromAHandlerIsReportedAndTheRunStillEnds) {
  TakeBaseline();
  std::vector<std::string> reports;
  bool reportOnMainThread = false;
  // Even a report that fails itself must not keep the run from its end.
  SetApplicationExceptionHandler([&](const std::exception& e) {
    reports.push_back(e.what());
    reportOnMainThread = TThread::IsMainThread();
    throw Exception("the report failed too");
  });
  enum Where { Data, ErrorData, End, DataNonStd };
  for (const Where where : {Data, ErrorData, End, DataNonStd}) {
    ResetRecords();
    reports.clear();
    onData = [&](const std::string&) {
      if (where == Data) throw Exception("boom");
      if (where == DataNonStd) throw 42;
    };
    onErrorData = [&](const std::string&) {
      if (where == ErrorData) throw Exception("boom");
    };
    onTerminated = [&] {
      if (where == End) throw Exception("boom");
    };
    Start(HelperCommand(where == End ? std::vector<std::string>{"exit:3"}
                                     : std::vector<std::string>{"out:x", "err:x", "sleep:20000"}));
    ASSERT_TRUE(RunUntil([&] { return !R->Active() && !reports.empty(); })) << where;
    EXPECT_EQ(reports, std::vector<std::string>{where == DataNonStd ? "Unknown exception" : "boom"}) << where;
    EXPECT_TRUE(reportOnMainThread);
    EXPECT_EQ(terminated, 1) << where;
    EXPECT_FALSE(R->Active());
    if (where == End) {
      EXPECT_TRUE(status.Exited && status.ExitCode == 3);
      EXPECT_FALSE(status.Aborted);
    } else {
      EXPECT_TRUE(status.Aborted) << where;
      EXPECT_EQ(status.Signal, SIGKILL);
      EXPECT_FALSE(status.KilledByUs);
    }
    ExpectNothingLeft();
  }
  onData = nullptr;
  onErrorData = nullptr;
  onTerminated = nullptr;
  ResetRecords();
  Run(HelperCommand({"out:again"}));
  EXPECT_EQ(out, "again");
}

// ---- Destruction ------------------------------------------------------------------------

// Timed: the destructor returns in a small part of the time the child would still run, so it
// never waits for the child or the worker.
TEST_F(RedirectTest, DestroyWithKillOnDestroyIsQuickAgainstTheChildsRunGivesNoEndAndFreesEverything) {
  TakeBaseline();
  constexpr int kChildMs = 20000;
  // While polling, and while the worker waits in a hand-over that has not run yet.
  for (const bool pendingHandOver : {false, true}) {
    ResetRecords();
    R->KillOnDestroy = true;
    Start(HelperCommand({"out:data", "sleep:" + std::to_string(kChildMs)}));
    const pid_t pid = R->ProcessHandle();
    const auto destroy = [this] {
      QElapsedTimer clock;
      clock.start();
      R.reset();
      EXPECT_LT(clock.elapsed(), kChildMs / 20);
    };
    if (pendingHandOver) {
      // The chunk waits for the main thread.
      BeforeHandOver beforeRead(destroy);
      ASSERT_TRUE(RunUntil([&beforeRead] { return beforeRead.Ran(); }));
    } else {
      ASSERT_TRUE(RunUntil([this] { return out == "data"; }));
      destroy();
    }
    ASSERT_TRUE(RunUntil([pid] { return ProcessGone(pid); }));
    RunFor(200);
    EXPECT_EQ(terminated, 0);
    EXPECT_EQ(out, pendingHandOver ? "" : "data");
    ExpectNothingLeft();
    SetUp();
  }
}

TEST_F(RedirectTest, DestroyWithoutKillOnDestroyLeavesTheChildRunningThenReapsIt) {
  TakeBaseline();
  Start(HelperCommand({"out:data", "sleep:3000", "out:more"}));
  const pid_t pid = R->ProcessHandle();
  R.reset();
  RunFor(100);
  EXPECT_FALSE(ProcessGone(pid));  // still running
  EXPECT_NE(StatFields(pid)[0], "Z");
  ASSERT_TRUE(RunUntil([pid] { return ProcessGone(pid); }));
  EXPECT_EQ(terminated, 0);
  EXPECT_EQ(out, "");
  ExpectNothingLeft();
}

}  // namespace

// A kill sent after the child has died of a signal of its own leaves that end its own: only
// our SIGKILL makes KilledByUs.
TEST_F(RedirectTest, AKillSentAfterTheChildDiedOfItsOwnSignalLeavesTheEndItsOwn) {
  Start(HelperCommand({"err:X", "raise:" + std::to_string(SIGTERM)}));
  bool killSent = false;
  onErrorData = [this, &killSent, pid = R->ProcessHandle()](const std::string& chunk) {
    if (chunk != "X" || killSent) return;
    // The worker waits in this hand-over while the child ends, unreaped.
    siginfo_t info{};
    waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    R->Terminate(0);
    killSent = true;
  };
  ASSERT_TRUE(RunUntil([this] { return !R->Active(); }));
  onErrorData = nullptr;
  EXPECT_TRUE(killSent);
  EXPECT_FALSE(status.Exited);
  EXPECT_EQ(status.Signal, SIGTERM);
  EXPECT_FALSE(status.KilledByUs);
}
