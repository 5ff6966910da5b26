// The record of one running process, shared by the runner's parts: the facade
// (Redirect.cpp), the start of the process (Spawn.cpp) and the worker (Worker.cpp).
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "runner/Redirect.h"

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
  // Reads exactly the peeked byte count (FAvailable) from `fd` and hands it to the event.
  // Raises the message with the errno when the read fails, after setting the stop request.
  void ReadPipe(int fd, const char* errorMessage, const TRedirectorDataEvent& event, QObject* sender);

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
