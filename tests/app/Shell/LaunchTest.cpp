// The launch sequence end to end on a fresh install: its steps in order, the engine's folder
// and device id, the first-launch slides before the upgrade check, the service keys from the
// bundle and the signed requests' common parameters.
#include <algorithm>

#include "Common/Identity/DeviceIdentity.h"
#include "Common/Query/CMAPIService.h"
#include "Common/Query/QMGeoLocator.h"
#include "app/Kit/QMInstructionSlides.h"
#include "app/Queries/ZVConfigURL.h"
#include "app/Queries/ZVRouteServiceAddress.h"
#include "naviengine/src/facade/DeviceIdentity.h"
#include "naviengine/src/facade/NaviEngine.h"
#include "platform/ns/Device.h"
#include "tests/app/Shell/ShellFixture.h"

using shell_test::ShellTest;

namespace {

class Launch : public ShellTest {
  protected:
    std::shared_ptr<QMInstructionSlides> slides() const {
        return std::dynamic_pointer_cast<QMInstructionSlides>(
            ZVInstructionManager::sharedInstance().slides());
    }
    // Swipes from the last page into the empty one after it, as a finger would end it.
    void swipePastTheLastSlide() {
        auto s = slides();
        ASSERT_NE(s, nullptr);
        s->scrollView().setContentOffset({320.0 * s->slidesCount(), 0});
        s->scrollViewDidEndDecelerating(s->scrollView());
    }
};

}  // namespace

TEST_F(Launch, FirstLaunchRunsItsStepsInOrder) {
    launch();
    const auto& trace = delegate->launchTrace();
    ASSERT_GE(trace.size(), 40u);
    const std::vector<std::string> opening = {
        "crashHook",        "environment _product.id=4",   "NaviEngine.clearLogs",
        "styleSheet",       "uncaughtExceptionHandler",    "launchTimes=1",
        "calloutApperance", "registerRemoteNotifications", "window"};
    EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + 9), opening);
    // The 24 patterns, in their order, then the first screen.
    const auto& patterns = ZVScreenMap::patterns();
    ASSERT_EQ(patterns.size(), 24u);
    for (size_t i = 0; i < patterns.size(); ++i)
        EXPECT_EQ(trace[9 + i], std::string("map ") + patterns[i].pattern);
    EXPECT_EQ(trace[33], "open Zuvo://newHomePage");
    const std::vector<std::string> rest = {
        "keyWindow",  "webLogger",         "mapView",   "launchAppRoutines", "httpDefaults",
        "apiService", "instructionSlides", "rateCheck", "geocoderClientID",  "event 56"};
    std::vector<std::string> later;
    for (size_t i = 34; i < trace.size(); ++i)
        if (std::find(rest.begin(), rest.end(), trace[i]) != rest.end()) later.push_back(trace[i]);
    EXPECT_EQ(later, rest);
    EXPECT_EQ(trace.back(), "event 56");
    EXPECT_EQ(UIApplicationExtension::environments()["_product.id"].asString(), "4");
    EXPECT_EQ(WebLogger::ZuvoLogger().events().back(), 56);
    EXPECT_EQ(ui::Navigator::shared().openedURLs(), std::vector<std::string>{"Zuvo://newHomePage"});
    EXPECT_TRUE(delegate->isHomePageForeground());
    EXPECT_EQ(ui::Application::shared().badgeNumber(), 0);
}

TEST_F(Launch, TheEngineKeepsItsFilesInCacheDataUnderTheKeychainId) {
    launch();
    const std::string folder = ns::paths::documents() + "/cacheData";
    EXPECT_TRUE(ns::files::isDirectory(folder));
    auto* control = delegate->naviEngine()->naviCtrl();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->dataPath, folder);
    EXPECT_EQ(control->uuid, UIDeviceExtension::keychainUDID());
    EXPECT_FALSE(control->uuid.empty());
    EXPECT_FALSE(delegate->navEngineVersion().empty());
}

