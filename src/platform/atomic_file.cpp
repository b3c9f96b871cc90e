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
namespace {

// The file a chain of symbolic links at `path` ends in (which need not exist yet); `path` itself
// when it is no link. Nothing when the chain is a loop or cannot be read.
std::optional<std::string> FinalTarget(const std::string& path, std::string& why) {
  std::filesystem::path current(path);
  for (int hops = 0; hops < 40; ++hops) {  // the kernel's own bound on a chain
    std::error_code error;
    if (!std::filesystem::is_symlink(current, error)) return current.string();
    const std::filesystem::path next = std::filesystem::read_symlink(current, error);
    if (error) {
      why = "cannot read the link " + current.string() + ": " + error.message();
      return std::nullopt;
    }
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  why = "too many levels of links at " + path;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> WriteFileAtomically(const std::string& linkOrFile, std::string_view bytes,
                                               const std::function<void()>& beforeRename) {
  // A link the person made stays a link: the file it ends in is the one replaced, beside itself.
  std::string why;
  const std::optional<std::string> finalTarget = FinalTarget(linkOrFile, why);
  if (!finalTarget) return why;
  const std::string& path = *finalTarget;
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
