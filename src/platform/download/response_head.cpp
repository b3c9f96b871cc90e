#include "platform/download/response_head.h"

#include "platform/ascii.h"

namespace zedade::download {
namespace {

// Counts in a response head: at most 18 digits, so that every one fits an int64_t.
std::optional<int64_t> ParseCount(std::string_view text) {
  const auto value = ascii::ParseDecimal(text, 18);
  return value ? std::optional<int64_t>(static_cast<int64_t>(*value)) : std::nullopt;
}

}  // namespace

std::optional<ContentRange> ParseContentRange(std::string_view value) {
  if (!ascii::StartsWithIgnoringCase(value, "bytes ")) return std::nullopt;
  value.remove_prefix(6);
  const size_t dash = value.find('-');
  const size_t slash = value.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return std::nullopt;
  const auto first = ParseCount(value.substr(0, dash));
  const auto last = ParseCount(value.substr(dash + 1, slash - dash - 1));
  if (!first || !last || *last < *first) return std::nullopt;
  ContentRange range{*first, *last, -1};
  if (value.substr(slash + 1) != "*") {
    const auto total = ParseCount(value.substr(slash + 1));
    if (!total || *total <= *last) return std::nullopt;
    range.total = *total;
  }
  return range;
}

void ResponseHead::addLine(std::string_view line) {
  if (ascii::StartsWithIgnoringCase(line, "HTTP/")) {
    *this = ResponseHead();
    const size_t space = line.find(' ');
    if (space != std::string_view::npos) {
      const auto code = ParseCount(line.substr(space + 1, 3));
      status = code && line.substr(space + 1, 3).size() == 3 ? static_cast<long>(*code) : 0;
    }
    return;
  }
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const std::string_view name = line.substr(0, colon);
  const std::string_view value = ascii::Trimmed(line.substr(colon + 1), " \t", " \t\r\n");
  auto is = [&](std::string_view wanted) { return ascii::EqualsIgnoringCase(name, wanted); };
  if (is("Content-Length")) {
    contentLength = ParseCount(value);
  } else if (is("Content-Range")) {
    contentRange = ParseContentRange(value);
  } else if (is("Content-Disposition")) {
    disposition = std::string(value);
  } else if (is("ETag")) {
    etag = std::string(value);
  } else if (is("Last-Modified")) {
    lastModified = std::string(value);
  }
}

std::optional<int64_t> ResponseHead::fileSize() const {
  if (status == 206 && contentRange) {
    if (contentRange->total >= 0) return contentRange->total;
    return std::nullopt;
  }
  // A 206 without Content-Range is the whole body (some servers answer a range of all bytes so).
  if (status == 200 || status == 206) return contentLength;
  return std::nullopt;
}

Validators ResponseHead::validators() const { return {fileSize().value_or(-1), etag, lastModified}; }

PartAnswer CheckPartAnswer(const ResponseHead& head, int64_t begin, const Validators& known) {
  if (head.status != 200 && head.status != 206) return PartAnswer::Refused;
  // A weak ETag ("W/...") may stay the same over a changed file only by the server's word; it is
  // compared all the same.
  const bool changed =
      (known.size >= 0 && head.fileSize() && *head.fileSize() != known.size) ||
      (!known.etag.empty() && !head.etag.empty() && head.etag != known.etag) ||
      (!known.lastModified.empty() && !head.lastModified.empty() && head.lastModified != known.lastModified);
  if (changed) return PartAnswer::FileChanged;
  if (head.status != 206 || !head.contentRange || head.contentRange->first != begin) return PartAnswer::RangeIgnored;
  if (head.contentRange->total < 0) return PartAnswer::RangeIgnored;  // cannot tell it is the same file
  return PartAnswer::Fits;
}

}  // namespace zedade::download
