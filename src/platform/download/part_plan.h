#pragma once

#include <cstdint>
#include <vector>

namespace zedade::download {

// Bytes [begin, end) of the file.
struct ByteRange {
  int64_t begin = 0;
  int64_t end = 0;
  bool operator==(const ByteRange&) const = default;
};

// At most this many connections, whatever a task asks for.
inline constexpr int kMaxConnections = 32;

// Splits a file of `size` bytes into consecutive parts, one per connection: as many as asked for
// (at most kMaxConnections) but none under minPartBytes, so a small file stays on one
// connection. Sizes differ by at most one byte, the first parts taking the remainder. An empty
// file is one empty part.
std::vector<ByteRange> PlanParts(int64_t size, int connections, int64_t minPartBytes);

// The pause before the given retry (1-based) of a part: base, 2×base, 4×base, ...
int RetryPauseMs(int retry, int baseMs);

}  // namespace zedade::download
