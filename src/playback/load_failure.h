#pragma once

#include "playback/line_verdict.h"

class QWebEngineLoadingInfo;

namespace zedade {

// The verdict of a page whose load failed, from the engine's report of it; `blocked` when the
// request filter stopped it (BlockedPageLoad), which the engine's error does not tell.
LineVerdict FailedLoadVerdict(const QWebEngineLoadingInfo& info, bool blocked);

}  // namespace zedade
