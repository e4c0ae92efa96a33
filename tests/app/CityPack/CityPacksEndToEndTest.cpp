// The city pack service against the loopback pack server: catalogue, resumable downloads,
// import, restore, the Wi-Fi rules and updates, with real packs of the sample city.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>

#include "app/CityPack/CPDirectDownloadOperation.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"
#include "tests/app/CityPack/CityPackFixture.h"
#include "tests/fixtures/FifoRelease.h"
#include "tests/fixtures/FullDisk.h"

namespace {

using citypack::testing::CityPackTest;
using citypack::testing::sha256;

class CityPacksEndToEnd : public CityPackTest {};

std::vector<std::string> ranges(const tools::FakePackServer& server, const std::string& file) {
    std::vector<std::string> out;
    for (const auto& s : server.seen())
        if (s.path == "/packs/" + file) out.push_back(s.range);
    return out;
}

TEST_F(CityPacksEndToEnd, CatalogueIsSplitIntoCacheFilesOnceADay) {
    auto& service = launchWithCatalogue();
    EXPECT_EQ(server_.catalogueFetches(), 1);
    for (const char* f : {"hotcities", "directs", "provinces", "p-江东省", "p-河西省", "cities"})
        EXPECT_TRUE(ns::files::exists(cacheDir() + "/" + f)) << f;
    EXPECT_EQ(ns::UserDefaults::standard().string("cp.version"), "20131201");

    std::vector<std::string> hot;
    for (const auto& p : service.hotCities()) hot.push_back(p->name());
    // A hot name without a downloadable city is left out.
    EXPECT_EQ(hot, (std::vector<std::string>{city_, "海港市"}));
    const auto provinces = service.provinces();
    ASSERT_EQ(provinces.size(), 2u);
    EXPECT_EQ(provinces[0]->name, "江东省");
    EXPECT_EQ(provinces[0]->firstLetter, "J");
    // The city without "url" is in neither the province file nor the name map.
    const auto east = service.citiesInProvince(std::string("江东省"));
    ASSERT_EQ(east.size(), 1u);
    EXPECT_EQ(east[0]->name(), city_);
    EXPECT_EQ(east[0]->size(), int(bytes_.size()));
    EXPECT_FALSE(service.cityPackWithName(std::string("无图县")));
    EXPECT_FALSE(service.cityPackWithName(std::nullopt));
    EXPECT_EQ(service.cityPackWithName(std::string("全国概要"))->downloadUrl(),
              server_.base() + "/packs/overview.vec");

    // Within a day nothing is fetched, after it the catalogue is asked for with its version.
    ns::ManualClock::advance(86000);
    service.updateCitiesContent();
    ns::RunLoop::main().runFor(1);
    EXPECT_EQ(server_.catalogueFetches(), 1);
    ns::ManualClock::advance(500);
    ns::test::NotificationRecorder refreshed(kNVMCityPackListRefreshedNotification);
    service.updateCitiesContent();
    ASSERT_TRUE(runUntil([&] { return !refreshed.seen().empty(); }));
    EXPECT_EQ(server_.catalogueFetches(), 2);
}

// Names from the catalogue and from record files become file names only when they are plain
// names: a province or a city whose name climbs out of the app's folders is refused, and so
// is a record file naming one, so that deleting it never removes a file outside.
TEST_F(CityPacksEndToEnd, NamesThatClimbOutOfTheHomeAreRefused) {
    const std::string outside = std::filesystem::path(ns::paths::home()).parent_path().string();
    const std::string mark = "zuvo-escaped-" + std::to_string(::getpid());
    // Cities/p-/../../../../../ and Meta/x/../../../../../ both end beside the home.
    auto province = sample_;
    province.name = "甲城";
    province.file = "jia.vec";
    province.province = "/../../../../../" + mark;
    auto city = sample_;
    city.name = "x/../../../../../" + mark;
    city.province.clear();
    auto upward = sample_;
    upward.name = "乙城";
    upward.file = "..";
    for (auto* p : {&province, &city, &upward}) {
        p->hot = false;
        server_.addPack(*p);
    }
    const std::string escapedCache = outside + "/" + mark;
    const std::string escapedRecord = outside + "/" + mark + "-" + sample_.version + ".meta";
    // Whatever a failing run left beside the home goes with the test.
    struct CleanUp {
        std::vector<std::string> paths;
        ~CleanUp() {
            for (const auto& p : paths) ns::files::removeAll(p);
        }
    } cleanUp{{escapedCache, escapedRecord}};

    auto& service = launchWithCatalogue();
    EXPECT_FALSE(ns::files::exists(escapedCache));
    EXPECT_FALSE(ns::files::exists(escapedRecord));
    std::vector<std::string> provinces;
    for (const auto& p : service.provinces()) provinces.push_back(p->name);
    EXPECT_EQ(provinces, (std::vector<std::string>{"江东省", "河西省"}));
    EXPECT_TRUE(service.citiesInProvince(province.province).empty());
    for (const auto* p : {&province, &city, &upward})
        EXPECT_FALSE(service.cityPackWithName(p->name)) << p->name;
    ASSERT_TRUE(samplePack());  // the rest of the catalogue stands

    // A record file naming such a city, left by an older version (whose record write made the
    // folder "x") or planted.
    ASSERT_TRUE(ns::files::makeDirectories(metaDir() + "/x"));
    auto planted = std::make_shared<NVMCityPack>(city.name);
    planted->setVersion(sample_.version);
    planted->setDownloadUrl(server_.base() + "/packs/" + sample_.file);
    planted->setStatus(kNVMCityPackStatusWaiting);
    ASSERT_TRUE(ns::KeyedArchiver::archiveToFile(*planted, metaDir() + "/planted.meta"));
    ASSERT_TRUE(ns::files::writeAtomically(escapedRecord, "not ours"));
    auto& again = launch();
    for (const auto& [name, holder] : again.localCityPacks()) {
        EXPECT_NE(holder->pack()->name(), city.name);
        again.deleteCityPack(*holder->pack());
    }
    EXPECT_EQ(ns::files::readAll(escapedRecord).value_or(""), "not ours");
}

TEST_F(CityPacksEndToEnd, CutCatalogueKeepsTheCachedOne) {
    auto& service = launchWithCatalogue();
    const auto before = ns::files::readAll(cacheDir() + "/cities");
    const double stamp = ns::UserDefaults::standard().doubleValue("cp.lastUpdate");
    server_.setCatalogueVersion("20140101");
    server_.truncateNextCatalogue();
    ns::test::LogCapture log;
    service.loadAndSaveLatestCityPackContent();
    EXPECT_TRUE(log.contains("error with resp"));
    EXPECT_EQ(ns::files::readAll(cacheDir() + "/cities"), before);

    // Nested past the reader's limit, which it answers by throwing: unreadable, not an abort.
    server_.replaceNextCatalogue(std::string(1100, '['));
    ns::test::LogCapture nested;
    service.loadAndSaveLatestCityPackContent();
    EXPECT_TRUE(nested.contains("unreadable catalogue"));
    EXPECT_EQ(ns::files::readAll(cacheDir() + "/cities"), before);
    EXPECT_EQ(ns::UserDefaults::standard().string("cp.version"), "20131201");
    EXPECT_EQ(ns::UserDefaults::standard().doubleValue("cp.lastUpdate"), stamp);
}

// The catalogue is one state in several files. However little room the disk has left, a refresh
// leaves it old and whole (not stamped, the file that did not fit named in the log) or new and
// whole, never new pieces beside old ones.
TEST_F(CityPacksEndToEnd, ACatalogueOnAFullDiskIsReplacedWholeOrNotAtAll) {
    auto& service = launchWithCatalogue();
    auto& defaults = ns::UserDefaults::standard();
    const auto pieces = [&] {
        std::map<std::string, std::optional<std::string>> out;
        for (const auto& name : ns::files::list(cacheDir()))
            out[name] = ns::files::readAll(cacheDir() + "/" + name);
        return out;
    };
    bool refreshed = false;
    for (int room = 64; !refreshed && room <= (1 << 20); room *= 2) {
        SCOPED_TRACE(room);
        const std::string tag = std::to_string(room);
        auto added = sample_;
        added.name = "NewCity" + tag;
        added.file = "new" + tag + ".vec";
        added.province = "Province" + tag;
        added.hot = false;
        server_.addPack(added);
        server_.setCatalogueVersion(tag);
        const auto before = pieces();
        ns::test::LogCapture log;
        {
            fixtures::FullDisk full{uint64_t(room)};
            service.loadAndSaveLatestCityPackContent();
        }
        refreshed = ns::files::exists(cacheDir() + "/p-" + added.province);
        if (!refreshed) {
            EXPECT_EQ(pieces(), before);
            ns::RunLoop::main().runOnce();
            EXPECT_NE(defaults.string("cp.version"), tag);
            EXPECT_TRUE(log.contains(cacheDir() + "/")) << ::testing::PrintToString(log.lines());
            continue;
        }
        EXPECT_TRUE(runUntil([&] { return defaults.string("cp.version") == tag; }));
        EXPECT_NE(ns::files::readAll(cacheDir() + "/provinces").value_or("").find(added.province),
                  std::string::npos);
        EXPECT_NE(ns::files::readAll(cacheDir() + "/cities").value_or("").find(added.name),
                  std::string::npos);
        EXPECT_TRUE(service.cityPackWithName(added.name));
        for (const auto& [name, bytes] : pieces()) EXPECT_NE(name.front(), '.') << name;
    }
    EXPECT_TRUE(refreshed);
}

// The catalogue's version goes back to the server with the next fetch; one that is no plain
// word (a blank, "&") still makes a request, and arrives as it was written.
TEST_F(CityPacksEndToEnd, AnyCatalogueVersionIsAskedForAsWritten) {
    auto& service = launchWithCatalogue();
    auto& defaults = ns::UserDefaults::standard();
    const std::string odd = "2014 01&x=1#2";
    server_.setCatalogueVersion(odd);
    service.loadAndSaveLatestCityPackContent();
    ASSERT_TRUE(runUntil([&] { return defaults.string("cp.version") == odd; }));
    server_.setCatalogueVersion("20140201");
    const int fetches = server_.catalogueFetches();
    service.loadAndSaveLatestCityPackContent();
    ASSERT_TRUE(runUntil([&] { return defaults.string("cp.version") == "20140201"; }));
    EXPECT_EQ(server_.catalogueFetches(), fetches + 1);
    EXPECT_EQ(server_.lastCatalogueVersion(), odd);
}

// Going away cancels a catalogue fetch that a stalled server holds, instead of waiting out
// its time-out on the thread that shuts the service down.
TEST_F(CityPacksEndToEnd, ShuttingDownCancelsAStalledCatalogueFetch) {
    server_.stallCatalogue();
    launch();
    // The fetch reaches the server on the server's own thread, which wakes no run loop: the loop
    // is turned a moment at a time until it has.
    const auto fetched = [&] { return server_.catalogueFetches() == 1; };
    const auto most = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fetched() && std::chrono::steady_clock::now() < most) runUntil(fetched, 0.01);
    ASSERT_TRUE(fetched());
    auto shutDown = std::async(std::launch::async, [&] { service_.reset(); });
    const bool quick = shutDown.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    server_.releaseStalls();
    shutDown.wait();
    EXPECT_TRUE(quick);
    EXPECT_FALSE(ns::files::exists(cacheDir() + "/cities"));
}

