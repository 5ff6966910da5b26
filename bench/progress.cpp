// The cost of progress on the main thread, apart from the codec and the rest of the program:
//   1. the output parser: the console output of one 30 s file as the codec writes it (the
//      decoder about 1,150 counter lines, the encoder about as many progress lines), handed
//      over in chunks of about 300 lines (what the worker gathers in a short while), through the
//      program's own RedirectorOutput; main-thread CPU per line and per file;
//   2. the hand-over: a worker thread calls TThread::Synchronize with an empty method while the
//      main thread runs its event loop; per call the wall time, the CPU of each thread and
//      the context switches of each.
// Built twice: bench_progress with Lorvane's parser, bench_progress_decoder with Dremmit's.
//
//   build/bench/bench_progress_decoder [rounds]     (no display needed: offscreen)
//
// Judge by CPU; note `uptime` with the figures.
#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "frontend/globals.h"
#include "frontend/main.h"
#include "platform/SysUtils.h"
#include "platform/Thread.h"

namespace {

struct ThreadUsage {
  double cpuMs = 0;
  long switches = 0;  // voluntary and involuntary
};

ThreadUsage ThisThread() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return {(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3,
          u.ru_nvcsw + u.ru_nivcsw};
}

ThreadUsage operator-(const ThreadUsage& a, const ThreadUsage& b) {
  return {a.cpuMs - b.cpuMs, a.switches - b.switches};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

constexpr int kLinesPerFile = 1150;
constexpr int kLinesPerChunk = 300;

// One file's console output after its header, line by line as the codec writes it.
std::vector<std::string> FileOutput() {
  std::vector<std::string> lines;
  char line[160];
  for (int i = 1; i <= kLinesPerFile; ++i) {
#ifdef DECODER_PROGRAM
    std::snprintf(line, sizeof line, "\rFrame#%6d/%-7d 128 kbps  LMSR         \b\b\b\b\b\b\b\b", i,
                  kLinesPerFile);
#else
    std::snprintf(line, sizeof line,
                  "\r%6d/%-6d(%3d%%)|    0:01/    0:02|    0:01/    0:02|   29.410x|    0:01 ", i,
                  kLinesPerFile, i * 100 / kLinesPerFile);
#endif
    lines.emplace_back(line);
  }
  return lines;
}

// Main-thread CPU per file of parsing `files` files' output, chunk by chunk.
double ParseFiles(TFormMain& form, const std::vector<std::string>& chunks, int files) {
  const ThreadUsage before = ThisThread();
  for (int f = 0; f < files; ++f) {
    GlobalVars.CurrentName = "track " + std::to_string(f % 20) + ".mp3";
    GlobalVars.FinishedBytes = GlobalVars.CurrentSize * (f % 20);
    for (const std::string& c : chunks)
      form.RedirectorOutput(nullptr, c.data(), static_cast<uint32_t>(c.size()));
  }
  return (ThisThread() - before).cpuMs / files;
}

struct HandOverFigures {
  double wallUs, mainCpuUs, workerCpuUs, mainSwitches, workerSwitches;
};

HandOverFigures HandOvers(int calls) {
  std::atomic<bool> done{false};
  ThreadUsage worker;
  std::chrono::steady_clock::duration wall{};
  const ThreadUsage mainBefore = ThisThread();
  std::thread thread([&] {
    const ThreadUsage before = ThisThread();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) TThread::Synchronize([] {});
    wall = std::chrono::steady_clock::now() - t0;
    worker = ThisThread() - before;
    done = true;
  });
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (done) loop.quit();
  });
  check.start(5);
  loop.exec();
  const ThreadUsage mainThread = ThisThread() - mainBefore;
  thread.join();
  const double n = calls;
  return {std::chrono::duration<double, std::micro>(wall).count() / n, mainThread.cpuMs * 1e3 / n,
          worker.cpuMs * 1e3 / n, mainThread.switches / n, worker.switches / n};
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

  QTemporaryDir tmp;
  const std::string prog = tmp.path().toStdString() + "/";
#ifdef DECODER_PROGRAM
  OverrideExeName(prog + "Dremmit");
  const char* program = "Dremmit";
#else
  OverrideExeName(prog + "Lorvane");
  const char* program = "Lorvane";
#endif
  OverrideParams({}, true);
  TFormMain form;
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  form.Timer1->stop();

  GlobalVars.HeaderSeen = true;
  GlobalVars.TotalFiles = 20;
  GlobalVars.CurrentSize = 480000;
  GlobalVars.TotalBytes = GlobalVars.CurrentSize * 20;
  GlobalVars.BatchStart = Now() - 10.0 / 86400;
  std::vector<std::string> chunks;
  const std::vector<std::string> lines = FileOutput();
  for (size_t i = 0; i < lines.size(); i += kLinesPerChunk) {
    std::string chunk;
    for (size_t k = i; k < std::min(lines.size(), i + kLinesPerChunk); ++k) chunk += lines[k];
    chunks.push_back(chunk);
  }

  std::vector<double> parseMs;
  std::vector<HandOverFigures> handOvers;
  for (int r = 0; r < rounds; ++r) {
    parseMs.push_back(ParseFiles(form, chunks, 40));
    handOvers.push_back(HandOvers(2000));
  }
  const auto median = [&](double HandOverFigures::*field) {
    std::vector<double> v;
    for (const HandOverFigures& h : handOvers) v.push_back(h.*field);
    return Median(v);
  };
  std::printf("%s, median of %d rounds:\n", program, rounds);
  std::printf("  parser: %.3f ms of main-thread CPU a file of %d lines (%.2f us a line), in chunks of %d lines\n",
              Median(parseMs), kLinesPerFile, Median(parseMs) * 1e3 / kLinesPerFile, kLinesPerChunk);
  std::printf(
      "  hand-over: %.1f us a call; CPU %.1f us main thread + %.1f us worker; context switches %.2f main + "
      "%.2f worker\n",
      median(&HandOverFigures::wallUs), median(&HandOverFigures::mainCpuUs),
      median(&HandOverFigures::workerCpuUs), median(&HandOverFigures::mainSwitches),
      median(&HandOverFigures::workerSwitches));
  std::fflush(stdout);
  OverrideParams({}, false);
  OverrideExeName("");
  return 0;
}
