// What the application finds on disk and beside it when it starts: a damaged voice package, a
// city pack that no longer reads, stamps from a clock that was set back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Common/Log/QMLocationLogger.h"
#include "Common/Log/QMLoggerConfigurator.h"
#include "Common/Log/QMNavigationLogger.h"
#include "Common/Log/QMTrafficLogger.h"
#include "app/CityPack/NVMCityPack.h"
#include "app/CityPack/NVMCityPackService.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapsdk/engine/NQEDataManager.h"
#include "platform/dispatch/Queue.h"
#include "platform/ns/KeyedArchive.h"
#include "platform/ns/Log.h"
#include "platform/ns/UserDefaults.h"
#include "tests/tools/zuvo/Journey.h"
#include "tools/packserver/FakePackServer.h"
#include "tools/zuvo/ZuvoGuidedTrip.h"

namespace {

using tools::test::Journey;

// How many captured lines hold every one of `parts`.
size_t linesWith(const ns::test::LogCapture& log, const std::vector<std::string>& parts) {
    const auto lines = log.lines();
    return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return std::all_of(parts.begin(), parts.end(), [&](const std::string& part) {
            return line.find(part) != std::string::npos;
        });
    }));
}

std::vector<std::string> filesIn(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> out;
    for (const auto& name : ns::files::list(folder))
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(name);
    return out;
}

// The guided trip of `zuvo --headless --drive`: past the slides and the upgrade offer, then
// the trip across the city to arrival.
constexpr const char* kGuidedTrip =
    "wait 1\ndrag 300 240 20 240\nwait 1\ndrag 300 240 20 240\nwait 1\n"
    "drag 300 240 20 240\nwait 2\ntap 98 294\nwait 1\nguide trip\n";

}  // namespace

// Cut in half, the voice package no longer loads: the start says so on the terminal, naming
// the file; every prompt of the drive is then silent, and the drive says so once, at error
// level, while guidance goes on to arrival with its pictures, as with the sound off.
TEST_F(Journey, ADamagedVoicePackageIsToldAtTheStartAndTheDriveKeepsItsPictures) {
    const std::filesystem::path built = tools::speechResources();
    const std::string voice = sandbox.root() + "/voice";
    const auto bytes = ns::files::readAll((built / "CNPackage.dat").string());
    ASSERT_TRUE(bytes);
    const std::string cut = voice + "/CNPackage.dat";
    ASSERT_TRUE(
        ns::files::writeAtomically(cut, std::string_view(*bytes).substr(0, bytes->size() / 2)));
    ASSERT_TRUE(ns::files::copy((built / "DMPackage.dat").string(), voice + "/DMPackage.dat"));

    ns::test::LogCapture log;
    app = std::make_unique<tools::ZuvoApp>();
    app->setPosition({tools::ZuvoPosition::kDrive, ""});
    app->setSpeechFolder(voice);
    std::string error;
    ASSERT_TRUE(app->prepare(true, &error)) << error;
    app->api().setOnChange([] { ns::RunLoop::main().wake(); });
    app->launch();
    EXPECT_EQ(linesWith(log, {"zuvo: the voice package " + cut, "does not load"}), 1u);

    ASSERT_TRUE(app->run(tools::parseScript(kGuidedTrip), out(), &error)) << error;
    ASSERT_TRUE(app->trip());
    EXPECT_TRUE(app->trip()->arrived());
    EXPECT_TRUE(ns::files::exists(out() + "/trip-1-start.png"));
    EXPECT_GE(filesIn(out(), ".png").size(), 3u);
    EXPECT_TRUE(filesIn(out() + "/trip-prompts", ".wav").empty());
    EXPECT_EQ(linesWith(log, {"speech: the voice package " + cut, "does not load"}), 1u);
}

