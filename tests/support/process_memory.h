#pragma once
// This test process's memory in KiB, on both systems: the memory it has taken (address space on Linux, committed
// private memory on Windows) and its peak resident memory. Tests compare figures before and after some work.
#include <cstdint>
#include <string>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <fstream>
#endif

namespace klangbro::test {

#ifdef _WIN32
inline PROCESS_MEMORY_COUNTERS_EX process_counters() {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  ::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
  return counters;
}
inline std::uint64_t memory_taken_kib() { return process_counters().PrivateUsage / 1024; }
inline std::uint64_t peak_resident_kib() { return process_counters().PeakWorkingSetSize / 1024; }
#else
// A figure from /proc/self/status, in KiB.
inline std::uint64_t process_status_kib(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(key + ":")) return std::stoull(line.substr(key.size() + 1));
  }
  return 0;
}
inline std::uint64_t memory_taken_kib() { return process_status_kib("VmSize"); }
inline std::uint64_t peak_resident_kib() { return process_status_kib("VmHWM"); }
#endif

}  // namespace klangbro::test
