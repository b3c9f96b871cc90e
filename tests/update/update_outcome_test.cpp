#include "update/update_outcome.h"

#include <gtest/gtest.h>

namespace zedade {
namespace {

TEST(UpdateOutcomeTest, SizesInTheMessages) {
  struct Case {
    int64_t bytes;
    const char* expected;
  };
  const Case cases[] = {{0, "0KB"},           {1536, "1.5KB"},
                        {1048575, "1024KB"},  {1048576, "1MB"},
                        {1572864, "1.5MB"},   {3 * 1048576 + 52429, "3.1MB"},
                        {3 * 1048576, "3MB"}, {int64_t{5} << 30, "5120MB"}};
  for (const Case& c : cases) EXPECT_EQ(MessageSizeText(c.bytes), c.expected) << c.bytes;
}

TEST(UpdateOutcomeTest, FailureSaysWhyInPlainWordsAndHowMuchArrived) {
  auto result = [](DownloadFailure failure, int64_t bytes, int64_t size, long status = 0, std::string error = "") {
    DownloadResult r;
    r.failure = failure;
    r.bytes = bytes;
    r.size = size;
    r.status = status;
    r.error = std::move(error);
    return r;
  };
  struct Case {
    const char* name;
    DownloadResult result;
    const char* expected;  // UTF-8
  };
  const Case cases[] = {
      {"Dropped", result(DownloadFailure::Dropped, 1572864, 3145728),
       "更新下载失败：连接中断（已下载 1.5MB / 3MB），请稍后重试"},
      {"SizeNeverKnown", result(DownloadFailure::Stalled, 2048, -1),
       "更新下载失败：服务器长时间没有响应或速度过慢（已下载 2KB），请稍后重试"},
      {"NotFound", result(DownloadFailure::ServerStatus, 0, -1, 404),
       "更新下载失败：服务器上没有找到更新文件（已下载 0KB），请稍后重试"},
      {"OtherStatus", result(DownloadFailure::ServerStatus, 0, -1, 503),
       "更新下载失败：服务器拒绝了请求（状态 503）（已下载 0KB），请稍后重试"},
      {"Unreachable", result(DownloadFailure::Unreachable, 0, -1),
       "更新下载失败：无法连接到更新服务器（已下载 0KB），请稍后重试"},
      {"NoSpace", result(DownloadFailure::NoSpace, 0, int64_t{2} << 30),
       "更新下载失败：桌面所在的磁盘空间不足（已下载 0KB / 2048MB），请稍后重试"},
      {"RedirectRefused", result(DownloadFailure::RedirectRefused, 0, -1),
       "更新下载失败：更新地址被重定向到不允许的地址（已下载 0KB），请稍后重试"},
      {"TooManyRedirects", result(DownloadFailure::TooManyRedirects, 0, -1),
       "更新下载失败：更新地址重定向次数过多（已下载 0KB），请稍后重试"},
      {"NotVerified", result(DownloadFailure::NotVerified, 3145728, 3145728, 0, "签名与文件不符"),
       "更新文件没有通过验证（签名与文件不符），已删除，没有启动。请稍后重试"},
  };
  for (const Case& c : cases) EXPECT_EQ(FailureMessage(c.result), Gbk(c.expected)) << c.name;
}

}  // namespace
}  // namespace zedade
