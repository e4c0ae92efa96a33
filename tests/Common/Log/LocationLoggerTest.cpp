// The location logger: its two collection phases, the collection interval, the configuration
// it reads, and what its store and uploads do with refusals, stalls, bad rows and a full disk.

#include <sys/stat.h>

#include "Common/Identity/DeviceIdentity.h"
#include "Common/Log/LogCodec.h"
#include "Common/Log/QMLocationLogger.h"
#include "Common/Log/QMLogFiles.h"
#include "Common/Util/QMDataExtensions.h"
#include "LogFixture.h"
#include "platform/net/Request.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"
#include "platform/phone/Telephony.h"

namespace logtest {
namespace {

// The location service's owner: remembers what the logger asked of it.
struct Owner : QMLocationLoggerProtocal {
    double filter = 25, accuracy = 0;
    std::vector<std::string> calls;
    double currentDistanceFilter() override {
        calls.push_back("current");
        return filter;
    }
    void setNewDistanceFilter(double metres) override {
        filter = metres;
        calls.push_back("filter " + std::to_string(static_cast<int>(metres)));
    }
    void setNewDesiredAccuracy(double metres) override {
        accuracy = metres;
        calls.push_back("accuracy " + std::to_string(static_cast<int>(metres)));
    }
    void locationLoggerDidStart() override { calls.push_back("start"); }
    void locationLoggerDidStop() override { calls.push_back("stop"); }
};

QMLocationInfo fixOf(double accuracy, double x = 116.3) {
    QMLocationInfo f;
    f.gpsX = x;
    f.gpsY = 39.9;
    f.speed = 3;
    f.direction = 90;
    f.timeStamp = static_cast<int64_t>(ns::Clock::now());
    f.hAccurancy = accuracy;
    return f;
}

class LocationLogger : public LogFixture {
  protected:
    void SetUp() override {
        LogFixture::SetUp();
        owner_ = std::make_shared<Owner>();
    }
    // A logger made now, as at launch (it reads the network and the configuration once).
    std::shared_ptr<QMLocationLogger> fresh() {
        QMLocationLogger::purgeSharedInstance();
        auto logger = QMLocationLogger::sharedInstance();
        logger->setDelegate(owner_);
        return logger;
    }
    static QMLocationStoreManager& store() { return QMLocationStoreManager::sharedInstance(); }
    std::vector<tools::FakeApi::Seen> uploads() const {
        return posts("quilba_mobileloc_collector");
    }
    // The collections a post carried, in field order.
    static std::vector<Json::Value> collectionsOf(const tools::FakeApi::Seen& post) {
        return tools::readCollectorUploads({post}).locations;
    }
    static void storeCollection(int64_t ts, int fixes = 1) {
        QMLocationLog log;
        log.setStartLocatingTimeStamp(ts);
        for (int k = 0; k < fixes; ++k) log.addKmLocation(fixOf(20, k));
        store().saveToDisk(log);
    }

