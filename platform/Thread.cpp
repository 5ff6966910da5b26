#include "platform/Thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <cstdint>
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

// Counts the calls posted so far. A worker bumps it (release) once its call is ready and
// the main thread reads it (acquire) before it runs one: the hand-over's happens-before edge
// in a form ThreadSanitizer can see (Qt's own locks are not instrumented), without a lock
// that the two threads could contend for.
std::atomic<uint64_t> gPostedCalls{0};

// The worker sleeps on a word of its call record (atomic wait) and the main thread wakes it
// alone: a condition variable would cost a further wake for its mutex, which the woken waiter
// takes back as contended.
enum SyncState : uint32_t { kPending, kDone, kAborted };

// One worker's hand-over, kept for the thread's whole life so that a call allocates nothing
// but its event; the posted event holds a reference, so the main thread may still wake the
// record after the worker has gone on or ended.
struct SyncCall {
  std::atomic<uint32_t> state{kDone};
  const std::function<void()>* method = nullptr;  // lives on the waiting worker's stack
  std::exception_ptr error;                       // written before state turns kDone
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
    Finish(kAborted);
  }

  void Run() {
    FRan = true;
    SyncCall& call = *FCall;
    try {
      (*call.method)();
    } catch (...) {
      call.error = std::current_exception();  // the worker ends up holding the only reference
    }
    Finish(kDone);
  }

 private:
  void Finish(SyncState state) {
    FCall->state.store(state, std::memory_order_release);
    FCall->state.notify_one();
  }

  std::shared_ptr<SyncCall> FCall;
  bool FRan = false;
};

class SyncReceiver : public QObject {
 public:
  bool event(QEvent* e) override {
    gPostedCalls.load(std::memory_order_acquire);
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
  call.method = &method;
  call.error = nullptr;
  call.state.store(kPending, std::memory_order_relaxed);
  auto* event = new SyncEvent(tCall);
  gPostedCalls.fetch_add(1, std::memory_order_release);
  QCoreApplication::postEvent(receiver, event);
  uint32_t state;
  while ((state = call.state.load(std::memory_order_acquire)) == kPending)
    call.state.wait(kPending, std::memory_order_acquire);
  if (state == kAborted) throw ESynchronizeAborted("The main thread dropped a synchronized call");
  if (call.error) {
    const std::exception_ptr error = std::move(call.error);
    call.error = nullptr;
    std::rethrow_exception(error);
  }
}

bool TThread::IsMainThread() { return std::this_thread::get_id() == gMainThreadId; }
