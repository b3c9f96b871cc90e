#pragma once

#include "mini_http_server.h"

#include <string>

namespace standin {

// The notice the announcement carries unless another is asked for (UTF-8).
inline constexpr const char* kStandinNotice = "欢迎使用 Zedade：复制视频地址，点击万能解析即可播放。本页来自本机的替身站点。";

struct SiteOptions {
  std::string announcedVersion = "1.2";  // the running program's own version: up to date
  std::string notice = kStandinNotice;
  // The parsing services' pages report their load event to /loaded, which prints
  // "loaded <nanoseconds since the epoch>" on standard output: for start-up benchmarks.
  bool loadBeacon = false;
};

// Registers every page of the stand-in site.
void RegisterRoutes(MiniHttpServer& server, const SiteOptions& options);

// The announcement page, in GBK, announcing `version` and `notice` (UTF-8); the update address is
// on hostPort.
std::string AnnouncementPage(const std::string& version, const std::string& hostPort,
                             const std::string& notice = kStandinNotice);

// A notice of exactly `characters` characters, made of the usual one repeated.
std::string NoticeOfLength(int characters);

// A results page of twelve entries (UTF-8) whose links are the site's video pages on hostPort.
std::string ResultsPage(const std::string& hostPort, const std::string& keyword);

// The update program served under /update/ (any name), with byte ranges.
std::string UpdateProgram();

// The page a parsing service answers with for the page address it received.
std::string ParserPage(const std::string& service, const std::string& rawTarget, const std::string& pageAddress);

}  // namespace standin
