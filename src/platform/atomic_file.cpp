#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace zedade {

std::optional<std::string> WriteFileAtomically(const std::string& path, std::string_view bytes,
                                               const std::function<void()>& beforeRename) {
  const std::filesystem::path target(path);
  std::error_code folderError;
  std::filesystem::create_directories(target.parent_path(), folderError);
  if (folderError) return "cannot create the folder " + target.parent_path().string() + ": " + folderError.message();

  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return "cannot create a temporary file beside " + path + ": " + std::strerror(errno);
  const auto fail = [&](const char* what) {
    const std::string reason = std::string(what) + " " + temporary + ": " + std::strerror(errno);
    ::close(fd);
    ::unlink(temporary.c_str());
    return reason;
  };
  for (size_t written = 0; written < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("cannot write");
    written += static_cast<size_t>(n);
  }
  // The file keeps the mode of the one it replaces (mkstemp makes it 0600).
  const mode_t mode = [&] {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0644;
  }();
  if (::fchmod(fd, mode) != 0) return fail("cannot set the mode of");
  if (::fsync(fd) != 0) return fail("cannot flush");
  if (::close(fd) != 0) {
    const std::string reason = "cannot close " + temporary + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return reason;
  }
  if (beforeRename) beforeRename();
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const std::string reason = "cannot rename " + temporary + " to " + path + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return reason;
  }
  // The rename itself reaches the disk with its folder.
  if (const int folder = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY); folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return std::nullopt;
}

}  // namespace zedade
