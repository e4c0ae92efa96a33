#pragma once

// Plays the guidance prompts and the chime, one sound at a time, and hears the audio session's
// interruptions. Main thread only.

#include <memory>
#include <string>

#include "platform/audio/Player.h"
#include "platform/audio/Session.h"

class ZVNavAudioPlayerDelegate {
  public:
    virtual ~ZVNavAudioPlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlaying() {}
    virtual void audioPlayerStopPlay() {}
    virtual void beginInterruption() {}
    virtual void endInterruption() {}
};

class ZVNavAudioPlayer : public audio::PlayerDelegate,
                         public audio::SessionDelegate,
                         public std::enable_shared_from_this<ZVNavAudioPlayer> {
  public:
    // Made as the shared session's delegate, with the session set for playback.
    static std::shared_ptr<ZVNavAudioPlayer> init();

    // Stops what plays and starts the file; false (nothing plays) when the file cannot be
    // opened or played.
    bool play(const std::string& path);
    void pause();
    void stop();
    bool isPlaying() const;
    void setIsPlaying(bool playing) { isPlaying_ = playing; }
    void setDelegate(std::weak_ptr<ZVNavAudioPlayerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ZVNavAudioPlayerDelegate> delegate() const { return delegate_.lock(); }
    const std::shared_ptr<audio::Player>& player() const { return player_; }

    void didFinishPlaying(audio::Player& player, bool successfully) override;
    void beginInterruption() override;
    void endInterruption(bool shouldResume) override;

  private:
    ZVNavAudioPlayer() = default;

    std::shared_ptr<audio::Player> player_;
    std::weak_ptr<ZVNavAudioPlayerDelegate> delegate_;
    bool isPlaying_ = false;
};