TEST_F(CityPacksEndToEnd, NumbersOutOfRangeRefuseTheReplyOrTheirCityAndNeverReachTheCache) {
    auto& service = launchWithCatalogue();
    const auto before = ns::files::readAll(cacheDir() + "/cities");
    ns::ManualClock::advance(90000);

    // An error code no int holds: the whole reply is malformed.
    server_.replaceNextCatalogue(R"({"response":{"error":1e10,"city":[]}})");
    ns::test::LogCapture log;
    service.loadAndSaveLatestCityPackContent();
    EXPECT_TRUE(log.contains("error with resp"));
    EXPECT_EQ(ns::files::readAll(cacheDir() + "/cities"), before);

    // A city whose size is out of range is left out; a name above 2^63 is only text.
    Json::Value catalogue = server_.catalogue();
    Json::Value& cities = catalogue["response"]["city"];
    Json::Value bigName = cities[0], bigLevel = cities[0];
    cities[0]["size"] = 1e10;
    bigName["name"] = Json::UInt64(18446744073709551615ull);
    bigName["x"] = "1e300";  // beyond a float: the city keeps no centre rather than infinity
    bigName["y"] = 1e300;
    bigLevel["name"] = "层级市";
    bigLevel["level"] = "99999999999";
    cities.append(bigName);
    cities.append(bigLevel);
    server_.replaceNextCatalogue(ns::json::compact(catalogue));
    ns::test::NotificationRecorder refreshed(kNVMCityPackListRefreshedNotification);
    service.loadAndSaveLatestCityPackContent();
    ASSERT_TRUE(runUntil([&] { return !refreshed.seen().empty(); }));
    EXPECT_FALSE(service.cityPackWithName(std::string("海港市")));
    EXPECT_FALSE(service.cityPackWithName(std::string("层级市")));
    const auto big = service.cityPackWithName(std::string("1.84467e+19"));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->centerX(), 0.f);
    EXPECT_EQ(big->centerY(), 0.f);
    EXPECT_TRUE(service.cityPackWithName(city_));

    // A cache file someone else wrote with such numbers reads them as missing at the next launch.
    ASSERT_TRUE(ns::files::writeAtomically(
        cacheDir() + "/hotcities",
        R"([{"Name":"海港市","Size":1e10,"Level":18446744073709551615,"Bus":-1e300,)"
        R"("Version":18446744073709551615,"Url":"http://127.0.0.1:9/x.vec"}])"));
    auto& relaunched = launch();
    const auto hot = relaunched.hotCities();
    ASSERT_EQ(hot.size(), 1u);
    EXPECT_EQ(hot[0]->size(), 0);
    EXPECT_EQ(hot[0]->version(), "1.84467e+19");
}

TEST_F(CityPacksEndToEnd, CutDownloadResumesWithRangeAndImportsTheCity) {
    launchWithCatalogue();
    auto pack = samplePack();
    ASSERT_TRUE(pack);
    server_.cutNextAt("samplecity.vec", 0.4);
    ns::test::NotificationRecorder notes;
    pack->startDownload();
    ASSERT_TRUE(waitForStatus(pack, kNVMCityPackStatusFailed));
    EXPECT_EQ(pack->failedReason(), kNVMCityPackFailedNetwork);
    const std::string temp = documents() + "/" + pack->downloadingTempFileName();
    const auto partial = ns::files::size(temp).value_or(0);
    EXPECT_GT(partial, 0u);
    EXPECT_LT(partial, bytes_.size());

    // The retry timer starts it again after 180 s, from where the file ends.
    ns::ManualClock::advance(NVMCityPack::kRetryDelaySeconds);
    ASSERT_TRUE(waitForStatus(pack, kNVMCityPackStatusDownloaded));
    const auto asked = ranges(server_, "samplecity.vec");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "");
    EXPECT_EQ(asked[1], "bytes=" + std::to_string(partial) + "-");

    const auto installed = ns::files::readAll(documents() + "/samplecity.vec");
    ASSERT_TRUE(installed);
    EXPECT_EQ(sha256(*installed), sha256(bytes_));
    EXPECT_FALSE(ns::files::exists(temp));
    EXPECT_TRUE(ns::files::exists(metaDir() + "/" + pack->fullName() + ".meta"));
    ASSERT_TRUE(pack->packageInfo());
    EXPECT_EQ(pack->packageInfo()->name, city_);

    // One finish per operation, and complete right before the last one.
    ASSERT_TRUE(runUntil([&] {
        auto n = notes.names();
        return std::count(n.begin(), n.end(), kNVMCityPackFinishDownloadingNotification) == 2;
    }));
    std::vector<std::string> ends;
    for (const auto& n : notes.names())
        if (n == kNVMCityPackFinishDownloadingNotification ||
            n == kNVMCityPackCompleteDownloadingNotification)
            ends.push_back(n);
    EXPECT_EQ(ends, (std::vector<std::string>{kNVMCityPackFinishDownloadingNotification,
                                              kNVMCityPackCompleteDownloadingNotification,
                                              kNVMCityPackFinishDownloadingNotification}));
    std::vector<std::string> supported;
    NQEDataManager::getSupportedMapPackages(supported);
    EXPECT_EQ(supported.size(), 1u);

    // A new process restores the pack as downloaded.
    auto& again = launch();
    const auto downloaded = again.downloadedCityPacks();
    ASSERT_EQ(downloaded.size(), 1u);
    EXPECT_EQ(downloaded[0]->fullName(), pack->fullName());
    EXPECT_TRUE(downloaded[0]->packageInfo());
}

