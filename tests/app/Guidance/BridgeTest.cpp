// The engine callbacks: what each copies, returns and posts, and in which order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>

#include "app/Guidance/ZVNavBridge.h"
#include "app/Guidance/ZVNaviInfo.h"
#include "platform/dispatch/Queue.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"

namespace ne = norvi::map::naviengine;
using namespace navbridge;

namespace {

class Bridge : public ::testing::Test {
  protected:
    Bridge() {
        ns::ManualClock::install();
        setIsTTSPlaying(false);
    }
    ~Bridge() override {
        ns::RunLoop::main().reset();
        ns::ManualClock::uninstall();
    }
    // What reached the main thread, in order.
    std::vector<ns::test::NotificationRecorder::Seen> delivered() {
        ns::RunLoop::main().runFor(0.01);
        return recorder.seen();
    }
    platform::test::Sandbox sandbox;
    ns::test::NotificationRecorder recorder;
};

}  // namespace

TEST_F(Bridge, CallbacksPostOnTheMainQueueInTheirOrderWithCopiedData) {
    int reroute = 7;
    ne::_Nav_info_t record;
    record.nextRoadName = "Ｇ4京港澳高速";
    record.distToEnd = 1234;
    record.cameraPoint = {1.5, 2.5};
    ne::Location_info_t matched;
    matched.x = 12956000;
    matched.y = 4824000;
    matched.locStatus = 1;
    matched.matchedPoint = {12956010, 4824010};
    EXPECT_EQ(driveYawCallback(nullptr, &reroute), 0);
    EXPECT_EQ(driveNaviInfoCallback(nullptr, nullptr, &record), 0);
    record.distToEnd = 1;  // the posted copy was taken before
    EXPECT_EQ(driveMapMatchCallback(nullptr, &matched), 0);
    EXPECT_EQ(driveStateCallBack(nullptr, 4, "正在重新规划路线"), 0);
    EXPECT_EQ(driveTrafficGuidanceCallback(nullptr, 3, 800), 0);
    EXPECT_EQ(driveTrafficJamSwitchCallback(nullptr, nullptr), 0);
    EXPECT_EQ(driveArrivalCallback(nullptr, nullptr), 0);
    EXPECT_EQ(routeInfoPBCallback(nullptr, nullptr), 0);
    EXPECT_TRUE(recorder.seen().empty()) << "nothing is delivered on the calling thread";

    const auto seen = delivered();
    std::vector<std::string> names;
    for (const auto& s : seen) names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{kNotifyYawCallback, kNotifyNaviInfoCallback,
                                               kNotifyMapMatchCallback, kNotifyStateCallback,
                                               kNotifyJamGuidenceCallback, kNotifyJamSwitchCallback,
                                               kNotifyArrivalCallback}));
    EXPECT_EQ(seen[0].userInfo[kNavCallBackError].asInt(), 7);
    const ZVNaviInfo info = ZVNaviInfo::fromUserInfo(seen[1].userInfo[kNavCallBackNavinfo]);
    EXPECT_EQ(info.distToEnd, 1234);
    EXPECT_EQ(info.nextRoadName.value_or(""), "Ｇ4京港澳高速");
    EXPECT_DOUBLE_EQ(info.cameraPoint.y, 2.5);
    const ne::Location_info_t fix = unboxLocation(seen[2].userInfo[kNavCallBackLocation]);
    EXPECT_EQ(fix.locStatus, 1);
    EXPECT_DOUBLE_EQ(fix.matchedPoint.x, 12956010);
    EXPECT_EQ(seen[3].userInfo[kNavCallBackState].asInt(), 4);
    EXPECT_EQ(seen[3].userInfo[kNavCallBackStateMsg].asString(), "正在重新规划路线");
    EXPECT_EQ(seen[4].userInfo[kNavCallBackJamlevel].asInt(), 3);
    EXPECT_EQ(seen[4].userInfo[kNavCallBackJamDistance].asInt(), 800);
    for (const auto& s : seen) EXPECT_EQ(s.object, nullptr);
}

