// The encoder batch's own cost, each figure against the idle-priority shell loop that runs the
// same codec with the same switches on the same files, measured in the same run with the two
// sides interleaved (their order alternating from round to round):
//
//   1. 100 WAVs of 1 s and 20 WAVs of 30 s through Lorvane's main window (the real LAME): the
//      time each side spends outside the codec per file, from the batch's start to its end
//      less the codec's runs, and its share between one codec's exit and the next one's start
//      (each run of the codec goes through bench_stampcodec, which stamps the clock at its
//      start and at the codec's end, on both sides); then the headline: the batch's time
//      against the loop's, summed over the rounds (target: at most 1.05), with the per-round
//      ratios' median beside it;
//   2. the main thread's CPU per file during those batches (target: at most 2 ms a file plus
//      what the progress it shows needs);
//   3. the window's responsiveness during them: another thread posts an event to the main
//      thread every 5 ms and the delay until it is handled is noted (target: p99 under 16 ms);
//   4. the gap from one codec's exit to the next one's start, with the test's fake codec
//      stamping the clock at its start and at its end: a list of 100 rows and one of 10,000
//      rows against the loop's (targets: within 1 ms of the loop's, and the 10,000-row gap at
//      most 1.2 x the 100-row gap);
//   5. the codec's own CPU per file on each side, and the time each side spends outside it:
//      the host's speed drifts within seconds, and a round's ratio with it, while what a side
//      adds to the codec's time does not (a codec that is slowed shows in the first, one that
//      waits in the second).
//
// Run by hand (needs sox and lame):  build/bench/bench_batch [rounds] [long-files] [words...]
//   rounds (default 3) per figure; long-files (default 20) the number of 30 s files, 0 skips them;
//   the words: "gap" measures the gap alone, "encode" the batches alone; "busy" holds the whole
//   run (both sides) to two CPUs with a normal-priority busy loop on one of them, as beside
//   another program at work; "onecpu" holds it to one CPU.
// The codec runs at idle priority on both sides (the batch does so itself, the loop through
// chrt), so a busy machine slows both alike; note `uptime` with the figures.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "bench/Conditions.h"
#include "encoder/EncoderOptions.h"
#include "frontend/globals.h"
#include "frontend/main.h"
#include "platform/ActionList.h"
#include "platform/AppException.h"
#include "platform/EnhListView.h"
#include "platform/SysUtils.h"
#include "runner/Redirect.h"