TEST_F(CityPacksEndToEnd, FullReplyToARangeRequestStartsTheFileOver) {
    launchWithCatalogue();
    auto pack = samplePack();
    server_.cutNextAt("samplecity.vec", 0.3);
    pack->startDownload();
    ASSERT_TRUE(waitForStatus(pack, kNVMCityPackStatusFailed));
    server_.setIgnoreRange("samplecity.vec", true);
    pack->startDownload();
    ASSERT_TRUE(waitForStatus(pack, kNVMCityPackStatusDownloaded));
    EXPECT_EQ(ranges(server_, "samplecity.vec").back().substr(0, 6), "bytes=");
    EXPECT_EQ(sha256(*ns::files::readAll(documents() + "/samplecity.vec")), sha256(bytes_));
}

TEST_F(CityPacksEndToEnd, MissingPackFailsWithoutRetry) {
    auto& service = launchWithCatalogue();
    server_.setNotFound("samplecity.vec");
    auto pack = samplePack();
    pack->startDownload();
    ASSERT_TRUE(waitForStatus(pack, kNVMCityPackStatusFailed));
    EXPECT_EQ(pack->failedReason(), kNVMCityPackFailedNotFound);
    EXPECT_FALSE(pack->retryPending());
    // The failed record is restored as it was.
    service.waitUntilDownloadsFinished();
    auto& again = launch();
    auto restored = again.holderFor(pack->fullName());
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->pack()->status(), kNVMCityPackStatusFailed);
    EXPECT_EQ(restored->pack()->failedReason(), kNVMCityPackFailedNotFound);
}

