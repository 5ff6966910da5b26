#include "platform/CpuPartition.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

// Gives every thread of the process the mask. Threads that end meanwhile are passed over.
void SetEveryThread(const cpu_set_t& mask) {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) {
    sched_setaffinity(0, sizeof mask, &mask);
    return;
  }
  while (const dirent* e = readdir(tasks)) {
    const pid_t tid = static_cast<pid_t>(std::atoi(e->d_name));
    if (tid > 0) sched_setaffinity(tid, sizeof mask, &mask);
  }
  closedir(tasks);
}

}  // namespace

TCpuPartition::TCpuPartition() {
  if (sched_getaffinity(0, sizeof FBefore, &FBefore) != 0 || CPU_COUNT(&FBefore) < 2) return;
  const int own = sched_getcpu();
  if (own < 0 || !CPU_ISSET(own, &FBefore)) return;
  // Half of the CPUs for our threads, the calling thread's own among them, and the other half
  // for the children: either side can still move away from a CPU that other programs keep busy.
  std::vector<int> all;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &FBefore)) all.push_back(cpu);
  cpu_set_t ours;
  CPU_ZERO(&ours);
  CPU_SET(own, &ours);
  for (size_t i = 0, kept = 1; i < all.size() && kept < all.size() / 2; ++i)
    if (all[i] != own) CPU_SET(all[i], &ours), ++kept;
  SetEveryThread(ours);
  FNarrowed = true;
  for (const int cpu : all)
    if (!CPU_ISSET(cpu, &ours)) FChildCpus.push_back(cpu);
}

TCpuPartition::~TCpuPartition() {
  // Threads started meanwhile were born with the narrow mask: they get the old one too.
  if (FNarrowed) SetEveryThread(FBefore);
}
