#pragma once

// The session's prompt player: a queue of prompts with priority levels and one thread that
// polls it, waits a bounded time for busy speech and hands each prompt to the application.
// All players of the process share PlayerMtx, lastPlayLevel and mIsYawArrived.

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "naviengine/src/guidance/NaviClock.h"
#include "naviengine/src/guidance/NaviTypes.h"

namespace norvi::map::naviengine {

extern std::mutex PlayerMtx;

struct Guid {
    std::string text;
    int level = 0;
    long tag = 0;
    bool background = false;
    _Nav_info_t info;
    // Queued while a guidance pass was open, whose record the application has not had yet.
    bool held = false;
};

class Player {
  public:
    static constexpr double kPollSeconds = 0.3;
    static constexpr double kBusyRecheckSeconds = 0.5;
    static constexpr int kBusyChecksHigher = 6;  // 3 s for a prompt above the last level
    static constexpr int kBusyChecksOther = 30;  // 15 s otherwise
    static constexpr double kArrivalDelaySeconds = 5.0;

    Player(void* context, TTSCallback tts);
    Player(void* context, TTSCallback tts, std::shared_ptr<NaviClock> clock);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    void setContext(void* context);
    int setBckgCallback(TTSBckgCallback cb);
    int playGuidance(std::string text, Navi_guid_level level, long tag);
    int playBckgGuidance(std::string text, Navi_guid_level level, long tag, _Nav_info_t info);
    // Set at the destination (under PlayerMtx); cleared at Start and Resume.
    void setArrivalHook(ArrivalCallback hook);
    void clearArrivalHook();
    // The destination is reached: installs `hook` and answers true the first time since Start
    // or Resume, false ever after, so that the arrival is announced and reported once even
    // when the application has no arrival callback.
    bool takeArrival(ArrivalCallback hook);
    std::size_t queued();
    // A guidance pass is open: what it queues waits until closePass(), after the pass has
    // reported its record, so that the application never speaks of a manoeuvre before it
    // shows it.
    void openPass();
    void closePass();

    static int lastPlayLevel;
    static bool mIsYawArrived;

    std::deque<Guid> queue;
    void* context = nullptr;
    ArrivalCallback arrivalHook = nullptr;
    bool arrivalReported = false;
    bool arrived = false;
    std::thread thread;
    TTSCallback ttsCallback = nullptr;
    std::atomic<TTSBckgCallback> bckgCallback{nullptr};

  private:
    void playerThread();
    // Unlocks PlayerMtx while sleeping; false once the player is being destroyed.
    bool sleepUnlocked(std::unique_lock<std::mutex>& lock, double seconds);
    void enqueue(Guid g);

    std::shared_ptr<NaviClock> clock_;
    std::atomic<bool> stop_{false};
    bool passOpen_ = false;  // under PlayerMtx
};

}  // namespace norvi::map::naviengine
