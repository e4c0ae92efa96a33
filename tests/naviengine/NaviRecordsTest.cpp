#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "naviengine/src/guidance/NaviControl.h"

using namespace norvi::map::naviengine;

TEST(NaviRecords, AssignmentCopiesMeasuredFieldsAndKeepsGuidanceFields) {
    Location_info_t src;
    src.x = 1;
    src.y = 2;
    src.speed = 3;
    src.guidIndex = 7;
    src.isYaw = true;
    src.yawDist = 9;
    src.note = "src";
    src.curLink = {{1, 2}, {3, 4}};
    src.locStatus = 2;
    src.linkAttr = 5;
    Location_info_t dst;
    dst.guidIndex = 3;
    dst.note = "dst";
    dst.mapState = 2;
    dst = src;
    EXPECT_EQ(dst.x, 1);
    EXPECT_EQ(dst.speed, 3);
    EXPECT_EQ(dst.curLink, src.curLink);
    EXPECT_EQ(dst.locStatus, 2);
    EXPECT_EQ(dst.linkAttr, 5);
    EXPECT_EQ(dst.guidIndex, 3);
    EXPECT_FALSE(dst.isYaw);
    EXPECT_EQ(dst.yawDist, 0);
    EXPECT_EQ(dst.note, "dst");
    EXPECT_EQ(dst.mapState, 2);
    // Copy construction takes the whole fix.
    Location_info_t whole(src);
    EXPECT_EQ(whole.guidIndex, 7);
    EXPECT_EQ(whole.note, "src");
}

TEST(NaviRecords, NewFixHasDefinedDefaultsIncludingItsLink) {
    Location_info_t fix;
    EXPECT_EQ(fix.validity, 100.0);
    EXPECT_EQ(fix.linkAttr, 200);
    EXPECT_EQ(fix.guidIndex, -1);
    EXPECT_EQ(fix.naviSt, 1);
    EXPECT_EQ(fix.mapState, -1);
    EXPECT_EQ(fix.distToNaviPoint, -1);
    EXPECT_TRUE(fix.curLink.isNone());
    EXPECT_EQ(fix.spareInt, 0);
}

TEST(NaviRecords, ApplicationBlockStartsWithDocumentedValues) {
    NaviControl_t app;
    EXPECT_EQ(app.lastCmd, 3);
    EXPECT_EQ(app.yawCountThreshold, 5);
    EXPECT_EQ(app.yawDistThreshold, 70.0);
    EXPECT_EQ(app.matchRadius, 100.0);
    EXPECT_EQ(app.netSearchDist, 400.0);
    EXPECT_EQ(app.options, 7);
    EXPECT_EQ(app.curFix.validity, 100.0);
    EXPECT_EQ(app.mapMatchCallback, nullptr);
    EXPECT_EQ(app.ttsCallback, nullptr);
    EXPECT_EQ(app.routeInfoPBCallback, nullptr);
    EXPECT_EQ(app.spareCallback, nullptr);
    EXPECT_EQ(app.context, nullptr);
    EXPECT_TRUE(app.navInfo.guidance.empty());
}

int noopTts(void*, int, const char*) {
    return 0;
}

TEST(NaviRecords, EngineBlockTakesSettingsButKeepsItsOwnMatchRadius) {
    NaviControl_t app;
    app.matchRadius = 250.0;
    app.yawCountThreshold = 9;
    app.options = 63;
    app.ttsCallback = noopTts;
    int ctx = 0;
    app.context = &ctx;
    auto engine = NaviControl_t::allocEngineBlock(kDeviceIPhone4);
    EXPECT_EQ(engine->curFix.validity, 0.0);  // a wake-up before the first fix does nothing
    EXPECT_EQ(engine->deviceModel, kDeviceIPhone4);
    engine->copySettingsFrom(app);
    EXPECT_EQ(engine->matchRadius, 40.0);
    EXPECT_EQ(engine->picPath, "./");
    EXPECT_EQ(engine->yawCountThreshold, 9);
    EXPECT_EQ(engine->options, 63);
    EXPECT_EQ(engine->ttsCallback, noopTts);
    EXPECT_EQ(engine->context, &ctx);
    app.picPath = "/pics/";
    engine->copySettingsFrom(app);
    EXPECT_EQ(engine->picPath, "/pics/");
}

TEST(NaviRecords, NaviModeIsWrittenUnderTheControlLock) {
    auto engine = NaviControl_t::allocEngineBlock(kDeviceOther);
    pthread_mutex_lock(&engine->ctrlMutex);
    std::atomic<bool> written{false};
    std::thread writer([&] {
        engine->setNaviMode(kNaviModeBackground);
        written = true;
    });
    // While the core thread holds the lock the mode does not change under it.
    for (int i = 0; i < 1000 && !written; ++i) std::this_thread::yield();
    EXPECT_FALSE(written);
    EXPECT_EQ(engine->naviMode, kNaviModeNone);
    pthread_mutex_unlock(&engine->ctrlMutex);
    writer.join();
    EXPECT_EQ(engine->naviMode, kNaviModeBackground);
}

TEST(NaviRecords, DeviceModelFromPlatformString) {
    const std::pair<const char*, int> cases[] = {
        {"iPhone1,2", 1}, {"iPhone2,1", 2}, {"iPod4,1", 3},   {"iPhone1,1", 3},
        {"iPhone3,1", 4}, {"iPhone4,1", 5}, {"iPhone5,2", 6}, {"", 3},
    };
    for (const auto& [platform, model] : cases) {
        EXPECT_EQ(DeviceModelFromPlatform(platform), model) << platform;
    }
}

TEST(NaviRecords, ResultCodes) {
    const std::pair<int, int> codes[] = {
        {kNaviOk, 0},
        {kNaviNoModel, 1},
        {kNaviNoMemory, 1000},
        {kNaviCoreNotRunning, 1002},
        {kNaviTrackNotOpened, 1003},
        {kNaviTransferFailed, 1007},
        {kNaviNoFix, 1008},
        {kNaviNoControlBlock, -1},
        {kNaviNoTransferHandle, 1},
        {kNaviStreamUnreadable, 1000},
        {kNaviBadReply, 1008},
        {kNaviNotOnRoute, 1008},
        {kNaviNoNaviPoints, 1008},
        {kMatchNoFix, 1},
        {kMatchHeld, 1006},
        {kMatchNone, 1009},
    };
    for (const auto& [code, value] : codes) EXPECT_EQ(code, value);
}
