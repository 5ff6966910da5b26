// A child process for the runner's tests. Runs its arguments as actions, in order:
//   out:TEXT / err:TEXT   write TEXT (C escapes \n \t \\ \xHH) to standard output / error
//   outbytes:N / errbytes:N  write N bytes of the pattern byte(i) = i % 251, as fast as it can
//   mixbytes:N            N pattern bytes to standard output and N to standard error, alternating
//                         4 KiB blocks
//   slowbytes:N           N pattern bytes to standard output in 4 KiB writes
//   lines:N               N numbered lines to standard error, one write each, 2 ms apart (as a
//                         codec prints its progress)
//   sleep:MS              sleep
//   waitfile:PATH         wait until the file exists
//   readin                read standard input to its end, then write "eof" to standard output
//   fds                   write the open descriptors, one per line, to standard output
//   argv                  write the arguments, one per line, to standard output
//   cwd                   write the working folder to standard output
//   env:NAME              write the variable's value (or "<unset>") to standard output
//   exit:N                exit with code N
//   raise:SIG             die by the signal (default disposition, no core file)
// Without an exit action it exits with 0.
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      _exit(100);
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void WriteText(int fd, const std::string& s) { WriteAll(fd, s.data(), s.size()); }

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    if (c == 'n')
      out += '\n';
    else if (c == 'r')
      out += '\r';
    else if (c == 't')
      out += '\t';
    else if (c == '0')
      out += '\0';
    else if (c == 'x' && i + 2 < s.size()) {
      out += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else
      out += c;
  }
  return out;
}

void WritePattern(int fd, size_t total, size_t block) {
  std::vector<char> buf(block);
  size_t offset = 0;
  while (offset < total) {
    const size_t n = std::min(block, total - offset);
    for (size_t i = 0; i < n; ++i) buf[i] = static_cast<char>((offset + i) % 251);
    WriteAll(fd, buf.data(), n);
    offset += n;
  }
}

void WriteMixed(size_t total) {
  const size_t block = 4096;
  std::vector<char> buf(block);
  for (size_t offset = 0; offset < total; offset += block) {
    const size_t n = std::min(block, total - offset);
    for (size_t i = 0; i < n; ++i) buf[i] = static_cast<char>((offset + i) % 251);
    WriteAll(STDOUT_FILENO, buf.data(), n);
    WriteAll(STDERR_FILENO, buf.data(), n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    const size_t colon = arg.find(':');
    const std::string cmd = arg.substr(0, colon);
    const std::string val = colon == std::string::npos ? "" : arg.substr(colon + 1);
    if (cmd == "out") {
      WriteText(STDOUT_FILENO, Unescape(val));
    } else if (cmd == "err") {
      WriteText(STDERR_FILENO, Unescape(val));
    } else if (cmd == "outbytes") {
      WritePattern(STDOUT_FILENO, std::strtoull(val.c_str(), nullptr, 10), 1 << 16);
    } else if (cmd == "errbytes") {
      WritePattern(STDERR_FILENO, std::strtoull(val.c_str(), nullptr, 10), 1 << 16);
    } else if (cmd == "mixbytes") {
      WriteMixed(std::strtoull(val.c_str(), nullptr, 10));
    } else if (cmd == "slowbytes") {
      WritePattern(STDOUT_FILENO, std::strtoull(val.c_str(), nullptr, 10), 4096);
    } else if (cmd == "lines") {
      const long n = std::atol(val.c_str());
      for (long i = 0; i < n; ++i) {
        WriteText(STDERR_FILENO, "line " + std::to_string(i) + "\n");
        usleep(2000);
      }
    } else if (cmd == "sleep") {
      const long ms = std::atol(val.c_str());
      timespec t{ms / 1000, (ms % 1000) * 1000000L};
      while (nanosleep(&t, &t) < 0 && errno == EINTR) {
      }
    } else if (cmd == "waitfile") {
      while (access(val.c_str(), F_OK) != 0) usleep(1000);
    } else if (cmd == "readin") {
      char buf[4096];
      for (;;) {
        const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        break;
      }
      WriteText(STDOUT_FILENO, "eof\n");
    } else if (cmd == "fds") {
      DIR* d = opendir("/proc/self/fd");
      if (!d) return 101;
      std::string list;
      while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        if (std::atoi(e->d_name) == dirfd(d)) continue;
        list += std::string(e->d_name) + "\n";
      }
      closedir(d);
      WriteText(STDOUT_FILENO, list);
    } else if (cmd == "argv") {
      std::string list;
      for (int i = 0; i < argc; ++i) list += std::string(argv[i]) + "\n";
      WriteText(STDOUT_FILENO, list);
    } else if (cmd == "cwd") {
      char buf[4096];
      if (!getcwd(buf, sizeof buf)) return 102;
      WriteText(STDOUT_FILENO, std::string(buf) + "\n");
    } else if (cmd == "env") {
      const char* v = std::getenv(val.c_str());
      WriteText(STDOUT_FILENO, std::string(v ? v : "<unset>") + "\n");
    } else if (cmd == "exit") {
      return std::atoi(val.c_str());
    } else if (cmd == "raise") {
      const int sig = std::atoi(val.c_str());
      rlimit none{0, 0};
      setrlimit(RLIMIT_CORE, &none);
      signal(sig, SIG_DFL);
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, sig);
      sigprocmask(SIG_UNBLOCK, &set, nullptr);
      raise(sig);
      return 103;
    } else {
      std::fprintf(stderr, "childhelper: unknown action %s\n", arg.c_str());
      return 104;
    }
  }
  return 0;
}