TEST_F(Bridge, RecordsTheScreenCannotUseAreNotPosted) {
    EXPECT_EQ(driveNaviInfoCallback(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(driveMapMatchCallback(nullptr, nullptr), 0);
    const double nan = std::nan("");
    for (auto [x, y] : {std::pair{0.0, 0.0}, {0.000009, 5.0}, {5.0, 0.000009}, {nan, 5.0}}) {
        ne::Location_info_t fix;
        fix.x = x;
        fix.y = y;
        EXPECT_EQ(driveMapMatchCallback(nullptr, &fix), 0);
    }
    EXPECT_TRUE(delivered().empty());
}

TEST_F(Bridge, SpeechRequestsTakePromptsAndAnswerTheBusyFlag) {
    EXPECT_EQ(driveTTSCallback(nullptr, kTTSBusy, ""), 0);
    // Empty and unreadable prompts are taken without a word: the player moves on.
    EXPECT_EQ(driveTTSCallback(nullptr, kTTSSpeak, ""), 1);
    EXPECT_EQ(driveTTSCallback(nullptr, kTTSSpeak, nullptr), 1);
    EXPECT_EQ(driveTTSCallback(nullptr, kTTSSpeak, "\xC3\x28\xFF"), 1);
    EXPECT_FALSE(isTTSPlaying());
    EXPECT_TRUE(delivered().empty());

    EXPECT_EQ(driveTTSCallback(nullptr, kTTSSpeak, "前方路口右转"), 1);
    EXPECT_TRUE(isTTSPlaying()) << "busy before the main thread has seen the prompt";
    EXPECT_EQ(driveTTSCallback(nullptr, kTTSBusy, ""), 1);
    EXPECT_EQ(driveTTSCallback(nullptr, kTTSStop, ""), 0);
    EXPECT_FALSE(isTTSPlaying());
    EXPECT_EQ(driveTTSCallback(nullptr, 9, "x"), 0);
    const auto seen = delivered();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].name, kNotifyPlayTTS);
    EXPECT_EQ(seen[0].userInfo[kNavCallBackTTSText].asString(), "前方路口右转");
    EXPECT_EQ(seen[1].name, kNotifyStopTTS);
}

TEST_F(Bridge, BackgroundPromptsPostTheGuidanceTextBeforeThePrompt) {
    ne::_Nav_info_t record;
    record.guidance = "前方500米右转进入长安街";
    EXPECT_EQ(driveTTSBckgCallback(nullptr, kTTSSpeak, "前方500米右转", record), 1);
    const auto seen = delivered();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].name, kNotifyTTSBgCallback);
    EXPECT_EQ(seen[0].userInfo[kNavCallBackNotiTTSText].asString(), "前方500米右转进入长安街");
    EXPECT_EQ(seen[1].name, kNotifyPlayTTS);
}

TEST_F(Bridge, TheBusyFlagIsSharedSafelyWithTheEnginesThread) {
    // The prompt thread hands over and polls while the main thread clears: run under the
    // thread sanitizer, a plain flag is reported here. However the two interleave, every prompt
    // reaches the main thread once and in order, and the flag ends as the main thread left it.
    std::thread engine([] {
        for (int i = 0; i < 2000; ++i) {
            driveTTSCallback(nullptr, kTTSBusy, "");
            if (i % 100 == 0)
                driveTTSCallback(nullptr, kTTSSpeak, ("前方" + std::to_string(i)).c_str());
        }
    });
    for (int i = 0; i < 2000; ++i) setIsTTSPlaying(false);
    engine.join();
    setIsTTSPlaying(false);
    EXPECT_EQ(driveTTSCallback(nullptr, kTTSBusy, ""), 0);
    const auto seen = delivered();
    ASSERT_EQ(seen.size(), 20u);
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].name, kNotifyPlayTTS);
        EXPECT_EQ(seen[i].userInfo[kNavCallBackTTSText].asString(),
                  "前方" + std::to_string(i * 100));
    }
}

TEST(NaviInfo, CopiesEveryFieldAndDropsTextThatIsNotUtf8) {
    ne::_Nav_info_t r;
    r.bYawed = true;
    r.turnTo = -2;
    r.type = 2;
    r.idxFork = 3;
    r.percent = 0.25f;
    r.timeToEnd = 90500;
    r.curRoadName = "长安街";
    r.nextRoadName = std::string("\xE4\xB8", 2);  // cut in the middle of a character
    r.garmin = "/tmp/junction.png";
    r.turnArrowPoint = {3, 4};
    const ZVNaviInfo n = ZVNaviInfo::fromUserInfo(ZVNaviInfo(r).toUserInfo());
    EXPECT_TRUE(n.bYawed);
    EXPECT_EQ(n.turnTo, -2);
    EXPECT_EQ(n.type, 2);
    EXPECT_EQ(n.idxFork, 3);
    EXPECT_FLOAT_EQ(n.percent, 0.25f);
    EXPECT_EQ(n.timeToEnd, 90500);
    EXPECT_EQ(n.curRoadName.value_or(""), "长安街");
    EXPECT_FALSE(n.nextRoadName.has_value());
    EXPECT_EQ(n.garmin.value_or(""), "/tmp/junction.png");
    EXPECT_DOUBLE_EQ(n.turnArrowPoint.x, 3);
    EXPECT_FALSE(ZVIsValidUtf8("\xED\xA0\x80"));  // a surrogate
    EXPECT_FALSE(ZVIsValidUtf8("\xC0\xAF"));      // an overlong slash
    EXPECT_TRUE(ZVIsValidUtf8("叮~前方"));
}
