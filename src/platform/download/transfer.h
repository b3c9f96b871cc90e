#pragma once

#include <memory>

#include "platform/download/task_state.h"

namespace zedade::download {

// The task's thread, which coordinates the transfer and makes every decision; its connections
// move the bytes (connection_worker.h). It judges the first answer (size, the file's name, whether
// ranges work) and splits the file among the connections (part_plan.h); checks each later answer
// against the first; asks a dropped or stalled part again from its first byte not stored
// (recovery.h); starts over once, on one connection, when the server's file changes or its ranges
// stop working; and at the end has the whole file verified, synced and renamed (part_file.h), or
// removes it. The event and log callbacks are only ever called from this thread. It keeps the
// result in `shared` and sends the final event unless the owner is going.
void RunTask(const std::shared_ptr<Downloader::Shared>& shared);

}  // namespace zedade::download
