// Small helpers the tests share: whole-file reads and writes, event pumping, widgets painted as
// on their screen, timers that end with their test, CPU masks.
#pragma once

#include "tests/WaveFixture.h"

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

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

// The ceiling of every wait for a condition: only a hang takes so long. The codec runs at idle
// priority, so on a busy machine a run can wait its turn for many seconds.
inline constexpr int kHangMs = 120000;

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

// A WAV file of `size` bytes (16-bit stereo at 44.1 kHz) whose chunks account for every byte,
// its samples filled with 'W'; shorter than a header, the start of one. What the encoder
// takes as a source.
inline std::string WaveBytes(size_t size) {
  if (size < 44) return std::string("RIFF\0\0\0\0WAVEfmt ", 16).substr(0, size);
  return wavefixture::Riff(wavefixture::FmtChunk(2, 44100, 16) +
                           wavefixture::Chunk("data", std::string(size - 44, 'W')))
      .substr(0, size);
}

// The same samples in the RF64 form of files beyond 4 GB: the sizes in a ds64 chunk.
inline std::string Rf64Bytes(size_t size) {
  return wavefixture::Rf64(wavefixture::FmtChunk(2, 44100, 16), std::string(size - 44, 'W'));
}

// An MP3 stream of `size` bytes: MPEG-1 Layer III frames at 128 kbps and 44.1 kHz (417 bytes,
// one more with the padding bit) as many as fit, zero padding behind them. What the decoder
// takes as a source.
inline std::string Mp3Bytes(size_t size) {
  std::string bytes;
  for (int i = 0;; ++i) {
    const bool padded = i % 3 == 1;
    const size_t length = padded ? 418 : 417;
    if (bytes.size() + length > size) break;
    std::string frame = std::string("\xFF\xFB", 2) + static_cast<char>(padded ? 0x92 : 0x90) + '\x64';
    frame.resize(length, '\x55');
    bytes += frame;
  }
  return bytes + std::string(size - bytes.size(), '\0');
}

// Handles events for the given time, and those already posted in any case (a slow machine
// may let the time pass before the first pass).
inline void PumpFor(int ms) {
  QElapsedTimer t;
  t.start();
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  } while (t.elapsed() < ms);
}

// Pumps events until pred holds or the time is up; whether it holds.
inline bool PumpUntil(const std::function<bool()>& pred, int ms = kHangMs) {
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

// An image for painting `w` in: the widget's size at its device pixel ratio (the screen's
// scale), filled with `ground`.
inline QImage ImageFor(const QWidget* w, const QColor& ground) {
  const qreal ratio = w->devicePixelRatioF();
  QImage image((QSizeF(w->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(ground);
  return image;
}

// What `w` and its children paint over `ground`, pixel for pixel as on its screen.
inline QImage Rendered(QWidget* w, const QColor& ground) {
  QImage image = ImageFor(w, ground);
  w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// The timers the running test has made with TestTimer, not yet deleted.
inline std::vector<QPointer<QTimer>>& TestTimers() {
  static std::vector<QPointer<QTimer>> timers;
  return timers;
}

// A timer that lives until it deletes itself or its test ends (DeleteTestTimers), so that what
// it captured, a fixture's `this` too, is never used by a later test.
inline QTimer* TestTimer() {
  auto* timer = new QTimer;
  TestTimers().emplace_back(timer);
  return timer;
}

// Deletes the timers of the test that has ended; none of them is running its slot then.
inline void DeleteTestTimers() {
  std::vector<QPointer<QTimer>> timers;
  timers.swap(TestTimers());
  for (const QPointer<QTimer>& t : timers) delete t.data();
}

}  // namespace testsupport
