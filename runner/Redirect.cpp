#include "runner/Redirect.h"

#include <QLocale>
#include <QString>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/AppException.h"
#include "platform/CommandLine.h"
#include "platform/SysUtils.h"

extern char** environ;

// One process with its pipes, shared by the runner and the process's worker, so that neither
// frees what the other may still use: the runner can be destroyed while its worker is blocked
// in a hand-over or still polling a process that was left running.
//
// The descriptors and the process are set up by Execute before the worker starts and released
// on the main thread during the end notice, while the worker is blocked; only when the runner
// is gone does the worker release them itself.
struct TRedirectorProcess {
  TRedirector* Owner = nullptr;  // main thread only; null once the runner is destroyed
  TStopFlag Stop;                // the worker thread's own stop request
  int32_t FAvailable = 0;        // written by the worker's peek, read in the hand-over after it
  // A read of this many bytes (a quarter of the smaller output pipe) marks a writer fast
  // enough to fill the pipe while output gathers.
  int32_t StreamingRead = 16384;
  pid_t Pid = 0;
  int PidFd = -1;
  int FStdInRead = -1, FStdInWrite = -1;
  int FStdOutRead = -1, FStdOutWrite = -1;
  int FStdErrRead = -1, FStdErrWrite = -1;
  bool KillSent = false;  // Terminate's SIGKILL reached the process (main thread)
  bool Aborted = false;   // the worker killed it after a failure (before its last hand-over)
  bool Released = false;

  TRedirectorProcess() = default;
  TRedirectorProcess(const TRedirectorProcess&) = delete;
  TRedirectorProcess& operator=(const TRedirectorProcess&) = delete;
  ~TRedirectorProcess() {
    // Only reached with the process still held when the main thread dropped a hand-over;
    // nothing may block here.
    ClosePipes();
    CloseFd(PidFd);
  }

  static void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }

  void ClosePipes() {
    CloseFd(FStdInRead);
    CloseFd(FStdInWrite);
    CloseFd(FStdOutRead);
    CloseFd(FStdOutWrite);
    CloseFd(FStdErrRead);
    CloseFd(FStdErrWrite);
  }

  bool SendKill() const { return syscall(SYS_pidfd_send_signal, PidFd, SIGKILL, nullptr, 0) == 0; }

  // Blocks until the process has ended (or its pidfd cannot be polled).
  void WaitForExit() const {
    pollfd p{PidFd, POLLIN, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
  }

  // Reads how the ended process exited, leaving it unreaped.
  TProcessExitStatus QueryExitStatus() const {
    TProcessExitStatus status;
    siginfo_t info{};
    int rc;
    do {
      rc = waitid(P_PID, static_cast<id_t>(Pid), &info, WEXITED | WNOWAIT);
    } while (rc < 0 && errno == EINTR);
    if (rc == 0 && info.si_pid == Pid) {
      status.Unknown = false;
      if (info.si_code == CLD_EXITED) {
        status.Exited = true;
        status.ExitCode = info.si_status;
      } else if (info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED) {
        status.Signal = info.si_status;
      }
    }
    status.KilledByUs = !status.Unknown && KillSent && status.Signal == SIGKILL;
    status.Aborted = Aborted;
    return status;
  }

  // Closes the pipes, reaps the ended process and closes its pidfd: Active turns false.
  void Release() {
    ClosePipes();
    if (Pid > 0) {
      while (waitpid(Pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    CloseFd(PidFd);
    Pid = 0;
    Released = true;
  }
};

namespace {

// Reads exactly the peeked byte count into a buffer of that size and hands it to the event.
void ReadPipe(TRedirectorProcess& P, int fd, const char* errorMessage, TRedirectorDataEvent event,
              QObject* sender) {
  const int32_t size = P.FAvailable;
  std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(size)]);
  ssize_t n;
  do {
    n = read(fd, buffer.get(), static_cast<size_t>(size));
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    const int code = errno;
    P.Stop.Set();
    throw Exception(errorMessage + IntToStr(code));
  }
  if (event) event(sender, buffer.get(), static_cast<uint32_t>(n));
}

// On the main thread: hands an exception that came back to the worker to the application.
// A handler that fails itself has nobody left to tell, and must not stop the run's release.
void ReportException(const std::exception_ptr& error) {
  try {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      HandleApplicationException(e);
    } catch (...) {
      HandleApplicationException(Exception("Unknown exception"));
    }
  } catch (...) {
  }
}

bool SameTextLocale(const std::string& a, const std::string& b) {
  const QLocale locale;
  return locale.toLower(QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))) ==
         locale.toLower(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())));
}

