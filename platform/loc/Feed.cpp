#include "platform/loc/Feed.h"

#include <utility>

#include "platform/loc/LocationManager.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/Log.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"

namespace loc {

Feed& Feed::shared() {
    static Feed* feed = [] {
        auto* f = new Feed();
        platform::test::Sandbox::registerReset("loc.feed", [f] { f->stop(); });
        return f;
    }();
    return *feed;
}

bool Feed::playFile(const std::string& path, const MapToLonLat& toLonLat) {
    const auto read = ns::files::readAll(path, kTrackFileLimitBytes);
    if (!read) {
        ns::Log::warning("track " + path + " cannot be read");
        return false;
    }
    const std::string& text = *read;
    auto endsWith = [&](const char* ext) {
        const std::string e = ext;
        return path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0;
    };
    Track track = endsWith(".gpx")   ? parseGpx(text)
                  : endsWith(".csv") ? parseCsv(text)
                                     : parseTrackLines(text, toLonLat);
    if (!track.complete()) {
        ns::Log::warning("track " + path + " line " + std::to_string(track.errorLine) + ": " +
                         track.error + "; playing the " + std::to_string(track.fixes.size()) +
                         " fixes before it");
    }
    if (track.fixes.empty()) return false;
    play(std::move(track));
    return true;
}

void Feed::play(Track track) {
    stop();
    track_ = std::move(track);
    next_ = 0;
    delivered_ = 0;
    startMonotonic_ = ns::Clock::monotonic();
    scheduleNext();
}

void Feed::scheduleNext() {
    if (next_ >= track_.fixes.size()) return;
    const double offset = track_.fixes[next_].timestamp - track_.fixes.front().timestamp;
    pending_ = ns::RunLoop::main().scheduleAt(startMonotonic_ + offset, [this] {
        pending_ = 0;
        Location fix = track_.fixes[next_++];
        fix.timestamp = ns::Clock::now();
        ++delivered_;
        test::pushLocation(fix);
        scheduleNext();
    });
}

void Feed::stop() {
    if (pending_ != 0) ns::RunLoop::main().cancel(pending_);
    pending_ = 0;
    track_ = Track();
    next_ = 0;
}

bool Feed::isPlaying() const {
    return pending_ != 0;
}

}  // namespace loc
