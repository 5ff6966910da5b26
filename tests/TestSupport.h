// Small helpers the tests share: whole-file reads and writes, event pumping, CPU masks.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <csignal>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace testsupport {

inline std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The CPUs a thread or process may run on (0: the calling thread), in order; empty when the
// mask cannot be read.
inline std::vector<int> AllowedCpus(pid_t tid) {
  cpu_set_t set;
  std::vector<int> cpus;
  if (sched_getaffinity(tid, sizeof set, &set) == 0)
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  return cpus;
}

// Handles events for the given time.
// `size` bytes that start as a WAV file does ("RIFF", a length, "WAVE") when there is room,
// filled with 'W': what the encoder accepts as a source.
inline std::string WaveBytes(size_t size) {
  std::string bytes(size, 'W');
  if (size >= 12) bytes.replace(0, 12, std::string("RIFF\0\0\0\0WAVE", 12));
  return bytes;
}

inline void PumpFor(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Pumps events until pred holds or the time is up; whether it holds.
inline bool PumpUntil(const std::function<bool()>& pred, int ms) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Runs `step` while no file may grow beyond `bytes` (a full disk as a write sees it; the limit
// binds root too), and restores the limit and the signal it raises.
inline void WithFileSizeLimit(rlim_t bytes, const std::function<void()>& step) {
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &small);
  step();
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
}

// Frees whoever sleeps in the open of a named pipe (a reader or a writer) once `ms` have gone
// by while it is armed, so that a test of code that must never wait on a pipe fails instead of
// hanging. Rescued() tells whether it had to.
class TPipeRescue {
 public:
  explicit TPipeRescue(std::string path, int ms = 3000)
      : FPath(std::move(path)), FThread([this, ms] {
          std::unique_lock lock(FMutex);
          if (FCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return FDone; })) return;
          FRescued = true;
          // Read and write at once: an open of either kind waiting for its other end returns.
          const int fd = ::open(FPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
          if (fd < 0) return;
          char buf[4096];
          for (int i = 0; i < 20; ++i) {
            while (::read(fd, buf, sizeof buf) > 0) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
          ::close(fd);
        }) {}
  ~TPipeRescue() { Disarm(); }
  void Disarm() {
    {
      std::lock_guard lock(FMutex);
      FDone = true;
    }
    FCv.notify_all();
    if (FThread.joinable()) FThread.join();
  }
  bool Rescued() {
    Disarm();
    return FRescued;
  }

 private:
  std::string FPath;
  std::mutex FMutex;
  std::condition_variable FCv;
  bool FDone = false;
  std::atomic<bool> FRescued{false};
  std::thread FThread;
};

}  // namespace testsupport
