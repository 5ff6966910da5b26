// The worker of one process: its passes over the pipes, its wait for the end, and the
// hand-overs of each read and of the end to the main thread.
#include <sys/ioctl.h>

#include "platform/AppException.h"
#include "runner/Process.h"

namespace {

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

}  // namespace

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
    P.ReadPipe(StdErr ? P.FStdErrRead : P.FStdOutRead,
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
