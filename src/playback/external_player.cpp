/*
 * Builds the external player's arguments from a stream, and the UTF-8 message shown when the
 * player cannot start.
 */
#include "playback/external_player.h"

namespace zedade {

std::vector<std::string> ExternalPlayerArguments(const MediaStream& stream) {
  return {"--referrer=" + stream.page, "--user-agent=" + stream.userAgent, "--force-window=immediate", "--",
          stream.url};
}

std::string PlayerTroubleText(std::string_view player, PlayerTrouble trouble) {
  const std::string name(player);
  // An unrunnable program gets the same advice whatever its name.
  if (trouble == PlayerTrouble::NotRunnable) {
    return "无法启动外部播放器 “" + name +
           "”：不能运行这个程序。\n\n"
           "请确认它是可以运行的程序（chmod +x），或在配置文件 zedade.conf 中用 external_player 指定另一个播放器。";
  }
  std::string text = "无法启动外部播放器 “" + name + "”：找不到这个程序。\n\n";
  // mpv, by name or by a path ending in "/mpv", gets only the install command. Any other player is
  // also pointed to the configuration file.
  if (name == "mpv" || name.ends_with("/mpv")) {
    text += "请先安装 mpv：\n    sudo apt install mpv";
  } else {
    text +=
        "请安装它，或在配置文件 zedade.conf 中用 external_player 指定另一个播放器（默认 mpv：sudo apt install mpv）。";
  }
  return text;
}

}  // namespace zedade