// A downloaded pack whose file no longer reads (cut short) loses its record at the launch with
// a line that says why, and the file goes with it: no package is left without its record. The
// other ways a pack's file goes bad meet the same at the next start of the service.
TEST_F(Journey, APackThatNoLongerReadsGoesWithItsRecordAndALogLine) {
    const std::string source = (tools::cityFolder() / "storage" / "samplecity.vec").string();
    const auto bytes = ns::files::readAll(source);
    ASSERT_TRUE(bytes);
    NQEMapPackageInfo info;
    ASSERT_EQ(NQEDataManager::getMapPackageInfo(source, info), 0);
    ns::paths::ensureSandbox();
    const std::string metaDir = ns::paths::library() + "/VectorMap/Meta";
    const std::string record = metaDir + "/" + info.name + "-" + info.subversion + ".meta";
    const std::string pack = ns::paths::documents() + "/samplecity.vec";
    const auto recordDownloaded = [&] {
        NVMCityPack p(info.name);
        p.setVersion(info.subversion);
        p.setFileName("samplecity.vec");
        p.setStatus(kNVMCityPackStatusDownloaded);
        return ns::files::makeDirectories(metaDir) && ns::KeyedArchiver::archiveToFile(p, record);
    };
    ASSERT_TRUE(recordDownloaded());
    ASSERT_TRUE(
        ns::files::writeAtomically(pack, std::string_view(*bytes).substr(0, bytes->size() / 2)));

    ns::test::LogCapture log;
    // What a new process starts with, on this home.
    tools::forgetProcess();
    app = std::make_unique<tools::ZuvoApp>();
    app->setPosition({tools::ZuvoPosition::kFixed, ""});
    std::string error;
    ASSERT_TRUE(app->prepare(true, &error)) << error;
    app->launch();
    auto& service = NVMCityPackService::sharedInstance();
    EXPECT_TRUE(service.downloadedCityPacks().empty());
    EXPECT_FALSE(ns::files::exists(record));
    EXPECT_FALSE(ns::files::exists(pack));
    EXPECT_EQ(linesWith(log, {"city pack record " + record, "dropped", pack, "does not read"}), 1u);
    EXPECT_EQ(linesWith(log, {"city pack file " + pack + " removed"}), 1u);

    std::string noise(4096, '\0');
    std::mt19937 rng(7);
    for (char& b : noise) b = char(rng());
    const struct {
        const char* what;
        std::string bytes;  // none: no file at all; "/": a folder in its place
        bool fileStays;
        const char* why;
    } cases[] = {
        {"sound", *bytes, true, ""},
        {"emptied", "", false, "does not read"},
        {"random bytes", noise, false, "does not read"},
        {"removed", "\x01", false, "is gone"},
        {"a folder", "/", true, "does not read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ns::files::removeAll(pack);
        ASSERT_TRUE(recordDownloaded());
        if (c.bytes == "/") {
            ASSERT_TRUE(ns::files::makeDirectories(pack));
        } else if (c.bytes != "\x01") {
            ASSERT_TRUE(ns::files::writeAtomically(pack, c.bytes));
        }
        ns::test::LogCapture restart;
        service.reset();
        EXPECT_EQ(service.downloadedCityPacks().size(), *c.why ? 0u : 1u);
        EXPECT_EQ(ns::files::exists(record), !*c.why);
        EXPECT_EQ(ns::files::exists(pack), c.fileStays);
        EXPECT_EQ(linesWith(restart, {"city pack record " + record, "dropped", c.why}),
                  *c.why ? 1u : 0u);
    }
    // A record that does not read is left as it is, with a line.
    ASSERT_TRUE(ns::files::writeAtomically(record, std::string_view(noise).substr(0, 100)));
    ns::test::LogCapture restart;
    service.reset();
    EXPECT_TRUE(ns::files::exists(record));
    EXPECT_EQ(linesWith(restart, {"city pack record " + record, "does not read"}), 1u);
}

// With the clock set back twelve years, before every stamp the last launch stored, the next
// launch takes each stamp as stale: the city catalogue, the loggers' configuration, the upgrade
// check and the rating check are all asked for again.
TEST_F(Journey, StampsFromTheFutureAreStaleAtTheNextLaunch) {
    constexpr const char* kConfigPath = "/EvaluateService/traffic/road";
    constexpr const char* kRatePath = "/mobilenotify/notify/rate";
    constexpr const char* kUpgradePath = "/contentservice/appversion/iphone.json";
    const auto launchOnWiFi = [&](double wall) {
        app.reset();
        tools::forgetProcess();
        // What a new process would not have kept: the configuration read once, and the
        // loggers made from it.
        QMLoggerConfigurator::sharedInstance().reset();
        QMTrafficLogger::purgeSharedInstance();
        QMNavigationLogger::purgeSharedInstance();
        QMLocationLogger::purgeSharedInstance();
        net::test::set(net::kReachableViaWiFi);
        app = std::make_unique<tools::ZuvoApp>();
        app->setPosition({tools::ZuvoPosition::kFixed, ""});
        std::string error;
        ASSERT_TRUE(app->prepare(true, &error)) << error;
        ns::ManualClock::set(wall);
        app->api().setOnChange([] { ns::RunLoop::main().wake(); });
        // A day between downloads of the configuration.
        app->api().unscript(kConfigPath);
        app->api().script(
            kConfigPath,
            {200, R"({"ret":0,"response":{"updateInterval":86400,"dataCollect":{}}})"});
        app->launch();
        // The city pack service as a new process starts it, from the launch's endpoints (the
        // one the test process kept was started before they were named).
        NVMCityPackService::sharedInstance().reset();
    };
    const auto asked = [&] {
        return "catalogue " + std::to_string(app->packs().catalogueFetches()) + ", configuration " +
               std::to_string(app->api().seen(kConfigPath).size()) + ", rating " +
               std::to_string(app->api().seen(kRatePath).size()) + ", upgrade " +
               std::to_string(app->api().seen(kUpgradePath).size());
    };
    const auto everythingAsked = [&] {
        return ns::RunLoop::main().runUntil(
            [&] {
                return app->packs().catalogueFetches() >= 1 &&
                       app->api().seen(kConfigPath).size() >= 1 &&
                       app->api().seen(kRatePath).size() >= 1 &&
                       app->api().seen(kUpgradePath).size() >= 1;
            },
            20);
    };
    // The first launch: slides, then the upgrade check once they slide out.
    launchOnWiFi(ns::ManualClock::kDefaultStart);
    for (int page = 0; page < 3; ++page) {
        app->drag(300, 240, 20, 240);
        app->advance(1);
    }
    ASSERT_TRUE(everythingAsked()) << asked();
    ASSERT_TRUE(dispatch::test::waitIdle(20));  // the configuration's download has ended
    // The catalogue's stamp is stored once its files are written.
    ASSERT_TRUE(ns::RunLoop::main().runUntil(
        [] { return ns::UserDefaults::standard().doubleValue("cp.lastUpdate") > 0; }, 20));
    ASSERT_TRUE(ns::UserDefaults::standard().date("QMLoggerConfiguratorLastUpdateDate"));

    constexpr double kTwelveYears = 12 * 365.25 * 86400;
    launchOnWiFi(ns::ManualClock::kDefaultStart - kTwelveYears);
    EXPECT_TRUE(everythingAsked()) << asked();
    ASSERT_TRUE(dispatch::test::waitIdle(20));
}
