#pragma once

#include <fstream>
#include <string>

namespace zedade::testing {

// ThreadSanitizer keeps shadow memory beside every byte the program touches, and it counts in the
// resident figures: under it a bound on the program's own growth cannot be checked.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kResidentMemoryIncludesShadow = true;
#else
inline constexpr bool kResidentMemoryIncludesShadow = false;
#endif

// AddressSanitizer holds freed blocks in a quarantine (256 MiB by default) before it reuses them:
// under it, memory that the program frees and allocates again over and over stays resident.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kFreedMemoryStaysResident = true;
#else
inline constexpr bool kFreedMemoryStaysResident = false;
#endif

// The process's resident memory from its own /proc figures, in KiB: "VmRSS" now, "VmHWM" the peak
// since the start or the last ResetPeakResidentMemory(). -1 when the figure cannot be read.
inline long ResidentMemoryKib(const std::string& figure = "VmRSS") {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(figure + ":", 0) == 0) return std::stol(line.substr(figure.size() + 1));
  }
  return -1;
}

inline long PeakResidentMemoryKib() { return ResidentMemoryKib("VmHWM"); }

// Sets the peak back to the present figure, so that the next peak belongs to what runs after.
inline bool ResetPeakResidentMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

}  // namespace zedade::testing
