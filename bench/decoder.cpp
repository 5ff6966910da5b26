// The decoder's batch cost: the built Dremmit program, started with "-C" on a clipboard list
// of N MP3 files of 30 s and "ExitWhenDone" set, against the idle-priority shell loop that
// runs the same LAME with "--decode" on the same files, the two sides interleaved in one run
// (their order alternating from round to round). It shows:
//   - the whole batch's time against the loop's for N = 20 (start-up included), and per file
//     from the difference of N = 20 and N = 2 (start-up cancelled out); target at most 1.05;
//   - the program's own CPU: the CPU of Dremmit's own process (all its threads, its codec
//     children not counted), read from /proc when it has ended and before it is reaped, per
//     file (N = 20 less N = 2) and as a share of a core while the batch runs; target well
//     under 10 %.
// Dremmit runs as a whole program, so this needs an X display and xclip:
//
//   xvfb-run -a build/bench/bench_decoder [rounds] [busy|onecpu]     (needs sox, lame, xclip)
//   "busy" holds the whole run (both sides) to two CPUs with a normal-priority busy loop on one
//   of them; "onecpu" holds it to one CPU.
//   BENCH_DREMMIT=/path/to/Dremmit ... measures another build of the program.
// Both sides run the codec at idle priority (the batch does so itself, the loop through chrt);
// note `uptime` with the figures.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/Conditions.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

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

double gLastTreeCpu = 0;  // CPU seconds of the last Run's whole process tree

int Run(const std::string& command) {
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage u{};
  if (pid < 0 || wait4(pid, &status, 0, &u) < 0) return -1;
  gLastTreeCpu = u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  const int r = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (r != 0) std::fprintf(stderr, "failed (%d): %s\n", r, command.c_str());
  return r;
}

// Runs the program in the folder, its standard error thrown away, and returns its own CPU
// seconds: those of its process alone, read from /proc once it has ended but before it is
// reaped (in clock ticks, so a whole batch's figure is good to some 10 ms).
double RunOwnCpu(const std::string& folder, const std::string& program, const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDERR_FILENO);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  if (pid < 0) return -1;
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  double own = -1;
  if (FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r")) {
    char line[4096] = {};
    if (std::fgets(line, sizeof line, stat)) {
      // The fields after the command name: state is field 3, utime and stime 14 and 15.
      const char* rest = std::strrchr(line, ')');
      unsigned long long utime = 0, stime = 0;
      if (rest &&
          std::sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) == 2)
        own = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    std::fclose(stat);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "failed: %s\n", program.c_str());
  return own;
}

int CountFiles(const std::string& folder, const std::string& ext) {
  const std::string count = folder + "count.txt";
  Run("ls '" + folder + "' | grep -c '\\" + ext + "$' > '" + count + "' || true");
  FILE* f = std::fopen(count.c_str(), "r");
  int n = 0;
  if (f) {
    if (std::fscanf(f, "%d", &n) != 1) n = 0;
    std::fclose(f);
  }
  std::remove(count.c_str());
  return n;
}