// posix_spawn's attribute and file-action records, destroyed on every path.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  bool haveActions = false, haveAttr = false;
  ~SpawnSetup() {
    if (haveActions) posix_spawn_file_actions_destroy(&actions);
    if (haveAttr) posix_spawnattr_destroy(&attr);
  }
};

// Children stay waitable: with SIGCHLD ignored, or SA_NOCLDWAIT set, the kernel reaps them
// itself and their exit status is lost. Both can be inherited from whoever started us.
void KeepChildrenWaitable() {
  struct sigaction action {};
  if (sigaction(SIGCHLD, nullptr, &action) != 0) return;
  const bool ignored = !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
  if (!ignored && !(action.sa_flags & SA_NOCLDWAIT)) return;
  if (ignored) action.sa_handler = SIG_DFL;
  action.sa_flags &= ~SA_NOCLDWAIT;
  sigaction(SIGCHLD, &action, nullptr);
}

void Check(int rc) {
  if (rc != 0) throw Exception("Error creating process : " + IntToStr(rc));
}

// A pipe with both ends close-on-exec; the child gets its end through dup2 only. A child's end
// that landed on 0, 1 or 2 (the parent runs with a standard handle closed) is moved above
// them, so the child's three dup2s cannot overwrite one another.
void MakePipe(int& readEnd, int& writeEnd, bool childReads, const char* createMessage, const char* dupMessage) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw Exception(createMessage + IntToStr(errno));
  readEnd = fds[0];
  writeEnd = fds[1];
  int& childEnd = childReads ? readEnd : writeEnd;
  if (childEnd <= STDERR_FILENO) {
    const int moved = fcntl(childEnd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0) throw Exception(dupMessage + IntToStr(errno));
    close(childEnd);
    childEnd = moved;
  }
}

// An output pipe holds what a chatty child (the decoder writes a line per frame, about 1 MB a
// minute of audio) writes while the worker waits, so that the child never stops for a full
// pipe. Best effort: where the system refuses the size, the pipe keeps its own. Returns the
// size the pipe has.
int32_t WidenOutputPipe(int readEnd) {
  constexpr int kWanted = 1 << 20;
  if (fcntl(readEnd, F_GETPIPE_SZ) < kWanted) fcntl(readEnd, F_SETPIPE_SZ, kWanted);
  const int size = fcntl(readEnd, F_GETPIPE_SZ);
  return size > 0 ? size : 65536;
}

}  // namespace

// ---- TRedirector ------------------------------------------------------------------------

TRedirector::TRedirector() = default;

TRedirector::~TRedirector() {
  if (Active() && KillOnDestroy) {
    OnTerminated = nullptr;
    Terminate(0);
    // Only after the kill: once the worker sees the request it may release the process.
    FProcess->Stop.Set();
  }
  // Hand-overs still pending or to come find no runner: they only read and discard, and the
  // end of the process is released without an event.
  if (FProcess) FProcess->Owner = nullptr;
}

std::string TRedirector::CommandLine() const {
  if (!ApplicationName.empty()) return ApplicationName + " " + FCommandLine;
  return FCommandLine;
}

void TRedirector::SetCommandLine(const std::string& Value) {
  if (Active() && !SameTextLocale(Value, CommandLine()))
    Error("Cannot change Commandline while process is active");
  FCommandLine = Value;
}

void TRedirector::SetDefaultErrorMode(bool Value) {
  if (Active() && Value != FDefaultErrorMode) Error("Cannot change DefaultErrorMode while process is active");
  FDefaultErrorMode = Value;
}

void TRedirector::SetInitialPriority(TProcessPriority Value) {
  if (Active()) Error("Cannot change InititalPriority while process is active");
  FInitialPriority = Value;
}

bool TRedirector::Active() const { return FProcess && FProcess->Pid != 0; }