    std::shared_ptr<Owner> owner_;
};

TEST_F(LocationLogger, LaunchCollectsACoarseThenAFinePhaseAndUploadsIt) {
    platform::telephony::test::setCarrier(
        platform::telephony::Carrier{"Mobile", "460", "00", "cn"});
    auto logger = fresh();
    const int64_t start = static_cast<int64_t>(ns::Clock::now());
    ns::NotificationCenter::defaultCenter().post(ns::notify::kDidFinishLaunching);
    ASSERT_TRUE(logger->running());
    EXPECT_EQ(owner_->calls, (std::vector<std::string>{"current", "filter -1", "filter -1",
                                                       "accuracy 1000", "start"}));

    logger->addLocation(fixOf(150));  // the coarse test is strict
    EXPECT_FALSE(logger->tmTagIsEnabled());
    logger->addLocation(fixOf(149));
    EXPECT_TRUE(logger->tmTagIsEnabled());
    EXPECT_EQ(owner_->accuracy, 10);
    ns::RunLoop::main().runFor(5);
    logger->addLocation(fixOf(30));
    ASSERT_TRUE(logger->running());
    logger->addLocation(fixOf(0));  // at the fine threshold (0 without configuration)
    EXPECT_FALSE(logger->running());
    EXPECT_EQ(owner_->filter, 25);  // given back
    EXPECT_EQ(owner_->calls.back(), "stop");

    ASSERT_TRUE(waitFor([&] { return logger->delivered() == 1 && !logger->uploading(); }));
    const auto seen = uploads();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, "/pv.gif?uigs_productid=quilba_mobileloc_collector");
    EXPECT_EQ(seen[0].params.count("pd"), 0u);
    const auto c = collectionsOf(seen[0]);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0]["from"].asInt(), 1);
    EXPECT_EQ(c[0]["kmtype"].asInt(), 0);
    EXPECT_EQ(c[0]["tmtype"].asInt(), 0);
    EXPECT_TRUE(c[0]["wifi"].asBool());
    EXPECT_EQ(c[0]["mcc"].asString(), "460");
    EXPECT_EQ(c[0]["mnc"].asString(), "00");
    EXPECT_EQ(c[0]["deviceid"].asString(), UIDeviceExtension::keychainUDID());
    EXPECT_EQ(c[0]["platform"].asString(), UIDeviceExtension::platform());
    EXPECT_EQ(c[0]["km"]["t"].asInt64(), start);
    EXPECT_EQ(c[0]["tm"]["t"].asInt64(), start);
    ASSERT_EQ(c[0]["km"]["kmLocation"].size(), 1u);
    EXPECT_EQ(c[0]["km"]["kmLocation"][0]["hAccuracy"].asDouble(), 149);
    ASSERT_EQ(c[0]["tm"]["tmLocation"].size(), 2u);
    EXPECT_EQ(c[0]["tm"]["tmLocation"][0]["hAccuracy"].asDouble(), 30);
    EXPECT_EQ(store().rowCount(), 0);
}

TEST_F(LocationLogger, TimersEndThePhasesAndTheNextCollectionWaitsTwoHours) {
    net::test::set(net::kReachableViaWWAN);
    settle();
    auto logger = fresh();
    ns::NotificationCenter::defaultCenter().post(ns::notify::kDidFinishLaunching);
    ns::RunLoop::main().runFor(2);
    EXPECT_EQ(owner_->accuracy, 10);  // the coarse timer asked for the fine accuracy
    logger->addLocation(fixOf(500));  // still not good enough to collect
    EXPECT_FALSE(logger->allowCollecting());
    ns::RunLoop::main().runFor(30);
    ASSERT_FALSE(logger->running());
    auto rows = store().readLogsWithNumber(10);
    ASSERT_EQ(rows.texts.size(), 1u);
    const auto first = *ns::json::parse(rows.texts[0]);
    EXPECT_EQ(first["kmtype"].asInt(), 1);
    EXPECT_EQ(first["tmtype"].asInt(), 1);
    EXPECT_FALSE(first["wifi"].asBool());
    EXPECT_EQ(first["km"]["kmLocation"].size(), 0u);
    EXPECT_EQ(store().rowCount(), 1);  // no Wi-Fi: nothing sent

    ns::RunLoop::main().runFor(3600);
    ns::NotificationCenter::defaultCenter().post(ns::notify::kDidBecomeActive);
    EXPECT_FALSE(logger->running());
    ns::RunLoop::main().runFor(3601);
    ns::NotificationCenter::defaultCenter().post(ns::notify::kDidBecomeActive);
    ASSERT_TRUE(logger->running());
    ns::NotificationCenter::defaultCenter().post(ns::notify::kDidEnterBackground);
    EXPECT_FALSE(logger->running());
    rows = store().readLogsWithNumber(10);
    ASSERT_EQ(rows.texts.size(), 2u);
    EXPECT_EQ(ns::json::parse(rows.texts[1])->operator[]("from").asInt(), 0);
    // With the clock set back a year, the last collection lies ahead: of unknown age, so stale.
    ns::ManualClock::set(ns::Clock::now() - 365 * 86400.0);
    ns::NotificationCenter::defaultCenter().post(ns::notify::kDidBecomeActive);
    EXPECT_TRUE(logger->running());
    ns::NotificationCenter::defaultCenter().post(ns::notify::kDidEnterBackground);
}

