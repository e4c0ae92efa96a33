#include "platform/ns/Notification.h"

#include <atomic>

#include "platform/ns/Sandbox.h"

namespace ns {

struct NotificationCenter::Entry {
    uint64_t token;
    std::string name;
    const void* object;
    const void* owner;
    Fn fn;
    bool platform;
    std::atomic<bool> live{true};
};

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter* center = [] {
        auto* made = new NotificationCenter;
        platform::test::Sandbox::registerReset("notifications", [made] { made->reset(); });
        return made;
    }();
    return *center;
}

uint64_t NotificationCenter::addObserver(const std::string& name, const void* object, Fn fn,
                                         const void* owner) {
    std::lock_guard<std::mutex> g(mutex_);
    auto e = std::make_shared<Entry>();
    e->token = next_++;
    e->name = name;
    e->object = object;
    e->owner = owner;
    e->fn = std::move(fn);
    e->platform = false;
    entries_.push_back(e);
    return e->token;
}

uint64_t NotificationCenter::addPlatformObserver(const std::string& name, Fn fn) {
    uint64_t token = addObserver(name, nullptr, std::move(fn));
    std::lock_guard<std::mutex> g(mutex_);
    entries_.back()->platform = true;
    return token;
}

void NotificationCenter::remove(uint64_t token) {
    std::lock_guard<std::mutex> g(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if ((*it)->token == token) {
            (*it)->live = false;
            entries_.erase(it);
            return;
        }
    }
}

void NotificationCenter::removeAll(const void* owner) {
    std::lock_guard<std::mutex> g(mutex_);
    std::erase_if(entries_, [&](const std::shared_ptr<Entry>& e) {
        if (e->owner != owner) return false;
        e->live = false;
        return true;
    });
}

void NotificationCenter::reset() {
    std::lock_guard<std::mutex> g(mutex_);
    std::erase_if(entries_, [](const std::shared_ptr<Entry>& e) {
        if (e->platform) return false;
        e->live = false;
        return true;
    });
}

void NotificationCenter::post(const std::string& name, const void* object, Dictionary userInfo) {
    std::vector<std::shared_ptr<Entry>> matching;
    {
        std::lock_guard<std::mutex> g(mutex_);
        for (const auto& e : entries_) {
            if ((e->name.empty() || e->name == name) &&
                (e->object == nullptr || e->object == object)) {
                matching.push_back(e);
            }
        }
    }
    const Notification n{name, object, std::move(userInfo)};
    for (const auto& e : matching) {
        if (e->live) e->fn(n);
    }
}

namespace test {

struct NotificationRecorder::State {
    mutable std::mutex mutex;
    std::vector<Seen> seen;
};

NotificationRecorder::NotificationRecorder(const std::string& name)
    : state_(std::make_shared<State>()) {
    token_ = NotificationCenter::defaultCenter().addObserver(
        name, nullptr, [state = state_](const Notification& n) {
            std::lock_guard<std::mutex> g(state->mutex);
            state->seen.push_back(Seen{n.name, n.object, n.userInfo, std::this_thread::get_id()});
        });
}

NotificationRecorder::~NotificationRecorder() {
    NotificationCenter::defaultCenter().remove(token_);
}

std::vector<NotificationRecorder::Seen> NotificationRecorder::seen() const {
    std::lock_guard<std::mutex> g(state_->mutex);
    return state_->seen;
}

std::vector<std::string> NotificationRecorder::names() const {
    std::vector<std::string> out;
    for (const auto& s : seen()) out.push_back(s.name);
    return out;
}

}  // namespace test
}  // namespace ns
