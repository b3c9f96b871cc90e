/*
 * Builds the UTF-8 status texts for switching lines and for playing, and the media-time label;
 * every line name passes through ShownName.
 */
#include "playback/switching_text.h"

#include <algorithm>

#include "platform/shown_name.h"

namespace zedade {

std::string SwitchingText(std::string_view failedLine, const LineVerdict& why, std::string_view nextLine,
                          size_t position, size_t count) {
  const std::string failure =
      why.kind == LineVerdictKind::CannotOpen ? "打不开（" + LoadFailureText(why) + "）" : std::string("没有视频");
  return "线路「" + ShownName(failedLine) + "」" + failure + "，换到「" + ShownName(nextLine) + "」（" +
         std::to_string(position) + "/" + std::to_string(count) + "）";
}

std::string PlayingText(std::string_view line) { return "正在播放：" + ShownName(line); }

std::string MediaTimeText(std::chrono::milliseconds time) {
  // Rounds to the nearest tenth and treats negative times as zero: 1449 ms gives (1449+50)/100 =
  // 14 tenths, "1.4 秒"; 1450 ms gives 15, "1.5 秒"; -300 ms gives "0.0 秒".
  const long long tenths = (std::max<long long>(time.count(), 0) + 50) / 100;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " 秒";
}

}  // namespace zedade
