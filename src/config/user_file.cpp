#include "config/user_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace zedade {

UserFileRead ReadUserFile(const std::string& path, size_t maxBytes) {
  UserFileRead result;
  const auto unreadable = [&](std::string error) {
    result.state = ConfigFileState::Unreadable;
    result.error = std::move(error);
    result.bytes.clear();
    return result;
  };
  if (path.empty()) return result;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return result;
    return unreadable(std::string("the file cannot be read (") + std::strerror(errno) + ")");
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return unreadable("not a regular file");
  }
  result.bytes.assign(maxBytes + 1, '\0');
  size_t got = 0;
  while (got < result.bytes.size()) {
    const ssize_t n = ::read(fd, result.bytes.data() + got, result.bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const std::string error = std::string("the file cannot be read (") + std::strerror(errno) + ")";
      ::close(fd);
      return unreadable(error);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (got > maxBytes) {
    return unreadable("the file is larger than " + std::to_string(maxBytes / (1024 * 1024)) + " MiB");
  }
  result.bytes.resize(got);
  result.state = ConfigFileState::Read;
  return result;
}

UserText ReadUserText(const std::string& path, size_t maxBytes, FileProblems& problems, std::string_view consequence) {
  UserFileRead read = ReadUserFile(path, maxBytes);
  if (read.state != ConfigFileState::Unreadable) return {read.state, std::move(read.bytes)};
  // The reader says why it did not read the file; the file's size tells one too large from the others.
  std::error_code error;
  const bool tooLarge =
      std::filesystem::is_regular_file(path, error) && std::filesystem::file_size(path, error) > maxBytes && !error;
  std::string reason;
  if (tooLarge) {
    reason = "larger than " + std::to_string(maxBytes / (1024 * 1024)) + " MiB, ignored";
  } else if (read.error.rfind("the file cannot be read", 0) == 0) {
    reason = read.error;
  } else {
    reason = "the file cannot be read (" + read.error + ")";
  }
  problems.addProblem({path, 0, "", reason + std::string(consequence)});
  return {tooLarge ? ConfigFileState::TooLarge : ConfigFileState::Unreadable, ""};
}

std::string UserFilePath(const std::string& name) {
  const std::string config = UserConfigPath();
  return config.empty() ? "" : (std::filesystem::path(config).parent_path() / name).string();
}

}  // namespace zedade
