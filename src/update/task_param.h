#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/download/downloader.h"
#include "platform/text.h"

namespace zedade {

class Download;
class Downloader;

// Receives a task's events on the downloader's thread: type (one of download_event), connection
// (-1 for the task), value, second value, the task. The answer matters only for kFileExists (see
// AddTask).
using TaskEventCallback = std::function<int(int type, int connection, int64_t value, int64_t value2, Download* task)>;
// Receives each status message of the downloader, on its thread.
using TaskLogCallback = std::function<void(const Text& message)>;

// The task kind in TaskParam::Flags (8192 would be an upload, which this downloader does not do).
inline constexpr int32_t kTaskDownload = 4096;

// A download task's parameters, at their start-up defaults: the program's task record, its twenty
// fields in their order. Texts are GBK. SendBlockSize and UploadName belong to uploads, which this
// downloader does not do: they keep the record whole, and nothing reads them.
struct TaskParam {
  int32_t Flags = 1;
  Text Url;
  Text SavePath;  // ending in '\\' (or '/'): a folder, the server names the file; else the full path
  Text UserName = "anonymous";
  Text Password = "anonymous@example.com";
  int32_t ThreadCount = 1;
  int32_t SpeedLimit = 0;  // bytes per second per connection; 0 for none
  int32_t ConnectTimeout = 20000;
  int32_t SendTimeout = 20000;
  int32_t ReceiveTimeout = 20000;
  int32_t StopWait = 1000;
  int32_t ReceiveBlockSize = 20480;
  int32_t SendBlockSize = 1024;  // uploads only
  TaskLogCallback LogCallback;
  TaskEventCallback EventCallback;
  Text UploadName;              // uploads only
  int32_t FtpTransferMode = 1;  // 1 binary, 2 text, 3 by BinaryExtensions
  Text BinaryExtensions = ".exe|.rar|.zip|.gif|.jpg|.mp3|.rm";
  std::optional<Text> Proxy;    // none: a direct connection
  std::optional<Text> Referer;  // none: the address up to its last '/'
};

// An announced address without the ASCII and ideographic (GBK A1A1) spaces at either end; tabs
// and line breaks stay.
Text TrimAddressSpaces(const Text& address);

// Writes the update task into the record: the trimmed address, the desktop folder followed by a
// backslash, three connections, the update's time-outs and block size, and the callback. Every
// other field keeps its value.
void SetUpdateTask(TaskParam& param, const Text& updateAddress, const Text& desktopFolder, TaskEventCallback callback);

// The downloader's rules for a flaky network, the same for every task of the program: a
// connection under lowSpeedBytes per second for lowSpeedMs counts as stalled; a dropped or stalled
// part is asked again up to maxTries times in all, after pauses of retryPauseMs, 2×, 4×, ...
// Tests shorten them; safe to call from any thread.
struct DownloadTuning {
  int64_t lowSpeedBytes = 1024;
  int lowSpeedMs = 30000;
  int maxTries = 5;
  int retryPauseMs = 1000;
};
DownloadTuning DefaultDownloadTuning();
void SetDefaultDownloadTuning(const DownloadTuning& tuning);

// Judges a task's whole file before it gets its final name, on the downloader's thread, through
// the descriptor that wrote it (read it with pread): an empty answer accepts it; otherwise the
// answer (UTF-8) is why not, and the file is removed.
using TaskFileCheck = std::function<std::string(int fd)>;

// Holds at most one running task. Created empty; the downloader comes into being with the first
// task. Destroying it destroys that Downloader, which stops a running task as ~Downloader says
// (StopWait is its stopWaitMs). A callback already running must not use its Download* after the
// Download is gone.
class Download final {
 public:
  Download();
  ~Download();
  Download(const Download&) = delete;
  Download& operator=(const Download&) = delete;

 private:
  friend bool AddTask(Download& download, const TaskParam& param);
  friend int64_t GetDoneLength(const Download& download);
  friend void SetTaskFileCheck(Download& download, TaskFileCheck check);
  friend std::optional<DownloadResult> GetTaskResult(const Download& download);
  std::unique_ptr<Downloader> m_downloader;
  TaskFileCheck m_check;
};

// Starts the task in the background (always as a download) and returns at once. The texts are
// copied now. False, and nothing starts, while a task is still running, or when the address is
// empty or not http, https, ftp or ftps. kFileExists is answered as DownloadRequest::onEvent says.
// The file is written as "<name>.part" and renamed when whole.
bool AddTask(Download& download, const TaskParam& param);

// The check that the next tasks' files must pass (none: every whole file is accepted).
void SetTaskFileCheck(Download& download, TaskFileCheck check);

// The outcome of the last task once its connections have ended (from kTaskEnded on), with the path
// of the file it wrote; nothing before. Safe from the downloader's thread.
std::optional<DownloadResult> GetTaskResult(const Download& download);

// Bytes downloaded so far by the running task (or the last one), over all its connections; 0
// before any. Safe while the task runs.
int64_t GetDoneLength(const Download& download);

}  // namespace zedade
