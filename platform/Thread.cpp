#include "platform/Thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <condition_variable>
#include <mutex>
#include <thread>

struct TThread::Control {
  std::mutex mutex;
  std::condition_variable finishedChanged;
  bool finished = false;
  std::atomic<bool> freeOnTerminate{false};
};

namespace {

const std::thread::id gMainThreadId = std::this_thread::get_id();

// Held while a call is posted and taken first by the main thread when it runs one, so the
// hand-over is a happens-before edge that ThreadSanitizer can see (Qt's own locks are not
// instrumented).
std::mutex gPostMutex;

// One worker's hand-over, kept for the thread's whole life so that a call allocates nothing
// of its own; the posted event holds a reference, so the main thread may still signal it
// while the worker has already gone on or ended.
struct SyncCall {
  std::mutex mutex;
  std::condition_variable changed;  // waited on by its one worker only
  const std::function<void()>* method = nullptr;  // lives on the waiting worker's stack
  std::exception_ptr error;
  bool done = false;
  bool aborted = false;
};

QEvent::Type SyncEventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

class SyncEvent : public QEvent {
 public:
  explicit SyncEvent(std::shared_ptr<SyncCall> call) : QEvent(SyncEventType()), FCall(std::move(call)) {}
  ~SyncEvent() override {
    if (FRan) return;
    // Dropped without being run: the worker must not wait for ever.
    {
      std::lock_guard<std::mutex> lock(FCall->mutex);
      FCall->aborted = true;
    }
    FCall->changed.notify_one();
  }

  void Run() {
    FRan = true;
    SyncCall& call = *FCall;
    std::exception_ptr error;
    try {
      (*call.method)();
    } catch (...) {
      error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(call.mutex);
      call.error = std::move(error);  // the worker ends up holding the only reference
      call.done = true;
    }
    // Only the one worker waits here: waking it alone is enough.
    call.changed.notify_one();
  }

 private:
  std::shared_ptr<SyncCall> FCall;
  bool FRan = false;
};

class SyncReceiver : public QObject {
 public:
  bool event(QEvent* e) override {
    { std::lock_guard<std::mutex> post(gPostMutex); }
    if (e->type() != SyncEventType()) return QObject::event(e);
    static_cast<SyncEvent*>(e)->Run();
    return true;
  }
};

// The main thread's receiver of posted calls; it lives as long as the process.
QObject* Receiver() {
  static std::mutex mutex;
  static SyncReceiver* receiver = nullptr;
  static QCoreApplication* application = nullptr;
  std::lock_guard<std::mutex> lock(mutex);
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) throw Exception("Synchronize needs an application object");
  if (!receiver || application != app) {
    receiver = new SyncReceiver;
    if (!TThread::IsMainThread()) receiver->moveToThread(app->thread());
    application = app;
  }
  return receiver;
}

}  // namespace

TThread::TThread() : FControl(std::make_shared<Control>()) {}

TThread::~TThread() = default;

void TThread::SetFreeOnTerminate(bool value) { FControl->freeOnTerminate = value; }
bool TThread::FreeOnTerminate() const { return FControl->freeOnTerminate; }

void TThread::WaitFor() {
  std::unique_lock<std::mutex> lock(FControl->mutex);
  FControl->finishedChanged.wait(lock, [this] { return FControl->finished; });
}

void TThread::Start() {
  if (IsMainThread() && QCoreApplication::instance()) Receiver();
  std::shared_ptr<Control> control = FControl;
  // Detached at once: a free-on-terminate body deletes the object, nobody joins.
  std::thread thread([this, control] {
    try {
      Execute();
    } catch (...) {
    }
    if (control->freeOnTerminate) {
      delete this;
      return;
    }
    {
      std::lock_guard<std::mutex> lock(control->mutex);
      control->finished = true;
    }
    control->finishedChanged.notify_all();
  });
  thread.detach();
}

void TThread::Synchronize(const std::function<void()>& method) {
  if (IsMainThread()) {
    method();
    return;
  }
  QObject* receiver = Receiver();
  thread_local const std::shared_ptr<SyncCall> tCall = std::make_shared<SyncCall>();
  SyncCall& call = *tCall;
  {
    std::lock_guard<std::mutex> lock(call.mutex);
    call.method = &method;
    call.error = nullptr;
    call.done = false;
    call.aborted = false;
  }
  // Posted without holding the call's mutex, so a main thread that runs the call at once
  // never has to wait for this worker to let go of it.
  {
    std::lock_guard<std::mutex> post(gPostMutex);
    QCoreApplication::postEvent(receiver, new SyncEvent(tCall));
  }
  std::unique_lock<std::mutex> lock(call.mutex);
  call.changed.wait(lock, [&] { return call.done || call.aborted; });
  if (!call.done) throw ESynchronizeAborted("The main thread dropped a synchronized call");
  if (call.error) {
    const std::exception_ptr error = std::move(call.error);
    call.error = nullptr;
    lock.unlock();
    std::rethrow_exception(error);
  }
}

bool TThread::IsMainThread() { return std::this_thread::get_id() == gMainThreadId; }
