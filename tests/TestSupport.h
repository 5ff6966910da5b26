// Small helpers the tests share: whole-file reads and writes, event pumping, CPU masks.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>

namespace testsupport {

inline std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The CPUs a thread or process may run on (0: the calling thread), in order; empty when the
// mask cannot be read.
inline std::vector<int> AllowedCpus(pid_t tid) {
  cpu_set_t set;
  std::vector<int> cpus;
  if (sched_getaffinity(tid, sizeof set, &set) == 0)
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  return cpus;
}

// Handles events for the given time.
// `size` bytes that start as a WAV file does ("RIFF", a length, "WAVE") when there is room,
// filled with 'W': what the encoder accepts as a source.
inline std::string WaveBytes(size_t size) {
  std::string bytes(size, 'W');
  if (size >= 12) bytes.replace(0, 12, std::string("RIFF\0\0\0\0WAVE", 12));
  return bytes;
}

inline void PumpFor(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Pumps events until pred holds or the time is up; whether it holds.
inline bool PumpUntil(const std::function<bool()>& pred, int ms) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace testsupport
