#pragma once

// Plays a recorded track into the location source: each fix on the main run loop at its clock
// time (the first at once, the others after the recorded gaps), stamped with the clock's wall
// time. A track that stops at a bad line plays the fixes before it; the line is logged.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/loc/Track.h"

namespace loc {

class Feed {
  public:
    // A day's track at one fix a second is some 20 MB of GPX.
    static constexpr uint64_t kTrackFileLimitBytes = 64u << 20;
    static Feed& shared();

    // Picks the format from the extension (.gpx, .csv, else fix log lines). False when the
    // file cannot be read, is larger than the bound below, or holds no fix.
    bool playFile(const std::string& path, const MapToLonLat& toLonLat = {});
    void play(Track track);
    void stop();
    bool isPlaying() const;
    // Fixes delivered since the last play.
    int delivered() const { return delivered_; }

  private:
    Feed() = default;
    void scheduleNext();

    Track track_;
    size_t next_ = 0;
    double startMonotonic_ = 0;
    int delivered_ = 0;
    uint64_t pending_ = 0;
};

}  // namespace loc
