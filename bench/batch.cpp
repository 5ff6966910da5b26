// The batch's own cost: a batch of N one-second WAV files through Lorvane's main window
// (the real LAME, in a program folder of our own) against a shell loop that runs the same
// LAME with the same switches on the same files. The difference of N = 100 and N = 10 gives
// the cost per file with start-up cancelled out; the target is a ratio of at most 1.05.
// It also reports the longest time the main thread spent in one event handler during the
// batches (the runner's hand-overs, the posted messages, paints); the target is under 50 ms.
//
// Run by hand (needs sox and lame):  build/bench/bench_batch [rounds]
//   BENCH_CODEC=build/testhelpers/fakecodec build/bench/bench_batch   (the batch's own cost)
// Both sides run the codec at idle priority (the batch does so itself; the shell loop runs
// under chrt), so a busy machine slows both alike. Each round runs both sides once for each
// N; the fastest time of each is taken. Handler times are wall-clock: on a loaded machine a
// descheduled main thread counts too, so the best and median rounds say more than the worst.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "encoder/EncoderOptions.h"
#include "frontend/globals.h"
#include "frontend/main.h"
#include "platform/ActionList.h"
#include "platform/AppException.h"
#include "platform/SysUtils.h"
#include "runner/Redirect.h"

namespace {

// Times every event the main thread handles at the outermost level, by kind.
class TimingApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool Measuring = false;
  std::map<std::string, double> LongestMs;
  std::map<std::string, double> TotalMs;  // of the last batch

  bool notify(QObject* receiver, QEvent* event) override {
    if (!Measuring || FDepth > 0) return QApplication::notify(receiver, event);
    ++FDepth;
    const int type = event->type();
    QElapsedTimer t;
    t.start();
    const bool r = QApplication::notify(receiver, event);
    const double ms = t.nsecsElapsed() / 1e6;
    --FDepth;
    const char* kind = type == QEvent::User + WM_NEXTFILE   ? "next file (starts the codec)"
                       : type == QEvent::User + WM_SAVELIST ? "list save"
                       : type > QEvent::User                ? "runner hand-over (output, end)"
                       : type == QEvent::Paint || type == QEvent::UpdateRequest ? "paint"
                                                                                 : "other";
    LongestMs[kind] = std::max(LongestMs[kind], ms);
    TotalMs[kind] += ms;
    return r;
  }

 private:
  int FDepth = 0;
};

double Seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void WriteFile(const std::string& path, const std::string& text) {
  if (FILE* f = std::fopen(path.c_str(), "w")) {
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
}

// CPU time of the calling thread.
double ThreadCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::map<int, double> MainCpu;  // main-thread CPU of the last Lorvane batch of N files

int Run(const std::string& command) {
  const int r = std::system(command.c_str());
  if (r != 0) std::fprintf(stderr, "failed (%d): %s\n", r, command.c_str());
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TimingApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

  QTemporaryDir tmp;
  const std::string root = tmp.path().toStdString() + "/";
  const std::string prog = root + "prog/", in = root + "in/", out = root + "out/", ref = root + "ref/";
  for (const std::string& d : {prog, in, out, ref}) ::mkdir(d.c_str(), 0777);
  // $BENCH_CODEC stands in another codec (the fake codec of the tests shows the batch's own
  // cost without the encoding).
  const std::string lame = qEnvironmentVariableIsEmpty("BENCH_CODEC") ? "/usr/bin/lame"
                                                                      : qgetenv("BENCH_CODEC").toStdString();
  if (::symlink(lame.c_str(), (prog + "Lame.exe").c_str()) != 0) return 1;

  constexpr int kMaxFiles = 100;
  std::vector<std::string> files;
  for (int i = 0; i < kMaxFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%03d.wav", i);
    files.push_back(in + name);
    if (Run("sox -n -r 44100 -c 2 -b 16 '" + files.back() + "' synth 1 sine " +
            std::to_string(200 + 7 * i) + " vol 0.5") != 0)
      return 1;
  }

  OverrideExeName(prog + "Lorvane");
  OverrideParams({}, true);
  TFormMain form;
  SetApplicationExceptionHandler([](const std::exception& e) { std::fprintf(stderr, "error: %s\n", e.what()); });
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  GlobalVars.OutDir = out;  // outputs apart from the inputs: no overwrite questions
  // A question (after a failed file) is answered No, so a broken run cannot hang the bench.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(0);
  });
  answer.start(200);

  // The switch string the batch passes (" -b 128 -m j" with the defaults).
  std::string switches;
  BuildEncoderOptions(switches);

  auto lorvane = [&](int n) {
    Run("rm -f '" + out + "'*.mp3");
    for (int i = 0; i < n; ++i) form.AddFile(files[i]);
    app.TotalMs.clear();
    app.Measuring = true;
    const double cpu0 = ThreadCpuSeconds();
    const double s = Seconds([&] { form.ActionDecode->Execute(); });
    MainCpu[n] = ThreadCpuSeconds() - cpu0;
    app.Measuring = false;
    if (GlobalVars.BatchState != BatchFinished || GlobalVars.DoneFiles != n) {
      std::fprintf(stderr, "batch of %d did not finish: %d done\n", n, GlobalVars.DoneFiles);
      for (const std::string& line : GlobalVars.LogLines) std::fprintf(stderr, "  %s\n", line.c_str());
    }
    return s;
  };
  auto shell = [&](int n) {
    Run("rm -f '" + ref + "'*.mp3");
    std::string script = "for f in";
    for (int i = 0; i < n; ++i) script += " '" + files[i] + "'";
    script += "; do n=${f##*/}; " + lame + switches + " \"$f\" '" + ref +
              "'\"${n%.wav}.mp3\" 2>/dev/null || exit 1; done\n";
    WriteFile(root + "loop.sh", script);
    return Seconds([&] { Run("chrt -i 0 bash '" + root + "loop.sh'"); });
  };

  std::map<std::pair<std::string, int>, double> best;
  std::vector<double> roundLongest;
  std::map<std::string, double> longestByKind;
  for (int r = 0; r < rounds; ++r) {
    app.LongestMs.clear();
    for (int n : {10, kMaxFiles}) {
      for (const char* side : {"shell", "lorvane"}) {
        const double s = std::string(side) == "shell" ? shell(n) : lorvane(n);
        auto key = std::make_pair(std::string(side), n);
        best[key] = best.count(key) ? std::min(best[key], s) : s;
        std::printf("round %d  %-8s N=%3d  %.3f s\n", r + 1, side, n, s);
      }
    }
    double longest = 0;
    for (const auto& [kind, ms] : app.LongestMs) {
      longest = std::max(longest, ms);
      longestByKind[kind] = std::max(longestByKind[kind], ms);
    }
    roundLongest.push_back(longest);
    std::printf("round %d  longest handler %.2f ms\n", r + 1, longest);
  }
  const double perShell = (best[{"shell", kMaxFiles}] - best[{"shell", 10}]) / (kMaxFiles - 10);
  const double perLorvane = (best[{"lorvane", kMaxFiles}] - best[{"lorvane", 10}]) / (kMaxFiles - 10);
  std::printf("\nper file (fastest of %d rounds): shell loop %.2f ms, Lorvane %.2f ms, ratio %.3f"
              " (target <= 1.05)\n",
              rounds, perShell * 1000, perLorvane * 1000, perLorvane / perShell);
  std::printf("main-thread CPU per file (last round): %.2f ms\n",
              (MainCpu[kMaxFiles] - MainCpu[10]) / (kMaxFiles - 10) * 1000);
  std::printf("main-thread time per file by kind (last batch of %d):\n", kMaxFiles);
  for (const auto& [kind, ms] : app.TotalMs) std::printf("  %-34s %8.3f ms\n", kind.c_str(), ms / kMaxFiles);
  std::printf("longest main-thread handler, worst of all rounds by kind:\n");
  for (const auto& [kind, ms] : longestByKind) std::printf("  %-34s %8.2f ms\n", kind.c_str(), ms);
  std::sort(roundLongest.begin(), roundLongest.end());
  std::printf("longest handler per round: best %.2f ms, median %.2f ms, worst %.2f ms (target < 50 ms)\n",
              roundLongest.front(), roundLongest[roundLongest.size() / 2], roundLongest.back());
  SetApplicationExceptionHandler({});
  OverrideExeName("");
  return 0;
}
