#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "playback/line_verdict.h"

namespace zedade {

// What a browser says while a play moves along its lines (UTF-8): the line that failed and why,
// the line tried next and its place in the row, e.g.
// "线路「快线」打不开（连接被拒绝），换到「模板线路」（2/5）" or "线路「快线」没有视频，换到「模板线路」（3/5）".
// `position` counts from 1. The names stand isolated and their control characters shown (ShownName).
std::string SwitchingText(std::string_view failedLine, const LineVerdict& why, std::string_view nextLine,
                          size_t position, size_t count);
// Once a line plays: "正在播放：模板线路".
std::string PlayingText(std::string_view line);
// When every line of the row failed.
inline constexpr char kAllLinesFailedText[] = "所有线路都没有播放出视频";
// A line's time to its first media request as the line menu shows it, in tenths of a second:
// "1.4 秒".
std::string MediaTimeText(std::chrono::milliseconds time);

}  // namespace zedade
