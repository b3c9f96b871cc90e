#pragma once

#include <httplib.h>

#include <string>

namespace zedade::bench {

// The pages of the lines the line benchmarks check, on a loopback server, by the address's first
// folder: /video/ (a video element; every one plays the same clip), /fetch/ (asks for a playlist
// 300 ms after it loaded), /missing/ (404), and any other a page without video; /media/… is the
// media they ask for.
inline void ServeLinePages(httplib::Server& server) {
  server.Get(R"(/(\w+)/)", [](const httplib::Request& request, httplib::Response& response) {
    const std::string kind = request.matches[1];
    if (kind == "video") {
      response.set_content("<video src='/media/clip.mp4' preload='auto' muted></video>", "text/html");
    } else if (kind == "fetch") {
      response.set_content("<script>setTimeout(() => fetch('/media/list.m3u8'), 300)</script>", "text/html");
    } else if (kind == "missing") {
      response.status = 404;
      response.set_content("<p>no such page</p>", "text/html");
    } else {
      response.set_content("<p>a page without video</p>", "text/html");
    }
  });
  server.Get(R"(/media/.*)", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string(64, '\0'), "application/octet-stream");
  });
}

}  // namespace zedade::bench
