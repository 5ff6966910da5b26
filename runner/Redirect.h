// The console process runner: starts one console program at a time with its standard input,
// output and error on pipes, hands every chunk of output and at last the end of the process
// to the main thread as events, and can kill the process.
//
// Every operation runs on the main thread. The events are raised there too, one at a time, in
// the order in which the worker found the data, and only while the main thread dispatches
// events (its loop, nested loops, modal dialogs).
//
// The child inherits the program's CPUs and, but for the priority asked, its scheduling; an
// idle-priority child is set idle right after its start (the C library cannot start one idle,
// so its first instructions run at normal priority). The worker does not wake for every
// write of the child (a woken worker would preempt an idle-priority codec): output gathers in
// the pipes (1 MiB each, where the system allows) and is handed over in chunks. So output may
// wait up to 100 ms in the pipes after a pass that found them empty, and up to 20 ms after a
// small read; a child that fills a large part of a pipe at once is read on without waiting,
// and its end is handed over at once, with what its pipes still hold.
//
// The parts: Redirect.cpp the runner's settings and operations, Spawn.cpp the pipes and the
// start of the process, Worker.cpp the worker's passes and hand-overs, Process.h the record of
// one process that they share.
#pragma once

#include <QObject>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Thread.h"

enum TProcessPriority : uint8_t {
  ppDefault,   // inherit the parent's scheduling
  ppIdle,      // SCHED_IDLE, set right after the start
  ppNormal,    // inherit
  ppHigh,      // nice -10, when permitted
  ppRealTime,  // SCHED_FIFO, when permitted
};

// A chunk of output: the bytes as the child wrote them, no NUL terminator, no line alignment.
// Buffer is owned by the runner and valid only during the call.
using TRedirectorDataEvent = std::function<void(QObject* Sender, const char* Buffer, uint32_t Size)>;
using TNotifyEvent = std::function<void(QObject* Sender)>;

// How the last process ended. Valid inside OnTerminated and afterwards, until the next
// successful Execute.
struct TProcessExitStatus {
  // The status could not be read (the process was reaped elsewhere): Exited, ExitCode,
  // Signal and KilledByUs say nothing. Also the state before the first run.
  bool Unknown = true;
  bool Exited = false;  // it called exit: ExitCode holds the code (0 to 255)
  int ExitCode = 0;
  int Signal = 0;           // the signal that ended it, 0 when it exited
  bool KilledByUs = false;  // ended by the SIGKILL of Terminate or of the destructor
  // The runner killed it itself after a failed read or an exception from an event handler;
  // the run's output was not delivered whole.
  bool Aborted = false;
};

struct TRedirectorProcess;
class TRedirectorThread;

class TRedirector : public QObject {
 public:
  TRedirector();
  // With KillOnDestroy and a process running: no OnTerminated, the stop request is set and the
  // process killed. Never waits for the worker; the worker reaps the process and closes its
  // pipes later by itself. Not to be called inside one of the runner's events.
  ~TRedirector() override;

  // Plain fields, writable at any time.
  std::string ApplicationName;         // the program to run, when not blank (no PATH search)
  std::string CurrentDirectory;        // the child's working folder, when not blank
  char* const* Environment = nullptr;  // the child's environment; null: the parent's
  bool KillOnDestroy = false;
  uint16_t ShowWindowMode = 0;       // kept for the callers; a console child shows no window here
  TRedirectorDataEvent OnData;       // a chunk of standard output
  TRedirectorDataEvent OnErrorData;  // a chunk of standard error
  TNotifyEvent OnTerminated;         // the child has ended; Active is still true here

  // ApplicationName + " " + the stored text when ApplicationName is not empty, else the text.
  std::string CommandLine() const;
  // Refused while a process is active unless the text equals CommandLine() without regard to
  // case; the text is stored as given.
  void SetCommandLine(const std::string& Value);
  bool DefaultErrorMode() const { return FDefaultErrorMode; }
  // Refused while a process is active unless it repeats the current value. True: the child
  // starts with default signal dispositions and an empty signal mask.
  void SetDefaultErrorMode(bool Value);
  TProcessPriority InitialPriority() const { return FInitialPriority; }
  // Refused while a process is active, even with the current value.
  void SetInitialPriority(TProcessPriority Value);

  // True from a successful Execute until the end notice has released the process.
  bool Active() const;
  // The child's process id, 0 when no process is held.
  pid_t ProcessHandle() const;
  const TProcessExitStatus& ExitStatus() const { return FExitStatus; }

  // Starts the command line's program with its worker. Raises Exception: "Process is already
  // active", "No commandline to run", "Error creating process : <errno>" and the pipe errors.
  // A SIGCHLD that the program inherited as ignored is set back to its default first, or the
  // kernel would reap the child before its exit status could be read.
  void Execute();
  // Kills the process (SIGKILL; the exit code cannot be passed on) without waiting;
  // OnTerminated follows as after a normal end. Raises "Cannot Terminate an inactive process".
  void Terminate(uint32_t ExitCode = 0);

 private:
  friend class TRedirectorThread;
  friend struct TRedirectorProcess;

  // Run on the main thread through the worker's hand-over.
  void ReadStdOutput();
  void ReadStdError();
  void ProcessTerminated();

  [[noreturn]] static void Error(const std::string& Msg);
  [[noreturn]] static void ErrorWithLastError(const std::string& Msg, int Code);
  void CreatePipes(TRedirectorProcess& P);
  void CreateProcess(TRedirectorProcess& P);

  std::shared_ptr<TRedirectorProcess> FProcess;  // shared with the process's worker
  std::string FCommandLine;
  bool FDefaultErrorMode = false;
  TProcessPriority FInitialPriority = ppDefault;
  TProcessExitStatus FExitStatus;
};

// The worker of one process: polls its pipes and its end and hands each read, and at last the
// end notice, to the main thread. It releases itself when it ends.
class TRedirectorThread final : public TThread {
 public:
  explicit TRedirectorThread(std::shared_ptr<TRedirectorProcess> Owner);

 protected:
  void Execute() override;

 private:
  std::exception_ptr Poll();
  bool PeekPipe(int Fd);
  // Waits up to TimeoutMs for the end of the process alone: true once it has ended.
  bool WaitForEnd(int TimeoutMs);
  void HandOverRead(bool StdErr);
  void ReadOrDiscard(bool StdErr);
  // WithRest: the pipes' remaining output first, in the same hand-over.
  void HandOverEnd(bool WithRest);
  // How long the worker waits after a pass that found both pipes empty.
  static constexpr int kIdleWaitMs = 100;
  // How long output may gather before it is handed over: short enough that progress shows
  // as it comes.
  static constexpr int kGatherMs = 20;
  std::shared_ptr<TRedirectorProcess> FOwner;
};
