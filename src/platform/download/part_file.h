#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace zedade::download {

// The file a task writes: "<final name>.part" while the bytes come, the final name once whole. It
// is open for reading too, so that the file can be checked through the descriptor that wrote it.
// Both names are taken exclusively (never a file or link that is already there), so two running
// copies never share or truncate one file and no link leads the bytes elsewhere. Every failure
// leaves a reason in error().
class PartFile final {
 public:
  // The last "name (k).ext" tried before giving up.
  static constexpr int kMaxAlternatives = 10000;

  PartFile() = default;
  ~PartFile();  // abandons a file that was not committed
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  // Creates "<path>.part" for the final name `path`. When the final name is taken (and is not to
  // be replaced) or the partial one is (another copy downloading, a file left by an earlier run, a
  // link), it goes on with the first "name (k).ext" whose final and partial names are both free.
  // `replaceFinal`: an existing file under the final name is replaced at commit; otherwise commit
  // never replaces anything.
  bool create(const std::string& path, bool replaceFinal);

  // Claims `size` bytes on the disk ahead of the download. Fails, claiming nothing, when the file
  // system has less space free.
  bool reserve(int64_t size);

  // What a failed write of the file's bytes (WriteFully) with `error` (an errno) reports, and
  // whether it is a lack of space.
  static std::string WriteFailure(int error);
  static bool IsLackOfSpace(int error);

  // Empties the file, for a download that starts over.
  bool restart();

  // Writes the file's data to the disk (syncTime() says how long that took), closes the file and gives it its final name (another free
  // one when the name was taken meanwhile and replacing was not allowed). Fails when no name up to
  // "name (kMaxAlternatives).ext" is free, and when the file that got the final name is not the
  // one written (another was put in the partial file's place); on failure the partial file stays
  // open.
  bool commit();

  // Closes and removes the partial file.
  void abandon();

  bool isOpen() const { return m_fd >= 0; }
  int fd() const { return m_fd; }
  const std::string& partPath() const { return m_partPath; }
  const std::string& finalPath() const { return m_finalPath; }
  const std::string& error() const { return m_error; }
  // How long the last commit's sync of the data to the disk took.
  std::chrono::microseconds syncTime() const { return m_syncTime; }
  // The last failure was a lack of space.
  bool outOfSpace() const { return m_outOfSpace; }

 private:
  bool fail(std::string reason, int error);

  int m_fd = -1;
  std::chrono::microseconds m_syncTime{0};
  bool m_replace = false;
  bool m_outOfSpace = false;
  std::string m_wantedPath;
  std::string m_finalPath;
  std::string m_partPath;
  std::string m_error;
};

// Writes all `size` bytes at `offset` of the open file `fd`: 0, or the errno that stopped it. It
// touches no PartFile, so the connections of a task may each write their own bytes at once.
int WriteFully(int fd, const char* data, size_t size, int64_t offset);

// Starts writing the file's bytes [offset, offset + size) to the disk and returns without waiting
// for them (sync_file_range's write-out). It makes no promise; the commit's sync does. Safe beside
// other writers of the file.
void StartWriteOut(int fd, int64_t offset, int64_t size);
// Waits until the bytes [offset, offset + size), whose write-out was started, are on the disk.
void WaitForWriteOut(int fd, int64_t offset, int64_t size);

// Bytes that an unprivileged user may still write in the folder's file system, or -1.
int64_t FreeSpaceIn(const std::string& folder);

}  // namespace zedade::download
