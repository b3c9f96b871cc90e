#pragma once

#include "mini_http_server.h"

#include <string>

#include "config/version.h"

namespace standin {

// How the update file and its signature are served: as they should be, or as a flaky network or
// a hostile server would (tests).
enum class UpdateServing {
  Normal,
  DropEachRangeOnce,        // the first answer for each first byte breaks off after 100000 bytes
  DropForGood,              // after the first answer, every answer breaks off before its body
  StallEachRangeOnce,       // the first answer for each first byte falls silent after 100000 bytes
  RangesIgnoredAfterFirst,  // the first answer honours Range, later ones send the whole file
  ChangedAfterFirst,        // the first answer carries one ETag, later ones another
  OtherName,                // the server names the file otherwise (Content-Disposition)
  TruncatedSignedWhole,     // 40 % of the file, without a length; the signature is of the whole
  // The ".minisig" beside the file, as a hostile server or a careless release would serve it:
  BadSignature,            // 64 random bytes as the file's signature
  NoSignature,             // none beside the file
  OtherKeySignature,       // signed by another key than the program's
  ReplayedOlderSignature,  // a signature of the same key for the older version 1.0
  OtherVersionSignature,   // a signature of the same key for version 1.4
  LegacySignature,         // "Ed": the file's bytes signed without the prehash
  TruncatedSignature,      // the first half of the ".minisig" text
  HugeSignature,           // 4 MiB of text
  SignatureOfOtherFile,    // a good signature for the announced version, of another file
};

// How the signed line list under /lines/ is served: as its publisher signs it, or as a hostile or
// stale server would.
enum class LinesServing {
  Normal,    // signed by the throw-away lines key, serial kStandinLinesSerial, expiring far ahead
  OtherKey,  // the same list signed by another key
  Expired,   // a newer serial whose date has passed
  Older,     // a serial below kStandinLinesSerial
  Garbage,   // an error page in place of the list and of its signature
};

inline constexpr unsigned kStandinLinesSerial = 43;
inline constexpr const char* kStandinLinesExpiry = "2099-12-31";
// The list's address on the site ("<address>.minisig" is its signature).
inline constexpr const char* kStandinLinesPath = "/lines/lines.txt";

// The notice the announcement carries unless another is asked for (UTF-8).
inline constexpr const char* kStandinNotice =
    "欢迎使用 Zedade：复制视频地址，点击万能解析即可播放。本页来自本机的替身站点。";

struct SiteOptions {
  std::string announcedVersion = zedade::ProgramVersion();  // the running program's own version: up to date
  UpdateServing update = UpdateServing::Normal;
  // Empty: the update file on this site; starting with "/": that path on this site (/redirect/file
  // redirects to a file: address, /redirect/loop to itself, /redirect/hops/N through N hops to the
  // update file).
  std::string updateAddress;
  std::string notice = kStandinNotice;
  // The parsing services' pages report their load event to /loaded, which prints
  // "loaded <nanoseconds since the epoch>" on standard output: for start-up benchmarks.
  bool loadBeacon = false;
  LinesServing lines = LinesServing::Normal;
};

// The name the server gives the update file under UpdateServing::OtherName.
inline constexpr const char* kOtherUpdateName = "Rizavud-1.3-setup.exe";

// Registers every page of the stand-in site.
void RegisterRoutes(MiniHttpServer& server, const SiteOptions& options);

// The announcement page, in GBK, announcing `version` and `notice` (UTF-8); the update address is
// on hostPort unless another is given.
std::string AnnouncementPage(const std::string& version, const std::string& hostPort,
                             const std::string& updateAddress = "", const std::string& notice = kStandinNotice);

// How a long notice is made: the usual one repeated; the same opening with a right-to-left word; or
// the usual one, each copy on a line of its own.
enum class NoticeShape { Plain, RightToLeft, Lines };

// A notice of exactly `characters` characters, made of the usual one repeated, in the shape asked.
std::string NoticeOfLength(int characters, NoticeShape shape = NoticeShape::Plain);

// A results page of twelve entries (UTF-8) whose links are the site's video pages on hostPort.
std::string ResultsPage(const std::string& hostPort, const std::string& keyword);

// The update program served under /update/ (any name), with byte ranges; "<name>.minisig" beside
// it is its signature by the throw-away test key (test_update_key.h) for the announced version.
std::string UpdateProgram();
std::string UpdateSignature(const std::string& version);

// The line list served under kStandinLinesPath for a site on hostPort (UTF-8: two of the site's
// parsing services), and its ".minisig" as `serving` asks.
std::string LinesList(const std::string& hostPort);
std::string LinesSignature(LinesServing serving, const std::string& list);

// The page a parsing service answers with for the page address it received.
std::string ParserPage(const std::string& service, const std::string& rawTarget, const std::string& pageAddress);

}  // namespace standin