pid_t TRedirector::ProcessHandle() const { return FProcess ? FProcess->Pid : 0; }

void TRedirector::Error(const std::string& Msg) { throw Exception(Msg); }

void TRedirector::ErrorWithLastError(const std::string& Msg, int Code) {
  throw Exception(Msg + IntToStr(static_cast<unsigned>(Code)));
}

void TRedirector::CreatePipes(TRedirectorProcess& P) {
  MakePipe(P.FStdInRead, P.FStdInWrite, true,
           "Error on STDIN pipe creation : ", "Error on STDIN pipe duplication : ");
  MakePipe(P.FStdOutRead, P.FStdOutWrite, false,
           "Error on STDOUT pipe creation : ", "Error on STDOUT pipe duplication : ");
  MakePipe(P.FStdErrRead, P.FStdErrWrite, false,
           "Error on STDERR pipe creation : ", "Error on STDERR pipe duplication : ");
  P.StreamingRead = std::min(WidenOutputPipe(P.FStdOutRead), WidenOutputPipe(P.FStdErrRead)) / 4;
}

void TRedirector::CreateProcess(TRedirectorProcess& P) {
  // The command line's first token names the program, as CreateProcess finds it.
  std::string_view text = FCommandLine;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  std::vector<std::string> args = SplitCommandLine(text);
  const bool hasApplication = !Trim(ApplicationName).empty();
  if (hasApplication && Trim(text).empty()) args = {ApplicationName};

  // A name without "/" is searched in PATH (posix_spawnp), not in the current folder first as
  // Windows would; any other name is taken relative to our folder, not the child's.
  std::string program = hasApplication ? ApplicationName : args[0];
  const bool search = !hasApplication && program.find('/') == std::string::npos;
  const bool hasDirectory = !Trim(CurrentDirectory).empty();
  if (!search && hasDirectory && !program.empty() && program[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) program = std::string(cwd) + "/" + program;
  }

  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  SpawnSetup s;
  Check(posix_spawn_file_actions_init(&s.actions));
  s.haveActions = true;
  Check(posix_spawn_file_actions_adddup2(&s.actions, P.FStdInRead, STDIN_FILENO));
  Check(posix_spawn_file_actions_adddup2(&s.actions, P.FStdOutWrite, STDOUT_FILENO));
  Check(posix_spawn_file_actions_adddup2(&s.actions, P.FStdErrWrite, STDERR_FILENO));
  // Only the three standard handles, whatever else the process has open without
  // close-on-exec.
  Check(posix_spawn_file_actions_addclosefrom_np(&s.actions, STDERR_FILENO + 1));
  if (hasDirectory) Check(posix_spawn_file_actions_addchdir_np(&s.actions, CurrentDirectory.c_str()));

  Check(posix_spawnattr_init(&s.attr));
  s.haveAttr = true;
  short flags = 0;
  if (FDefaultErrorMode) {
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    Check(posix_spawnattr_setsigdefault(&s.attr, &all));
    Check(posix_spawnattr_setsigmask(&s.attr, &none));
    flags |= POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  }
  Check(posix_spawnattr_setflags(&s.attr, flags));

  char* const* envp = Environment ? Environment : environ;
  const auto spawn = [&](pid_t& pid) {
    return search ? posix_spawnp(&pid, program.c_str(), &s.actions, &s.attr, argv.data(), envp)
                  : posix_spawn(&pid, program.c_str(), &s.actions, &s.attr, argv.data(), envp);
  };
  // An idle child is idle from its first instruction on: it never competes at normal priority.
  sched_param param{};
  bool idleAtStart = false;
  if (FInitialPriority == ppIdle && posix_spawnattr_setschedpolicy(&s.attr, SCHED_IDLE) == 0 &&
      posix_spawnattr_setschedparam(&s.attr, &param) == 0)
    idleAtStart = posix_spawnattr_setflags(&s.attr, static_cast<short>(flags | POSIX_SPAWN_SETSCHEDULER)) == 0;
  pid_t pid = 0;
  int rc = spawn(pid);
  if (rc != 0 && idleAtStart) {
    // Where the policy cannot be set from the child, it is set right after the start instead.
    idleAtStart = false;
    Check(posix_spawnattr_setflags(&s.attr, flags));
    rc = spawn(pid);
  }
  if (rc != 0) ErrorWithLastError("Error creating process : ", rc);
  P.Pid = pid;

  P.PidFd = static_cast<int>(syscall(SYS_pidfd_open, P.Pid, 0));
  if (P.PidFd < 0) ErrorWithLastError("Error creating process : ", errno);

  // Best effort, without error when not permitted. posix_spawn's attributes know no nice
  // value, so the child gets it right after its start.
  switch (FInitialPriority) {
    case ppIdle:
      if (!idleAtStart) sched_setscheduler(P.Pid, SCHED_IDLE, &param);
      break;
    case ppHigh: setpriority(PRIO_PROCESS, static_cast<id_t>(P.Pid), -10); break;
    case ppRealTime:
      param.sched_priority = sched_get_priority_min(SCHED_FIFO);
      sched_setscheduler(P.Pid, SCHED_FIFO, &param);
      break;
    case ppDefault:
    case ppNormal: break;
  }
}

