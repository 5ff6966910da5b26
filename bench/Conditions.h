// The machines users have: a run held to few CPUs (as under a user's taskset), one of them
// busy with another program's normal-priority work. Set before any thread or child starts,
// so that every thread and child of the benchmark, and the loop it compares against,
// inherits it.
#pragma once

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

struct TBenchConditions {
  std::vector<int> Cpus;  // the CPUs the run is held to; empty: those it was given
  pid_t Busy = 0;         // the busy loop, on Cpus.front()

  // From the words "busy" (two CPUs, a busy loop on one) and "onecpu" among argv[first..].
  // False when the run cannot be held so.
  bool Set(int argc, char** argv, int first) {
    const auto has = [&](const char* w) {
      return std::find(argv + std::min(argc, first), argv + argc, std::string(w)) != argv + argc;
    };
    const int count = has("busy") ? 2 : has("onecpu") ? 1 : 0;
    if (count == 0) return true;
    if (!KeepToCpus(count)) {
      std::fprintf(stderr, "cannot hold the run to %d CPU(s)\n", count);
      return false;
    }
    if (has("busy")) Busy = StartBusyLoop(Cpus.front());
    std::printf("held to CPU%s", Cpus.size() > 1 ? "s" : "");
    for (const int cpu : Cpus) std::printf(" %d", cpu);
    if (Busy) std::printf(", a normal-priority busy loop on CPU %d", Cpus.front());
    std::printf("\n");
    return true;
  }
  ~TBenchConditions() {
    if (Busy > 0) kill(Busy, SIGKILL);
  }

 private:
  bool KeepToCpus(int count) {
    cpu_set_t own, set;
    if (sched_getaffinity(0, sizeof own, &own) != 0) return false;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < CPU_SETSIZE && static_cast<int>(Cpus.size()) < count; ++cpu)
      if (CPU_ISSET(cpu, &own)) {
        CPU_SET(cpu, &set);
        Cpus.push_back(cpu);
      }
    return static_cast<int>(Cpus.size()) == count && sched_setaffinity(0, sizeof set, &set) == 0;
  }
  // Ends with the benchmark, however it ends.
  static pid_t StartBusyLoop(int cpu) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    sched_setaffinity(0, sizeof one, &one);
    volatile unsigned long n = 0;
    for (;;) n = n + 1;
  }
};