// "/x/f001.mp3" -> "f001"
std::string ExtractName(const std::string& path) {
  const std::string name = path.substr(path.rfind('/') + 1);
  return name.substr(0, name.rfind('.'));
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "no X display: run under xvfb-run -a\n");
    return 1;
  }
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  TBenchConditions conditions;
  if (!conditions.Set(argc, argv, 2)) return 1;
  char pattern[] = "/tmp/bench_decoder.XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string root = std::string(pattern) + "/";
  const std::string prog = root + "prog/", in = root + "in/", out = root + "out/", ref = root + "ref/";
  for (const std::string& d : {prog, in, out, ref}) ::mkdir(d.c_str(), 0777);
  const std::string lame = "/usr/bin/lame";
  const std::string dremmitBinary = std::getenv("BENCH_DREMMIT") ? std::getenv("BENCH_DREMMIT")
                                                                 : PROGRAM_DIR "/Dremmit";
  // The program names its side files from its own path: a copy of its own.
  if (Run("cp '" + dremmitBinary + "' '" + prog + "Dremmit'") != 0) return 1;
  if (::symlink(lame.c_str(), (prog + "utils.exe").c_str()) != 0) return 1;
  // Outputs apart from the inputs (no overwrite questions), no sound, closing when done.
  WriteFile(prog + "dremmit.ini",
            "[General]\nOutDir=" + out + "\nExitWhenDone=1\nPlaySound=0\nDelete=0\nAutoOpen=0\n");

  constexpr int kFew = 2, kMany = 20;
  std::vector<std::string> files;
  for (int i = 0; i < kMany; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%03d", i);
    files.push_back(in + name + ".mp3");
    if (Run("sox -n -r 44100 -c 2 -b 16 '" + root + "tmp.wav' synth 30 sine " + std::to_string(200 + 7 * i) +
            " vol 0.5 && " + lame + " --quiet -b 128 '" + root + "tmp.wav' '" + files.back() + "'") != 0)
      return 1;
  }

  struct Sample {
    double wall, cpu;  // cpu: the process tree's; for Dremmit its own process's alone
  };
  auto dremmit = [&](int n) {
    Run("rm -f '" + out + "'*.wav");
    std::string list;
    for (int i = 0; i < n; ++i) list += files[i] + "\n";
    WriteFile(root + "list.txt", list);
    Run("xclip -selection clipboard -i < '" + root + "list.txt'");
    Sample s{};
    s.wall = Seconds([&] { s.cpu = RunOwnCpu(root, prog + "Dremmit", {"-C"}); });
    if (CountFiles(out, ".wav") != n) std::fprintf(stderr, "batch of %d: not every file was decoded\n", n);
    return s;
  };
  auto shell = [&](int n) {
    Run("rm -f '" + ref + "'*.wav");
    // One line per file with its output named in advance: no subshell per file.
    std::string script;
    for (int i = 0; i < n; ++i)
      script += "chrt -i 0 " + lame + " --decode '" + files[i] + "' '" + ref + ExtractName(files[i]) +
                ".wav' 2>/dev/null || exit 1\n";
    WriteFile(root + "loop.sh", script);
    Sample s{};
    s.wall = Seconds([&] { Run("bash '" + root + "loop.sh'"); });
    s.cpu = gLastTreeCpu;
    return s;
  };

  std::map<std::pair<std::string, int>, std::vector<Sample>> samples;
  for (int r = 0; r < rounds; ++r) {
    for (int n : {kFew, kMany}) {
      for (int side = 0; side < 2; ++side) {
        const bool loop = (side + r) % 2 == 0;
        const Sample s = loop ? shell(n) : dremmit(n);
        samples[{loop ? "shell" : "dremmit", n}].push_back(s);
        std::printf("round %d  %-8s N=%2d  %.3f s, %s CPU %.3f s\n", r + 1, loop ? "shell" : "dremmit", n,
                    s.wall, loop ? "tree" : "own", s.cpu);
        std::fflush(stdout);
      }
    }
  }
  auto sum = [&](const std::string& side, int n, bool cpu) {
    double t = 0;
    for (const Sample& s : samples[{side, n}]) t += cpu ? s.cpu : s.wall;
    return t / rounds;
  };
  const double wholeShell = sum("shell", kMany, false), wholeDremmit = sum("dremmit", kMany, false);
  const double perShell = (wholeShell - sum("shell", kFew, false)) / (kMany - kFew);
  const double perDremmit = (wholeDremmit - sum("dremmit", kFew, false)) / (kMany - kFew);
  const double ownPerFile = (sum("dremmit", kMany, true) - sum("dremmit", kFew, true)) / (kMany - kFew);
  std::printf("\nload: ");
  std::fflush(stdout);
  Run("uptime");
  std::printf("%d MP3s of 30 s, mean of %d rounds: loop %.3f s, Dremmit %.3f s, ratio %.3f (start-up included)\n",
              kMany, rounds, wholeShell, wholeDremmit, wholeDremmit / wholeShell);
  std::printf("per file (N=%d less N=%d): loop %.2f ms, Dremmit %.2f ms, ratio %.3f (target <= 1.05)\n",
              kMany, kFew, perShell * 1000, perDremmit * 1000, perDremmit / perShell);
  std::printf("Dremmit's own CPU: %.2f ms a file, %.1f %% of a core while it decodes (target well under 10 %%)\n",
              ownPerFile * 1000, 100 * ownPerFile / perDremmit);
  Run("rm -rf '" + root + "'");
  return 0;
}
