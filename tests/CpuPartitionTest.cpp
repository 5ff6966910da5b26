// The partition of the CPUs between the program's threads and its children.
#include "platform/CpuPartition.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <thread>
#include <vector>

namespace {

using testsupport::AllowedCpus;

// The CPUs of every thread of the process, by thread id.
std::map<pid_t, std::vector<int>> EveryThread() {
  std::map<pid_t, std::vector<int>> all;
  // Every entry name under /proc/self/task is a thread id. "." and ".." parse as 0 and are
  // skipped. If the directory cannot be opened, the map is empty.
  DIR* tasks = opendir("/proc/self/task");
  while (const dirent* e = tasks ? readdir(tasks) : nullptr)
    if (const pid_t tid = std::atoi(e->d_name); tid > 0) all[tid] = AllowedCpus(tid);
  if (tasks) closedir(tasks);
  return all;
}

// A thread that runs until told to end, started before or inside the partition.
struct Sleeper {
  std::atomic<bool> stop{false};
  // stop is declared first, so it is initialised before the thread starts reading it. The
  // destructor sets stop and then joins.
  std::thread thread{[this] {
    while (!stop) usleep(1000);
  }};
  ~Sleeper() {
    stop = true;
    thread.join();
  }
};

TEST(CpuPartition, ThreadsKeepToHalfTheCpusAndChildrenGetTheOthersUntilItEnds) {
  const std::vector<int> before = AllowedCpus(0);
  if (before.size() < 2) GTEST_SKIP() << "one CPU only: there is nothing to share out";
  // earlier exists before the partition and later is started inside it. EveryThread checks both,
  // so the partition must reach existing threads and new threads must inherit it.
  Sleeper earlier;
  {
    const TCpuPartition partition;
    Sleeper later;
    const std::vector<int> ours = AllowedCpus(0);
    // With 4 CPUs, the threads keep 2 of them. The CPU now running must be one of those 2, and
    // ChildCpus holds the remaining CPUs in the order of before.
    EXPECT_EQ(ours.size(), before.size() / 2);
    EXPECT_NE(std::find(ours.begin(), ours.end(), sched_getcpu()), ours.end());
    for (const auto& [tid, cpus] : EveryThread()) EXPECT_EQ(cpus, ours) << "thread " << tid;
    std::vector<int> expected;
    for (const int cpu : before)
      if (std::find(ours.begin(), ours.end(), cpu) == ours.end()) expected.push_back(cpu);
    EXPECT_EQ(partition.ChildCpus(), expected);
  }
  for (const auto& [tid, cpus] : EveryThread()) EXPECT_EQ(cpus, before) << "thread " << tid;
}

TEST(CpuPartition, OneCpuIsLeftAsItIs) {
  const std::vector<int> before = AllowedCpus(0);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(before.front(), &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  {
    const TCpuPartition partition;
    EXPECT_TRUE(partition.ChildCpus().empty());
    EXPECT_EQ(AllowedCpus(0), std::vector<int>{before.front()});
  }
  EXPECT_EQ(AllowedCpus(0), std::vector<int>{before.front()});
  cpu_set_t all;
  CPU_ZERO(&all);
  for (const int cpu : before) CPU_SET(cpu, &all);
  sched_setaffinity(0, sizeof all, &all);
}

}  // namespace
