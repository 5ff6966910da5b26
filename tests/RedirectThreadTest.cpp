// The thread layer under the runner's worker: start at once, free on terminate, the stop
// flag, and the blocking hand-over onto the main thread.
#include "platform/Thread.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QTimer>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "tests/TestSupport.h"

#include <atomic>
#include <stdexcept>

namespace {

class LambdaThread final : public TThread {
 public:
  explicit LambdaThread(std::function<void(LambdaThread&)> body, std::atomic<bool>* destroyed = nullptr)
      : FBody(std::move(body)), FDestroyed(destroyed) {
    Start();
  }
  ~LambdaThread() override {
    if (FDestroyed) FDestroyed->store(true);
  }

 protected:
  void Execute() override { FBody(*this); }

 private:
  std::function<void(LambdaThread&)> FBody;
  std::atomic<bool>* FDestroyed;
};

// The hand-over runs on the main thread while the worker waits, in order, and the exception
// of a method comes back to the worker as itself.
TEST(RedirectThread, SynchronizeRunsOnTheMainThreadAndCarriesExceptionsBack) {
  std::vector<std::string> log;  // touched only on the main thread or during a hand-over
  std::atomic<bool> destroyed{false};
  new LambdaThread(
      [&](LambdaThread& self) {
        self.SetFreeOnTerminate(true);
        for (int i = 0; i < 3; ++i) {
          TThread::Synchronize([&log, i] {
            log.push_back((TThread::IsMainThread() ? "main " : "worker ") + std::to_string(i));
          });
          log.push_back("back " + std::to_string(i));  // the worker goes on only afterwards
        }
        try {
          TThread::Synchronize([] { throw Exception("from the main thread"); });
        } catch (const Exception& e) {
          log.push_back("caught " + e.Message());
        }
        try {
          TThread::Synchronize([] { throw std::range_error("range"); });
        } catch (const std::range_error& e) {
          log.push_back(std::string("caught ") + e.what());
        }
      },
      &destroyed);
  QElapsedTimer clock;
  clock.start();
  while (!destroyed && clock.elapsed() < testsupport::kHangMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  ASSERT_TRUE(destroyed);
  EXPECT_EQ(log, (std::vector<std::string>{"main 0", "back 0", "main 1", "back 1", "main 2", "back 2",
                                           "caught from the main thread", "caught range"}));
}

// Two workers hand over at the same time while a modal dialog's loop runs on the main thread:
// every call runs inside that loop, and each worker gets back its own outcome, call after
// call, whether the call before it threw or not.
TEST(RedirectThread, ConcurrentWorkersGetTheirOwnOutcomesInsideAModalDialog) {
  constexpr int kCalls = 200;
  QDialog dialog;
  int insideDialog = 0, finished = 0;    // main thread only
  std::vector<std::string> outcomes[2];  // each written by its own worker only
  std::atomic<bool> destroyed[2] = {false, false};
  const auto body = [&](int worker) {
    return [&, worker](LambdaThread& self) {
      self.SetFreeOnTerminate(true);
      for (int i = 0; i < kCalls; ++i) {
        const std::string id = std::to_string(worker) + "/" + std::to_string(i);
        try {
          TThread::Synchronize([&] {
            if (QApplication::activeModalWidget() == &dialog) ++insideDialog;
            if (i % 2 == 1) throw Exception("thrown " + id);
          });
          outcomes[worker].push_back("ran " + id);
        } catch (const Exception& e) {
          outcomes[worker].push_back(e.Message());
        }
      }
      TThread::Synchronize([&] {
        if (++finished == 2) dialog.done(0);
      });
    };
  };
  QTimer::singleShot(testsupport::kHangMs, &dialog, [&] { dialog.done(1); });
  QTimer::singleShot(0, [&] {
    for (int worker = 0; worker < 2; ++worker) new LambdaThread(body(worker), &destroyed[worker]);
  });
  ASSERT_EQ(0, dialog.exec()) << "the workers did not finish";
  QElapsedTimer clock;
  clock.start();
  while (!(destroyed[0] && destroyed[1]) && clock.elapsed() < testsupport::kHangMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  ASSERT_TRUE(destroyed[0] && destroyed[1]);
  EXPECT_EQ(2 * kCalls, insideDialog);
  for (int worker = 0; worker < 2; ++worker) {
    std::vector<std::string> expected;
    for (int i = 0; i < kCalls; ++i)
      expected.push_back((i % 2 == 1 ? "thrown " : "ran ") + std::to_string(worker) + "/" + std::to_string(i));
    EXPECT_EQ(expected, outcomes[worker]) << "worker " << worker;
  }
}

TEST(RedirectThread, SynchronizeOnTheMainThreadRunsDirectly) {
  bool ran = false;
  TThread::Synchronize([&] { ran = true; });
  EXPECT_TRUE(ran);
}

// A body that polls the stop flag ends when another thread sets it through a copy.
TEST(RedirectThread, StopFlagEndsAPollingBody) {
  std::atomic<int> passes{0};
  auto* thread = new LambdaThread([&](LambdaThread& self) {
    while (!self.Terminated()) {
      ++passes;
      usleep(1000);
    }
  });
  TStopFlag flag = thread->StopFlag();
  while (passes < 3) usleep(1000);
  EXPECT_FALSE(flag.IsSet());
  flag.Set();
  thread->WaitFor();
  EXPECT_TRUE(thread->Terminated());
  delete thread;
}

}  // namespace
