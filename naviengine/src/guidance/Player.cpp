#include "naviengine/src/guidance/Player.h"

namespace norvi::map::naviengine {

std::mutex PlayerMtx;
int Player::lastPlayLevel = 0;
bool Player::mIsYawArrived = false;

Player::Player(void* ctx, TTSCallback tts) : Player(ctx, tts, NaviClock::real()) {}

Player::Player(void* ctx, TTSCallback tts, std::shared_ptr<NaviClock> clock)
    : context(ctx), ttsCallback(tts), clock_(std::move(clock)) {
    thread = std::thread([this] { playerThread(); });
}

Player::~Player() {
    stop_ = true;
    clock_->wake();
    if (thread.joinable()) thread.join();
}

void Player::setContext(void* ctx) {
    std::lock_guard lock(PlayerMtx);
    context = ctx;
}

int Player::setBckgCallback(TTSBckgCallback cb) {
    bckgCallback = cb;
    return 0;
}

void Player::enqueue(Guid g) {
    if (g.text.empty()) return;
    std::lock_guard lock(PlayerMtx);
    if (g.level == kGuidLevelUrgent) mIsYawArrived = true;
    g.held = passOpen_;
    queue.push_back(std::move(g));
}

int Player::playGuidance(std::string text, Navi_guid_level level, long tag) {
    enqueue(Guid{std::move(text), level, tag, false, _Nav_info_t{}});
    return 0;
}

int Player::playBckgGuidance(std::string text, Navi_guid_level level, long tag, _Nav_info_t info) {
    enqueue(Guid{std::move(text), level, tag, true, std::move(info)});
    return 0;
}

void Player::setArrivalHook(ArrivalCallback hook) {
    std::lock_guard lock(PlayerMtx);
    if (arrivalHook == nullptr) arrivalHook = hook;
}

void Player::clearArrivalHook() {
    std::lock_guard lock(PlayerMtx);
    arrivalHook = nullptr;
    arrivalReported = false;
    arrived = false;
}

bool Player::takeArrival(ArrivalCallback hook) {
    std::lock_guard lock(PlayerMtx);
    if (arrived) return false;
    arrived = true;
    arrivalReported = false;
    arrivalHook = hook;
    return true;
}

void Player::openPass() {
    std::lock_guard lock(PlayerMtx);
    passOpen_ = true;
}

void Player::closePass() {
    std::lock_guard lock(PlayerMtx);
    passOpen_ = false;
    for (Guid& g : queue) g.held = false;
}

std::size_t Player::queued() {
    std::lock_guard lock(PlayerMtx);
    return queue.size();
}

bool Player::sleepUnlocked(std::unique_lock<std::mutex>& lock, double seconds) {
    lock.unlock();
    const bool running = clock_->sleepFor(seconds, stop_);
    lock.lock();
    return running && !stop_;
}

// The application's callbacks and every wait run with PlayerMtx released, so that a slow voice
// callback never holds up the engine threads that queue prompts.
void Player::playerThread() {
    std::unique_lock lock(PlayerMtx);
    while (!stop_) {
        if (!sleepUnlocked(lock, kPollSeconds)) return;
        // A held prompt waits for a later poll, and so does everything behind it.
        while (!queue.empty() && !queue.front().held) {
            const Guid p = queue.front();
            int w = 0;
            for (;;) {
                void* ctx = context;
                lock.unlock();
                const int busy = ttsCallback(ctx, 4, "");
                lock.lock();
                if (stop_) return;
                if (busy != 1 || mIsYawArrived) break;
                if (w >= (p.level > lastPlayLevel ? kBusyChecksHigher : kBusyChecksOther)) break;
                if (!sleepUnlocked(lock, kBusyRecheckSeconds)) return;
                ++w;
            }
            if (mIsYawArrived) {
                while (!queue.empty() && queue.front().level < kGuidLevelUrgent) queue.pop_front();
                mIsYawArrived = false;
                continue;
            }
            // Only this thread removes prompts, and only level-7 queuing (handled above) changes
            // what is at the front, so the front is still p here.
            if (w >= kBusyChecksOther && p.level < lastPlayLevel) {
                queue.pop_front();
                continue;
            }
            void* ctx = context;
            const TTSBckgCallback bckg = bckgCallback;
            lock.unlock();
            if (p.background && bckg != nullptr) {
                bckg(ctx, 0, p.text.c_str(), p.info);
            } else {
                ttsCallback(ctx, 0, p.text.c_str());
            }
            lock.lock();
            lastPlayLevel = p.level;
            if (!queue.empty()) queue.pop_front();
            if (stop_) return;
        }
        if (queue.empty() && arrivalHook != nullptr && !arrivalReported) {
            if (!sleepUnlocked(lock, kArrivalDelaySeconds)) return;
            // Prompts queued meanwhile are spoken first; the hook waits for the next drain.
            if (!queue.empty() || arrivalHook == nullptr || arrivalReported) continue;
            arrivalReported = true;
            const ArrivalCallback hook = arrivalHook;
            void* ctx = context;
            lock.unlock();
            hook(ctx, nullptr);
            lock.lock();
        }
    }
}

}  // namespace norvi::map::naviengine