TEST_F(CityPacksEndToEnd, CorruptPackIsRefusedAndTheMapKeepsItsPacks) {
    auto& service = launchWithCatalogue();
    auto pack = samplePack();
    pack->startDownload();
    ASSERT_TRUE(waitForStatus(pack, kNVMCityPackStatusDownloaded));

    // A newer version whose bytes are not a package: the import fails as a bad download (the
    // disk is not at fault), the old pack stays.
    auto newer = sample_;
    newer.version = "2";
    newer.file = "v2/samplecity.vec";
    newer.bytes = std::string(bytes_.size(), 'x');
    server_.setNewer({newer});
    auto query =
        std::make_shared<NVMUpgradableCityPackQuery>(service, service.downloadedCityPacks());
    query->start();
    ASSERT_TRUE(runUntil([&] { return pack->isUpdateAvailable(); }));
    auto update = service.getUpgradeCityPackFor(*pack);
    ASSERT_TRUE(update);
    EXPECT_EQ(service.getOldCityPackFor(*update), pack);
    pack->startUpgrade();
    ASSERT_TRUE(waitForStatus(update, kNVMCityPackStatusFailed));
    EXPECT_EQ(update->failedReason(), kNVMCityPackFailedDownload);
    EXPECT_EQ(pack->status(), kNVMCityPackStatusDownloaded);
    EXPECT_EQ(sha256(*ns::files::readAll(documents() + "/samplecity.vec")), sha256(bytes_));
    std::vector<std::string> supported;
    NQEDataManager::getSupportedMapPackages(supported);
    EXPECT_EQ(supported.size(), 1u);
}

TEST_F(CityPacksEndToEnd, UpdateReplacesTheOldPackOnlyOnceImported) {
    auto& service = launchWithCatalogue();
    auto pack = samplePack();
    pack->startDownload();
    ASSERT_TRUE(waitForStatus(pack, kNVMCityPackStatusDownloaded));

    auto newer = sample_;
    newer.version = "2";
    newer.file = "v2/samplecity.vec";
    newer.bytes = citypack::testing::withSubversion(bytes_, sample_.version, newer.version);
    // The same version listed again is no update and never links a record to itself.
    server_.setNewer({sample_, newer});
    auto query =
        std::make_shared<NVMUpgradableCityPackQuery>(service, service.downloadedCityPacks());
    query->start();
    ASSERT_TRUE(runUntil([&] { return pack->isUpdateAvailable(); }));
    EXPECT_TRUE(query->upgradable());
    EXPECT_TRUE(pack->oldPackFullName().empty());
    auto update = service.getUpgradeCityPackFor(*pack);
    ASSERT_TRUE(update);
    EXPECT_EQ(update->version(), "2");
    EXPECT_EQ(update->oldPackFullName(), pack->fullName());

    server_.cutNextAt("v2/samplecity.vec", 0.5);
    pack->startUpgrade();
    ASSERT_TRUE(waitForStatus(update, kNVMCityPackStatusFailed));
    EXPECT_TRUE(pack->isUpdating());
    EXPECT_EQ(pack->status(), kNVMCityPackStatusDownloaded);
    EXPECT_TRUE(ns::files::exists(documents() + "/samplecity.vec"));

    // A second check while the update downloads keeps its operation.
    update->startDownload();
    auto holder = service.holderFor(update->fullName());
    ASSERT_TRUE(holder);
    auto op = holder->operation();
    auto again =
        std::make_shared<NVMUpgradableCityPackQuery>(service, service.downloadedCityPacks());
    again->start();
    ASSERT_TRUE(runUntil([&] { return again->upgradable(); }));
    EXPECT_EQ(service.holderFor(update->fullName())->operation(), op);

    ASSERT_TRUE(waitForStatus(update, kNVMCityPackStatusDownloaded));
    // The old pack goes on the download thread just after the new one is published.
    EXPECT_TRUE(runUntil([&] {
        return pack->status() == kNVMCityPackStatusNone && !service.holderFor(pack->fullName());
    }));
    EXPECT_FALSE(ns::files::exists(metaDir() + "/" + pack->fullName() + ".meta"));
    EXPECT_EQ(sha256(*ns::files::readAll(documents() + "/samplecity.vec")), sha256(newer.bytes));
}

// Every change of a watched record reaches the main loop, which the waits below run.
struct Watcher : NVMCityPackDelegate {};

