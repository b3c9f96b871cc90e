#include "platform/download/recovery.h"

#include <algorithm>

#include "platform/download/part_plan.h"

namespace zedade::download {

RecoveryStep RecoverFrom(const BrokenTry& broken, const RecoveryRules& rules) {
  // Without ranges the stored bytes cannot be continued: the whole file once more.
  if (broken.fileKnown && !broken.ranges) {
    return {broken.startedOver ? Recovery::GiveUp : Recovery::StartOver, 0, 0};
  }
  if (broken.stored >= rules.freshTriesBytes) return {Recovery::AskAgain, 1, 0};
  if (broken.tries >= std::max(1, rules.maxTries)) return {Recovery::GiveUp, 0, 0};
  return {Recovery::AskAgain, broken.tries + 1, RetryPauseMs(broken.tries, rules.retryPauseMs)};
}

}  // namespace zedade::download
