// A stand-in for the console codec: prints chosen lines with chosen timing, writes an output
// file of a chosen size and ends with a chosen status, so batch and parser cases are exact.
//
// Called like the real codec: fakecodec [switches...] INPUT OUTPUT (the last two arguments).
// The script comes from, in this order: the switch "--script FILE"; the file INPUT.fake beside
// the input; the file named by $FAKECODEC_SCRIPT; otherwise the built-in "lame" script.
// When $FAKECODEC_LOG names a file, every run appends one line to it: its arguments joined
// by " | ".
//
// Script commands, one per line ("#" starts a comment line):
//   out TEXT       write TEXT to standard output      TEXT takes \r \n \t \e \0 \\ \xHH,
//   err TEXT       write TEXT to standard error       and $IN / $OUT for the two paths
//   sleep MS       pause
//   write N        create (or overwrite) the output with N bytes
//   wav N [D]      create the output as a 16-bit stereo 44.1 kHz WAV file with N bytes of
//                  samples whose header announces D bytes (default N), as a codec on a full
//                  disk leaves it
//   mp3 F [N]      create the output as an MP3 stream of an Info frame and F frames (128 kbps,
//                  44.1 kHz), cut to N bytes when given (zero padding up to N when longer)
//   convert        create the output the input gives, as the tests' codecs count it: for an
//                  .mp3 output an MP3 stream (as "mp3") of 116 frames, more when the input WAV's
//                  samples need more; for a .wav output a WAV file of the samples of 116 frames,
//                  more when the input's frames are more
//   exit N         end with status N (the end of the script ends with 0)
//   signal N       end by signal N
//   hang [MS]      sleep until killed, at most MS (default 60000) milliseconds
//   waitfile PATH  wait until PATH exists (at most 30 s)
//   stamp PATH     append the monotonic clock in nanoseconds to PATH, one line (benchmarks)
//   lame           the built-in script: LAME-like header, progress, statistics, output
// Scripts that the parser must read in order write to one stream only (LAME uses standard
// error): when both streams hold data, the runner hands over standard output first.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

std::string gIn, gOut;

const char* kLameScript =
    "err LAME 3.100 64bits (http://lame.sf.net)\\n\n"
    "err Encoding $IN to $OUT\\n\n"
    "err Encoding as 44.1 kHz j-stereo MPEG-1 Layer III (11x) 128 kbps qval=3\\n\n"
    "err \\r    Frame          |  CPU time/estim | REAL time/estim | play/CPU |    ETA \\n"
    "     0/116    ( 0%)|    0:00/    0:00|    0:00/    0:00|   0.0000x|    0:00 \n"
    "err \\r    58/116    (50%)|    0:00/    0:00|    0:00/    0:00|   101.27x|    0:00 \n"
    "convert\n"
    "err \\r   116/116   (100%)|    0:01/    0:01|    0:01/    0:01|   126.77x|    0:00 \\n\n"
    "err ----- bitrate statistics -----\\n 128 [  116] *************\\n\n"
    "err average: 128.0 kbps\\n\n";

bool Exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

std::string ReadFile(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Unescape(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '$' && s.compare(i, 3, "$IN") == 0) {
      r += gIn;
      i += 2;
    } else if (c == '$' && s.compare(i, 4, "$OUT") == 0) {
      r += gOut;
      i += 3;
    } else if (c == '\\' && i + 1 < s.size()) {
      char n = s[++i];
      switch (n) {
        case 'r': r += '\r'; break;
        case 'n': r += '\n'; break;
        case 't': r += '\t'; break;
        case 'e': r += '\x1b'; break;
        case '0': r += '\0'; break;
        case '\\': r += '\\'; break;
        case 'x':
          if (i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
            r += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
            i += 2;
          } else {
            r += "\\x";
          }
          break;
        default: r += '\\'; r += n;
      }
    } else {
      r += c;
    }
  }
  return r;
}

void WriteAll(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    done += static_cast<size_t>(n);
  }
}

