#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "naviengine/src/guidance/Player.h"

using namespace norvi::map::naviengine;

namespace {

// What the application's voice callbacks saw, with the (manual) time of each call.
struct Voice {
    std::shared_ptr<ManualNaviClock> clock = std::make_shared<ManualNaviClock>();
    std::mutex mutex;
    std::vector<std::pair<std::string, double>> spoken;
    std::vector<std::string> background;
    double busyUntil = 0;
    int arrivals = 0;
    double arrivalAt = -1;
    bool lockFreeDuringCallbacks = true;

    size_t spokenCount() {
        std::lock_guard lock(mutex);
        return spoken.size();
    }
};

int tts(void* ctx, int type, const char* text) {
    auto* v = static_cast<Voice*>(ctx);
    // The player must not hold its process-wide mutex while the application runs.
    if (PlayerMtx.try_lock()) {
        PlayerMtx.unlock();
    } else {
        v->lockFreeDuringCallbacks = false;
    }
    if (type == 4) return v->clock->now() < v->busyUntil ? 1 : 0;
    std::lock_guard lock(v->mutex);
    v->spoken.push_back({text, v->clock->now()});
    return 0;
}

int bckg(void* ctx, int, const char* text, _Nav_info_t info) {
    auto* v = static_cast<Voice*>(ctx);
    std::lock_guard lock(v->mutex);
    v->background.push_back(std::string(text) + "|" + info.guidance);
    return 0;
}

int arrived(void* ctx, void* arg) {
    auto* v = static_cast<Voice*>(ctx);
    if (PlayerMtx.try_lock()) {
        PlayerMtx.unlock();
    } else {
        v->lockFreeDuringCallbacks = false;
    }
    if (arg == nullptr) {
        ++v->arrivals;
        v->arrivalAt = v->clock->now();
    }
    return 0;
}

class PlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Player::lastPlayLevel = 0;
        Player::mIsYawArrived = false;
        player = std::make_unique<Player>(&voice, tts, voice.clock);
        ASSERT_TRUE(voice.clock->waitForSleepers(1));
    }
    // Advances the manual clock step by step until the player has spoken `count` prompts or
    // `seconds` of manual time have passed; every step waits for the player to sleep again.
    void runFor(double seconds, double step = 0.1) {
        for (double t = 0; t < seconds - 1e-9; t += step) {
            voice.clock->advance(step);
            ASSERT_TRUE(voice.clock->waitForSleepers(1));
        }
    }
    Voice voice;
    std::unique_ptr<Player> player;
};

}  // namespace

TEST_F(PlayerTest, EmptyTextIsIgnored) {
    player->playGuidance("", kGuidLevelTurn, 10);
    EXPECT_EQ(player->queued(), 0u);
}

TEST_F(PlayerTest, UrgentPromptDropsLowerOnesAheadOfIt) {
    player->playGuidance("a5", kGuidLevelTurn, 10);
    player->playGuidance("b4", kGuidLevelStraight, 10);
    player->playGuidance("c7", kGuidLevelUrgent, 10);
    player->playGuidance("d5", kGuidLevelTurn, 10);
    runFor(0.3);
    ASSERT_EQ(voice.spokenCount(), 2u);
    EXPECT_EQ(voice.spoken[0].first, "c7");
    EXPECT_EQ(voice.spoken[1].first, "d5");
    EXPECT_TRUE(voice.lockFreeDuringCallbacks);
}

TEST_F(PlayerTest, UrgentFirstDropsNothing) {
    player->playGuidance("a7", kGuidLevelUrgent, 10);
    player->playGuidance("b3", Navi_guid_level(3), 10);
    runFor(0.3);
    ASSERT_EQ(voice.spokenCount(), 2u);
    EXPECT_EQ(voice.spoken[0].first, "a7");
    EXPECT_EQ(voice.spoken[1].first, "b3");
}

TEST_F(PlayerTest, BusySpeechWaitsByLevel) {
    struct Case {
        int last, level;
        bool spoken;
        double at;
    } cases[] = {
        {5, 5, true, 15.3},  // same level: waits 15 s, then speaks anyway
        {5, 4, false, 0},    // lower level: waits 15 s, then is dropped
        {5, 7, true, 3.3},   // higher level: interrupts after 3 s
    };
    for (const auto& c : cases) {
        const double start = voice.clock->now();
        voice.busyUntil = start + 20;
        Player::lastPlayLevel = c.last;
        Player::mIsYawArrived = false;
        {
            std::lock_guard lock(PlayerMtx);
            // Queued directly so the level-7 case does not raise the drop flag: this case is
            // about the busy wait only.
            player->queue.push_back(Guid{"p", c.level, 10, false, {}});
        }
        const size_t before = voice.spokenCount();
        runFor(16.0);
        EXPECT_EQ(player->queued(), 0u);
        ASSERT_EQ(voice.spokenCount(), before + (c.spoken ? 1 : 0)) << c.level;
        if (c.spoken) {
            // The prompt is picked up at the next 0.3 s poll, then waits its bound.
            const double waited = voice.spoken.back().second - start;
            EXPECT_GE(waited, c.at - 0.3 - 1e-6) << c.level;
            EXPECT_LE(waited, c.at + 1e-6) << c.level;
        }
        voice.busyUntil = 0;
        runFor(5.0);
    }
}

TEST_F(PlayerTest, BackgroundPromptsUseTheBackgroundCallbackWhenSet) {
    _Nav_info_t info;
    info.guidance = "g";
    player->playBckgGuidance("bg1", kGuidLevelTurn, 10, info);
    runFor(0.3);
    ASSERT_EQ(voice.spokenCount(), 1u);  // no background callback: the normal one speaks
    EXPECT_EQ(voice.spoken[0].first, "bg1");
    player->setBckgCallback(bckg);
    player->playBckgGuidance("bg2", kGuidLevelTurn, 10, info);
    runFor(0.3);
    EXPECT_EQ(voice.spokenCount(), 1u);
    ASSERT_EQ(voice.background.size(), 1u);
    EXPECT_EQ(voice.background[0], "bg2|g");
}

TEST_F(PlayerTest, ArrivalHookFiresOnceAfterTheQueueDrains) {
    voice.busyUntil = 2.0;
    player->playGuidance("last", kGuidLevelTurn, 10);
    player->setArrivalHook(arrived);
    runFor(1.0);
    EXPECT_EQ(voice.arrivals, 0);  // the prompt is still waiting for speech
    runFor(4.0);
    // The player now sleeps towards the hook; it must not hold the process-wide mutex meanwhile.
    ASSERT_EQ(voice.spokenCount(), 1u);
    EXPECT_TRUE(PlayerMtx.try_lock());
    PlayerMtx.unlock();
    runFor(6.0);
    ASSERT_EQ(voice.spokenCount(), 1u);
    EXPECT_EQ(voice.arrivals, 1);
    EXPECT_NEAR(voice.arrivalAt - voice.spoken[0].second, 5.0, 0.11);
    EXPECT_TRUE(voice.lockFreeDuringCallbacks);
    runFor(10.0);
    EXPECT_EQ(voice.arrivals, 1);
    // Cleared at Start or Resume, it can fire again.
    player->clearArrivalHook();
    player->setArrivalHook(arrived);
    runFor(6.0);
    EXPECT_EQ(voice.arrivals, 2);
}

TEST(PlayerLifecycle, DestroyingAPlayerStopsItsThreadPromptly) {
    Voice voice;
    const auto begin = std::chrono::steady_clock::now();
    {
        Player p(&voice, tts);  // real clock
        p.playGuidance("x", kGuidLevelTurn, 10);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
}
