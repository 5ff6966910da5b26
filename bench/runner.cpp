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

double RawSpawnMs(int runs) {
  char program[] = "/bin/true";
  char* argv[] = {program, nullptr};
  const auto start = Clock::now();
  for (int i = 0; i < runs; ++i) {
    pid_t pid;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) return -1;
    waitpid(pid, nullptr, 0);
  }
  return Ms(Clock::now() - start) / runs;
}

double RunnerMs(int runs) {
  TRedirector r;
  int done = 0;
  r.OnTerminated = [&](QObject*) {
    if (++done < runs)
      QTimer::singleShot(0, [&] { r.Execute(); });
    else
      QCoreApplication::exit(0);
  };
  r.SetCommandLine("/bin/true");
  const auto start = Clock::now();
  r.Execute();
  QCoreApplication::exec();
  return Ms(Clock::now() - start) / runs;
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
  const int runs = 500;
  RawSpawnMs(20);
  const double raw = RawSpawnMs(runs);
  const double runner = RunnerMs(runs);
  std::printf("per run, %d runs of /bin/true: posix_spawn+waitpid %.3f ms, runner %.3f ms, overhead %.3f ms\n",
              runs, raw, runner, runner - raw);
  const std::vector<double> d = EndDelaysMs(50);
  std::printf("exit -> OnTerminated over %zu runs: median %.3f ms, 90%% %.3f ms, max %.3f ms\n", d.size(),
              d[d.size() / 2], d[d.size() * 9 / 10], d.back());
  std::printf("throughput of a child writing 100 MB: %.0f MB/s\n", ThroughputMBs(100u * 1000 * 1000));
  return 0;
}
