#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zedade {

// Replaces the file at `path` with `bytes` so that a reader, or the file after a crash, holds
// either the old content or the new one, never a part: the bytes go to a temporary file in the
// same folder (created when missing), are flushed to the disk, and the temporary file is renamed
// over `path`. `beforeRename` runs between the two steps (a test ends the process there). Gives
// why it failed, or nothing; on failure the old file is untouched and the temporary one removed.
// When `path` is a symbolic link (or a chain of them), the link stays and the file it ends in is
// replaced, the temporary file beside that one.
std::optional<std::string> WriteFileAtomically(const std::string& path, std::string_view bytes,
                                               const std::function<void()>& beforeRename = {});

}  // namespace zedade
