#pragma once

// A sound file player. Headless, "playing" takes the file's data bytes ÷ byte rate of clock
// time on the main run loop, and each playback is logged: file, hash, start, end, volume and
// how it ended.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/Session.h"
#include "platform/audio/Wav.h"
#include "platform/ns/Error.h"

namespace audio {

class Player;

namespace test {
// Pauses every playing player at an interruption's start.
void interruptPlayers();
}  // namespace test

class PlayerDelegate {
  public:
    virtual ~PlayerDelegate() = default;
    virtual void didFinishPlaying(Player&, bool /*successfully*/) {}
};

inline constexpr const char* kErrorDomain = "ZuvoAudioErrorDomain";

class Player : public std::enable_shared_from_this<Player> {
  public:
    // nullptr, with `error` set, when the file is missing or not a valid WAV.
    static std::shared_ptr<Player> create(const std::string& path, ns::Error* error = nullptr);
    ~Player();

    void setDelegate(std::weak_ptr<PlayerDelegate> delegate) { delegate_ = std::move(delegate); }
    bool prepareToPlay();
    bool play();
    void pause();
    void stop();
    void setVolume(float volume);
    float volume() const { return volume_; }
    bool isPlaying() const { return playing_; }
    double duration() const { return info_.duration(); }
    // Seconds played so far.
    double currentTime() const;
    const std::string& path() const { return path_; }

    Player(std::string path, WavInfo info, std::string hash);

  private:
    friend void test::interruptPlayers();
    void end(const char* how);
    void interrupted();

    std::string path_;
    WavInfo info_;
    std::string hash_;
    std::weak_ptr<PlayerDelegate> delegate_;
    float volume_ = 1.0f;
    bool playing_ = false;
    double played_ = 0;        // seconds, before the current stretch
    double stretchStart_ = 0;  // monotonic
    double startedAt_ = -1;    // wall, of this playback
    uint64_t pending_ = 0;
};

struct PlayEntry {
    std::string file;
    std::string hash;  // MD5 of the file, hex
    double start = 0;  // wall seconds
    double end = 0;
    float volume = 1;
    std::string ended;  // "finished", "stopped", "interrupted", "released"
};

namespace test {
std::vector<PlayEntry> playLog();
void clearPlayLog();
}  // namespace test

}  // namespace audio
