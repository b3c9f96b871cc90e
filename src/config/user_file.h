#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "config/user_config.h"

namespace zedade {

// A file the user keeps (a list), read with a bound: its bytes, or why it was not read. A missing
// file is NotFound without an error; a file larger than `maxBytes` is Unreadable, and no more than
// one byte past the bound is ever read, whatever the file claims or grows to.
struct UserFileRead {
  ConfigFileState state = ConfigFileState::NotFound;
  std::string bytes;
  std::string error;
};
UserFileRead ReadUserFile(const std::string& path, size_t maxBytes);

// The text of a file the user keeps, read with a bound, for a reader that reports problems: a
// missing file is NotFound and no problem; a file that cannot be read (Unreadable) or is larger than
// `maxBytes` (TooLarge) is one problem added to `problems`, its reason followed by `consequence`,
// and no text.
struct UserText {
  ConfigFileState state = ConfigFileState::NotFound;
  std::string text;
};
UserText ReadUserText(const std::string& path, size_t maxBytes, FileProblems& problems, std::string_view consequence);

// A list the user keeps beside the configuration file, read with its bound and taken from its
// text by `fromText`; a file that is not read is an empty list, with its one problem.
template <typename List>
List ReadUserList(const std::string& path, size_t maxBytes, std::string_view consequence,
                  List (*fromText)(const std::string& name, std::string_view text)) {
  List list;
  list.file = path;
  const UserText read = ReadUserText(path, maxBytes, list, consequence);
  if (read.state == ConfigFileState::Read) return fromText(path, read.text);
  list.state = read.state;
  return list;
}

// The path of a file of ours beside the configuration file; empty without a home folder.
std::string UserFilePath(const std::string& name);

}  // namespace zedade
