// Stands in for the codec in bench_batch and runs the real one: it appends the monotonic
// clock in nanoseconds to $STAMPCODEC_FILE when it starts and again once its codec
// ($STAMPCODEC_CODEC, given this program's arguments) has ended, and ends with the codec's
// status. The time from one run's second stamp to the next run's first is what the caller
// spends between two codecs; this program's own exit and start are in it, the same on both
// sides of a comparison. Kept small and linked statically, so that share stays small.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

void Stamp(int fd) {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  char line[32];
  const int n = std::snprintf(line, sizeof line, "%lld\n",
                              static_cast<long long>(t.tv_sec) * 1000000000 + t.tv_nsec);
  if (n > 0 && write(fd, line, static_cast<size_t>(n)) != n) std::perror("stampcodec: write");
}

}  // namespace

int main(int argc, char** argv) {
  const char* file = std::getenv("STAMPCODEC_FILE");
  const char* codec = std::getenv("STAMPCODEC_CODEC");
  if (!file || !codec || argc < 1) {
    std::fprintf(stderr, "stampcodec: set STAMPCODEC_FILE and STAMPCODEC_CODEC\n");
    return 127;
  }
  const int fd = open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return 127;
  Stamp(fd);
  argv[0] = const_cast<char*>(codec);
  pid_t pid = 0;
  if (const int err = posix_spawn(&pid, codec, nullptr, nullptr, argv, environ); err != 0) {
    std::fprintf(stderr, "stampcodec: %s: %s\n", codec, std::strerror(err));
    return 127;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  Stamp(fd);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
