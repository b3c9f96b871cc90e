#include "config/lines_file.h"

#include <algorithm>
#include <set>

#include "config/line_address.h"
#include "config/text_lines.h"
#include "config/user_config.h"
#include "config/user_file.h"

namespace zedade {
namespace {

bool isUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const size_t length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// One line of the file as it stands, and the entry it gives when it is taken.
struct ScannedLine {
  std::string_view raw;
  std::optional<size_t> entry;  // index into LinesFile::lines
};

// A name may be long: a problem keeps it only as far as a message shows it (and a little more, so
// that the message knows it was cut), not ending inside a character.
std::string_view keptOfName(std::string_view name) {
  if (name.size() <= kMaxShownKeyBytes) return name;
  size_t end = std::min(name.size(), kMaxShownKeyBytes + 4);
  while (end < name.size() && end > kMaxShownKeyBytes + 1 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
    --end;
  return name.substr(0, end);
}

// Splits the text into lines and takes the valid entries into `list`.
std::vector<ScannedLine> scan(std::string_view text, LinesFile& list) {
  std::vector<ScannedLine> scanned;
  std::set<std::string, std::less<>> names;
  for (TextLines lines(text); lines.next();) {
    const int lineNumber = lines.number();
    scanned.push_back({lines.raw(), std::nullopt});
    const std::string_view line = lines.trimmed();
    if (line.empty() || line.front() == '#') continue;

    const auto report = [&](std::string_view key, std::string reason) {
      list.addProblem({list.file, lineNumber, std::string(keptOfName(key)), std::move(reason)});
    };
    if (!isUtf8(line)) {
      report("", "the line is not UTF-8 text; it is skipped");
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      report("", "not a \"name = address\" line; it is skipped");
      continue;
    }
    const std::string_view name = TrimmedSpace(line.substr(0, equals));
    const std::string_view address = TrimmedSpace(line.substr(equals + 1));
    if (auto problem = ProblemWithLineName(name)) {
      report(name, *problem + "; the line is skipped");
      continue;
    }
    if (auto problem = ProblemWithLineAddress(address)) {
      report(name, "not a valid line: " + *problem + "; the line is skipped");
      continue;
    }
    if (!names.emplace(name).second) {
      report(name, "the name is given again; this line is skipped");
      continue;
    }
    scanned.back().entry = list.lines.size();
    list.lines.push_back({std::string(name), std::string(address), list.lines.size()});
  }
  return scanned;
}

}  // namespace

std::string LinesProblemMessage(const ConfigProblem& problem) {
  std::string message = "zedade: " + problem.file;
  if (problem.line > 0) message += ":" + std::to_string(problem.line);
  // A name that is not UTF-8 is shown byte by byte.
  if (!problem.key.empty()) message += ": " + PrintableText(problem.key, kMaxShownKeyBytes, isUtf8(problem.key));
  return message + ": " + problem.reason;
}

std::string UserLinesPath() { return UserFilePath("lines.conf"); }

std::optional<std::string> ProblemWithLineName(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name.find('=') != std::string_view::npos) return "the name may not hold '='";
  if (name.front() == '#') return "the name may not begin with '#'";
  if (name.find_first_of("\n\r\t") != std::string_view::npos) return "the name may not hold a line break or tab";
  if (name.size() > 200) return "the name is longer than 200 bytes";
  if (!isUtf8(name)) return "the name is not UTF-8 text";
  return std::nullopt;
}

LinesFile LinesFromText(const std::string& name, std::string_view text) {
  LinesFile list;
  list.file = name;
  list.state = ConfigFileState::Read;
  list.text = std::string(text);
  scan(list.text, list);
  return list;
}

LinesFile ReadLinesFile(const std::string& path) {
  return ReadUserList(path, kMaxLinesFileBytes, "; no personal line is used", LinesFromText);
}

std::string LinesFileText(std::string_view oldText, const std::vector<Line>& lines) {
  LinesFile old;
  const std::string oldCopy(oldText);
  const std::vector<ScannedLine> scanned = scan(oldCopy, old);

  // The text above each old entry, with that of removed entries carried to the next kept one.
  std::vector<bool> kept(old.lines.size(), false);
  for (const Line& line : lines) {
    if (line.entry && *line.entry < kept.size()) kept[*line.entry] = true;
  }
  std::vector<std::string> above(old.lines.size());
  std::vector<std::string_view> rawEntry(old.lines.size());
  std::string carried;
  for (const ScannedLine& line : scanned) {
    if (!line.entry) {
      carried.append(line.raw).push_back('\n');
      continue;
    }
    rawEntry[*line.entry] = line.raw;
    if (kept[*line.entry]) {
      above[*line.entry] = std::move(carried);
      carried.clear();
    }
  }
  std::string out;
  for (const Line& line : lines) {
    const bool fromOld = line.entry && *line.entry < old.lines.size();
    if (fromOld) out += above[*line.entry];
    const bool unchanged =
        fromOld && old.lines[*line.entry].name == line.name && old.lines[*line.entry].address == line.address;
    if (unchanged) {
      out.append(rawEntry[*line.entry]);
      if (!out.empty() && out.back() == '\r') out.pop_back();
    } else {
      out += line.name + " = " + line.address;
    }
    out += '\n';
  }
  return out + carried;  // the text after the last entry
}

}  // namespace zedade
