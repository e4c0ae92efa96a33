#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ns {

// A store kept whole in one file, with the copy its previous save left beside it
// ("NAME.previous"): one bad byte in the file loses nothing saved before the last save. A file
// that does not read is never written over: it is set aside ("NAME.corrupt"), the last good copy
// is read in its place and put back as the file, and an error names both. One that cannot be
// read for a passing condition (no permission, too many open files, an I/O error) is not
// damaged: it is left as it is and not written over, and the next launch reads it again.
class KeptFile {
  public:
    // `what` names the store in log lines ("defaults file"); `maxBytes` bounds each read; `mode`
    // is the file's and its copies' (0600 for a store of secrets), whatever stands at its name.
    KeptFile(std::string path, uint64_t maxBytes, std::string what, unsigned mode);

    // The file's bytes when `takes` accepts them; else its last good copy's, when that is taken;
    // none when there is no file (quietly) or neither reads (an error says so).
    std::optional<std::string> load(const std::function<bool(std::string_view)>& takes);
    // Replaces the file with `bytes`, keeping the one it replaces as the last good copy. Refused
    // while a damaged file could not be set aside, so that it is never overwritten, and while the
    // home, or the folder of the home it lies in, is not safe.
    bool save(std::string_view bytes);

    const std::string& path() const { return path_; }
    std::string previousPath() const { return path_ + ".previous"; }

  private:
    bool keepPrevious();

    std::string path_;
    uint64_t maxBytes_;
    std::string what_;
    unsigned mode_;
    bool blocked_ = false;
    std::string blockedWhy_;
};

}  // namespace ns
