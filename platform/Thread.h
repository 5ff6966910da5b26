// A small thread class in place of the class library's: the body starts at once, the object
// can release itself when the body returns, a stop flag both threads may touch, and a blocking
// call that runs a function on the Qt main thread and carries its exception back.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "platform/SysUtils.h"

// Raised in a worker by Synchronize when the main thread dropped the call without running it
// (the application object went away).
class ESynchronizeAborted : public Exception {
 public:
  using Exception::Exception;
};

// A stop request that one thread sets and another reads, without a lock. Copies share the
// flag, so a copy stays valid after a thread object has released itself.
class TStopFlag {
 public:
  TStopFlag() : FFlag(std::make_shared<std::atomic<bool>>(false)) {}
  void Set() const { FFlag->store(true, std::memory_order_release); }
  bool IsSet() const { return FFlag->load(std::memory_order_acquire); }

 private:
  std::shared_ptr<std::atomic<bool>> FFlag;
};

class TThread {
 public:
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;
  // A thread that does not free itself is deleted only after WaitFor: a C++ base destructor
  // runs too late to stop a body that still uses the derived object.
  virtual ~TThread();

  void Terminate() { FStop.Set(); }
  bool Terminated() const { return FStop.IsSet(); }
  TStopFlag StopFlag() const { return FStop; }

  // When set, the thread object deletes itself as soon as the body returns; after that the
  // creator must not touch it.
  void SetFreeOnTerminate(bool value);
  bool FreeOnTerminate() const;

  // Waits for the body to return. Not for free-on-terminate threads.
  void WaitFor();

  // Runs `method` on the main thread (through a posted event, so it runs wherever the main
  // thread dispatches events: its loop, nested loops, modal dialogs) and blocks until it has
  // run. An exception that escapes the method is caught there and rethrown here. Called on
  // the main thread, it runs the method directly.
  static void Synchronize(const std::function<void()>& method);

  // The thread that ran static initialisation, i.e. the one that runs main().
  static bool IsMainThread();

 protected:
  TThread();
  // Starts the body. The most derived constructor calls it as its last step, so the body
  // starts at once but never sees a half-built object.
  void Start();
  // An exception that escapes the body is dropped: a body catches what it wants reported.
  virtual void Execute() = 0;

 private:
  struct Control;
  std::shared_ptr<Control> FControl;
  TStopFlag FStop;
};