void PutLE(std::string& s, unsigned long v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void WriteOutput(const std::string& bytes) {
  std::ofstream(gOut, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteWave(unsigned long bytes, unsigned long announced) {
  std::string s = "RIFF";
  PutLE(s, 36 + announced, 4);
  s += "WAVEfmt ";
  PutLE(s, 16, 4);
  PutLE(s, 1, 2);
  PutLE(s, 2, 2);
  PutLE(s, 44100, 4);
  PutLE(s, 44100 * 4, 4);
  PutLE(s, 4, 2);
  PutLE(s, 16, 2);
  s += "data";
  PutLE(s, announced, 4);
  s += std::string(bytes, '\x01');
  WriteOutput(s);
}

// MPEG-1 Layer III frames at 128 kbps and 44.1 kHz: 417 bytes, one more with the padding bit.
void WriteMp3(long frames, long cut) {
  std::string s;
  for (long i = 0; i <= frames; ++i) {
    const bool padded = i % 3 == 1;
    std::string frame = std::string("\xFF\xFB", 2) + static_cast<char>(padded ? 0x92 : 0x90) + '\x64';
    frame += std::string(32, '\0');
    frame += i == 0 ? "Info" : "\x55\x55\x55\x55";
    frame.resize(padded ? 418 : 417, '\x55');
    s += frame;
  }
  if (cut >= 0) s.resize(static_cast<size_t>(cut), '\0');
  WriteOutput(s);
}

// Frames of 1152 samples: the input WAV file's (16-bit stereo, its data size at offset 40), or
// the input MP3 stream's, walked from its start (MPEG-1 at 128 kbps and 44.1 kHz).
long InputFrames() {
  const std::string in = ReadFile(gIn);
  if (in.compare(0, 4, "RIFF") == 0 && in.size() >= 44) {
    const unsigned long data = static_cast<unsigned char>(in[40]) | static_cast<unsigned char>(in[41]) << 8 |
                               static_cast<unsigned char>(in[42]) << 16 |
                               static_cast<unsigned long>(static_cast<unsigned char>(in[43])) << 24;
    return static_cast<long>(data / 4 / 1152 + 2);
  }
  long frames = 0;
  for (size_t at = 0; at + 4 <= in.size() && static_cast<unsigned char>(in[at]) == 0xFF; ++frames)
    at += (in[at + 2] & 0x02) ? 418 : 417;
  return frames;
}

void Convert() {
  const long frames = std::max(116L, InputFrames());
  if (gOut.size() >= 4 && gOut.compare(gOut.size() - 4, 4, ".wav") == 0)
    WriteWave(static_cast<unsigned long>(frames) * 1152 * 4, static_cast<unsigned long>(frames) * 1152 * 4);
  else
    WriteMp3(frames, -1);
}

void SleepMs(long ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int RunScript(const std::string& script);

// Returns -1 to go on, else the exit status.
int RunLine(const std::string& line) {
  if (line.empty() || line[0] == '#') return -1;
  size_t sp = line.find(' ');
  std::string cmd = line.substr(0, sp);
  std::string arg = sp == std::string::npos ? "" : line.substr(sp + 1);
  if (cmd == "out") {
    WriteAll(1, Unescape(arg));
  } else if (cmd == "err") {
    WriteAll(2, Unescape(arg));
  } else if (cmd == "sleep") {
    SleepMs(std::atol(arg.c_str()));
  } else if (cmd == "write") {
    std::ofstream f(gOut, std::ios::binary | std::ios::trunc);
    long n = std::atol(arg.c_str());
    std::string block(4096, 'M');
    while (n > 0) {
      long k = n < 4096 ? n : 4096;
      f.write(block.data(), k);
      n -= k;
    }
  } else if (cmd == "wav" || cmd == "mp3") {
    std::istringstream words(arg);
    long n = 0, m = -1;
    words >> n >> m;
    if (cmd == "wav")
      WriteWave(static_cast<unsigned long>(n), static_cast<unsigned long>(m < 0 ? n : m));
    else
      WriteMp3(n, m);
  } else if (cmd == "convert") {
    Convert();
  } else if (cmd == "exit") {
    return std::atoi(arg.c_str());
  } else if (cmd == "signal") {
    std::signal(std::atoi(arg.c_str()), SIG_DFL);
    std::raise(std::atoi(arg.c_str()));
    SleepMs(1000);
    return 126;
  } else if (cmd == "hang") {
    SleepMs(arg.empty() ? 60000 : std::atol(arg.c_str()));
  } else if (cmd == "waitfile") {
    for (int i = 0; i < 3000 && !Exists(arg); ++i) SleepMs(10);
  } else if (cmd == "stamp") {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::ofstream(arg, std::ios::app)
        << (static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec) << "\n";
  } else if (cmd == "lame") {
    int r = RunScript(kLameScript);
    if (r >= 0) return r;
  } else {
    std::fprintf(stderr, "fakecodec: unknown command %s\n", cmd.c_str());
    return 125;
  }
  return -1;
}

int RunScript(const std::string& script) {
  std::istringstream in(script);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    int r = RunLine(line);
    if (r >= 0) return r;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string scriptFile;
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--script") scriptFile = args[i + 1];
  if (args.size() >= 2) {
    gIn = args[args.size() - 2];
    gOut = args[args.size() - 1];
  }
  if (const char* log = std::getenv("FAKECODEC_LOG")) {
    std::string line;
    for (size_t i = 0; i < args.size(); ++i) line += (i ? " | " : "") + args[i];
    std::ofstream(log, std::ios::app) << line << "\n";
  }
  std::string script = "lame";
  if (!scriptFile.empty()) {
    script = ReadFile(scriptFile);
  } else if (!gIn.empty() && Exists(gIn + ".fake")) {
    script = ReadFile(gIn + ".fake");
  } else if (const char* env = std::getenv("FAKECODEC_SCRIPT"); env && *env) {
    script = ReadFile(env);
  }
  int r = RunScript(script);
  return r < 0 ? 0 : r;
}
