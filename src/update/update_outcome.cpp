#include "update/update_outcome.h"

#include <string>

#include "update/progress_text.h"

namespace zedade {
namespace {

// Why, in the user's words (UTF-8).
std::string PlainReason(const DownloadResult& result) {
  switch (result.failure) {
    case DownloadFailure::Unreachable: return "无法连接到更新服务器";
    case DownloadFailure::Dropped: return "连接中断";
    case DownloadFailure::Stalled: return "服务器长时间没有响应或速度过慢";
    case DownloadFailure::ServerStatus:
      return result.status == 404 ? "服务器上没有找到更新文件"
                                  : "服务器拒绝了请求（状态 " + std::to_string(result.status) + "）";
    case DownloadFailure::ServerChanged: return "服务器上的更新文件在下载过程中发生了变化";
    case DownloadFailure::RedirectRefused: return "更新地址被重定向到不允许的地址";
    case DownloadFailure::TooManyRedirects: return "更新地址重定向次数过多";
    case DownloadFailure::NoSpace: return "桌面所在的磁盘空间不足";
    case DownloadFailure::Disk: return "无法在桌面上保存文件";
    case DownloadFailure::Stopped: return "下载已停止";
    case DownloadFailure::NotVerified:
    case DownloadFailure::None: break;
  }
  return "下载没有完成";
}

}  // namespace

Text CompletionMessage() { return Gbk("下载完成,请删除旧版本，自动更新在桌面"); }

Text MessageSizeText(int64_t bytes) {
  const double value = static_cast<double>(bytes);
  if (bytes < 1024 * 1024) return RealText(RoundHalfAway(value / 1024, 1)) + "KB";
  return RealText(RoundHalfAway(value / (1024 * 1024), 1)) + "MB";
}

Text FailureMessage(const DownloadResult& result) {
  if (result.failure == DownloadFailure::NotVerified) {
    return Gbk("更新文件没有通过验证（" + result.error + "），已删除，没有启动。请稍后重试");
  }
  Text amount = Gbk("（已下载 ") + MessageSizeText(result.bytes);
  if (result.size >= 0) amount += " / " + MessageSizeText(result.size);
  amount += Gbk("）");
  return Gbk("更新下载失败：" + PlainReason(result)) + amount + Gbk("，请稍后重试");
}

Text RefusedAddressMessage() { return Gbk("更新下载失败：公告中的更新地址无法下载，请稍后重试"); }

Text NoUpdateKeyMessage() {
  return Gbk("此版本没有内置更新签名密钥，无法确认更新文件的来源，因此不下载也不启动更新。请到官方网站下载新版本");
}

}  // namespace zedade
