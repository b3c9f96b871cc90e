// The stand-in site: a local copy of the outside services Zedade talks to, for the demo and for a
// person trying the program without the internet. Serves the four parsing services' pages (showing
// which service got which address), the announcement, a search results page, video pages and the
// update file.
//
//   zedade-standin [--port N] [--announce-version V] [--write-config FILE] [--log-requests]
//                  [--notice-chars N [--notice-shape plain|rtl|lines]] [--load-beacon]
//                  [--lines normal|other-key|expired|older|garbage]
//
// --port 0 takes a free port. --write-config writes a configuration file for the program that points
// its services, announcement and start video at this site. --log-requests prints each request's
// target on its own line ("request: TARGET"). --notice-chars makes the announcement's notice that
// many characters long (--notice-shape: opening with a right-to-left word, or a line per copy of
// the usual notice); --load-beacon has the parsing pages report their load event (benchmarks).
// --lines serves the signed line list (/lines/lines.txt and its .minisig) as its publisher signs it
// or as a hostile server would.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fstream>

#include "config/addresses.h"
#include "standin_pages.h"

namespace {

standin::MiniHttpServer* g_server = nullptr;

void stopOnSignal(int) {
  if (g_server) g_server->requestStop();
}

void usage() {
  std::fprintf(stderr,
               "usage: zedade-standin [--port N] [--announce-version V] [--write-config FILE] [--log-requests]\n"
               "                      [--notice-chars N [--notice-shape plain|rtl|lines]] [--load-beacon]\n"
               "                      [--lines normal|other-key|expired|older|garbage]\n");
}

}  // namespace

int main(int argc, char** argv) {
  int port = 18080;
  standin::SiteOptions options;
  std::string configFile;
  bool logRequests = false;
  int noticeChars = -1;
  standin::NoticeShape noticeShape = standin::NoticeShape::Plain;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      port = std::atoi(argv[++i]);
    } else if (arg == "--announce-version" && i + 1 < argc) {
      options.announcedVersion = argv[++i];
    } else if (arg == "--write-config" && i + 1 < argc) {
      configFile = argv[++i];
    } else if (arg == "--log-requests") {
      logRequests = true;
    } else if (arg == "--lines" && i + 1 < argc) {
      const std::string lines = argv[++i];
      using enum standin::LinesServing;
      options.lines = lines == "other-key" ? OtherKey
                      : lines == "expired" ? Expired
                      : lines == "older"   ? Older
                      : lines == "garbage" ? Garbage
                                           : Normal;
      if (options.lines == Normal && lines != "normal") {
        usage();
        return 2;
      }
    } else if (arg == "--load-beacon") {
      options.loadBeacon = true;
    } else if (arg == "--notice-chars" && i + 1 < argc) {
      noticeChars = std::atoi(argv[++i]);
    } else if (arg == "--notice-shape" && i + 1 < argc) {
      const std::string shape = argv[++i];
      if (shape == "rtl") {
        noticeShape = standin::NoticeShape::RightToLeft;
      } else if (shape == "lines") {
        noticeShape = standin::NoticeShape::Lines;
      } else if (shape != "plain") {
        usage();
        return 2;
      }
    } else {
      usage();
      return 2;
    }
  }

  if (noticeChars >= 0) options.notice = standin::NoticeOfLength(noticeChars, noticeShape);

  standin::MiniHttpServer server;
  standin::RegisterRoutes(server, options);
  if (logRequests) {
    server.setLogger([](const standin::MiniHttpServer::Request& request) {
      std::printf("request: %s\n", request.target.c_str());
      std::fflush(stdout);
    });
  }
  port = server.listen(port);
  if (port < 0) {
    std::fprintf(stderr, "zedade-standin: cannot listen on 127.0.0.1\n");
    return 1;
  }
  if (!configFile.empty()) {
    std::ofstream out(configFile, std::ios::binary | std::ios::trunc);
    out << "# Zedade on the stand-in site at 127.0.0.1:" << port << "\n"
        << zedade::StandInConfiguration("127.0.0.1:" + std::to_string(port));
    if (!out.flush()) {
      std::fprintf(stderr, "zedade-standin: cannot write %s\n", configFile.c_str());
      return 1;
    }
  }
  g_server = &server;
  std::signal(SIGTERM, stopOnSignal);
  std::signal(SIGINT, stopOnSignal);
  std::printf("zedade-standin: serving on http://127.0.0.1:%d/ (announced version %s)\n", port,
              options.announcedVersion.c_str());
  std::fflush(stdout);
  server.serve();
  return 0;
}
