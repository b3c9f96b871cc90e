#include "platform/download/part_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/download/download_naming.h"

namespace zedade::download {
namespace {

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The k-th "name (k).ext" beside `path`.
std::string Alternative(const std::string& path, int k) {
  const std::string folder = FolderOf(path);
  return folder + AlternativeFileName(path.substr(folder.size()), k);
}

}  // namespace

int64_t FreeSpaceIn(const std::string& folder) {
  struct statvfs info {};
  if (::statvfs(folder.empty() ? "." : folder.c_str(), &info) != 0) return -1;
  return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
}

PartFile::~PartFile() { abandon(); }

bool PartFile::fail(std::string reason, int error) {
  m_outOfSpace = IsLackOfSpace(error);
  m_error = std::move(reason);
  if (error != 0) m_error += std::string(": ") + std::strerror(error);
  return false;
}

bool PartFile::create(const std::string& path, bool replaceFinal) {
  abandon();
  m_wantedPath = path;
  m_replace = replaceFinal;
  for (int k = 0; k <= kMaxAlternatives; ++k) {
    const std::string candidate = k == 0 ? path : Alternative(path, k);
    // The wanted name itself may stand taken when it is to be replaced.
    if ((k > 0 || !replaceFinal) && Exists(candidate)) continue;
    const std::string part = candidate + ".part";
    m_fd = ::open(part.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (m_fd >= 0) {
      m_finalPath = candidate;
      m_partPath = part;
      return true;
    }
    if (errno != EEXIST) return fail("cannot create " + part, errno);
  }
  return fail("no free name beside " + path, 0);
}

bool PartFile::reserve(int64_t size) {
  if (m_fd < 0 || size <= 0) return true;
  const int64_t free = FreeSpaceIn(FolderOf(m_partPath));
  if (free >= 0 && size > free) {
    m_outOfSpace = true;
    m_error = "the file needs " + std::to_string(size) + " bytes, the disk has " + std::to_string(free) + " free";
    return false;
  }
  // Claiming the space early finds a full disk before the download, not after.
  if (::fallocate(m_fd, 0, 0, size) != 0 && (errno == ENOSPC || errno == EDQUOT)) {
    const int error = errno;
    [[maybe_unused]] const int ignored = ::ftruncate(m_fd, 0);
    return fail("no room for " + std::to_string(size) + " bytes", error);
  }
  return true;
}

int WriteFully(int fd, const char* data, size_t size, int64_t offset) {
  while (size > 0) {
    const ssize_t written = ::pwrite(fd, data, size, offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    size -= static_cast<size_t>(written);
    offset += written;
  }
  return 0;
}

void StartWriteOut(int fd, int64_t offset, int64_t size) {
  // A failure here is not the download's: the commit's fdatasync reports any that matters.
  ::sync_file_range(fd, offset, size, SYNC_FILE_RANGE_WRITE);
}

void WaitForWriteOut(int fd, int64_t offset, int64_t size) {
  ::sync_file_range(fd, offset, size, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
}

std::string PartFile::WriteFailure(int error) { return std::string("cannot write the file: ") + std::strerror(error); }

bool PartFile::IsLackOfSpace(int error) { return error == ENOSPC || error == EDQUOT; }

bool PartFile::restart() {
  if (::ftruncate(m_fd, 0) != 0) return fail("cannot empty " + m_partPath, errno);
  return true;
}

bool PartFile::commit() {
  if (m_fd < 0) return fail("no file to commit", 0);
  // The bytes reach the disk before the name does: after a crash the final name never holds a
  // file whose blocks were not written.
  const auto syncStart = std::chrono::steady_clock::now();
  if (::fdatasync(m_fd) != 0) return fail("cannot write " + m_partPath + " to the disk", errno);
  m_syncTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - syncStart);
  bool renamed = false;
  for (int k = 1; k <= kMaxAlternatives && !renamed; ++k) {
    if (m_replace) {
      if (::rename(m_partPath.c_str(), m_finalPath.c_str()) != 0) return fail("cannot rename " + m_partPath, errno);
      renamed = true;
      break;
    }
    if (::renameat2(AT_FDCWD, m_partPath.c_str(), AT_FDCWD, m_finalPath.c_str(), RENAME_NOREPLACE) == 0) {
      renamed = true;
      break;
    }
    if (errno == EINVAL || errno == ENOSYS) {
      // A file system without no-replace renames: a hard link fails on an existing name too.
      if (::link(m_partPath.c_str(), m_finalPath.c_str()) == 0) {
        ::unlink(m_partPath.c_str());
        renamed = true;
        break;
      }
    }
    if (errno != EEXIST) return fail("cannot rename " + m_partPath, errno);
    m_finalPath = Alternative(m_wantedPath, k);  // someone took the name meanwhile
  }
  if (!renamed) return fail("no free name left beside " + m_wantedPath, 0);
  // The rename goes by name: had another file been put in the partial file's place since its bytes
  // were checked, that file would now bear the final name. It is taken off it again.
  struct stat written {};
  struct stat named {};
  if (::fstat(m_fd, &written) != 0 || ::lstat(m_finalPath.c_str(), &named) != 0 || written.st_dev != named.st_dev ||
      written.st_ino != named.st_ino) {
    ::unlink(m_finalPath.c_str());
    return fail("another file took the place of " + m_partPath, 0);
  }
  ::close(m_fd);
  m_fd = -1;
  m_partPath.clear();
  return true;
}

void PartFile::abandon() {
  if (m_fd < 0) return;
  ::close(m_fd);
  m_fd = -1;
  ::unlink(m_partPath.c_str());
}

}  // namespace zedade::download
