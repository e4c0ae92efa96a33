#include "platform/audio/Player.h"

#include <algorithm>
#include <mutex>

#include "platform/audio/MicrophoneQueue.h"
#include "platform/audio/Output.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Digest.h"
#include "platform/ns/Files.h"
#include "platform/ns/Record.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"

namespace audio {
namespace {

struct Log {
    std::mutex mutex;
    std::vector<PlayEntry> entries;
    std::vector<std::weak_ptr<Player>> players;

    static Log& shared() {
        static Log* log = [] {
            platform::test::Sandbox::registerReset("audio", [] {
                test::clearPlayLog();
                test::setMicrophoneFile("");
            });
            return new Log();
        }();
        return *log;
    }
};

ns::Error audioError(int code, const std::string& why) {
    ns::Dictionary info(Json::objectValue);
    info["NSLocalizedDescription"] = why;
    return ns::Error(kErrorDomain, code, info);
}

}  // namespace

std::shared_ptr<Player> Player::create(const std::string& path, ns::Error* error) {
    // Prompts and chimes last seconds; this is minutes of CD-quality stereo.
    constexpr uint64_t kSoundFileLimitBytes = 32u << 20;
    const auto read = ns::files::readAll(path, kSoundFileLimitBytes);
    if (!read) {
        if (error != nullptr) *error = audioError(2, "cannot open " + path);
        return nullptr;
    }
    const std::string& bytes = *read;
    std::string why;
    auto info = parseWav(bytes, &why);
    if (!info) {
        if (error != nullptr) *error = audioError(1, path + ": " + why);
        return nullptr;
    }
    auto player = std::make_shared<Player>(path, *info, ns::digest::md5Hex(bytes));
    auto& log = Log::shared();
    std::lock_guard lock(log.mutex);
    std::erase_if(log.players, [](const auto& w) { return w.expired(); });
    log.players.push_back(player);
    return player;
}

Player::Player(std::string path, WavInfo info, std::string hash)
    : path_(std::move(path)), info_(info), hash_(std::move(hash)) {}

Player::~Player() {
    if (playing_) end("released");
}

bool Player::prepareToPlay() {
    return true;
}

double Player::currentTime() const {
    if (!playing_) return played_;
    return std::min(duration(), played_ + ns::Clock::monotonic() - stretchStart_);
}

bool Player::play() {
    if (playing_) return true;
    if (played_ >= duration()) played_ = 0;
    playing_ = true;
    stretchStart_ = ns::Clock::monotonic();
    if (startedAt_ < 0) startedAt_ = ns::Clock::now();
    if (const auto& out = outputSink(); out.start) out.start(this, path_, played_, volume_);
    std::weak_ptr<Player> weak = weak_from_this();
    pending_ = ns::RunLoop::main().schedule(duration() - played_, [weak] {
        auto self = weak.lock();
        if (!self || !self->playing_) return;
        self->pending_ = 0;
        self->played_ = self->duration();
        self->end("finished");
        if (auto d = self->delegate_.lock()) d->didFinishPlaying(*self, true);
    });
    return true;
}

void Player::pause() {
    if (!playing_) return;
    played_ = currentTime();
    playing_ = false;
    if (const auto& out = outputSink(); out.stop) out.stop(this);
    if (pending_ != 0) ns::RunLoop::main().cancel(pending_);
    pending_ = 0;
}

void Player::stop() {
    if (!playing_ && startedAt_ < 0) return;
    end("stopped");
}

void Player::interrupted() {
    if (playing_) end("interrupted");
}

void Player::end(const char* how) {
    if (playing_) played_ = currentTime();
    if (const auto& out = outputSink(); playing_ && out.stop) out.stop(this);
    playing_ = false;
    if (pending_ != 0) ns::RunLoop::main().cancel(pending_);
    pending_ = 0;
    PlayEntry entry{path_, hash_, startedAt_, ns::Clock::now(), volume_, how};
    startedAt_ = -1;
    Json::Value data(Json::objectValue);
    data["file"] = entry.file;
    data["hash"] = entry.hash;
    data["start"] = entry.start;
    data["end"] = entry.end;
    data["volume"] = entry.volume;
    data["ended"] = entry.ended;
    platform::Record::add("audio.play", data);
    auto& log = Log::shared();
    std::lock_guard lock(log.mutex);
    log.entries.push_back(std::move(entry));
}

void Player::setVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
}

namespace test {

std::vector<PlayEntry> playLog() {
    auto& log = Log::shared();
    std::lock_guard lock(log.mutex);
    return log.entries;
}

void clearPlayLog() {
    auto& log = Log::shared();
    std::lock_guard lock(log.mutex);
    log.entries.clear();
}

// Called by interrupt(): the system pauses every player when an interruption begins.
void interruptPlayers() {
    std::vector<std::shared_ptr<Player>> players;
    {
        auto& log = Log::shared();
        std::lock_guard lock(log.mutex);
        for (auto& w : log.players)
            if (auto p = w.lock()) players.push_back(std::move(p));
    }
    for (auto& p : players) p->interrupted();
}

}  // namespace test
}  // namespace audio