struct ConfigCase {
    const char* group;  // the "iosLoc" member, or nothing
    bool allow;
    int64_t km, tm;
    double df, kmd, tmd;
};

TEST_F(LocationLogger, ConfigurationIsReadAtCreationWithItsDefaults) {
    const ConfigCase cases[] = {
        {nullptr, true, 150, 0, -1, 1000, 10},
        {R"({"allow":true,"km":"80","tm":20,"disFilter":"none",)"
         R"("kmd":"kCLLocationAccuracyHundredMeters","tmd":"kCLLocationAccuracyBestForNavigation"})",
         true, 80, 20, -1, 100, -2},
        {R"({"disFilter":15,"kmd":"bogus"})", false, 0, 0, 15, -1, -1},
        {R"({"allow":1,"km":-5,"tm":-1,"disFilter":-3,"tmd":7})", true, 150, 0, -1, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group ? c.group : "none");
        const std::string doc = std::string(R"({"response":{)") +
                                (c.group ? std::string(R"("iosLoc":)") + c.group : "") + "}}";
        ns::files::writeAtomically(ns::paths::documents() + "/aZeidM", encodeData(doc));
        QMLoggerConfigurator::sharedInstance().reset();
        auto logger = fresh();
        EXPECT_EQ(logger->allow(), c.allow);
        EXPECT_EQ(logger->startCollectingHorAccurancy(), c.km);
        EXPECT_EQ(logger->distanceFilterThreshold(), c.tm);
        EXPECT_EQ(logger->df(), c.df);
        EXPECT_EQ(logger->kmd(), c.kmd);
        EXPECT_EQ(logger->tmd(), c.tmd);
        logger->start();
        EXPECT_EQ(logger->running(), c.allow);
        logger->stop();
        settle();
    }
}

TEST_F(LocationLogger, RefusedBatchStaysForTheNextTryAndABadRowLeavesWithItsBatch) {
    net::test::set(net::kReachableViaWWAN);
    settle();
    auto logger = fresh();
    const std::string bad = encodeData(std::string("\xff\xfe", 2));
    store().inDatabase([&](sqlite::Database& db) {
        db.executeUpdate("INSERT INTO l(TS, DATA, TYPE) VALUES (?, ?, 1)",
                         {int64_t{1370000000}, sqlite::Bytes(bad.begin(), bad.end())});
    });
    for (int k = 1; k <= 11; ++k) storeCollection(1370000000 + k);
    std::vector<std::pair<int64_t, std::string>> raw;
    store().inDatabase([&](sqlite::Database& db) {
        auto rs = db.executeQuery("SELECT TS, DATA, TYPE FROM l ORDER BY ID");
        while (rs.next()) {
            EXPECT_EQ(rs.int64(2), 1);
            const auto b = rs.blob(1);
            raw.emplace_back(rs.int64(0), std::string(b.begin(), b.end()));
        }
    });
    ASSERT_EQ(raw.size(), 12u);
    EXPECT_EQ(raw[1].first, 1370000001);
    EXPECT_FALSE(ns::json::parse(raw[1].second));  // stored rotated, not as text
    EXPECT_EQ(ns::json::parse(decodeData(raw[1].second))->operator[]("km")["t"].asInt64(),
              1370000001);

    answer("/pv.gif", {{500, "", "text/plain"}, {200, "", "image/gif"}});
    logger->onNetworkStatusChangedToWifi();
    ASSERT_TRUE(waitFor([&] { return uploads().size() == 1 && !logger->uploading(); }));
    settle();
    EXPECT_EQ(store().rowCount(), 12);                  // refused: every row stays
    EXPECT_EQ(collectionsOf(uploads()[0]).size(), 9u);  // the bad row is left out

    logger->tryToUpload();
    ASSERT_TRUE(waitFor([&] { return logger->delivered() == 9 && !logger->uploading(); }));
    settle();
    const auto sent = collectionsOf(uploads()[1]);
    ASSERT_EQ(sent.size(), 9u);
    EXPECT_EQ(sent[0]["km"]["t"].asInt64(), 1370000001);
    const auto left = store().readLogsWithNumber(10);
    ASSERT_EQ(left.texts.size(), 2u);
    EXPECT_EQ(ns::json::parse(left.texts[0])->operator[]("km")["t"].asInt64(), 1370000010);
}

