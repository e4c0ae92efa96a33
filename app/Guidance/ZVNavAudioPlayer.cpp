#include "app/Guidance/ZVNavAudioPlayer.h"

namespace {
constexpr double kPreferredSampleRateHz = 44100;
}

std::shared_ptr<ZVNavAudioPlayer> ZVNavAudioPlayer::init() {
    std::shared_ptr<ZVNavAudioPlayer> self(new ZVNavAudioPlayer());
    auto& session = audio::Session::sharedInstance();
    session.setDelegate(self);
    session.setCategory(audio::Category::kPlayback);
    session.setDuckOthers(true);
    session.setPreferredSampleRate(kPreferredSampleRateHz);
    return self;
}

bool ZVNavAudioPlayer::play(const std::string& path) {
    if (isPlaying() && player_) player_->stop();
    player_.reset();
    isPlaying_ = false;
    auto& session = audio::Session::sharedInstance();
    session.setDuckOthers(true);
    session.setActive(true);
    player_ = audio::Player::create(path);
    if (!player_) return false;
    player_->setDelegate(weak_from_this());
    player_->setVolume(1.0f);
    player_->prepareToPlay();
    if (!player_->play()) {
        player_.reset();
        return false;
    }
    isPlaying_ = true;
    return true;
}

void ZVNavAudioPlayer::pause() {
    if (player_) player_->pause();
    isPlaying_ = false;
}

void ZVNavAudioPlayer::stop() {
    if (player_) player_->stop();
    isPlaying_ = false;
    audio::Session::sharedInstance().setActive(false);
    if (auto d = delegate()) d->audioPlayerStopPlay();
}

bool ZVNavAudioPlayer::isPlaying() const {
    return isPlaying_ || (player_ && player_->isPlaying());
}

void ZVNavAudioPlayer::didFinishPlaying(audio::Player& player, bool) {
    if (&player != player_.get()) return;
    isPlaying_ = false;
    audio::Session::sharedInstance().setActive(false);
    if (auto d = delegate()) d->audioPlayerDidFinishPlaying();
}

void ZVNavAudioPlayer::beginInterruption() {
    const bool wasPlaying = isPlaying();
    if (player_) player_->stop();
    isPlaying_ = false;
    auto d = delegate();
    if (wasPlaying && d) d->audioPlayerStopPlay();
    if (d) d->beginInterruption();
}

void ZVNavAudioPlayer::endInterruption(bool shouldResume) {
    if (shouldResume && !audio::Session::sharedInstance().setActive(true)) return;
    if (auto d = delegate()) d->endInterruption();
}