// The engine names the device as the application does: the phone's model from the device
// description, the keychain's id and the application's visit id, whatever it held before.
TEST_F(Launch, TheEngineTakesTheApplicationsIdentity) {
    ns::Device device = ns::Device::current();
    device.machine = "iPhone5,2";
    ns::test::setDevice(device);
    auto& engine = norvi::map::naviengine::DeviceIdentity::shared();
    engine.platform = "iPhone4,1";
    engine.visitId = "A-VISIT-OF-ITS-OWN";
    engine.keychainUDID = "AN-ID-OF-ITS-OWN";
    launch();
    EXPECT_EQ(engine.platform, "iPhone5,2");
    EXPECT_EQ(norvi::map::naviengine::NaviEngine::getDeviceType(engine.platform), 6);
    EXPECT_EQ(engine.visitId, UIApplicationExtension::UVID());
    EXPECT_FALSE(engine.visitId.empty());
    EXPECT_EQ(engine.keychainUDID, UIDeviceExtension::keychainUDID());
    EXPECT_EQ(engine.documentsFolder, ns::paths::documents());
    EXPECT_EQ(engine.cachesFolder, ns::paths::caches());
}

TEST_F(Launch, TheUpgradeCheckWaitsForTheSlidesOnAFirstLaunchOnly) {
    launch();
    ASSERT_TRUE(ZVInstructionManager::sharedInstance().isShowingInstrunction());
    EXPECT_EQ(slides()->slidesCount(), 3);
    runFor(2);
    EXPECT_EQ(upgradeRequests(), 0u);
    swipePastTheLastSlide();
    EXPECT_FALSE(ZVInstructionManager::sharedInstance().isShowingInstrunction());
    EXPECT_TRUE(runUntil([&] { return upgradeRequests() == 1; }));
    EXPECT_EQ(WebLogger::ZuvoLogger().logsWithEvent(1613).size(), 1u);

    // A later launch shows no slides; the check waits two weeks from the last one.
    relaunch();
    EXPECT_FALSE(ZVInstructionManager::sharedInstance().isShowingInstrunction());
    runFor(1);
    EXPECT_EQ(upgradeRequests(), 1u);
    ns::ManualClock::advance(1209600 + 1);
    relaunch();
    EXPECT_TRUE(runUntil([&] { return upgradeRequests() == 2; }));
}

TEST_F(Launch, ServiceKeysComeFromTheBundle) {
    const auto keys = ZuvoAppDelegate::serviceKeys();
    EXPECT_EQ(keys.apiAppID, "nvnav_iphone");
    EXPECT_EQ(keys.apiKey, "7kq@Vm3RzLbN8cYt!Pw5XjEh");
    EXPECT_EQ(keys.geocoderClientID, "5b0e4f91c7a2e836");
    launch();
    EXPECT_EQ(CMAPIService::appID(), keys.apiAppID);
    EXPECT_EQ(CMAPIService::appKey(), keys.apiKey);
    EXPECT_EQ(QMGeoLocator::engineAPIClientID(), keys.geocoderClientID);
    EXPECT_EQ(CMAPIService::APIServiceCommonParams()["prd"].asString(), "Nvmap");
}

TEST(ApiCommonParams, TheAccountIdDoesNotDependOnTheBusinessCode) {
    struct Case {
        std::optional<std::string> bsns, usrid;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"1001", "u7", {"bsns", "devid", "prd", "pvr", "usrid"}},
        {"1001", std::nullopt, {"bsns", "devid", "prd", "pvr"}},
        {std::nullopt, "u7", {"devid", "prd", "pvr", "usrid"}},
        {std::nullopt, std::nullopt, {"devid", "prd", "pvr"}},
    };
    for (const auto& c : cases) {
        const Json::Value p =
            ZuvoAppDelegate::apiServiceCommonParams("d1", "5.3.0", c.bsns, c.usrid);
        EXPECT_EQ(p.getMemberNames(), c.keys);
        if (c.usrid) {
            EXPECT_EQ(p["usrid"].asString(), *c.usrid);
        }
    }
}

TEST_F(Launch, ARemoteNotificationWithAnIdIsLoggedOnce) {
    Json::Value options(Json::objectValue);
    options["remoteNotification"]["id"] = "n42";
    launch(options);
    const auto logs = WebLogger::ZuvoLogger().logsWithEvent(2601);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].fields["nid"].asString(), "n42");
    EXPECT_TRUE(logs[0].instant);
}

TEST_F(Launch, ReadsTheRouteServiceAddressOnce) {
    EXPECT_TRUE(NAVSERVER().empty());
    launch();
    EXPECT_EQ(NAVSERVER(), ZVConfigURL::sharedConfigUrl().routeSearchServerUrl());
    EXPECT_FALSE(NAVSERVER().empty());
}