TEST_F(CityPacksEndToEnd, WiFiLossPausesOnlyWiFiPacksAndItsReturnResumesThem) {
    auto second = sample_;
    second.name = "第二城";
    second.file = "second.vec";
    server_.addPack(second);
    server_.stallAt("samplecity.vec", 0.3);
    server_.stallAt("second.vec", 0.3);
    net::test::set(net::kReachableViaWWAN);
    auto& service = launchWithCatalogue();
    auto watcher = std::make_shared<Watcher>();
    auto wifi = samplePack(), mobile = service.cityPackWithName(std::string("第二城"));
    auto user = service.cityPackWithName(std::string("海港市"));
    for (auto& p : {wifi, mobile, user}) p->setDelegate(watcher);
    auto downloading = [&](const NVMCityPackPtr& p) {
        return runUntil(
            [&] { return p->status() == kNVMCityPackStatusDownloading && p->progress() > 0; });
    };

    mobile->startDownload();
    ASSERT_TRUE(downloading(mobile));
    net::test::set(net::kReachableViaWiFi);
    wifi->startDownload();
    ASSERT_TRUE(downloading(wifi));
    user->startDownload();
    user->pauseDownloadForReason(kNVMCityPackPausedByUser);

    net::test::set(net::kReachableViaWWAN);
    ASSERT_TRUE(waitForStatus(wifi, kNVMCityPackStatusPaused));
    EXPECT_EQ(wifi->pausedReason(), kNVMCityPackPausedWiFiLost);
    EXPECT_EQ(mobile->status(), kNVMCityPackStatusDownloading);
    EXPECT_EQ(user->pausedReason(), kNVMCityPackPausedByUser);

    net::test::set(net::kReachableViaWiFi);
    ASSERT_TRUE(downloading(wifi));
    EXPECT_EQ(user->status(), kNVMCityPackStatusPaused);
    EXPECT_EQ(mobile->status(), kNVMCityPackStatusDownloading);
    server_.releaseStalls();
    ASSERT_TRUE(waitForStatus(wifi, kNVMCityPackStatusDownloaded));
    // The resumed download went on from its file.
    const auto asked = ranges(server_, "samplecity.vec");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].substr(0, 6), "bytes=");
    EXPECT_EQ(sha256(*ns::files::readAll(documents() + "/samplecity.vec")), sha256(bytes_));
    service.pauseAllDownloadings();
    service.waitUntilDownloadsFinished();
}

TEST_F(CityPacksEndToEnd, AtMostThreeDownloadAtOnce) {
    auto& service = launchWithCatalogue();
    std::vector<NVMCityPackPtr> packs;
    for (int i = 0; i < 5; ++i) {
        auto p = std::make_shared<NVMCityPack>(&service);
        p->setName("城" + std::to_string(i));
        p->setVersion("1");
        p->setDownloadUrl(server_.base() + "/packs/samplecity.vec");
        p->setSize(int32_t(bytes_.size()));
        packs.push_back(p);
    }
    // A stalled disk keeps every started operation busy until released.
    std::mutex gate;
    gate.lock();
    std::atomic<int> writing{0}, most{0};
    std::promise<void> firstWrite;
    std::once_flag once;
    CPDirectDownloadOperation::setWriter([&](int fd, const void* d, size_t n) {
        most = std::max(most.load(), ++writing);
        std::call_once(once, [&] { firstWrite.set_value(); });
        std::lock_guard hold(gate);
        --writing;
        return ::write(fd, d, n);
    });
    for (auto& p : packs) service.downloadCityPack(p);
    ASSERT_EQ(firstWrite.get_future().wait_for(std::chrono::seconds(20)),
              std::future_status::ready);
    int downloading = 0;
    for (auto& p : packs) downloading += p->status() == kNVMCityPackStatusDownloading;
    EXPECT_LE(downloading, NVMCityPackService::kMaxConcurrentDownloads);
    EXPECT_EQ(service.downloadingCityPacks().size(), 5u);
    gate.unlock();
    service.pauseAllDownloadings();
    service.waitUntilDownloadsFinished();
    CPDirectDownloadOperation::setWriter(nullptr);
    EXPECT_LE(most.load(), 1);  // one download thread writes for all of them
}

// A full disk fails the pack as a storage failure, which the row reads as "存储空间不足"; the
// partial file stays a clean prefix, so starting the pack again resumes it.
TEST_F(CityPacksEndToEnd, FullDiskFailsThePackAndKeepsThePartialFile) {
    auto& service = launchWithCatalogue();
    auto pack = samplePack();
    std::atomic<size_t> room{bytes_.size() / 2};
    CPDirectDownloadOperation::setWriter([&](int fd, const void* d, size_t n) -> ssize_t {
        if (n > room) {
            errno = ENOSPC;
            return -1;
        }
        room -= n;
        return ::write(fd, d, n);
    });
    ns::test::LogCapture log;
    pack->startDownload();
    ASSERT_TRUE(waitForStatus(pack, kNVMCityPackStatusFailed));
    EXPECT_EQ(pack->failedReason(), kNVMCityPackFailedStorage);
    EXPECT_FALSE(pack->needRetry());
    service.waitUntilDownloadsFinished();
    const std::string part = documents() + "/" + pack->downloadingTempFileName();
    EXPECT_TRUE(log.contains("write city pack file failed. " + part))
        << ::testing::PrintToString(log.lines());
    const auto kept = ns::files::size(part);
    EXPECT_GT(kept.value_or(0), 0u);
    EXPECT_EQ(int64_t(kept.value_or(0)), pack->progress());
    CPDirectDownloadOperation::setWriter(nullptr);
    pack->startDownload();
    ASSERT_TRUE(waitForStatus(pack, kNVMCityPackStatusDownloaded));
    EXPECT_EQ(sha256(*ns::files::readAll(documents() + "/samplecity.vec")), sha256(bytes_));
}

