// Keeps the program's own threads and an idle-priority child apart on the CPUs.
//
// Linux counts a CPU that runs only idle-priority work as idle, and a thread that wakes goes
// to an idle CPU near the one that woke it: each wake of the window's thread, the runner's
// worker or the painter's helper threads lands on the codec's CPU and preempts the codec there.
// While a partition lives, every thread of the process keeps to half of the CPUs (the one the
// calling thread runs on among them) and ChildCpus names the others, for the children to run on.
#pragma once

#include <sched.h>

#include <vector>

class TCpuPartition {
 public:
  // With fewer than two CPUs to use (or where the masks cannot be read or set) nothing is
  // changed and ChildCpus is empty.
  TCpuPartition();
  // Every thread of the process gets back the CPUs the process had before.
  ~TCpuPartition();
  TCpuPartition(const TCpuPartition&) = delete;
  TCpuPartition& operator=(const TCpuPartition&) = delete;

  // The CPUs for a child: those the process had, less those its threads keep to.
  const std::vector<int>& ChildCpus() const { return FChildCpus; }

 private:
  cpu_set_t FBefore{};
  bool FNarrowed = false;
  std::vector<int> FChildCpus;
};
