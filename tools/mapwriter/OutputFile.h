#pragma once

// How the tools write their outputs: never in place. A file is written to a temporary name
// beside its target and renamed over it once complete, so a failed write leaves the target as
// it was and no temporary behind; a run that holds SIGINT and SIGTERM back can still clean up
// when it is interrupted.

#include <sys/types.h>

#include <signal.h>
#include <filesystem>
#include <string>
#include <string_view>

namespace fixtures {

// Writes `bytes` to `path` through a temporary file beside it. On failure (including a held
// SIGINT or SIGTERM that arrived before the rename) the temporary is removed, `path` is
// untouched and `error`, when given, says what failed: "<file>: <reason>".
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string* error = nullptr);

// What the last failed writeFileAtomically of this thread said ("<file>: <reason>"), for callers
// that only see a failed write.
const std::string& lastWriteFailure();

// The write(2) every output goes through; a test puts in one that fails as a full disk does.
// Null restores the system's.
using WriteFunction = ssize_t (*)(int fd, const void* data, size_t size);
void setWriteFunction(WriteFunction write);

// Holds SIGINT and SIGTERM back for the life of a tool's run, so that an interrupt is noticed
// at the run's checkpoints (interrupted()) instead of killing it between a write and its
// clean-up. A write past the file-size limit fails like one on a full disk instead of killing
// the run (SIGXFSZ is ignored meanwhile). When it goes, a held signal is let through with its
// default action, so an interrupted tool still ends as interrupted.
class HeldSignals {
  public:
    HeldSignals();
    ~HeldSignals();
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

    // True when SIGINT or SIGTERM is waiting.
    static bool interrupted();

  private:
    sigset_t previous_;
    struct sigaction previousFileSize_;
};

}  // namespace fixtures
