/*
 * Resolves the configured player to a program, and when MayHandOver allows the stream's URL,
 * starts it detached with the stream's argument list; if nothing could be started it shows a
 * message box naming the trouble.
 */
#include "playback/player_launch.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <optional>

#include "platform/message_box.h"
#include "platform/text.h"
#include "playback/external_player.h"

namespace zedade {
namespace {

struct FoundPlayer {
  QString program;  // empty when none can be run
  PlayerTrouble trouble = PlayerTrouble::Missing;
};

FoundPlayer findPlayer(const std::string& player) {
  const QString name = QString::fromStdString(player);
  // A slash means a path: a missing file keeps the default Missing trouble, and an existing file
  // that is not a runnable regular file gives NotRunnable.
  if (name.contains(u'/')) {
    const QFileInfo file(name);
    if (!file.exists()) return {};
    if (!file.isFile() || !file.isExecutable()) return {QString(), PlayerTrouble::NotRunnable};
    return {file.absoluteFilePath()};
  }
  // A bare name is searched on PATH; an empty result leaves the trouble at Missing.
  return {QStandardPaths::findExecutable(name)};
}

}  // namespace

bool StartExternalPlayer(const std::string& player, const MediaStream& stream) {
  if (!MayHandOver(stream.url)) return false;
  const FoundPlayer found = findPlayer(player);
  QStringList arguments;
  for (const std::string& argument : ExternalPlayerArguments(stream)) arguments << QString::fromStdString(argument);
  std::optional<PlayerTrouble> trouble;
  if (found.program.isEmpty()) {
    trouble = found.trouble;
  } else if (!QProcess::startDetached(found.program, arguments)) {
    // Found and executable, yet the system would not run it: no program it knows how to start.
    trouble = PlayerTrouble::NotRunnable;
  }
  if (trouble) {
    ShowMessageBox(Gbk(PlayerTroubleText(player, *trouble)), mb::kOk, Gbk("外部播放器"));
    return false;
  }
  return true;
}

}  // namespace zedade
