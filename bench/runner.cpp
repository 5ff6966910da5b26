// The runner's costs: per-run overhead against a bare posix_spawn + waitpid of /bin/true, the
// delay between a quiet child's exit and OnTerminated, and the throughput of a child that
// writes 100 MB to standard output.
#include <QCoreApplication>
#include <QTimer>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/CommandLine.h"
#include "runner/Redirect.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

const std::string Helper = TEST_HELPER_DIR "/childhelper";

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Mean(const std::vector<double>& v) {
  double sum = 0;
  for (const double x : v) sum += x;
  return sum / static_cast<double>(v.size());
}

double RawSpawnMs() {
  char program[] = "/bin/true";
  char* argv[] = {program, nullptr};
  const auto start = Clock::now();
  pid_t pid;
  if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) return -1;
  waitpid(pid, nullptr, 0);
  return Ms(Clock::now() - start);
}

// From Execute until OnTerminated has returned and the process is released.
double RunnerMs(TRedirector& r) {
  const auto start = Clock::now();
  r.Execute();
  QCoreApplication::exec();  // OnTerminated ends it
  return Ms(Clock::now() - start);
}

// A watcher thread notes when the child has ended (its pidfd turns readable); OnTerminated
// notes when the end reached the main thread.
std::vector<double> EndDelaysMs(int runs) {
  std::vector<double> delays;
  TRedirector r;
  r.SetCommandLine("\"" + Helper + "\" sleep:20");
  for (int i = 0; i < runs; ++i) {
    Clock::time_point exited, noticed;
    r.OnTerminated = [&](QObject*) {
      noticed = Clock::now();
      QCoreApplication::exit(0);
    };
    r.Execute();
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, r.ProcessHandle(), 0));
    std::thread watcher([&] {
      pollfd p{pidfd, POLLIN, 0};
      poll(&p, 1, -1);
      exited = Clock::now();
    });
    QCoreApplication::exec();
    watcher.join();
    close(pidfd);
    delays.push_back(Ms(noticed - exited));
  }
  std::sort(delays.begin(), delays.end());
  return delays;
}

double ThroughputMBs(size_t bytes) {
  TRedirector r;
  size_t received = 0;
  r.OnData = [&](QObject*, const char*, uint32_t size) { received += size; };
  r.OnTerminated = [&](QObject*) { QCoreApplication::exit(0); };
  r.SetCommandLine("\"" + Helper + "\" outbytes:" + std::to_string(bytes));
  const auto start = Clock::now();
  r.Execute();
  QCoreApplication::exec();
  const double seconds = Ms(Clock::now() - start) / 1000;
  if (received != bytes) std::printf("  received %zu of %zu bytes!\n", received, bytes);
  return bytes / 1e6 / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Raw and runner runs alternate, so a changing machine load weighs on both alike.
  const int runs = 500;
  TRedirector r;
  r.SetCommandLine("/bin/true");
  r.OnTerminated = [](QObject*) { QTimer::singleShot(0, [] { QCoreApplication::exit(0); }); };
  std::vector<double> raw, runner;
  for (int i = 0; i < runs; ++i) {
    raw.push_back(RawSpawnMs());
    runner.push_back(RunnerMs(r));
  }
  std::printf(
      "per run, %d runs of /bin/true: posix_spawn+waitpid mean %.3f ms (median %.3f), runner mean %.3f ms "
      "(median %.3f), overhead mean %.3f ms (median %.3f)\n",
      runs, Mean(raw), Median(raw), Mean(runner), Median(runner), Mean(runner) - Mean(raw),
      Median(runner) - Median(raw));
  const std::vector<double> d = EndDelaysMs(50);
  std::printf("exit -> OnTerminated over %zu runs: median %.3f ms, 90%% %.3f ms, max %.3f ms\n", d.size(),
              d[d.size() / 2], d[d.size() * 9 / 10], d.back());
  std::printf("throughput of a child writing 100 MB: %.0f MB/s\n", ThroughputMBs(100u * 1000 * 1000));
  return 0;
}