// A download that ends before the map has read its data store's resources (one the last run left
// unfinished resumes as the service starts) is imported all the same, and its file stays for the
// store's first scan to list. A data store that has its resources and cannot rescan fails the
// pack as its own failure, which a row must not call a full disk.
TEST_F(CityPacksEndToEnd, AnImportBeforeTheDataStoreStartsIsKeptAndItsFailuresAreNotTheDisks) {
    auto& store = VodizIva::DataManager::getInstance();
    const std::string resources = (tools::builtCityFolder() / "storage").string();
    store.clearResourcePath();
    launchWithCatalogue();
    auto pack = samplePack();
    ASSERT_TRUE(pack);
    pack->startDownload();
    ASSERT_TRUE(waitForStatus(pack, kNVMCityPackStatusDownloaded))
        << pack->status() << " failed reason " << pack->failedReason();
    EXPECT_TRUE(pack->packageInfo());
    EXPECT_EQ(sha256(ns::files::readAll(pack->absolutePath()).value_or("")), sha256(bytes_));
    ASSERT_EQ(store.setResourcePath(resources), 1);
    ASSERT_TRUE(NQEDataManager::refreshWithDataPath(documents()));
    std::vector<std::string> supported;
    NQEDataManager::getSupportedMapPackages(supported);
    EXPECT_EQ(supported, std::vector<std::string>{"samplecity.vec"});

    ASSERT_TRUE(service_->deleteCityPack(*pack));
    const std::string damaged = ns::paths::tmp() + "/damaged";
    ASSERT_TRUE(ns::files::makeDirectories(damaged));
    ASSERT_TRUE(ns::files::writeAtomically(damaged + "/" + VodizIva::DataManager::kResourceFile,
                                           "no city list"));
    ASSERT_EQ(store.setResourcePath(damaged), 1);
    ns::test::LogCapture log;
    pack->startDownload();
    const bool failed = waitForStatus(pack, kNVMCityPackStatusFailed);
    ASSERT_EQ(store.setResourcePath(resources), 1);
    ASSERT_TRUE(failed) << pack->status();
    EXPECT_EQ(pack->failedReason(), kNVMCityPackFailedDownload);
    EXPECT_TRUE(log.contains("failed to import city pack (-1)"))
        << ::testing::PrintToString(log.lines());
}

// A server cannot make a download take more than the catalogue's size, in the file or on its
// way there, nor hold it for ever by sending a byte now and then; nothing it sent is
// installed, and the honest transfer afterwards starts from a clean file. The trickle times out
// on a second's stall, once retried.
TEST_F(CityPacksEndToEnd, HostileTransfersStopAtTheCatalogueSizeAndAtTheirDeadline) {
    using Hostile = tools::FakePackServer::Hostile;
    CPDirectDownloadOperation::setRequestTimeout(1);
    CPDirectDownloadOperation::setMaxTimeoutRetries(1);
    auto& service = launchWithCatalogue();
    auto pack = samplePack();
    ASSERT_EQ(pack->size(), int32_t(bytes_.size()));
    struct Case {
        const char* name;
        Hostile how;
        int reason;
    };
    // The garbled total goes first, while no part of the file is here to resume from.
    const Case cases[] = {
        {"garbled total", Hostile::kGarbledTotal, kNVMCityPackFailedDownload},
        {"endless", Hostile::kEndless, kNVMCityPackFailedDownload},
        {"inflating", Hostile::kInflating, kNVMCityPackFailedDownload},
        {"longer", Hostile::kLonger, kNVMCityPackFailedDownload},
        {"trickle", Hostile::kTrickle, kNVMCityPackFailedNetwork},
    };
    for (const Case& c : cases) {
        server_.setHostile(sample_.file, c.how);
        const auto started = std::chrono::steady_clock::now();
        pack->startDownload();
        ASSERT_TRUE(waitForStatus(pack, kNVMCityPackStatusFailed)) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15)) << c.name;
        EXPECT_EQ(pack->failedReason(), c.reason) << c.name;
        service.waitUntilDownloadsFinished();
        pack->cancelRetry();
        EXPECT_FALSE(ns::files::exists(documents() + "/" + sample_.file)) << c.name;
        const auto temp = ns::files::size(documents() + "/" + pack->downloadingTempFileName());
        EXPECT_LE(temp.value_or(0), bytes_.size()) << c.name;
        EXPECT_GE(pack->progress(), 0) << c.name;
        EXPECT_LE(pack->progress(), int32_t(bytes_.size())) << c.name;
    }
    server_.setHostile(sample_.file, Hostile::kNone);
    CPDirectDownloadOperation::setRequestTimeout(CPDirectDownloadOperation::kRequestTimeoutSeconds);
    CPDirectDownloadOperation::setMaxTimeoutRetries(CPDirectDownloadOperation::kMaxTimeoutRetries);
    pack->startDownload();
    ASSERT_TRUE(waitForStatus(pack, kNVMCityPackStatusDownloaded));
    EXPECT_EQ(sha256(*ns::files::readAll(documents() + "/samplecity.vec")), sha256(bytes_));
}

// A transfer that ends longer than the server announced is a bad transfer ("下载失败"), not a
// full disk, and nothing of it stays.
TEST_F(CityPacksEndToEnd, AFileLongerThanAnnouncedIsABadTransfer) {
    launchWithCatalogue();
    auto pack = samplePack();
    ASSERT_TRUE(pack);
    // Without a size from the catalogue only the server's count bounds the file.
    pack->setSize(0);
    server_.setHostile(sample_.file, tools::FakePackServer::Hostile::kShortTotal);
    pack->startDownload();
    ASSERT_TRUE(waitForStatus(pack, kNVMCityPackStatusFailed));
    EXPECT_EQ(pack->failedReason(), kNVMCityPackFailedDownload);
    NVMCityPackService::sharedInstance().waitUntilDownloadsFinished();
    EXPECT_FALSE(ns::files::exists(documents() + "/" + pack->downloadingTempFileName()));
    EXPECT_FALSE(ns::files::exists(documents() + "/" + sample_.file));
}

