#pragma once

#include <cstdint>

#include "platform/download/downloader.h"
#include "platform/text.h"

// What the user is told when the update task ends, in GBK.
namespace zedade {

// "下载完成,请删除旧版本，自动更新在桌面": the update was downloaded, verified and is started.
Text CompletionMessage();

// The update could not be downloaded (or was refused after downloading): the reason in plain
// words and how much arrived, e.g. "更新下载失败：连接中断（已下载 1.5MB / 3MB），请稍后重试".
Text FailureMessage(const DownloadResult& result);

// The announced address is one the downloader cannot fetch.
Text RefusedAddressMessage();

// The build names no signing key, so no downloaded update could be trusted.
Text NoUpdateKeyMessage();

// A size for the messages: "512KB", "1.5MB" (one decimal, halves away from zero).
Text MessageSizeText(int64_t bytes);

}  // namespace zedade
