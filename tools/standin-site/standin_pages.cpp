#include "standin_pages.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>

#include "platform/text.h"
#include "subscription/list_acceptance.h"
#include "test_update_key.h"
#include "update/update_signature.h"
#include "update_signer.h"

namespace standin {
namespace {

std::string escapeHtml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The query value of "url" exactly as sent: everything after "url=" in the raw target, so that a
// page address carrying its own query and ampersands shows whole.
std::string rawPageAddress(const std::string& target) {
  const auto at = target.find("url=");
  return at == std::string::npos ? std::string() : DecodeUrl(target.substr(at + 4));
}

const char* kPageStyle =
    "body{margin:0;background:#111;color:#eee;font-family:sans-serif}"
    "h1{font-size:18px;margin:8px 12px;color:#ffd400}"
    "p{margin:4px 12px;font-size:13px;word-break:break-all}"
    "canvas{display:block;margin:8px 12px;background:#000;border:1px solid #444}"
    "a{color:#6cf}";

// A moving picture that stands in for the video a parsing service would play.
const char* kPlayerScript =
    "<canvas id=screen width=560 height=240></canvas><script>"
    "var c=document.getElementById('screen').getContext('2d'),t=0;"
    "setInterval(function(){t++;c.fillStyle='#000';c.fillRect(0,0,560,240);"
    "c.fillStyle='hsl('+(t*3%360)+',80%,50%)';c.beginPath();"
    "c.arc(280+200*Math.sin(t/20),120+80*Math.cos(t/15),30,0,7);c.fill();"
    "c.fillStyle='#fff';c.font='16px sans-serif';c.fillText('playing '+(t/25).toFixed(1)+' s',12,228);},40);"
    "</script>";

}  // namespace

std::string ParserPage(const std::string& service, const std::string& rawTarget, const std::string& pageAddress) {
  std::string html = "<!doctype html><html><head><meta charset=utf-8><title>" + escapeHtml(service) +
                     "</title><style>" + kPageStyle + "</style></head><body>";
  html += "<h1 id=service>" + escapeHtml(service) + "</h1>";
  html += "<p>received address: <b id=address>" + escapeHtml(pageAddress) + "</b></p>";
  html += "<p>request target: <code id=target>" + escapeHtml(rawTarget) + "</code></p>";
  html += kPlayerScript;
  html +=
      "<p><a id=other target=_blank href=\"/v/2.html\">another episode (opens a new window)</a> &middot; "
      "<a href=\"#\" onclick=\"window.open('/v/3.html');return false\">a script pop-up</a></p>";
  html += "</body></html>";
  return html;
}

std::string AnnouncementPage(const std::string& version, const std::string& hostPort, const std::string& updateAddress,
                             const std::string& notice) {
  const std::string utf8 =
      "<!doctype html><html><head><meta charset=gbk><title>公告</title></head><body><pre>\n"
      "Zedade 公告\n"
      "////开始\n"
      "最新版本=" +
      version +
      "}\n"
      "窗口标题=Zedade 视频解析 v3.0 (stand-in){\n"
      "更新地址=" +
      (updateAddress.empty()            ? "http://" + hostPort + "/update/Rizavud1.1版.exe"
       : updateAddress.starts_with("/") ? "http://" + hostPort + updateAddress
                                        : updateAddress) +
      "完毕\n"
      "更新说明=" +
      notice +
      "#\n"
      "////结束\n"
      "</pre></body></html>\n";
  return zedade::Gbk(utf8);
}

std::string NoticeOfLength(int characters, NoticeShape shape) {
  std::u32string unit = U"欢迎使用 Zedade：复制视频地址，点击万能解析即可播放。";
  if (shape == NoticeShape::Lines) unit += U'\n';
  std::u32string text = shape == NoticeShape::RightToLeft ? U"\u05E9\u05DC\u05D5\u05DD " : U"";  // Hebrew: shalom
  while (static_cast<int>(text.size()) < characters) text += unit;
  text.resize(static_cast<size_t>(std::max(characters, 0)));
  std::string utf8;
  for (char32_t c : text) {  // every character of the unit lies below U+10000
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8 += static_cast<char>(0xE0 | (c >> 12));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return utf8;
}

std::string ResultsPage(const std::string& hostPort, const std::string& keyword) {
  const std::string crlf = "\r\n";
  std::string html = "<!doctype html><html><head><meta charset=utf-8><title>搜索 " + escapeHtml(keyword) +
                     "</title></head><body><ul class=\"site-piclist\">";
  for (int n = 1; n <= 12; ++n) {
    const std::string number = std::to_string(n);
    const std::string address = "http://" + hostPort + "/v/" + number + ".html";
    html += crlf + "  <li class=\"site-piclist_item\">" + crlf + "    <div class=\"site-piclist_pic\">" + crlf +
            "      <a class=\"site-piclist_pic_link\" href=\"" + address + "\" title=\"\">" + crlf + "        <div ";
    html += "class=\"mod-listTitle\"><span class=\"mod-listTitle_right\">更新至" + number + "集</span></div>" + crlf +
            std::string(40, ' ') + "</div>" + crlf + std::string(36, ' ') + "</a>" + crlf + std::string(32, ' ') +
            "</div>" + crlf + std::string(32, ' ') + "<div class=\"site-piclist_info\">" + crlf + std::string(36, ' ') +
            "<p class=\"site-piclist_info_title\"><a href=\"" + address + "\" rseat=\"list_title\">替身视频 第" +
            number + "集</a></p>" + crlf + std::string(36, ' ') +
            "<p class=\"site-piclist_info_title fs12\"><a href=\"" + address +
            "#intro\" rseat=\"list_intro\">简介</a></p>";
    html += crlf + "    </div>" + crlf + "  </li>";
  }
  html += crlf + "</ul></body></html>" + crlf;
  return html;
}

std::string UpdateProgram() {
  // A shell script stands in for the new version; started from the desktop, it leaves a note
  // beside itself. Padded to about 1 MiB so that the download is split over connections.
  std::string script =
      "#!/bin/sh\n"
      "# Zedade stand-in update: the program that the update downloads and starts.\n"
      "echo \"stand-in update started as $0\" > \"$(dirname \"$0\")/zedade-update-started.txt\"\n"
      "exit 0\n";
  const std::string padding = "# padding so that the download is large enough for several connections\n";
  while (script.size() < (1 << 20)) script += padding;
  return script;
}

namespace {

const SecretKey& KeyOf(const char* keyFile) {
  static const SecretKey test = ParseSecretKey(kTestUpdateSecretKey).value_or(SecretKey{});
  static const SecretKey other = ParseSecretKey(kOtherSecretKey).value_or(SecretKey{});
  return keyFile == kOtherSecretKey ? other : test;
}

std::string SignatureOf(std::string_view bytes, const std::string& version, const char* keyFile = kTestUpdateSecretKey,
                        SignatureAlgorithm algorithm = SignatureAlgorithm::Prehashed) {
  return SignMinisig(KeyOf(keyFile), bytes, zedade::update_signature::TrustedCommentFor(version), algorithm);
}

}  // namespace

std::string UpdateSignature(const std::string& version) { return SignatureOf(UpdateProgram(), version); }

std::string LinesList(const std::string& hostPort) {
  return "# Zedade stand-in site: the line list its publisher signs\n"
         "替身万能 = http://" + hostPort + "/?url=\n"
         "替身备用 = http://" + hostPort + "/qqvip.php/?url=\n";
}

std::string LinesSignature(LinesServing serving, const std::string& list) {
  using enum LinesServing;
  static const SecretKey lines = ParseSecretKey(kTestLinesSecretKey).value_or(SecretKey{});
  const auto comment = [](unsigned serial, const char* expiry) {
    return zedade::subscription::TrustedCommentFor({serial, *zedade::subscription::ParseDate(expiry)});
  };
  switch (serving) {
    case OtherKey: return SignMinisig(KeyOf(kOtherSecretKey), list, comment(kStandinLinesSerial, kStandinLinesExpiry));
    case Expired: return SignMinisig(lines, list, comment(kStandinLinesSerial + 1, "2020-01-31"));
    case Older: return SignMinisig(lines, list, comment(kStandinLinesSerial - 2, kStandinLinesExpiry));
    case Garbage: return "<html><body>503 Service Unavailable</body></html>\n";
    case Normal: break;
  }
  return SignMinisig(lines, list, comment(kStandinLinesSerial, kStandinLinesExpiry));
}

namespace {

// The first bytes asked for so far, for the servings that misbehave once per range.
struct UpdateRequests {
  std::mutex mutex;
  std::set<size_t> firstBytes;
  int answers = 0;
};

size_t FirstByteAsked(const MiniHttpServer::Request& request) {
  const auto range = request.headers.find("range");
  if (range == request.headers.end() || range->second.rfind("bytes=", 0) != 0) return 0;
  return static_cast<size_t>(std::strtoull(range->second.c_str() + 6, nullptr, 10));
}

// The ".minisig" text served beside the update for the announced `version`.
std::string SignatureFor(UpdateServing serving, const std::string& version) {
  using enum UpdateServing;
  static const std::string program = UpdateProgram();
  switch (serving) {
    case BadSignature: {
      // The key's own id and a well-formed text, but 64 random bytes where the file's signature goes.
      std::string text = SignatureOf(program, version);
      const size_t line = text.find('\n') + 1;
      auto bytes = zedade::update_signature::FromBase64(text.substr(line, text.find('\n', line) - line));
      std::mt19937 random(7);
      for (size_t i = 10; i < bytes->size(); ++i) (*bytes)[i] = static_cast<char>(random() & 0xFF);
      return text.substr(0, line) + zedade::update_signature::Base64(*bytes) + text.substr(text.find('\n', line));
    }
    case OtherKeySignature: return SignatureOf(program, version, kOtherSecretKey);
    case ReplayedOlderSignature: return SignatureOf(program, "1.0");
    case OtherVersionSignature: return SignatureOf(program, "1.4");
    case LegacySignature: return SignatureOf(program, version, kTestUpdateSecretKey, SignatureAlgorithm::Legacy);
    case TruncatedSignature: {
      const std::string text = SignatureOf(program, version);
      return text.substr(0, text.size() / 2);
    }
    case HugeSignature: return std::string(4 << 20, 'A');
    case SignatureOfOtherFile: return SignatureOf(program + "#", version);
    default: return SignatureOf(program, version);
  }
}

void ServeUpdate(UpdateServing serving, const std::string& version, UpdateRequests& served,
                 const MiniHttpServer::Request& request, MiniHttpServer::Response& response) {
  using enum UpdateServing;
  static const std::string program = UpdateProgram();
  response.contentType = "application/octet-stream";
  if (request.path.ends_with(".minisig")) {
    response.contentType = "text/plain";
    response.body = SignatureFor(serving, version);
    if (serving == NoSignature) {
      response.status = 404;
      response.body = "<p>not found</p>";
    }
    return;
  }
  response.body = program;
  response.acceptRanges = true;
  int answer = 0;
  bool firstForItsByte = false;
  {
    std::lock_guard lock(served.mutex);
    answer = ++served.answers;
    firstForItsByte = served.firstBytes.insert(FirstByteAsked(request)).second;
  }
  switch (serving) {
    case DropEachRangeOnce:
      if (firstForItsByte) response.bodyBytesSent = 100000;
      break;
    case StallEachRangeOnce:
      if (firstForItsByte) {
        response.bodyBytesSent = 100000;
        response.stallMs = 3000;
      }
      break;
    case DropForGood:
      if (answer > 1) response.bodyBytesSent = 0;
      break;
    case RangesIgnoredAfterFirst: response.acceptRanges = answer == 1; break;
    case ChangedAfterFirst: response.headers.emplace_back("ETag", answer == 1 ? "\"first\"" : "\"second\""); break;
    case OtherName:
      response.headers.emplace_back("Content-Disposition",
                                    std::string("attachment; filename=\"") + kOtherUpdateName + "\"");
      break;
    case TruncatedSignedWhole:
      response.acceptRanges = false;
      response.sendLength = false;
      response.body = program.substr(0, program.size() * 2 / 5);
      break;
    default: break;
  }
}

}  // namespace

void RegisterRoutes(MiniHttpServer& server, const SiteOptions& options) {
  using Request = MiniHttpServer::Request;
  using Response = MiniHttpServer::Response;
  struct Service {
    const char* path;
    const char* name;
  };
  static const Service services[] = {
      {"/", "universal parsing service"},
      {"/qqvip.php/", "spare parsing service"},
      {"/player.php", "backup parsing service"},
      {"/play/play.html", "full parsing service"},
  };
  server.handle([options](const Request& request, Response& response) {
    if (request.query.rfind("url=", 0) != 0) return false;
    for (const Service& service : services) {
      if (request.path == service.path) {
        response.body = ParserPage(service.name, request.target, rawPageAddress(request.target));
        if (options.loadBeacon) {
          response.body.insert(response.body.rfind("</body>"),
                               "<script>addEventListener('load',function(){fetch('/loaded')})</script>");
        }
        return true;
      }
    }
    return false;
  });
  server.handle([options](const Request& request, Response& response) {
    if (!options.loadBeacon || request.path != "/loaded") return false;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::printf("loaded %lld\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    std::fflush(stdout);
    response.contentType = "text/plain";
    return true;
  });
  server.handle([options](const Request& request, Response& response) {
    if (request.path != "/announcement.html") return false;
    const auto host = request.headers.find("host");
    response.body =
        AnnouncementPage(options.announcedVersion, host == request.headers.end() ? "127.0.0.1" : host->second,
                         options.updateAddress, options.notice);
    response.contentType = "text/html; charset=gbk";
    return true;
  });
  server.handle([serving = options.update, version = options.announcedVersion,
                 served = std::make_shared<UpdateRequests>()](const Request& request, Response& response) {
    if (request.path.rfind("/update/", 0) != 0) return false;
    ServeUpdate(serving, version, *served, request, response);
    return true;
  });
  server.handle([serving = options.lines](const Request& request, Response& response) {
    const std::string path = kStandinLinesPath;
    if (request.path != path && request.path != path + ".minisig") return false;
    const auto host = request.headers.find("host");
    const std::string list = serving == LinesServing::Garbage
                                 ? "<html><body>503 Service Unavailable</body></html>\n"
                                 : LinesList(host == request.headers.end() ? "127.0.0.1" : host->second);
    response.contentType = "text/plain; charset=utf-8";
    response.body = request.path == path ? list : LinesSignature(serving, list);
    return true;
  });
  server.handle([](const Request& request, Response& response) {
    // Update addresses that lead astray.
    if (request.path.rfind("/redirect/", 0) != 0) return false;
    response.status = 302;
    std::string location;
    if (request.path == "/redirect/file") {
      location = "file:///etc/hosts";
    } else if (request.path == "/redirect/loop") {
      location = request.path;
    } else if (request.path.rfind("/redirect/hops/", 0) == 0) {
      const int left = std::atoi(request.path.c_str() + 15);
      location = left > 1 ? "/redirect/hops/" + std::to_string(left - 1) : "/update/Rizavud1.1%E7%89%88.exe";
    } else {
      response.status = 404;
      return true;
    }
    response.headers.emplace_back("Location", location);
    return true;
  });
  server.handle([](const Request& request, Response& response) {
    if (request.path != "/search") return false;
    const auto host = request.headers.find("host");
    const auto at = request.query.find("q=");
    response.body = ResultsPage(host == request.headers.end() ? "127.0.0.1" : host->second,
                                at == std::string::npos ? "" : DecodeUrl(request.query.substr(at + 2), true));
    return true;
  });
  server.handle([](const Request& request, Response& response) {
    if (request.path != "/") return false;
    response.body = std::string("<!doctype html><html><head><meta charset=utf-8><title>stand-in site</title><style>") +
                    kPageStyle +
                    "</style></head><body><h1>Zedade stand-in site</h1>"
                    "<p>Parsing services: /?url=, /qqvip.php/?url=, /player.php?url=, /play/play.html?url=</p>"
                    "<p>Video pages: <a href=\"/v/1.html\">/v/1.html</a></p>"
                    "<p>Search results: <a href=\"/search?q=demo\">/search?q=demo</a></p></body></html>";
    return true;
  });
  server.handle([](const Request& request, Response& response) {
    // Video pages: /v/N.html, and the start video's page.
    const bool video = request.path.rfind("/v/", 0) == 0 || request.path.rfind("/v_show/", 0) == 0;
    if (!video) return false;
    const std::string name = request.path.substr(request.path.rfind('/') + 1);
    response.body = std::string("<!doctype html><html><head><meta charset=utf-8><title>") + escapeHtml(name) +
                    "</title><style>" + kPageStyle + "</style></head><body><h1>stand-in video page " +
                    escapeHtml(name) + "</h1>" + kPlayerScript + "</body></html>";
    return true;
  });
}

}  // namespace standin
