#pragma once

// Audio capture: 16 kHz, two channels, signed 16-bit, in buffers of 16000 bytes (0.25 s), three
// of them in rotation. Headless, the samples come from a WAV file (mono is duplicated to both
// channels), one buffer per 0.25 s of clock time, then silence. The callback runs on the
// queue's own thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ns/Error.h"

namespace audio {

class MicrophoneQueue {
  public:
    static constexpr int kSampleRate = 16000;
    static constexpr int kChannels = 2;
    static constexpr int kBufferBytes = 16000;
    static constexpr int kBufferCount = 3;
    // The WAV file a microphone hears: over half an hour of its 16 kHz mono speech.
    static constexpr uint64_t kSoundFileLimitBytes = 64u << 20;
    static constexpr double kBufferSeconds = double(kBufferBytes) / (kSampleRate * kChannels * 2);

    // `index` is the buffer of the rotation (0..2) the bytes were captured into.
    using Callback = std::function<void(int index, const std::vector<uint8_t>& bytes)>;

    explicit MicrophoneQueue(Callback callback);
    ~MicrophoneQueue();

    // Takes the samples from the source set by test::setMicrophoneFile; false (with `error`)
    // when that file is not a 16 kHz, 16-bit, mono or stereo WAV.
    bool start(ns::Error* error = nullptr);
    // Stops after one more buffer.
    void stop();
    // Stops at once; no callback runs after it returns.
    void dispose();
    bool isRunning() const;
    // Buffers delivered since start.
    int buffersDelivered() const;

    struct Impl;

  private:
    std::shared_ptr<Impl> impl_;
};

namespace test {
// The WAV file every microphone queue reads from; empty for silence.
void setMicrophoneFile(const std::string& path);
}  // namespace test

}  // namespace audio
