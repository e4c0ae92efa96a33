// Feeds arbitrary text to the three track readers. Whatever they keep must be a sane track:
// valid coordinates and times that never go back; an incomplete track names its bad line.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/loc/Track.h"

namespace {

void check(const loc::Track& track) {
    for (size_t i = 0; i < track.fixes.size(); ++i) {
        const auto& f = track.fixes[i];
        if (!(std::fabs(f.latitude) <= 90) || !(std::fabs(f.longitude) <= 180)) std::abort();
        if (i > 0 && f.timestamp < track.fixes[i - 1].timestamp) std::abort();
    }
    if (!track.complete() && track.errorLine <= 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check(loc::parseGpx(text));
    check(loc::parseCsv(text));
    check(loc::parseTrackLines(text, {}));
    return 0;
}