namespace {

double Seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

int Run(const std::string& command) {
  const int r = std::system(command.c_str());
  if (r != 0) std::fprintf(stderr, "failed (%d): %s\n", r, command.c_str());
  return r;
}

// CPU time, user and system: of the calling thread (RUSAGE_THREAD), or of the ended and reaped
// children (RUSAGE_CHILDREN: the codec's runs, and the loop's shell with them).
double CpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// How often Qt's GUI thread pool ("Thread (pooled)") has been woken: the voluntary context
// switches of its threads, each a wait for work that ended.
long PoolThreadWakes() {
  long wakes = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return 0;
  while (const dirent* e = readdir(tasks)) {
    if (e->d_name[0] == '.') continue;
    const std::string task = std::string("/proc/self/task/") + e->d_name;
    std::string comm, line;
    std::getline(std::ifstream(task + "/comm"), comm);
    if (comm.find("pooled") == std::string::npos) continue;
    std::ifstream status(task + "/status");
    while (std::getline(status, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) wakes += std::atol(line.c_str() + 24);
  }
  closedir(tasks);
  return wakes;
}

int64_t MonotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// Another thread posts an event every 5 ms; the main thread notes how late each is handled.
class Pinger : public QObject {
 public:
  std::vector<double> DelaysMs;

  void Start() {
    FRunning = true;
    FThread = std::thread([this] {
      while (FRunning) {
        QCoreApplication::postEvent(this, new Ping(MonotonicNs()));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  void Stop() {
    FRunning = false;
    FThread.join();
    FCounting = false;
    QCoreApplication::sendPostedEvents(this);
    FCounting = true;
  }
  bool event(QEvent* e) override {
    if (e->type() != Ping::Type()) return QObject::event(e);
    if (FCounting) DelaysMs.push_back((MonotonicNs() - static_cast<Ping*>(e)->Posted) / 1e6);
    return true;
  }

 private:
  struct Ping : QEvent {
    explicit Ping(int64_t posted) : QEvent(Type()), Posted(posted) {}
    static QEvent::Type Type() {
      static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
      return type;
    }
    int64_t Posted;
  };
  std::atomic<bool> FRunning{false};
  bool FCounting = true;
  std::thread FThread;
};

// Gaps between one run's end stamp and the next run's start stamp, for the first `runs` runs.
std::vector<double> GapsMs(const std::string& stampFile, int runs) {
  std::ifstream in(stampFile);
  std::vector<int64_t> t;
  for (long long v; in >> v;) t.push_back(v);
  std::vector<double> gaps;
  for (int i = 1; i < runs && 2 * i < static_cast<int>(t.size()); ++i)
    gaps.push_back((t[2 * i] - t[2 * i - 1]) / 1e6);
  return gaps;
}

// The runs that bench_stampcodec stamped: the sum of their lengths in seconds, and the gaps from
// one run's end to the next one's start.
double CodecRunSeconds(const std::string& stampFile, std::vector<double>& gapsMs) {
  std::ifstream in(stampFile);
  std::vector<int64_t> t;
  for (long long v; in >> v;) t.push_back(v);
  double runs = 0;
  for (size_t i = 0; i + 1 < t.size(); i += 2) {
    runs += (t[i + 1] - t[i]) / 1e9;
    if (i >= 2) gapsMs.push_back((t[i] - t[i - 1]) / 1e6);
  }
  return runs;
}

// Times every event the main thread handles at the outermost level, by kind.
class TimingApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool Measuring = false;
  std::map<std::string, double> TotalMs;
  std::map<std::string, double> PaintMs, PaintCount, TallCount;  // by widget
  static constexpr int kTallFill = 96;

  // While set, every outermost event is noted with its span, for the gap's breakdown.
  bool Tracing = false;
  struct Traced {
    int64_t From, To;
    std::string Kind;
  };
  std::vector<Traced> Trace;

  bool notify(QObject* receiver, QEvent* event) override {
    if (Measuring && FDepth > 0 && event->type() == QEvent::Paint) {
      // The widgets a repaint covers, each painted in turn inside the window's update.
      // By class and object name (the scroll area's parts are plain QWidgets told apart by their
      // names); a paint of 96 lines or more is noted apart: the raster engine hands a blended fill
      // of that many spans (a line each, for a plain shape) to Qt's GUI thread pool.
      const std::string widget = std::string(receiver->metaObject()->className()) + " " +
                                 receiver->objectName().toStdString();
      const bool tall = static_cast<QPaintEvent*>(event)->region().boundingRect().height() >= kTallFill;
      const int64_t t0 = MonotonicNs();
      const bool r = QApplication::notify(receiver, event);
      PaintMs[widget] += (MonotonicNs() - t0) / 1e6;
      PaintCount[widget] += 1;
      if (tall) TallCount[widget] += 1;
      return r;
    }
    if ((!Measuring && !Tracing) || FDepth > 0) return QApplication::notify(receiver, event);
    ++FDepth;
    const int type = event->type();
    // The receiver's kind is taken first: the event may delete it (a deferred delete).
    const std::string traced = Tracing ? TraceKind(receiver, type) : std::string();
    const int64_t t0 = MonotonicNs();
    const bool r = QApplication::notify(receiver, event);
    const int64_t t1 = MonotonicNs();
    const double ms = (t1 - t0) / 1e6;
    --FDepth;
    if (Tracing) Trace.push_back({t0, t1, traced});
    if (!Measuring) return r;
    const char* kind = type == QEvent::User + WM_NEXTFILE   ? "next file (starts the codec)"
                       : type == QEvent::User + WM_SAVELIST ? "list save"
                       : type > QEvent::User                ? "runner hand-over (output, end)"
                       : type == QEvent::Paint || type == QEvent::UpdateRequest ? "paint"
                                                                                : "other";
    TotalMs[kind] += ms;
    return r;
  }

 private:
  static std::string TraceKind(QObject* receiver, int type) {
    const std::string cls = receiver->metaObject()->className();
    if (type == QEvent::User + WM_NEXTFILE) return "next file (starts the codec)";
    if (type == QEvent::User + WM_SAVELIST) return "list save";
    if (type > QEvent::User) return "runner hand-over (output, end)";
    if (type == QEvent::Timer) return "timer of " + cls;
    if (type == QEvent::Paint || type == QEvent::UpdateRequest) return "paint";
    return "event " + std::to_string(type) + " of " + cls;
  }

 private:
  int FDepth = 0;
};

struct Figures {
  double lorvane = 0, shell = 0;  // summed over the rounds
  std::vector<double> ratios;     // per round
  std::vector<double> cpuMsPerFile;
  double fileCount = 1;
  double lorvaneCodecCpu = 0, shellCodecCpu = 0;         // the children's CPU, summed over the rounds
  double lorvaneCodecRuns = 0, shellCodecRuns = 0;       // the codec's runs from start to end, summed
  std::vector<double> lorvaneBetweenMs, shellBetweenMs;  // from a codec's end to the next one's start
  std::vector<double> poolWakesPerFile;
  std::vector<double> delaysMs;
  std::map<std::string, double> byKindMs;                        // main-thread time per file by kind of event
  std::map<std::string, double> paintMs, paintCount, tallCount;  // per file, by widget
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const int longFiles = argc > 2 ? std::max(0, std::atoi(argv[2])) : 20;
  const auto word = [&](const char* w) {
    return std::find(argv + std::min(argc, 3), argv + argc, std::string(w)) != argv + argc;
  };
  const bool gapOnly = word("gap"), encodeOnly = word("encode");
  TBenchConditions conditions;
  if (!conditions.Set(argc, argv, 3)) return 1;
  TimingApplication app(argc, argv);

  QTemporaryDir tmp;
  const std::string root = tmp.path().toStdString() + "/";
  const std::string prog = root + "prog/", in = root + "in/", out = root + "out/", ref = root + "ref/",
                    fill = root + "fill/";
  for (const std::string& d : {prog, in, out, ref, fill}) ::mkdir(d.c_str(), 0777);
  const std::string lame = "/usr/bin/lame";
  const std::string fake = qEnvironmentVariableIsEmpty("BENCH_FAKECODEC")
                               ? std::string(TEST_HELPER_DIR "/fakecodec")
                               : qgetenv("BENCH_FAKECODEC").toStdString();
  const std::string codecLink = prog + "Lame.exe";
  // The batches' codec: the real one, run by the stamping wrapper on both sides.
  const std::string codecStamps = root + "codec-stamps.txt";
  qputenv("STAMPCODEC_CODEC", lame.c_str());
  qputenv("STAMPCODEC_FILE", codecStamps.c_str());
  if (::symlink(STAMPCODEC, codecLink.c_str()) != 0) return 1;

  auto makeWavs = [&](const std::string& prefix, int n, int seconds) {
    std::vector<std::string> files;
    for (int i = 0; i < n; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "%s%03d.wav", prefix.c_str(), i);
      files.push_back(in + name);
      if (Run("sox -n -r 44100 -c 2 -b 16 '" + files.back() + "' synth " + std::to_string(seconds) +
              " sine " + std::to_string(200 + 7 * i) + " vol 0.5") != 0)
        std::exit(1);
    }
    return files;
  };
  const std::vector<std::string> shortFiles = makeWavs("s", 100, 1);
  const std::vector<std::string> longSet = makeWavs("l", longFiles, 30);

  OverrideExeName(prog + "Lorvane");
  OverrideParams({}, true);
  TFormMain form;
  SetApplicationExceptionHandler([](const std::exception& e) { std::fprintf(stderr, "error: %s\n", e.what()); });
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  form.show();
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  GlobalVars.OutDir = out;  // outputs apart from the inputs: no overwrite questions
  // A question (after a failed file) is answered No, so a broken run cannot hang the bench.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(0);
  });
  answer.start(200);
  Pinger pinger;

  // The switch string the batch passes (" -b 128 -m j" with the defaults).
  std::string switches;
  BuildEncoderOptions(switches);

  auto clearList = [&] {
    form.ActionClearListExecute();
    QCoreApplication::processEvents();
  };
  // One batch over `files`; returns its wall time and notes the main thread's CPU per file and
  // the delays of the posted pings.
  auto lorvane = [&](const std::vector<std::string>& files, Figures& f) {
    Run("rm -f '" + out + "'*.mp3");
    clearList();
    for (const std::string& file : files) form.AddFile(file);
    QCoreApplication::processEvents();
    pinger.DelaysMs.clear();
    pinger.Start();
    const double cpu0 = CpuSeconds(RUSAGE_THREAD);
    const long wakes0 = PoolThreadWakes();
    app.TotalMs.clear();
    app.PaintMs.clear();
    app.PaintCount.clear();
    app.TallCount.clear();
    app.Measuring = true;
    const double s = Seconds([&] { form.ActionDecode->Execute(); });
    app.Measuring = false;
    const double share = 1.0 / static_cast<double>(files.size()) / rounds;
    for (const auto& [kind, ms] : app.TotalMs) f.byKindMs[kind] += ms * share;
    for (const auto& [cls, ms] : app.PaintMs) {
      f.paintMs[cls] += ms * share;
      f.paintCount[cls] += app.PaintCount[cls] * share;
      f.tallCount[cls] += app.TallCount[cls] * share;
    }
    f.cpuMsPerFile.push_back((CpuSeconds(RUSAGE_THREAD) - cpu0) * 1000 / static_cast<double>(files.size()));
    f.poolWakesPerFile.push_back(static_cast<double>(PoolThreadWakes() - wakes0) /
                                 static_cast<double>(files.size()));
    pinger.Stop();
    f.delaysMs.insert(f.delaysMs.end(), pinger.DelaysMs.begin(), pinger.DelaysMs.end());
    if (GlobalVars.BatchState != BatchFinished || GlobalVars.DoneFiles != static_cast<int>(files.size()))
      std::fprintf(stderr, "batch of %zu did not finish: %d done\n", files.size(), GlobalVars.DoneFiles);
    return s;
  };
  auto shell = [&](const std::string& codec, const std::string& sw, const std::vector<std::string>& files,
                   size_t count) {
    Run("rm -f '" + ref + "'*.mp3");
    std::string script = "for f in";
    for (size_t i = 0; i < count; ++i) script += " '" + files[i] + "'";
    script += "; do n=${f##*/}; '" + codec + "'" + sw + " \"$f\" '" + ref +
              "'\"${n%.wav}.mp3\" 2>/dev/null || exit 1; done\n";
    WriteFile(root + "loop.sh", script);
    return Seconds([&] { Run("chrt -i 0 bash '" + root + "loop.sh'"); });
  };

  auto encode = [&](const char* title, const std::vector<std::string>& files) {
    Figures f;
    f.fileCount = static_cast<double>(files.size());
    for (int r = 0; r < rounds; ++r) {
      double l = 0, s = 0;
      double lc = 0, sc = 0;  // the codec's CPU on each side
      double lr = 0, sr = 0;  // the codec's runs, start to end
      for (int side = 0; side < 2; ++side) {
        const double children0 = CpuSeconds(RUSAGE_CHILDREN);
        ::unlink(codecStamps.c_str());
        if ((side + r) % 2 == 0) {
          s = shell(STAMPCODEC, switches, files, files.size());
          sc = CpuSeconds(RUSAGE_CHILDREN) - children0;
          sr = CodecRunSeconds(codecStamps, f.shellBetweenMs);
        } else {
          l = lorvane(files, f);
          lc = CpuSeconds(RUSAGE_CHILDREN) - children0;
          lr = CodecRunSeconds(codecStamps, f.lorvaneBetweenMs);
        }
      }
      f.lorvaneCodecRuns += lr;
      f.shellCodecRuns += sr;
      f.lorvane += l;
      f.shell += s;
      f.lorvaneCodecCpu += lc;
      f.shellCodecCpu += sc;
      f.ratios.push_back(l / s);
      const double n = f.fileCount;
      std::printf(
          "  %s round %d: outside the codec per file: loop %.2f ms, Lorvane %.2f ms; loop %.3f s, "
          "Lorvane %.3f s, ratio %.3f (codec CPU %.3f)\n",
          title, r + 1, (s - sr) * 1000 / n, (l - lr) * 1000 / n, s, l, l / s, lc / sc);
      std::fflush(stdout);
    }
    return f;
  };

  std::map<std::string, Figures> results;
  if (!gapOnly) results["100 WAVs of 1 s"] = encode("1 s", shortFiles);
  if (!gapOnly && !longSet.empty())
    results[std::to_string(longFiles) + " WAVs of 30 s"] = encode("30 s", longSet);

  // The gap: the fake codec stamps its start and its end; rows beyond the first `kGapRuns`
  // only make the list long (the batch is told to stop once those are done). Each run lasts
  // as long as the real codec's run on a 1 s file and writes its progress at the end, as the
  // real one does: a codec that ended at once would make the gap wait out the repaint of the
  // previous file's booking, which the batch leaves to run beside the codec.
  constexpr int kGapRuns = 50;
  const std::string stamps = root + "stamps.txt";
  WriteFile(root + "stamp.fake", "stamp " + stamps + "\nsleep 12\nlame\nstamp " + stamps + "\n");
  qputenv("FAKECODEC_SCRIPT", (root + "stamp.fake").c_str());
  std::vector<std::string> gapFiles;
  for (int i = 0; i < 10000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "g%05d.wav", i);
    gapFiles.push_back(fill + name);
    WriteFile(gapFiles.back(), std::string("RIFF\0\0\0\0WAVE", 12));  // a WAV header: the batch runs only WAVs
  }
  ::unlink(codecLink.c_str());
  if (::symlink(fake.c_str(), codecLink.c_str()) != 0) return 1;
  QTimer stopper;
  QObject::connect(&stopper, &QTimer::timeout, [] {
    if (GlobalVars.DoneFiles >= kGapRuns) GlobalVars.StopWhenDone = true;
  });
  // What the main thread handled between each codec's exit and the next one's start: how often
  // each kind of event ran there and the time it took, per gap.
  std::map<int, std::map<std::string, std::pair<double, double>>> gapEvents;  // rows -> kind -> (count, ms)
  auto NoteGapEvents = [&](int rows) {
    std::ifstream stampsIn(stamps);
    std::vector<int64_t> t;
    for (long long v; stampsIn >> v;) t.push_back(v);
    int gapsSeen = 0;
    for (int i = 1; i < kGapRuns && 2 * i < static_cast<int>(t.size()); ++i, ++gapsSeen)
      for (const auto& e : app.Trace)
        if (e.To > t[2 * i - 1] && e.From < t[2 * i]) {
          auto& [count, ms] = gapEvents[rows][e.Kind];
          count += 1;
          ms += (std::min(e.To, t[2 * i]) - std::max(e.From, t[2 * i - 1])) / 1e6;
        }
    gapEvents[rows][""].first += gapsSeen;
  };
  auto lorvaneGaps = [&](int rows) {
    clearList();
    Run("rm -f '" + out + "'*.mp3 '" + stamps + "'");
    for (int i = 0; i < rows; ++i) form.AddFile(gapFiles[static_cast<size_t>(i)]);
    QCoreApplication::processEvents();
    stopper.start(20);
    app.Trace.clear();
    app.Tracing = true;
    form.ActionDecode->Execute();
    app.Tracing = false;
    stopper.stop();
    NoteGapEvents(rows);
    return GapsMs(stamps, kGapRuns);
  };
  auto shellGaps = [&] {
    Run("rm -f '" + stamps + "'");
    shell(fake, "", gapFiles, kGapRuns);
    return GapsMs(stamps, kGapRuns);
  };
  std::map<std::string, std::vector<double>> gaps;
  for (int r = 0; r < (encodeOnly ? 0 : rounds); ++r) {
    for (int side = 0; side < 3; ++side) {
      std::vector<double> g;
      const char* name = "";
      switch ((side + r) % 3) {
        case 0:
          name = "shell loop";
          g = shellGaps();
          break;
        case 1:
          name = "Lorvane, 100 rows";
          g = lorvaneGaps(100);
          break;
        default:
          name = "Lorvane, 10,000 rows";
          g = lorvaneGaps(10000);
          break;
      }
      std::printf("  gap round %d %-22s median %.3f ms over %zu gaps\n", r + 1, name, Percentile(g, 0.5),
                  g.size());
      std::fflush(stdout);
      gaps[name].insert(gaps[name].end(), g.begin(), g.end());
    }
  }
  clearList();

  std::printf("\nload: ");
  std::fflush(stdout);
  Run("uptime");
  for (const auto& [title, f] : results) {
    const double perFile = 1000 / rounds / f.fileCount;  // seconds summed over the rounds to ms a file
    std::printf("%s, %d rounds:\n", title.c_str(), rounds);
    std::printf(
        "  time outside the codec per file: loop %.2f ms, Lorvane %.2f ms (+%.2f ms); of it from a codec's end "
        "to the next one's start, median: loop %.2f ms, Lorvane %.2f ms\n",
        (f.shell - f.shellCodecRuns) * perFile, (f.lorvane - f.lorvaneCodecRuns) * perFile,
        (f.lorvane - f.lorvaneCodecRuns - f.shell + f.shellCodecRuns) * perFile,
        Percentile(f.shellBetweenMs, 0.5), Percentile(f.lorvaneBetweenMs, 0.5));
    std::printf("  ratio of the sums %.3f: loop %.3f s, Lorvane %.3f s (target <= 1.05); per round median %.3f\n",
                f.lorvane / f.shell, f.shell, f.lorvane, Percentile(f.ratios, 0.5));
    std::printf("  the codec's runs per file, start to end: loop %.2f ms, Lorvane %.2f ms\n",
                f.shellCodecRuns * perFile, f.lorvaneCodecRuns * perFile);
    std::printf("  main-thread CPU per file: median %.2f ms (target <= 2 ms + progress)\n",
                Percentile(f.cpuMsPerFile, 0.5));
    // Over many rounds the codec's CPU is the same on both sides (the same work); the ratio at
    // equal codec speed counts the loop's codec time on both sides.
    const double lorvaneOutside = f.lorvane - f.lorvaneCodecCpu, shellOutside = f.shell - f.shellCodecCpu;
    std::printf("  codec CPU per file: loop %.2f ms, Lorvane %.2f ms (%.3f x)\n", f.shellCodecCpu * perFile,
                f.lorvaneCodecCpu * perFile, f.lorvaneCodecCpu / f.shellCodecCpu);
    std::printf(
        "  time outside the codec's CPU per file: loop %.2f ms, Lorvane %.2f ms; ratio at equal codec speed %.3f\n",
        shellOutside * perFile, lorvaneOutside * perFile, (lorvaneOutside + f.shellCodecCpu) / f.shell);
    std::printf("  Qt's GUI thread pool woken: median %.1f times a file\n",
                Percentile(f.poolWakesPerFile, 0.5));
    std::printf("  main-thread round trip: p50 %.2f ms, p99 %.2f ms, max %.2f ms (target p99 < 16 ms)\n",
                Percentile(f.delaysMs, 0.5), Percentile(f.delaysMs, 0.99), Percentile(f.delaysMs, 1.0));
    for (const auto& [kind, ms] : f.byKindMs) std::printf("    %-34s %7.3f ms a file\n", kind.c_str(), ms);
    std::printf("  paints by widget (per file: times painted, of them 96 lines or taller, ms):\n");
    double count = 0, tall = 0, total = 0;
    for (const auto& [cls, ms] : f.paintMs) {
      const double t = f.tallCount.count(cls) ? f.tallCount.at(cls) : 0.0;
      std::printf("    %-44s %5.2f x (%5.2f tall) %7.3f ms\n", cls.c_str(), f.paintCount.at(cls), t, ms);
      count += f.paintCount.at(cls), tall += t, total += ms;
    }
    std::printf("    %-44s %5.2f x (%5.2f tall) %7.3f ms\n", "all", count, tall, total);
  }
  const double g0 = Percentile(gaps["shell loop"], 0.5), g1 = Percentile(gaps["Lorvane, 100 rows"], 0.5),
               g2 = Percentile(gaps["Lorvane, 10,000 rows"], 0.5);
  std::printf(
      "gap exit -> next start, medians: loop %.3f ms, 100 rows %.3f ms (+%.3f ms, target <= +1 ms), "
      "10,000 rows %.3f ms (%.2f x the 100-row gap, target <= 1.2)\n",
      g0, g1, g1 - g0, g2, g2 / g1);
  for (const auto& [rows, kinds] : gapEvents) {
    const double n = std::max(1.0, kinds.count("") ? kinds.at("").first : 1.0);
    std::printf("  in the gap, %d rows (per gap: times run, ms):\n", rows);
    for (const auto& [kind, v] : kinds)
      if (!kind.empty()) std::printf("    %-40s %5.2f x %7.3f ms\n", kind.c_str(), v.first / n, v.second / n);
  }
  SetApplicationExceptionHandler({});
  OverrideExeName("");
  return 0;
}
