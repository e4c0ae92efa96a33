#pragma once

#include <functional>
#include <string>

namespace audio {

// Where playback goes besides the clock. Headless nothing is heard; the desktop window host
// installs a sink that sends the files to the sound card. Called on the main thread; `player`
// identifies the playback for stop.
struct OutputSink {
    std::function<void(const void* player, const std::string& path, double fromSeconds,
                       float volume)>
        start;
    std::function<void(const void* player)> stop;
};

void setOutputSink(OutputSink sink);
const OutputSink& outputSink();

}  // namespace audio
