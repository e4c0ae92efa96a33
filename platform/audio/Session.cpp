#include "platform/audio/Session.h"

#include <json/value.h>

#include <mutex>

#include "platform/audio/Player.h"
#include "platform/ns/Record.h"
#include "platform/ns/RunLoop.h"

namespace audio {

struct Session::State {
    mutable std::mutex mutex;
    std::weak_ptr<SessionDelegate> delegate;
    Category category = Category::kPlayback;
    bool active = false;
    double preferredRate = 44100;
    bool duckOthers = false;
    bool speakerRoute = false;
    bool uiSounds = true;
    bool interrupted = false;
};

namespace {
constexpr double kHardwareSampleRate = 44100;
constexpr int kInputChannels = 1;
}  // namespace

Session& Session::sharedInstance() {
    static Session session;
    return session;
}

Session::Session() : state_(std::make_shared<State>()) {}

void Session::record(const char* what, const std::string& value) const {
    Json::Value data(Json::objectValue);
    data["set"] = what;
    data["value"] = value;
    platform::Record::add("audio.session", data);
}

void Session::setDelegate(std::weak_ptr<SessionDelegate> delegate) {
    std::lock_guard lock(state_->mutex);
    state_->delegate = std::move(delegate);
}

void Session::setCategory(Category category) {
    {
        std::lock_guard lock(state_->mutex);
        state_->category = category;
    }
    record("category", category == Category::kPlayback ? "playback" : "play-and-record");
}

Category Session::category() const {
    std::lock_guard lock(state_->mutex);
    return state_->category;
}

bool Session::setActive(bool active) {
    {
        std::lock_guard lock(state_->mutex);
        state_->active = active;
    }
    record("active", active ? "yes" : "no");
    return true;
}

bool Session::isActive() const {
    std::lock_guard lock(state_->mutex);
    return state_->active;
}

void Session::setPreferredSampleRate(double hz) {
    {
        std::lock_guard lock(state_->mutex);
        state_->preferredRate = hz;
    }
    record("preferred-rate", std::to_string(int(hz)));
}

double Session::preferredSampleRate() const {
    std::lock_guard lock(state_->mutex);
    return state_->preferredRate;
}

void Session::setDuckOthers(bool on) {
    {
        std::lock_guard lock(state_->mutex);
        state_->duckOthers = on;
    }
    record("duck-others", on ? "yes" : "no");
}

bool Session::duckOthers() const {
    std::lock_guard lock(state_->mutex);
    return state_->duckOthers;
}

void Session::setSpeakerRoute(bool on) {
    {
        std::lock_guard lock(state_->mutex);
        state_->speakerRoute = on;
    }
    record("speaker-route", on ? "yes" : "no");
}

bool Session::speakerRoute() const {
    std::lock_guard lock(state_->mutex);
    return state_->speakerRoute;
}

void Session::setUISounds(bool on) {
    {
        std::lock_guard lock(state_->mutex);
        state_->uiSounds = on;
    }
    record("ui-sounds", on ? "yes" : "no");
}

bool Session::uiSounds() const {
    std::lock_guard lock(state_->mutex);
    return state_->uiSounds;
}

double Session::hardwareSampleRate() const {
    return kHardwareSampleRate;
}

int Session::inputChannels() const {
    return kInputChannels;
}

bool Session::isInterrupted() const {
    std::lock_guard lock(state_->mutex);
    return state_->interrupted;
}

namespace test {

void interrupt(bool begin, bool shouldResume) {
    auto deliver = [begin, shouldResume] {
        Session& session = Session::sharedInstance();
        std::shared_ptr<SessionDelegate> delegate;
        {
            std::lock_guard lock(session.state_->mutex);
            session.state_->interrupted = begin;
            delegate = session.state_->delegate.lock();
        }
        session.record("interruption", begin ? "begin" : shouldResume ? "end-resume" : "end");
        if (begin) {
            interruptPlayers();
            if (delegate) delegate->beginInterruption();
        } else if (delegate) {
            delegate->endInterruption(shouldResume);
        }
    };
    if (ns::isMainThread()) {
        deliver();
    } else {
        ns::RunLoop::main().post(deliver);
    }
}

}  // namespace test
}  // namespace audio
