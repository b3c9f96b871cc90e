#include "update/update_download.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <chrono>
#include <thread>

#include "platform/http_client.h"
#include "platform/message_box.h"
#include "platform/qt_text.h"
#include "platform/shell.h"
#include "platform/timer.h"
#include "platform/ui_thread.h"
#include "platform/url.h"
#include "ui/update_download_window.h"
#include "update/progress_text.h"
#include "update/update_outcome.h"
#include "update/update_signature.h"
#include "update/version.h"

namespace zedade {

Text UpdateFileName() { return Gbk("Rizavud1.1版.exe"); }

namespace {

// Tells the user why no update is coming and ends the program, once the window's loop runs.
void EndWithMessage(ui::UpdateDownloadWindow& window, UpdateContext& context, Text message) {
  QTimer::singleShot(0, &window, [&context, message = std::move(message)] {
    ShowMessageBox(message, mb::kOk);
    context.endProgram(0);
  });
}

// The address as the downloader sends it, followed by ".minisig".
std::string SignatureAddress(const Text& address) {
  std::string utf8 = Utf8(address);
  if (utf8.empty()) utf8 = address;
  return url::Encoded(utf8, url::Fragment::Keep) + ".minisig";
}

}  // namespace

std::string CheckUpdateSignature(const std::string& publicKey, const std::string& signatureAddress, int fd,
                                 const std::string& version) {
  // A ".minisig" file is four short lines; a server that sends more is not sending one.
  constexpr std::size_t kSignatureBodyLimit = 4096;
  const std::optional<update_signature::PublicKey> key = update_signature::ParsePublicKey(publicKey);
  if (!key) return "程序内置的签名密钥无效";
  const HttpResult fetched = FetchHttpUpTo(Text(signatureAddress), kSignatureBodyLimit);
  if (fetched.cutAtLimit) return "签名文件过大，不是签名";
  if (fetched.outcome != HttpResult::Outcome::Complete || fetched.status != 200) return "没有找到更新文件的签名";
  using update_signature::Check;
  const update_signature::Verdict verdict =
      update_signature::VerifyFile(*key, std::string_view(fetched.body.data(), fetched.body.size()), fd, version);
  switch (verdict.check) {
    case Check::Valid: return {};
    case Check::Malformed: return "签名格式不对";
    case Check::LegacyAlgorithm: return "签名使用了不再接受的旧格式";
    case Check::OtherKey: return "签名不是用本程序的密钥做的";
    case Check::FileMismatch: return "签名与文件不符";
    case Check::CommentForged: return "签名中的版本说明被改动过";
    case Check::NotAnUpdate: return "签名不属于任何更新版本";
    case Check::OtherVersion: return "签名属于另一个版本（" + verdict.signedVersion + "），不是公告的 " + version;
    case Check::Unreadable: return "无法读取下载的文件";
  }
  return "签名与文件不符";
}

void OnUpdateDownloadWindowCreated(ui::UpdateDownloadWindow& window, UpdateContext& context) {
  SetUpdateTask(context.taskParam, context.updateAddress.value_or(Text()), Gbk(context.desktopFolder),
                [&context](int type, int, int64_t value, int64_t, Download*) {
                  return UpdateTaskCallback(context, type, value);
                });
  bool started = false;
  if (!context.updatePublicKey.empty()) {
    const Text announced(AnnouncedVersionText(context.announcedVersion.value_or(Text())));
    std::string version = Utf8(announced);
    if (version.empty()) version = announced;
    SetTaskFileCheck(
        context.download,
        [key = context.updatePublicKey, address = SignatureAddress(context.taskParam.Url),
         version = std::move(version)](int fd) { return CheckUpdateSignature(key, address, fd, version); });
    started = AddTask(context.download, context.taskParam);
  }
  if (context.attachSkin) context.attachSkin();
  QObject::connect(window.progressTimer(), &Timer::tick, &window,
                   [&window, &context] { ShowUpdateProgress(window, context.download, context.totalSize.load()); });
  if (context.updatePublicKey.empty()) {
    EndWithMessage(window, context, NoUpdateKeyMessage());
  } else if (!started) {
    EndWithMessage(window, context, RefusedAddressMessage());
  }
}

void ShowUpdateProgress(ui::UpdateDownloadWindow& window, const Download& download, double totalSize) {
  const ProgressTexts progress = ProgressOfTick(totalSize, [&download] { return GetDoneLength(download); });
  window.percentLabel()->setText(ToQString(progress.percent));
  window.progressBar()->setValue(progress.barPosition);
  window.doneLabel()->setText(ToQString(progress.done));
  window.totalLabel()->setText(ToQString(progress.total));
}

int UpdateTaskCallback(const UpdateContext& context, int type, int64_t value) {
  using namespace std::chrono_literals;
  if (type == download_event::kSizeKnown) {
    context.totalSize.store(static_cast<double>(value));
  } else if (type == download_event::kTaskEnded) {
    std::this_thread::sleep_for(2000ms);
    // Only the file this task wrote and verified is started; a failure says why and starts nothing.
    const std::optional<DownloadResult> result = GetTaskResult(context.download);
    const bool complete = result && result->complete && !result->path.empty();
    const Text message = complete ? CompletionMessage() : FailureMessage(result.value_or(DownloadResult{}));
    RunOnUiThreadBlocking([&message] { ShowMessageBox(message, mb::kOk); });
    if (complete) StartProgram(result->path);
    std::this_thread::sleep_for(3000ms);
    context.endProgram(0);
  }
  return 0;
}

}  // namespace zedade
