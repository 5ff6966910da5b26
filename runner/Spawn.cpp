// Starting a process: its three pipes and the spawn with the runner's settings.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/CommandLine.h"
#include "platform/SysUtils.h"
#include "runner/Process.h"

extern char** environ;

namespace {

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
  KeepChildrenWaitable();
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
  pid_t pid = 0;
  const int rc = search ? posix_spawnp(&pid, program.c_str(), &s.actions, &s.attr, argv.data(), envp)
                        : posix_spawn(&pid, program.c_str(), &s.actions, &s.attr, argv.data(), envp);
  if (rc != 0) ErrorWithLastError("Error creating process : ", rc);
  P.Pid = pid;

  P.PidFd = static_cast<int>(syscall(SYS_pidfd_open, P.Pid, 0));
  if (P.PidFd < 0) ErrorWithLastError("Error creating process : ", errno);

  // Best effort, without error when not permitted, right after the start: posix_spawn's
  // attributes know no nice value, and the C library refuses SCHED_IDLE in them (EINVAL). So an
  // idle child starts at normal priority and turns idle a moment after its program has begun.
  sched_param param{};
  switch (FInitialPriority) {
    case ppIdle: sched_setscheduler(P.Pid, SCHED_IDLE, &param); break;
    case ppHigh: setpriority(PRIO_PROCESS, static_cast<id_t>(P.Pid), -10); break;
    case ppRealTime:
      param.sched_priority = sched_get_priority_min(SCHED_FIFO);
      sched_setscheduler(P.Pid, SCHED_FIFO, &param);
      break;
    case ppDefault:
    case ppNormal: break;
  }
}
