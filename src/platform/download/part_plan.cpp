#include "platform/download/part_plan.h"

#include <algorithm>

namespace zedade::download {

std::vector<ByteRange> PlanParts(int64_t size, int connections, int64_t minPartBytes) {
  if (size <= 0) return {ByteRange{0, 0}};
  const int64_t wanted = std::clamp(connections, 1, kMaxConnections);
  const int64_t parts = std::clamp<int64_t>(size / std::max<int64_t>(1, minPartBytes), 1, wanted);
  const int64_t base = size / parts;
  const int64_t extra = size % parts;
  auto boundary = [&](int64_t i) { return base * i + std::min(i, extra); };
  std::vector<ByteRange> ranges;
  ranges.reserve(static_cast<size_t>(parts));
  for (int64_t i = 0; i < parts; ++i) ranges.push_back({boundary(i), boundary(i + 1)});
  return ranges;
}

int RetryPauseMs(int retry, int baseMs) {
  const int shift = std::clamp(retry - 1, 0, 16);
  return static_cast<int>(std::min<int64_t>(static_cast<int64_t>(std::max(0, baseMs)) << shift, 600'000));
}

}  // namespace zedade::download