// A process killed while an update replaced the package left the old one aside as
// "NAME.replaced", and maybe a new file that no record owns: the next start puts the old pack
// back, so the city keeps the pack its record names.
TEST_F(CityPacksEndToEnd, AnUpdateKilledMidInstallIsUndoneAtTheNextStart) {
    launchWithCatalogue();
    auto pack = samplePack();
    pack->startDownload();
    ASSERT_TRUE(waitForStatus(pack, kNVMCityPackStatusDownloaded));
    const std::string path = documents() + "/samplecity.vec";
    for (bool newFileMovedIn : {false, true}) {
        service_.reset();
        ASSERT_TRUE(ns::files::move(path, path + ".replaced"));
        if (newFileMovedIn) {
            ASSERT_TRUE(ns::files::writeAtomically(path, "half a new pack"));
        }
        auto& service = launch();
        EXPECT_FALSE(ns::files::exists(path + ".replaced")) << newFileMovedIn;
        EXPECT_EQ(sha256(ns::files::readAll(path).value_or("")), sha256(bytes_)) << newFileMovedIn;
        const auto downloaded = service.downloadedCityPacks();
        ASSERT_EQ(downloaded.size(), 1u) << newFileMovedIn;
        EXPECT_EQ(downloaded[0]->name(), city_);
    }
}

// Every city of a catalogue reply, wherever it is listed.
std::vector<Json::Value*> catalogueCities(Json::Value& catalogue) {
    std::vector<Json::Value*> out;
    Json::Value& resp = catalogue["response"];
    if (resp.isMember("all")) out.push_back(&resp["all"]);
    for (auto& city : resp["city"]) out.push_back(&city);
    for (auto& province : resp["province"])
        for (auto& city : province["citys"]) out.push_back(&city);
    return out;
}

// A catalogue names where each pack is and how large: an address that is not http or https,
// or no size above 0, and the city is not listed. Records made from such entries before
// (cache files of an older version) never open the address nor download without a bound.
TEST_F(CityPacksEndToEnd, PacksWithoutAWebAddressOrASizeAreRefused) {
    using Hostile = tools::FakePackServer::Hostile;
    const std::string secret = ns::paths::home() + "/secret.vec";
    ASSERT_TRUE(ns::files::writeAtomically(secret, "not for servers"));
    auto endless = sample_;
    endless.name = "无界市";
    endless.file = "endless.vec";
    endless.province.clear();
    server_.addPack(endless);
    server_.setHostile(endless.file, Hostile::kEndless);
    auto& service = launchWithCatalogue();
    ns::ManualClock::advance(90000);

    const std::string ftp = "ftp" + server_.base().substr(4) + "/packs/" + sample_.file;
    struct Case {
        const char* city;
        std::string url;
        Json::Value size;
    };
    const Case cases[] = {{"海港市", "file://" + secret, 3000},
                          {"河口市", ftp, 2000},
                          {"全国概要", server_.base() + "/packs/overview.vec", 0},
                          {"无界市", server_.base() + "/packs/endless.vec", -1}};
    Json::Value catalogue = server_.catalogue();
    for (Json::Value* city : catalogueCities(catalogue))
        for (const Case& c : cases)
            if ((*city)["name"].asString() == c.city) {
                (*city)["url"] = c.url;
                (*city)["size"] = c.size;
            }
    server_.replaceNextCatalogue(ns::json::compact(catalogue));
    ns::test::LogCapture log;
    ns::test::NotificationRecorder refreshed(kNVMCityPackListRefreshedNotification);
    service.loadAndSaveLatestCityPackContent();
    ASSERT_TRUE(runUntil([&] { return !refreshed.seen().empty(); }));
    for (const Case& c : cases)
        EXPECT_FALSE(service.cityPackWithName(std::string(c.city))) << c.city;
    EXPECT_TRUE(log.contains("is not at an http or https address"));
    EXPECT_TRUE(log.contains("has no size above 0"));
    EXPECT_TRUE(samplePack());

    // The same entries in a cache file an older version wrote.
    Json::Value hot(Json::arrayValue);
    for (const Case& c : cases) {
        Json::Value cached;
        cached["Name"] = c.city;
        cached["Version"] = "1";
        cached["Url"] = c.url;
        cached["Size"] = c.size;
        hot.append(cached);
    }
    ASSERT_TRUE(ns::files::writeAtomically(cacheDir() + "/hotcities", ns::json::compact(hot)));
    auto& relaunched = launch();
    const auto packs = relaunched.hotCities();
    ASSERT_EQ(packs.size(), std::size(cases));
    const auto started = std::chrono::steady_clock::now();
    for (const auto& pack : packs) {
        pack->startDownload();
        ASSERT_TRUE(waitForStatus(pack, kNVMCityPackStatusFailed)) << pack->name();
        EXPECT_EQ(pack->failedReason(), kNVMCityPackFailedDownload) << pack->name();
        EXPECT_FALSE(pack->retryPending()) << pack->name();
    }
    relaunched.waitUntilDownloadsFinished();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_TRUE(ranges(server_, endless.file).empty()) << "no size, no request";
    EXPECT_TRUE(ranges(server_, "overview.vec").empty()) << "no size, no request";
    // Nothing was copied into the home or handed to the import.
    for (const auto& entry : ns::files::list(documents()))
        EXPECT_EQ(entry.find("secret"), std::string::npos) << entry;
    EXPECT_TRUE(log.contains("only http and https"));
}

