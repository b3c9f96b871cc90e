#pragma once

#include <atomic>
#include <functional>
#include <optional>

#include "platform/text.h"
#include "update/task_param.h"

namespace zedade {

namespace ui {
class UpdateDownloadWindow;
}

// The fixed name of the update program started from the desktop once downloaded.
Text UpdateFileName();

// What the update window works with: the program's task record and Download object, the size the
// downloader reported (written on its thread, read by the timer), and the announced address.
struct UpdateContext {
  TaskParam& taskParam;
  Download& download;
  std::atomic<double>& totalSize;
  const std::optional<Text>& updateAddress;
  const std::optional<Text>& announcedVersion;  // the announcement's latest version, as written there
  std::function<void()> attachSkin;
  std::function<void(int exitCode)> endProgram;  // from the downloader's thread too
  std::string desktopFolder;                     // where the update goes and is started from
  std::string updatePublicKey;                   // minisign's public key line; empty: no update is started
};

// The window's created handler: hands the update task to the Download object, with the check that
// the file is signed by the built-in key, and binds the one-second timer that shows the progress.
// Without a key, or with an address the downloader refuses, it tells the user at once and ends.
void OnUpdateDownloadWindowCreated(ui::UpdateDownloadWindow& window, UpdateContext& context);

// One tick of the window's timer.
void ShowUpdateProgress(ui::UpdateDownloadWindow& window, const Download& download, double totalSize);

// The update task's events, on the downloader's thread: 3 keeps the size; 4 waits, tells the user
// on the user-interface thread how the task ended, starts the file that the task wrote and
// verified (never another one), and ends this one.
int UpdateTaskCallback(const UpdateContext& context, int type, int64_t value);

// The check of a downloaded update, read through `fd`: its signature, fetched from the update
// address followed by ".minisig", must verify with the key (minisign's public key line) and be
// made for `version` (UTF-8), the announced one. Answers why not in the user's words (UTF-8), or
// empty.
std::string CheckUpdateSignature(const std::string& publicKey, const std::string& signatureAddress, int fd,
                                 const std::string& version);

}  // namespace zedade
