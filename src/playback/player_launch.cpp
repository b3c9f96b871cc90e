#include "playback/player_launch.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "platform/message_box.h"
#include "platform/text.h"
#include "playback/external_player.h"

namespace zedade {
namespace {

QString findPlayer(const std::string& player) {
  const QString name = QString::fromStdString(player);
  if (name.contains(u'/')) {
    const QFileInfo file(name);
    return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
  }
  return QStandardPaths::findExecutable(name);
}

}  // namespace

bool StartExternalPlayer(const std::string& player, const MediaStream& stream) {
  if (!MayHandOver(stream.url)) return false;
  const QString program = findPlayer(player);
  QStringList arguments;
  for (const std::string& argument : ExternalPlayerArguments(stream)) arguments << QString::fromStdString(argument);
  if (program.isEmpty() || !QProcess::startDetached(program, arguments)) {
    ShowMessageBox(Gbk(MissingPlayerText(player)), mb::kOk, Gbk("外部播放器"));
    return false;
  }
  return true;
}

}  // namespace zedade