// The package's own city and subversion say which pack it is; the next start keeps a record
// only when they are its name and version. A package that is not the catalogue's pack is not
// installed under its name, and a record an older version stored so does not leave its file
// without an owner: the file is recorded as the package says.
TEST_F(CityPacksEndToEnd, APackageKeepsARecordOfItsOwnCityAndVersion) {
    auto& service = launchWithCatalogue();
    ns::ManualClock::advance(90000);
    Json::Value catalogue = server_.catalogue();
    for (Json::Value* city : catalogueCities(catalogue))
        if ((*city)["name"].asString() == city_) (*city)["version"] = "20990101";
    server_.replaceNextCatalogue(ns::json::compact(catalogue));
    ns::test::NotificationRecorder refreshed(kNVMCityPackListRefreshedNotification);
    service.loadAndSaveLatestCityPackContent();
    ASSERT_TRUE(runUntil([&] { return !refreshed.seen().empty(); }));
    auto misnamed = samplePack();
    ASSERT_EQ(misnamed->version(), "20990101");
    misnamed->startDownload();
    ASSERT_TRUE(waitForStatus(misnamed, kNVMCityPackStatusFailed));
    EXPECT_EQ(misnamed->failedReason(), kNVMCityPackFailedDownload);
    EXPECT_FALSE(ns::files::exists(documents() + "/" + sample_.file));
    service.deleteCityPack(*misnamed);

    // The honest pack, whose record an older version then stored under another version.
    service.loadAndSaveLatestCityPackContent();  // the server's own catalogue again
    auto pack = samplePack();
    ASSERT_EQ(pack->version(), sample_.version);
    pack->startDownload();
    ASSERT_TRUE(waitForStatus(pack, kNVMCityPackStatusDownloaded));
    service_.reset();
    const std::string record = metaDir() + "/" + city_ + "-" + sample_.version + ".meta";
    auto stored = NVMCityPack::desearializeFromFile(record, nullptr);
    ASSERT_TRUE(stored);
    stored->setVersion("20990101");
    ASSERT_TRUE(ns::files::removeAll(record));
    const std::string older = metaDir() + "/" + city_ + "-20990101.meta";
    ASSERT_TRUE(ns::KeyedArchiver::archiveToFile(*stored, older));

    auto& again = launch();
    EXPECT_FALSE(ns::files::exists(older));
    const auto downloaded = again.downloadedCityPacks();
    ASSERT_EQ(downloaded.size(), 1u);
    EXPECT_EQ(downloaded[0]->fullName(), city_ + "-" + sample_.version);
    EXPECT_TRUE(downloaded[0]->packageInfo());
    EXPECT_EQ(downloaded[0]->absolutePath(), documents() + "/" + sample_.file);
    EXPECT_TRUE(ns::files::exists(record));
    EXPECT_EQ(sha256(ns::files::readAll(documents() + "/" + sample_.file).value_or("")),
              sha256(bytes_));
    // And so at every start after.
    auto& third = launch();
    ASSERT_EQ(third.downloadedCityPacks().size(), 1u);
    EXPECT_EQ(third.downloadedCityPacks()[0]->fullName(), city_ + "-" + sample_.version);
}

TEST_F(CityPacksEndToEnd, PauseAndDeleteCancelTheRetryTimer) {
    auto& service = launchWithCatalogue();
    auto pack = samplePack();
    for (bool remove : {false, true}) {
        server_.cutNextAt("samplecity.vec", 0.1);
        pack->startDownload();
        ASSERT_TRUE(runUntil([&] { return pack->retryPending(); }));
        EXPECT_EQ(pack->status(), kNVMCityPackStatusFailed);
        if (remove)
            EXPECT_TRUE(service.deleteCityPack(*pack));
        else
            pack->pauseDownloadForReason(kNVMCityPackPausedByUser);
        EXPECT_FALSE(pack->retryPending());
        const auto asked = ranges(server_, "samplecity.vec").size();
        ns::ManualClock::advance(2 * NVMCityPack::kRetryDelaySeconds);
        ns::RunLoop::main().runFor(1);
        EXPECT_EQ(ranges(server_, "samplecity.vec").size(), asked);
        EXPECT_EQ(pack->status(), remove ? kNVMCityPackStatusNone : kNVMCityPackStatusPaused);
    }
    EXPECT_FALSE(service.deleteCityPack(*pack));
}

// What a crash or another hand left in a cut download's place (a FIFO, a folder, a link to a
// file elsewhere, which must not be written through) holds no part of the pack: the retry neither
// waits on it nor fails on it for good, but sets it aside, naming it, and downloads the pack whole.
class CityPackPartNotAFile : public CityPackTest,
                             public ::testing::WithParamInterface<std::string> {};

TEST_P(CityPackPartNotAFile, IsSetAsideAndThePackDownloadedWhole) {
    launchWithCatalogue();
    auto pack = samplePack();
    ASSERT_TRUE(pack);
    server_.cutNextAt("samplecity.vec", 0.4);
    pack->startDownload();
    ASSERT_TRUE(waitForStatus(pack, kNVMCityPackStatusFailed));
    const std::string part = documents() + "/" + pack->downloadingTempFileName();
    ASSERT_TRUE(ns::files::removeAll(part));
    const std::string elsewhere = ns::paths::home() + "/elsewhere";
    ASSERT_TRUE(ns::files::writeAtomically(elsewhere, "not a pack"));
    if (GetParam() == "fifo")
        ASSERT_EQ(::mkfifo(part.c_str(), 0600), 0);
    else if (GetParam() == "link")
        ASSERT_EQ(::symlink(elsewhere.c_str(), part.c_str()), 0);
    else
        ASSERT_TRUE(ns::files::makeDirectories(part + "/inside"));

    ns::test::LogCapture log;
    {
        fixtures::FifoRelease release(part, true);
        ns::ManualClock::advance(NVMCityPack::kRetryDelaySeconds);
        EXPECT_TRUE(waitForStatus(pack, kNVMCityPackStatusDownloaded));
        EXPECT_FALSE(release.fired());
    }
    EXPECT_EQ(ranges(server_, "samplecity.vec").back(), "");
    EXPECT_EQ(sha256(ns::files::readAll(documents() + "/samplecity.vec").value_or("")),
              sha256(bytes_));
    struct stat aside {};
    ASSERT_EQ(::lstat((part + ".unreadable").c_str(), &aside), 0);
    EXPECT_EQ(S_ISFIFO(aside.st_mode), GetParam() == "fifo");
    EXPECT_EQ(S_ISLNK(aside.st_mode), GetParam() == "link");
    EXPECT_EQ(ns::files::readAll(elsewhere), "not a pack");
    EXPECT_TRUE(log.contains(part + " is not a file")) << ::testing::PrintToString(log.lines());
}

INSTANTIATE_TEST_SUITE_P(Kinds, CityPackPartNotAFile, ::testing::Values("fifo", "folder", "link"),
                         [](const auto& kind) { return kind.param; });

}  // namespace
