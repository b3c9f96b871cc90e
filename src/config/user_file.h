#pragma once

#include <cstddef>
#include <string>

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

// The path of a file of ours beside the configuration file; empty without a home folder.
std::string UserFilePath(const std::string& name);

}  // namespace zedade
