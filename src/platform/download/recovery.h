#pragma once

#include <cstdint>

namespace zedade::download {

// What became of one try of a part whose connection broke off or stalled.
struct BrokenTry {
  bool fileKnown = false;    // the task's first answer has been taken (size, name, parts)
  bool ranges = false;       // the server serves byte ranges of the file
  bool startedOver = false;  // the task has started over once already
  int tries = 1;             // tries of this part in a row, the broken one included
  int64_t stored = 0;        // bytes the broken try stored
};

struct RecoveryRules {
  int maxTries = 5;
  int retryPauseMs = 1000;
  // A try that stored at least this much is no sign of a failing server.
  int64_t freshTriesBytes = 1024 * 1024;
};

enum class Recovery {
  AskAgain,   // the part again from its first byte not stored (or the first request again)
  StartOver,  // the whole file again on one connection: stored bytes cannot be continued
  GiveUp,
};

struct RecoveryStep {
  Recovery what = Recovery::GiveUp;
  int tries = 0;    // for AskAgain: the count of the next try
  int pauseMs = 0;  // for AskAgain: wait this long first
};

// The next step after a broken try: ask again with growing pauses while tries are left (at once,
// counting afresh, after a try that brought a good share of bytes); start over once when the
// stored bytes cannot be continued; give up otherwise.
RecoveryStep RecoverFrom(const BrokenTry& broken, const RecoveryRules& rules);

}  // namespace zedade::download
