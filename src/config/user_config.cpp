/*
 * Works out the program's effective settings: each row starts with its built-in value, then
 * applyText lets valid lines of the user's INI-style file replace it. Each rejected line becomes a
 * problem. Once every line has been read, dropReplacedRows puts back the built-in value of a row
 * whose replacing row the file also set. The XDG helpers find where the file and the state folder
 * live. ProblemMessage and ProblemLines phrase the problems for output, and PrintedConfiguration
 * writes the result back out in the file's own syntax.
 */
#include "config/user_config.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "config/build_config.h"
#include "config/setting_check.h"
#include "config/text_lines.h"
#include "config/user_file.h"
#include "platform/ascii.h"

namespace zedade {
namespace {

// ASCII letters only; any other byte is left as it is.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    c = ascii::Lower(c);
  }
  return out;
}

// keepUtf8 is false here, so every byte from 0x80 up is shown as \xNN.
std::string printable(std::string_view text, size_t maxBytes = std::string_view::npos) {
  return PrintableText(text, maxBytes, false);
}

std::string homeFromPasswordDatabase() {
  // getpwuid gives null when the user has no entry; that case and a null pw_dir both give an empty
  // folder.
  const passwd* entry = ::getpwuid(::getuid());
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

}  // namespace

std::string XdgFolder(const char* xdgValue, const char* home, std::string_view homeFallback) {
  std::string base;
  // Only an absolute value is taken: a relative one such as "cfg" falls back to the home folder,
  // as an unset one does.
  if (xdgValue && xdgValue[0] == '/') {
    base = xdgValue;
  } else if (home && home[0] != '\0') {
    base = std::string(home) + "/" + std::string(homeFallback);
  } else {
    return "";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  // HOME that is set but empty falls back to the password database, the same as unset.
  return home && home[0] ? std::string(home) : homeFromPasswordDatabase();
}

std::string UserConfigPath(const char* xdgConfigHome, const char* home) {
  const std::string base = XdgFolder(xdgConfigHome, home, ".config");
  return base.empty() ? "" : base + "/zedade/zedade.conf";
}

// The temporary from HomeFolder() lives until the full expression ends, so its c_str() stays valid
// for the call.
std::string UserConfigPath() { return UserConfigPath(std::getenv("XDG_CONFIG_HOME"), HomeFolder().c_str()); }

std::string UserStateFolder(const char* xdgStateHome, const char* home) {
  const std::string base = XdgFolder(xdgStateHome, home, ".local/state");
  return base.empty() ? "" : base + "/zedade";
}

std::string UserStateFolder() { return UserStateFolder(std::getenv("XDG_STATE_HOME"), HomeFolder().c_str()); }

std::string Configuration::value(std::string_view key) const {
  // An exact match on the row's key with no case folding; an unknown key and an empty value both
  // give "".
  for (const EffectiveSetting& setting : settings) {
    if (setting.row->key == key) return setting.value;
  }
  return "";
}

void FileProblems::addProblem(ConfigProblem problem) {
  // Past kMaxListedProblems a problem is only counted, and ProblemLines reports the count in one
  // line.
  if (problems.size() < kMaxListedProblems) {
    problems.push_back(std::move(problem));
  } else {
    ++unlistedProblems;
  }
}

namespace {

Configuration builtIn(std::span<const SettingRow> rows, const std::string& path) {
  Configuration configuration;
  configuration.file = path;
  // Each setting points at its row in `rows`, so the table must outlive the Configuration.
  for (const SettingRow& row : rows)
    configuration.settings.push_back({&row, std::string(row.builtIn), SettingSource::BuiltIn});
  return configuration;
}

// A row the file gives together with the row that replaces it (a button's host and its whole line):
// the whole line is taken, the other line reported and its row left built in.
void dropReplacedRows(Configuration& configuration, const std::map<std::string, int>& lineOfKey) {
  // For every row the file set that replaces another, any file value of the replaced row is
  // reported and reset. This runs after every line has been read, so the two lines may come in
  // either order. at() finds both keys: a row gets File source only after applyText has recorded
  // its lowercase key, and that key equals the row's key.
  for (const EffectiveSetting& whole : configuration.settings) {
    if (whole.row->replacesKey.empty() || whole.source != SettingSource::File) continue;
    for (EffectiveSetting& replaced : configuration.settings) {
      if (replaced.row->key != whole.row->replacesKey || replaced.source != SettingSource::File) continue;
      const std::string key(replaced.row->key);
      const std::string wholeKey(whole.row->key);
      configuration.problems.push_back({configuration.file, lineOfKey.at(key), key,
                                        wholeKey + " gives this button's whole line (line " +
                                            std::to_string(lineOfKey.at(wholeKey)) + "); this line is ignored"});
      replaced.value = std::string(replaced.row->builtIn);
      replaced.source = SettingSource::BuiltIn;
    }
  }
}

struct ValueText {
  std::string_view value;
  std::optional<std::string> problem;
};

// The value after a line's '=': one in double quotes is what stands between them, spaces, '#' and
// ';' included (a program's path may hold spaces); any other ends at a comment after a space,
// "key = value  # why", and is trimmed.
ValueText valueOf(std::string_view text) {
  text = TrimmedSpace(text);
  if (!text.empty() && text.front() == '"') {
    // The value ends at the next quote; a quote inside a quoted value cannot be written.
    const size_t close = text.find('"', 1);
    if (close == std::string_view::npos) return {{}, "the value's quote is not closed"};
    const std::string_view after = TrimmedSpace(text.substr(close + 1));
    // Example: "\"/opt/my app\" # note" gives /opt/my app, while "\"a\" b" is refused.
    if (!after.empty() && after.front() != '#' && after.front() != ';') {
      return {{}, "only a comment may follow the value's closing quote"};
    }
    return {text.substr(1, close - 1), std::nullopt};
  }
  // The scan starts at 1 and needs a space or tab before the mark, so "a#b" and "#x" stay whole
  // while "a ;b" gives "a".
  for (size_t at = 1; at < text.size(); ++at) {
    if ((text[at] == '#' || text[at] == ';') && (text[at - 1] == ' ' || text[at - 1] == '\t')) {
      return {TrimmedSpace(text.substr(0, at)), std::nullopt};
    }
  }
  return {text, std::nullopt};
}

void applyText(Configuration& configuration, std::string_view text) {
  const std::string& path = configuration.file;
  // Lowercase key to the line it was first given on, kept for duplicate reports and for
  // dropReplacedRows.
  std::map<std::string, int> firstLine;
  for (TextLines lines(text); lines.next();) {
    const int lineNumber = lines.number();
    const std::string_view line = lines.trimmed();
    // Unlike the subscriptions file, ';' also starts a comment line here.
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;

    // One byte more than a message shows is kept, so that PrintableText still sees the key as too
    // long and ends it in "...".
    const auto report = [&](std::string_view key, std::string reason) {
      // A line of junk may be long: the key is kept only as far as a message shows it.
      configuration.addProblem(
          {path, lineNumber, std::string(key.substr(0, kMaxShownKeyBytes + 1)), std::move(reason)});
    };
    if (line.front() == '[') {
      report(line, "sections are not used; the keys below are read as if it were not there");
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      report(line, "not a \"key = value\" line");
      continue;
    }
    const std::string_view key = TrimmedSpace(line.substr(0, equals));
    const ValueText valueText = valueOf(line.substr(equals + 1));
    if (valueText.problem) {
      report(key, *valueText.problem);
      continue;
    }
    const std::string_view value = valueText.value;

    // The lowercase form is matched and recorded; problems show the key as it was written.
    const std::string wanted = lower(key);
    const auto setting = std::find_if(configuration.settings.begin(), configuration.settings.end(),
                                      [&](const EffectiveSetting& s) { return s.row->key == wanted; });
    if (setting == configuration.settings.end()) {
      report(key, "unknown key");
      continue;
    }
    if (setting->row->scope == SettingScope::BuildOnly) {
      report(key, "fixed when the program was built; it cannot be set here");
      continue;
    }
    // The line is recorded before its value is checked. A second line for a key whose first value
    // was refused is still "given again", and the row keeps its built-in value.
    if (const auto [first, inserted] = firstLine.emplace(wanted, lineNumber); !inserted) {
      report(key, "given again (first on line " + std::to_string(first->second) + "); this line is ignored");
      continue;
    }
    if (auto problem = ProblemWithSetting(*setting->row, value)) {
      report(key, "not a valid " + std::string(KindName(setting->row->kind)) + ": " + *problem);
      continue;
    }
    setting->value = std::string(value);
    setting->source = SettingSource::File;
  }
  // Runs once, after the last line, so it can compare both lines of a replaced pair.
  dropReplacedRows(configuration, firstLine);
}

}  // namespace

// Bytes below 0x20 and 0x7f are always escaped, and bytes from 0x80 up are escaped unless keepUtf8
// is set. maxBytes counts input bytes, so an escaped result can be up to four times longer; the
// default npos never cuts.
std::string PrintableText(std::string_view text, size_t maxBytes, bool keepUtf8) {
  static const char kHex[] = "0123456789abcdef";
  const bool cut = text.size() > maxBytes;
  if (cut) {
    size_t end = maxBytes;
    // UTF-8 text is cut before a character, not inside it.
    while (keepUtf8 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text = text.substr(0, end);
  }
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f && (byte < 0x80 || keepUtf8)) {
      out += c;
    } else {
      out += "\\x";
      // Two lowercase hex digits: a tab becomes "\x09".
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  if (cut) out += "...";
  return out;
}

Configuration ConfigurationFromText(std::span<const SettingRow> rows, const std::string& name, std::string_view text) {
  Configuration configuration = builtIn(rows, name);
  configuration.fileState = ConfigFileState::Read;
  applyText(configuration, text);
  return configuration;
}

Configuration ReadConfiguration(std::span<const SettingRow> rows, const std::string& path) {
  Configuration configuration = builtIn(rows, path);
  // An unreadable or too large file adds its one problem here, and every row keeps its built-in
  // value.
  const UserText file = ReadUserText(path, kMaxConfigFileBytes, configuration, "");
  configuration.fileState = file.state;
  if (file.state == ConfigFileState::Read) applyText(configuration, file.text);
  return configuration;
}

Configuration ReadUserConfiguration() { return ReadConfiguration(kBuiltInSettings, UserConfigPath()); }

std::string ProblemMessage(const ConfigProblem& problem) {
  std::string message = "zedade: " + printable(problem.file);
  if (problem.line > 0) message += ":" + std::to_string(problem.line);
  // A problem without a key concerns the whole file, so it ends with the plural "values".
  if (problem.key.empty()) return message + ": " + problem.reason + "; the built-in values are used";
  return message + ": " + printable(problem.key, kMaxShownKeyBytes) + ": " + problem.reason +
         "; the built-in value is kept";
}

// `message` is a parameter so that each kind of list can phrase its own lines; the count line
// always uses the file's path.
std::vector<std::string> ProblemLines(const FileProblems& problems, std::string (*message)(const ConfigProblem&)) {
  std::vector<std::string> lines;
  for (const ConfigProblem& problem : problems.problems) lines.push_back(message(problem));
  if (problems.unlistedProblems > 0) {
    lines.push_back("zedade: " + printable(problems.file) + ": … and " + std::to_string(problems.unlistedProblems) +
                    " more problems");
  }
  return lines;
}

std::vector<std::string> ProblemLines(const Configuration& configuration) {
  return ProblemLines(configuration, ProblemMessage);
}

std::string PrintedConfiguration(const Configuration& configuration) {
  // The header lines begin with '#', so reading the output back as a configuration file skips
  // them.
  std::string out = "# Zedade " + std::string(kProgramVersion) + ": the effective settings\n";
  out += "# configuration file: " +
         (configuration.file.empty() ? std::string("(no home folder)") : printable(configuration.file));
  switch (configuration.fileState) {
    case ConfigFileState::NotFound: out += " (not found)\n"; break;
    case ConfigFileState::Read: out += " (read)\n"; break;
    case ConfigFileState::Unreadable: out += " (cannot be read)\n"; break;
    // The text names 1 MiB, the size of kMaxConfigFileBytes.
    case ConfigFileState::TooLarge: out += " (larger than 1 MiB, ignored)\n"; break;
  }
  // A value with a space is quoted, so that it reads back whole.
  const auto shown = [](const std::string& value) {
    return value.find(' ') == std::string::npos ? value : '"' + value + '"';
  };
  // The widest "key = value" (3 for " = ") lines up the trailing comments in one column.
  size_t width = 0;
  for (const EffectiveSetting& setting : configuration.settings) {
    width = std::max(width, setting.row->key.size() + 3 + shown(setting.value).size());
  }
  // The row, if any, that the file set and that replaces this one.
  const auto replacedBy = [&](const EffectiveSetting& setting) -> const EffectiveSetting* {
    for (const EffectiveSetting& other : configuration.settings) {
      if (other.row->replacesKey == setting.row->key && other.source == SettingSource::File) return &other;
    }
    return nullptr;
  };
  for (const EffectiveSetting& setting : configuration.settings) {
    const bool buildOnly = setting.row->scope == SettingScope::BuildOnly;
    const EffectiveSetting* replacement = replacedBy(setting);
    // Printed as a comment where the value would not be taken back: fixed, unset or replaced.
    const bool commented = buildOnly || setting.value.empty() || replacement;
    std::string line = std::string(commented ? "# " : "") + std::string(setting.row->key) + " = " + shown(setting.value);
    // Commented lines get 2 more for their "# " prefix so that all their values align, and every
    // line gets two spaces before its note. Example: "a = x" with a width of 10 pads to 12.
    line.resize(std::max(line.size(), width + (commented ? 2 : 0)) + 2, ' ');
    // The first case that matches sets the note, so a value from the file is marked "# file"
    // before anything else is checked.
    if (setting.source == SettingSource::File) {
      line += "# file";
    } else if (buildOnly) {
      line += "# built in; fixed when building";
    } else if (replacement) {
      line += "# built in; not used: " + std::string(replacement->row->key) + " gives the line";
    } else if (setting.value.empty() && setting.row->replacesKey.empty()) {
      line += "# not set: " + std::string(setting.row->unsetMeaning);
    } else if (setting.value.empty()) {
      line += "# not set; " + std::string(setting.row->replacesKey) + " gives the line";
    } else {
      line += "# built in";
    }
    out += line + "\n";
  }
  return out;
}

}  // namespace zedade
