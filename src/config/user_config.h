#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/setting_row.h"

namespace zedade {

// The folder an XDG base variable gives ($XDG_CONFIG_HOME, $XDG_STATE_HOME), or
// home/homeFallback when it is unset, empty or not an absolute path; empty when no home folder is
// known either. Without a '/' at its end.
std::string XdgFolder(const char* xdgValue, const char* home, std::string_view homeFallback);
// $HOME, or the password database's home folder when it is unset or empty.
std::string HomeFolder();

// Where the user's configuration file lives: $XDG_CONFIG_HOME/zedade/zedade.conf, or
// $HOME/.config/zedade/zedade.conf when that variable is unset, empty or not an absolute path.
// Empty when no home folder is known either.
std::string UserConfigPath(const char* xdgConfigHome, const char* home);
// The same from this process's environment (and the password database for a missing HOME).
std::string UserConfigPath();

// Where the program keeps what it remembers between starts: $XDG_STATE_HOME/zedade, or
// $HOME/.local/state/zedade on the same terms; empty when no home folder is known.
std::string UserStateFolder(const char* xdgStateHome, const char* home);
std::string UserStateFolder();

enum class SettingSource { BuiltIn, File };

struct EffectiveSetting {
  const SettingRow* row = nullptr;
  std::string value;
  SettingSource source = SettingSource::BuiltIn;
};

// Something in the file that was not taken. `key` is empty for a problem with the whole file.
struct ConfigProblem {
  std::string file;
  int line = 0;  // 1-based; 0 for the whole file
  std::string key;
  std::string reason;
};

enum class ConfigFileState { NotFound, Read, Unreadable, TooLarge };

// The most of a configuration file that is read: a few dozen short lines are all it ever needs, and
// a larger file is a mistake (or something else under the file's name), not settings.
constexpr size_t kMaxConfigFileBytes = 1024 * 1024;
// The most problems kept and listed; the others are only counted. A person reads a short list, and
// a file of junk must not fill the error output or a box taller than the screen.
constexpr size_t kMaxListedProblems = 20;

// What was not taken of one of the user's files (the configuration file, a list beside it): the
// first kMaxListedProblems problems, the others only counted.
struct FileProblems {
  std::string file;
  std::vector<ConfigProblem> problems;  // the first kMaxListedProblems
  size_t unlistedProblems = 0;          // problems after those

  void addProblem(ConfigProblem problem);
};

// The lines that report a file's problems: `message` of each listed one, then, when some were not
// listed, "zedade: FILE: … and N more problems".
std::vector<std::string> ProblemLines(const FileProblems& problems, std::string (*message)(const ConfigProblem&));

struct Configuration : FileProblems {
  ConfigFileState fileState = ConfigFileState::NotFound;
  std::vector<EffectiveSetting> settings;  // one per row, in the table's order

  // The effective value of a row by key; empty for an unknown key.
  std::string value(std::string_view key) const;
};

// The built-in values of `rows`, overridden by the file at `path` where its lines are valid.
//
// The file is INI text, "key = value" per line; blank lines and lines beginning with '#' or ';'
// are skipped, and so is a '#' or ';' comment after a space behind a value. A value in double quotes is
// what stands between them, spaces, '#' and ';' included. Keys are the rows' keys, in any letter
// case. Every line that is not taken is a problem (an unknown key, a build-only key, a value that is not of the row's
// kind, a key given again, a line without '='), and the row keeps its built-in value. A file that does not exist is not
// a problem; one that cannot be read, or that is larger than kMaxConfigFileBytes, is one problem, and every row keeps
// its built-in value.
Configuration ReadConfiguration(std::span<const SettingRow> rows, const std::string& path);
// The same with `text` as the file's content; `name` stands for the file in problems.
Configuration ConfigurationFromText(std::span<const SettingRow> rows, const std::string& name, std::string_view text);
// The program's own table, with the file at UserConfigPath().
Configuration ReadUserConfiguration();

// One line for a problem: "zedade: FILE:LINE: KEY: REASON; the built-in value is kept". Bytes
// outside printable ASCII in the key are shown as \xNN; a key longer than kMaxShownKeyBytes is cut
// and ends in "...".
std::string ProblemMessage(const ConfigProblem& problem);
// `text` as a problem message shows it: bytes outside printable ASCII as \xNN (with `keepUtf8`,
// valid UTF-8 text stays, only control characters are escaped), at most `maxBytes` of it, cut
// before a character and ending in "..." when longer.
std::string PrintableText(std::string_view text, size_t maxBytes = std::string_view::npos, bool keepUtf8 = false);
constexpr size_t kMaxShownKeyBytes = 64;

// The lines that report a configuration's problems (ProblemMessage of each).
std::vector<std::string> ProblemLines(const Configuration& configuration);

// What `zedade --print-config` prints: the file's path and state, then every setting as a
// "key = value" line with its source. The text is itself a valid configuration file.
std::string PrintedConfiguration(const Configuration& configuration);

}  // namespace zedade
