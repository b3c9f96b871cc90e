/*
 * Reads a user's file with a byte bound, without ever holding more than one byte past it.
 * ReadUserFile opens the file, accepts only a regular file, checks its claimed size, then reads
 * into a buffer that grows up to maxBytes + 1. ReadUserText turns a file it could not read into
 * one problem, and tells a file too large from other failures by asking for its size again.
 * UserFilePath puts a file beside the configuration file.
 */
#include "config/user_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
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
  // An empty path means no home folder was found; that counts as NotFound, not as an error.
  if (path.empty()) return result;
  // O_NONBLOCK keeps opening a FIFO from waiting for a writer; the fstat check below then rejects
  // it. O_CLOEXEC keeps the descriptor out of child processes.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // Only ENOENT counts as missing; any other failure is Unreadable with strerror's text.
    if (errno == ENOENT) return result;
    return unreadable(std::string("the file cannot be read (") + std::strerror(errno) + ")");
  }
  struct stat info {};
  // Directories, FIFOs and devices are all refused here.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return unreadable("not a regular file");
  }
  const auto tooLarge = [&] {
    // Whole MiB: a bound of 1024 * 1024 reads "larger than 1 MiB".
    return unreadable("the file is larger than " + std::to_string(maxBytes / (1024 * 1024)) + " MiB");
  };
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
    ::close(fd);
    return tooLarge();
  }
  // Room for what the file claims to hold and one byte more, to see its end; a file that grows
  // while it is read gets more room, never past one byte beyond the bound.
  const size_t limit = maxBytes + 1;
  // Example: a 100-byte file with a 1 MiB bound gets a 101-byte buffer; the read after its 100
  // bytes returns 0 and ends the loop.
  result.bytes.resize(std::min(limit, static_cast<size_t>(info.st_size) + 1));
  size_t got = 0;
  while (true) {
    // A full buffer grows to twice its size, capped at limit. A full buffer of limit bytes holds
    // one byte past the bound, and the loop stops there.
    if (got == result.bytes.size()) {
      if (got == limit) break;
      result.bytes.resize(std::min(limit, 2 * got));
    }
    const ssize_t n = ::read(fd, result.bytes.data() + got, result.bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The message is built before close(), which may change errno.
      const std::string error = std::string("the file cannot be read (") + std::strerror(errno) + ")";
      ::close(fd);
      return unreadable(error);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  // A file that grew past the bound during the read is refused here, even though its claimed size
  // passed.
  if (got > maxBytes) return tooLarge();
  result.bytes.resize(got);
  result.state = ConfigFileState::Read;
  return result;
}

UserText ReadUserText(const std::string& path, size_t maxBytes, FileProblems& problems, std::string_view consequence) {
  UserFileRead read = ReadUserFile(path, maxBytes);
  // ReadUserFile reports too large as Unreadable, so only that state is looked at again here.
  if (read.state != ConfigFileState::Unreadable) return {read.state, std::move(read.bytes)};
  // The reader says why it did not read the file; the file's size tells one too large from the others.
  std::error_code error;
  // The error_code overloads do not throw. When file_size fails it sets `error`, and the last test
  // rules that case out.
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
  // Example: "/home/u/.config/zedade/zedade.conf" with "subscriptions.conf" gives
  // "/home/u/.config/zedade/subscriptions.conf".
  return config.empty() ? "" : (std::filesystem::path(config).parent_path() / name).string();
}

}  // namespace zedade
