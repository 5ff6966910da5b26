// The runner's facade: its settings, Execute, Terminate and the events the worker's
// hand-overs raise on the main thread.
#include "runner/Redirect.h"

#include <QLocale>
#include <QString>

#include <memory>

#include "platform/SysUtils.h"
#include "runner/Process.h"

// Reads exactly the peeked byte count into a buffer of that size and hands it to the event.
void TRedirectorProcess::ReadPipe(int fd, const char* errorMessage, const TRedirectorDataEvent& event,
                                  QObject* sender) {
  const int32_t size = FAvailable;
  std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(size)]);
  ssize_t n;
  do {
    n = read(fd, buffer.get(), static_cast<size_t>(size));
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    const int code = errno;
    Stop.Set();
    throw Exception(errorMessage + IntToStr(code));
  }
  if (event) event(sender, buffer.get(), static_cast<uint32_t>(n));
}

namespace {

bool SameTextLocale(const std::string& a, const std::string& b) {
  const QLocale locale;
  return locale.toLower(QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))) ==
         locale.toLower(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())));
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

void TRedirector::Execute() {
  if (Active()) Error("Process is already active");
  if (Trim(CommandLine()).empty()) Error("No commandline to run");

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
  P->ReadPipe(P->FStdOutRead, "Error reading STDOUT pipe : ", OnData, this);
}

void TRedirector::ReadStdError() {
  const std::shared_ptr<TRedirectorProcess> P = FProcess;
  P->ReadPipe(P->FStdErrRead, "Error reading STDERR pipe : ", OnErrorData, this);
}

void TRedirector::ProcessTerminated() {
  // The local reference keeps the record when a handler misbehaves; `this` is not touched
  // after the handler.
  const std::shared_ptr<TRedirectorProcess> P = FProcess;
  P->Stop.Set();
  FExitStatus = P->QueryExitStatus();
  const TNotifyEvent handler = OnTerminated;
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
}
