#pragma once

#include <atomic>
#include <cstdint>

namespace zedade {

// A number no other call in this process gives: it marks one state of a value that changes, so
// that what was worked out from that state can be kept until the value changes (two values never
// share a mark, even a value made anew in place of another).
inline uint64_t NextRevision() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

}  // namespace zedade