void TRedirector::Execute() {
  if (Active()) Error("Process is already active");
  if (Trim(CommandLine()).empty()) Error("No commandline to run");

  KeepChildrenWaitable();
  auto P = std::make_shared<TRedirectorProcess>();
  try {
    CreatePipes(*P);
    CreateProcess(*P);
    P->Owner = this;
    new TRedirectorThread(P);
  } catch (...) {
    P->ClosePipes();
    if (P->Pid > 0) {
      // Not reaped yet, so the pid cannot have been reused.
      if (P->PidFd < 0 || !P->SendKill()) kill(P->Pid, SIGKILL);
      P->Release();
    }
    throw;
  }
  FProcess = P;
  FExitStatus = TProcessExitStatus();
}

void TRedirector::Terminate(uint32_t /*ExitCode*/) {
  if (!Active()) Error("Cannot Terminate an inactive process");
  if (FProcess->SendKill()) FProcess->KillSent = true;
}

void TRedirector::ReadStdOutput() {
  const std::shared_ptr<TRedirectorProcess> P = FProcess;
  ReadPipe(*P, P->FStdOutRead, "Error reading STDOUT pipe : ", OnData, this);
}

void TRedirector::ReadStdError() {
  const std::shared_ptr<TRedirectorProcess> P = FProcess;
  ReadPipe(*P, P->FStdErrRead, "Error reading STDERR pipe : ", OnErrorData, this);
}

void TRedirector::ProcessTerminated() {
  // The local reference keeps the record when a handler misbehaves; `this` is not touched
  // after the handler.
  const std::shared_ptr<TRedirectorProcess> P = FProcess;
  P->Stop.Set();
  FExitStatus = P->QueryExitStatus();
  const TNotifyEvent handler = OnTerminated;
  const std::function<void()> released = OnReleased;
  std::exception_ptr error;
  if (handler) {
    try {
      handler(this);
    } catch (...) {
      error = std::current_exception();
    }
  }
  // Released also after a failing handler, so Active turns false and nothing stalls.
  P->Release();
  if (error) std::rethrow_exception(error);
  if (released) released();
}

// ---- TRedirectorThread ------------------------------------------------------------------

TRedirectorThread::TRedirectorThread(std::shared_ptr<TRedirectorProcess> Owner) : FOwner(std::move(Owner)) {
  FOwner->Stop = StopFlag();
  Start();
}

bool TRedirectorThread::PeekPipe(int Fd) {
  int available = 0;
  int rc;
  do {
    rc = ioctl(Fd, FIONREAD, &available);
  } while (rc < 0 && errno == EINTR);
  // A failed peek counts as an empty pipe.
  FOwner->FAvailable = rc == 0 ? available : 0;
  return FOwner->FAvailable > 0;
}

bool TRedirectorThread::WaitForEnd(int TimeoutMs) {
  pollfd end{FOwner->PidFd, POLLIN, 0};
  int rc;
  do {
    rc = poll(&end, 1, TimeoutMs);
  } while (rc < 0 && errno == EINTR);
  // A failed wait counts as a process still running.
  return rc > 0 && (end.revents & POLLIN) != 0;
}

void TRedirectorThread::HandOverRead(bool StdErr) {
  Synchronize([this, StdErr] { ReadOrDiscard(StdErr); });
}

