#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zedade::download {

// "bytes first-last/total" of a Content-Range header; total is -1 for "*".
struct ContentRange {
  int64_t first = 0;
  int64_t last = 0;
  int64_t total = -1;
  bool operator==(const ContentRange&) const = default;
};

// "bytes 0-99/1000" or "bytes 0-99/*"; nothing for anything else, a range that ends before it
// begins or a total that does not hold it.
std::optional<ContentRange> ParseContentRange(std::string_view value);

// What identifies the file on the server: a different one under the same address means the bytes
// stored so far belong to another file.
struct Validators {
  int64_t size = -1;  // -1: not told
  std::string etag;
  std::string lastModified;
  bool operator==(const Validators&) const = default;
};

// The head of one HTTP response, fed line by line as it arrives; a status line (the start of a
// redirect's or the final answer's head) begins a new one.
struct ResponseHead {
  long status = 0;
  std::optional<int64_t> contentLength;
  std::optional<ContentRange> contentRange;
  std::string disposition;
  std::string etag;
  std::string lastModified;

  void addLine(std::string_view line);
  // The file's size as this answer tells it: the total of a Content-Range, or else the length of
  // a whole answer (200, or 206 without Content-Range).
  std::optional<int64_t> fileSize() const;
  Validators validators() const;
};

// How an answer to "Range: bytes=begin-" fits the part that asked.
enum class PartAnswer {
  Fits,          // 206 from begin, of the same file
  RangeIgnored,  // the server sent the whole file (200) or another range
  FileChanged,   // another size, ETag or Last-Modified than the first answer's
  Refused,       // any other status
};

// `known` comes from the task's first answer; a validator it lacks is not compared.
PartAnswer CheckPartAnswer(const ResponseHead& head, int64_t begin, const Validators& known);

}  // namespace zedade::download