TEST_F(LocationLogger, StalledCollectorTimesOutAndTheCollectionsStay) {
    const double previous = net::Request::defaultTimeout();
    // Each of the four attempts ends at its deadline, three times this.
    net::Request::setDefaultTimeout(0.1);
    auto logger = fresh();
    answer("/pv.gif", {{200, "", "image/gif", true}});
    storeCollection(1370000001);
    logger->tryToUpload();
    ASSERT_TRUE(waitFor([&] { return collector_.heldTotal() >= 1; }));
    ASSERT_TRUE(waitFor([&] { return !logger->uploading(); }, 30));
    collector_.release();
    net::Request::setDefaultTimeout(previous);
    EXPECT_EQ(store().rowCount(), 1);
    EXPECT_EQ(logger->delivered(), 0);
}

TEST_F(LocationLogger, FullDiskStopsStoringSaysSoOnceAndCollectingGoesOn) {
    net::test::set(net::kReachableViaWWAN);
    settle();
    auto logger = fresh();
    store().inDatabase([](sqlite::Database& db) {
        auto pages = db.executeQuery("PRAGMA page_count");
        ASSERT_TRUE(pages.next());
        db.executeQuery("PRAGMA max_page_count=" + std::to_string(pages.int64(0))).next();
    });
    ns::test::LogCapture log;
    storeCollection(1370000001, 400);
    storeCollection(1370000002, 400);
    EXPECT_EQ(store().rowCount(), 0);
    EXPECT_TRUE(store().storageFull());
    int said = 0;
    for (const auto& line : log.lines()) said += line.find("no room on disk") != std::string::npos;
    EXPECT_EQ(said, 1);
    EXPECT_TRUE(log.contains(store().dbFilePath() + " has no room on disk"));
    logger->start();
    logger->addLocation(fixOf(10));
    logger->stop();
    EXPECT_FALSE(logger->running());
}

TEST_F(LocationLogger, DamagedStoreIsSetAsideAndANewOneStarted) {
    const std::string path = store().dbFilePath();
    store().close();
    ns::files::writeAtomically(path, std::string(8192, 'x'));
    ns::test::LogCapture log;
    storeCollection(1370000001);
    EXPECT_EQ(store().rowCount(), 1);
    EXPECT_TRUE(ns::files::exists(path + ".corrupt"));
    EXPECT_TRUE(log.contains("is damaged"));
}

// The files that hold positions are the owner's alone: the location store, also one an
// earlier build left open to others, and the track files.
TEST_F(LocationLogger, FilesThatHoldPositionsAreTheOwnersAlone) {
    const auto mode = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0u;
    };
    const std::string path = store().dbFilePath();
    storeCollection(1370000001);
    ASSERT_EQ(store().rowCount(), 1);  // stored by now
    EXPECT_EQ(mode(path), 0600u);
    store().close();
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    storeCollection(1370000002);
    ASSERT_EQ(store().rowCount(), 2);
    EXPECT_EQ(mode(path), 0600u);

    const std::string track = ns::paths::documents() + "/pvq/1370000000";
    QMFileManager::sharedInstance().writeLogs({"1,2,3"}, track);
    EXPECT_EQ(mode(track), 0600u);
}

TEST_F(LocationLogger, LaunchDeletesCollectionsOlderThanThreeDaysOrFromTheFuture) {
    net::test::set(net::kReachableViaWWAN);
    settle();
    auto logger = fresh();
    const auto now = static_cast<int64_t>(ns::Clock::now());
    storeCollection(now - 259201);
    storeCollection(now - 259000);
    storeCollection(now + 365 * 86400);  // before the clock was set back a year
    ns::NotificationCenter::defaultCenter().post(ns::notify::kDidFinishLaunching);
    const auto rows = store().readLogsWithNumber(10);
    ASSERT_EQ(rows.texts.size(), 1u);
    EXPECT_EQ(ns::json::parse(rows.texts[0])->operator[]("km")["t"].asInt64(), now - 259000);
    logger->stop();
}

}  // namespace
}  // namespace logtest
