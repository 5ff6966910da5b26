// The decoder's batch cost: the built Dremmit program, started with "-C" on a clipboard list
// of N one-second MP3 files and "ExitWhenDone" set, against a shell loop that runs the same
// LAME with "--decode" on the same files. The difference of N = 100 and N = 10 gives the cost
// per file with the program's start and end cancelled out; the target is a ratio of at most
// 1.05. Dremmit runs as a whole program, so this needs an X display and xclip:
//
//   xvfb-run -a build/bench/bench_decoder [rounds]     (needs sox, lame, xclip)
//
// Both sides run the codec at idle priority (the batch does so itself; the shell loop through
// chrt). Each round runs both sides once for each N; the fastest time of each is taken.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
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

int Run(const std::string& command) {
  const int r = std::system(command.c_str());
  if (r != 0) std::fprintf(stderr, "failed (%d): %s\n", r, command.c_str());
  return r;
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
  char pattern[] = "/tmp/bench_decoder.XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string root = std::string(pattern) + "/";
  const std::string prog = root + "prog/", in = root + "in/", out = root + "out/", ref = root + "ref/";
  for (const std::string& d : {prog, in, out, ref}) ::mkdir(d.c_str(), 0777);
  const std::string lame = "/usr/bin/lame";
  // The program names its side files from its own path: a copy of its own.
  if (Run("cp '" PROGRAM_DIR "/Dremmit' '" + prog + "Dremmit'") != 0) return 1;
  if (::symlink(lame.c_str(), (prog + "utils.exe").c_str()) != 0) return 1;
  // Outputs apart from the inputs (no overwrite questions), no sound, closing when done.
  WriteFile(prog + "dremmit.ini", "[General]\nOutDir=" + out +
                                      "\nExitWhenDone=1\nPlaySound=0\nDelete=0\nAutoOpen=0\n");

  constexpr int kMaxFiles = 100;
  std::vector<std::string> files;
  for (int i = 0; i < kMaxFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%03d", i);
    files.push_back(in + name + ".mp3");
    if (Run("sox -n -r 44100 -c 2 -b 16 '" + root + "tmp.wav' synth 1 sine " + std::to_string(200 + 7 * i) +
            " vol 0.5 && " + lame + " --quiet -b 128 '" + root + "tmp.wav' '" + files.back() + "'") != 0)
      return 1;
  }

  auto dremmit = [&](int n) {
    Run("rm -f '" + out + "'*.wav");
    std::string list;
    for (int i = 0; i < n; ++i) list += files[i] + "\n";
    WriteFile(root + "list.txt", list);
    Run("xclip -selection clipboard -i < '" + root + "list.txt'");
    const double s = Seconds([&] { Run("cd '" + root + "' && '" + prog + "Dremmit' -C 2>/dev/null"); });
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
    return Seconds([&] { Run("bash '" + root + "loop.sh'"); });
  };

  std::map<std::pair<std::string, int>, double> best;
  for (int r = 0; r < rounds; ++r) {
    for (int n : {10, kMaxFiles}) {
      for (const char* side : {"shell", "dremmit"}) {
        const double s = std::string(side) == "shell" ? shell(n) : dremmit(n);
        auto key = std::make_pair(std::string(side), n);
        best[key] = best.count(key) ? std::min(best[key], s) : s;
        std::printf("round %d  %-8s N=%3d  %.3f s\n", r + 1, side, n, s);
      }
    }
  }
  const double perShell = (best[{"shell", kMaxFiles}] - best[{"shell", 10}]) / (kMaxFiles - 10);
  const double perDremmit = (best[{"dremmit", kMaxFiles}] - best[{"dremmit", 10}]) / (kMaxFiles - 10);
  std::printf("\nper file: shell loop %.2f ms, Dremmit %.2f ms, ratio %.3f (target <= 1.05)\n", perShell * 1000,
              perDremmit * 1000, perDremmit / perShell);
  Run("rm -rf '" + root + "'");
  return 0;
}