// On the main thread, during a hand-over: the peeked bytes go to the runner's event or, with
// the runner gone, are read and dropped so that the pipe keeps flowing.
void TRedirectorThread::ReadOrDiscard(bool StdErr) {
  TRedirectorProcess& P = *FOwner;
  if (P.Owner) {
    if (StdErr)
      P.Owner->ReadStdError();
    else
      P.Owner->ReadStdOutput();
  } else {
    ReadPipe(P, StdErr ? P.FStdErrRead : P.FStdOutRead,
             StdErr ? "Error reading STDERR pipe : " : "Error reading STDOUT pipe : ", nullptr, nullptr);
  }
}

void TRedirectorThread::HandOverEnd(bool WithRest) {
  TRedirectorProcess& P = *FOwner;
  Synchronize([this, &P, WithRest] {
    // What the pipes still hold goes in the same hand-over as the end: nothing queued on the
    // main thread meanwhile (repaints, timers) runs between the process's exit and its end
    // notice, so a follow-up run starts without waiting for it.
    if (WithRest) {
      if (PeekPipe(P.FStdOutRead)) ReadOrDiscard(false);
      if (PeekPipe(P.FStdErrRead)) ReadOrDiscard(true);
    }
    if (P.Owner) {
      P.Owner->ProcessTerminated();
    } else {
      P.Stop.Set();
      P.Release();
    }
  });
}

// The passes: read whatever each pipe holds, wait only after a pass that found both empty,
// and once the process has ended hand over what its pipes still hold together with the end
// notice.
//
// The worker waits on the end of the process alone, never on the pipes: a write of the codec
// would wake it, and a woken worker preempts the idle-priority codec on its own CPU. Output
// therefore gathers in the pipes and is handed over in chunks: after a pass that found both
// pipes empty the worker waits up to kIdleWaitMs, after a small read kGatherMs. The end of the
// process ends any wait at once. A read of a large part of a pipe means a writer that could
// fill the pipe meanwhile: then the worker reads on without waiting until a pass finds the
// pipes empty. Returns the exception that came back from a hand-over, if any.
std::exception_ptr TRedirectorThread::Poll() {
  const TRedirectorProcess& P = *FOwner;
  try {
    bool idle;
    bool streaming = false;
    bool ended = false;
    do {
      idle = true;
      if (ended) {
        // Sets the stop request: this was the last pass.
        if (!Terminated()) HandOverEnd(true);
        continue;
      }
      if (PeekPipe(P.FStdOutRead)) {
        streaming = streaming || P.FAvailable >= P.StreamingRead;
        HandOverRead(false);
        idle = false;
      }
      if (PeekPipe(P.FStdErrRead)) {
        streaming = streaming || P.FAvailable >= P.StreamingRead;
        HandOverRead(true);
        idle = false;
      }
      if (idle) {
        streaming = false;
        ended = WaitForEnd(kIdleWaitMs);
      } else if (!streaming) {
        ended = WaitForEnd(kGatherMs);
      }
    } while (!(Terminated() && idle));
  } catch (const ESynchronizeAborted&) {
    throw;
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

void TRedirectorThread::Execute() {
  SetFreeOnTerminate(true);
  TRedirectorProcess& P = *FOwner;
  try {
    std::exception_ptr failure = Poll();
    if (!failure) {
      // Stopped by the runner's destructor before the end: nobody else uses the record now.
      if (!P.Released) {
        P.WaitForExit();
        P.Release();
      }
      return;
    }
    // A failed read or an exception from a handler: the run cannot be delivered whole. End it,
    // report the exception, and still deliver the end and release, so the owner goes on.
    if (!P.Released) {
      P.Aborted = true;
      P.SendKill();
    }
    Synchronize([&failure] { ReportException(failure); });
    if (!P.Released) {
      P.WaitForExit();
      try {
        HandOverEnd(false);
      } catch (const ESynchronizeAborted&) {
        throw;
      } catch (...) {
        // OnTerminated failed; the release has happened all the same.
        std::exception_ptr error = std::current_exception();
        Synchronize([&error] { ReportException(error); });
      }
    }
  } catch (...) {
    // The main thread dropped a hand-over: the application is going away.
  }
}
