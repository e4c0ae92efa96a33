// What the pipeline does with the faults it must survive: full stores, gaps in row ids,
// refused and stalled uploads, bad rows, damaged files, huge replies and a full disk.

#include <map>

#include "Common/Log/LogCodec.h"
#include "Common/Log/QMLocationLogger.h"
#include "Common/Util/QMDataExtensions.h"
#include "LogFixture.h"
#include "platform/ns/Log.h"

namespace logtest {
namespace {

class LogFaults : public LogFixture {
  protected:
    std::shared_ptr<UploadControllerProxy> cachedProxy() {
        return UploadControllerProxyFactory::sharedInstance().uploadControllerProxyForCachedLogs();
    }
    // The cached controller decides now, on Wi-Fi, and the batch's answer is waited for.
    void decideOnWifi() {
        onQueue<UploaderController>(cachedProxy(), [](UploaderController& c) {
            c.setNetworkStatus(2);
            c.updateNextTaskWithLogCount(
                static_cast<int32_t>(WebLogDAO::sharedInstance().rowCount()));
        });
        ASSERT_TRUE(waitFor([&] { return usagePosts() >= 1 && !cachedUploading(); }));
        settle();
    }
    bool cachedUploading() {
        bool busy = false;
        onQueue<UploaderController>(cachedProxy(),
                                    [&](UploaderController& c) { busy = c.isUploading(); });
        return busy;
    }
};

// At its cap the store keeps every unsent record and gives up the new one, also when the
// server lowers the cap far below what the store holds.
TEST_F(LogFaults, FullStoreKeepsItsRecordsAndDropsTheNewOne) {
    WebLoggerConfig::sharedInstance().setLocalCacheSize(40);
    fillStore(WebLogDAO::sharedInstance(), 40);
    WebLoggerConfig::sharedInstance().setLocalCacheSize(10);
    ns::test::LogCapture log;
    onQueue<UploaderController>(cachedProxy(), [](UploaderController& c) {
        Json::Value record(Json::objectValue);
        record["i"] = 41;
        c.uploadLogWithParams(record);
    });
    auto& store = WebLogDAO::sharedInstance();
    EXPECT_EQ(store.rowCount(), 40);
    EXPECT_EQ(store.droppedCount(), 1);
    EXPECT_TRUE(log.contains("dropped 1 new"));
    EXPECT_EQ(dataJSONObject(store.firstBatch(1).datas.front())->operator[]("i").asInt(), 1);
    EXPECT_EQ(dataJSONObject(store.firstBatch(40).datas.back())->operator[]("i").asInt(), 40);
    EXPECT_EQ(store.addLogItem(LogItem{"{}"}), -1);
}

TEST_F(LogFaults, GapsInRowIdsNeitherResendNorDeleteUnsentRows) {
    auto& store = WebLogDAO::sharedInstance();
    fillStore(store, 600);
    store.deleteLogItemsByRange({5, 50});  // ids 5..54 gone: 550 rows
    decideOnWifi();
    const auto uploads = tools::readCollectorUploads(collector_.seen());
    ASSERT_EQ(uploads.usage.size(), 1u);
    const auto& l = uploads.usage[0]["l"];
    ASSERT_EQ(l.size(), 100u);
    EXPECT_EQ(l[3]["i"].asInt(), 4);
    EXPECT_EQ(l[4]["i"].asInt(), 55);
    EXPECT_EQ(l[99]["i"].asInt(), 150);
    EXPECT_EQ(store.rowCount(), 450);
    EXPECT_EQ(store.firstRowID(), 151);
}

TEST_F(LogFaults, OnlyATwoHundredReplyDeletesTheBatch) {
    const int statuses[] = {404, 500, 302};
    for (int status : statuses) {
        SCOPED_TRACE(status);
        answer("/pv.gif", {{status, "no", "text/plain"}});
        collector_.clearSeen();
        fillStore(WebLogDAO::sharedInstance(),
                  500 - static_cast<int>(WebLogDAO::sharedInstance().rowCount()));
        decideOnWifi();
        EXPECT_EQ(WebLogDAO::sharedInstance().rowCount(), 500);
    }
    answer("/pv.gif", {{204, "", "text/plain"}});
    collector_.clearSeen();
    decideOnWifi();
    EXPECT_EQ(WebLogDAO::sharedInstance().rowCount(), 400);
}

TEST_F(LogFaults, BadStoredRowIsLeftOutSaidAndDeletedWithItsBatch) {
    auto& store = WebLogDAO::sharedInstance();
    fillStore(store, 499);
    LogItem bad;
    bad.data = "{not json";
    store.addLogItem(bad);
    decideOnWifi();
    const auto uploads = tools::readCollectorUploads(collector_.seen());
    ASSERT_EQ(uploads.usage.size(), 1u);
    EXPECT_EQ(uploads.usage[0]["l"].size(), 100u);  // the bad row lies beyond the first 100
    // A batch that holds it sends 99 and deletes all 100.
    store.deleteLogItemsByRange({0, 100000});
    store.addLogItem(bad);
    fillStore(store, 499, 1000);
    collector_.clearSeen();
    ns::test::LogCapture log;
    decideOnWifi();
    EXPECT_TRUE(log.contains("1 stored rows were not JSON"));
    const auto again = tools::readCollectorUploads(collector_.seen());
    ASSERT_EQ(again.usage.size(), 1u);
    EXPECT_EQ(again.usage[0]["l"].size(), 99u);
    EXPECT_EQ(store.rowCount(), 400);
}

TEST_F(LogFaults, StalledCollectorTimesOutAndTheRowsStay) {
    LogUploader::setTimeoutSeconds(0.1);
    WebLoggerConfig::sharedInstance().setRetryCount(0);
    answer("/pv.gif", {{200, "", "image/gif", true}});
    fillStore(WebLogDAO::sharedInstance(), 500);
    onQueue<UploaderController>(cachedProxy(), [](UploaderController& c) {
        c.setNetworkStatus(2);
        c.updateNextTaskWithLogCount(500);
    });
    ASSERT_TRUE(waitFor([&] { return collector_.heldTotal() == 1; }));
    ASSERT_TRUE(waitFor([&] { return !cachedUploading(); }, 30));
    collector_.release();
    LogUploader::setTimeoutSeconds(180);
    EXPECT_EQ(WebLogDAO::sharedInstance().rowCount(), 500);
}

TEST_F(LogFaults, DamagedStoreFileIsSetAsideAndANewOneStarted) {
    auto& store = WebLogDAO::sharedInstance();
    store.close();
    const std::string path = store.dbFilePath();
    ns::files::writeAtomically(path, std::string(8192, 'x'));
    ns::test::LogCapture log;
    EXPECT_EQ(store.rowCount(), 0);
    EXPECT_GT(store.addLogItem(LogItem{"{}"}), 0);
    EXPECT_TRUE(ns::files::exists(path + ".corrupt"));
    EXPECT_TRUE(log.contains("is damaged"));
}

TEST_F(LogFaults, FullDiskStopsStoringSaysSoOnceAndTheAppGoesOn) {
    auto& store = InstantWebLogDAO::sharedInstance();
    ASSERT_EQ(store.rowCount(), 0);
    auto* db = store.database();
    auto pages = db->executeQuery("PRAGMA page_count");
    ASSERT_TRUE(pages.next());
    db->executeQuery("PRAGMA max_page_count=" + std::to_string(pages.int64(0))).next();
    ns::test::LogCapture log;
    const std::string big(64 * 1024, 'z');
    EXPECT_EQ(store.addLogItem(LogItem{big}), -1);
    EXPECT_EQ(store.addLogItem(LogItem{big}), -1);
    EXPECT_TRUE(store.storageFull());
    int said = 0;
    for (const auto& line : log.lines()) said += line.find("no room on disk") != std::string::npos;
    EXPECT_EQ(said, 1);
    WebLogger::ZuvoLogger().sendInstantLogWithParams(Json::Value(Json::objectValue));
    settle();
    EXPECT_EQ(WebLogger::ZuvoLogger().sent().size(), 1u);
}

TEST_F(LogFaults, HugeOrBrokenConfigurationRepliesAreNotCached) {
    auto& configurator = QMLoggerConfigurator::sharedInstance();
    const std::string cache = ns::paths::documents() + "/aZeidM";
    answer("/EvaluateService/traffic/road", {{200, std::string(50u << 20, ' ') + "{}"}});
    configurator.tryToObtainConfiguration();
    ASSERT_TRUE(waitFor([&] { return configurator.attempts() == 1; }));
    settle();
    EXPECT_FALSE(ns::files::exists(cache));
    ns::ManualClock::advance(1);
    answer("/EvaluateService/traffic/road", {{200, "<html>portal login</html>", "text/html"}});
    configurator.tryToObtainConfiguration();
    ASSERT_TRUE(waitFor([&] { return configurator.attempts() == 2; }));
    settle();
    EXPECT_FALSE(ns::files::exists(cache));
    EXPECT_FALSE(configurator.getConfiguration());
}

// A reply that is no configuration names no interval: the next launch asks again, as after a
// document without one, instead of waiting out the interval of the last good one.
TEST_F(LogFaults, AReplyThatIsNoConfigurationIsAskedForAgainAtTheNextLaunch) {
    auto& configurator = QMLoggerConfigurator::sharedInstance();
    answer("/EvaluateService/traffic/road", {{200, R"({"response":{"updateInterval":86400}})"}});
    configurator.tryToObtainConfiguration();
    ASSERT_TRUE(waitFor([&] { return configurator.attempts() == 1; }));
    settle();
    ns::ManualClock::advance(86401);
    answer("/EvaluateService/traffic/road", {{200, "<html>portal login</html>", "text/html"}});
    configurator.tryToObtainConfiguration();
    ASSERT_TRUE(waitFor([&] { return configurator.attempts() == 2; }));
    settle();
    ns::ManualClock::advance(1);
    configurator.tryToObtainConfiguration();
    EXPECT_TRUE(waitFor([&] { return configurator.attempts() == 3; }, 5));
}

// jsoncpp throws when a member of a text, list or number is asked for, and the loggers read
// the configuration at every launch: a document with a group of another shape is refused at
// download, and one stored before (by an older build) is discarded at load, the defaults kept.
TEST_F(LogFaults, AConfigurationWithAGroupOfTheWrongShapeIsNeitherCachedNorKept) {
    auto& configurator = QMLoggerConfigurator::sharedInstance();
    const std::string cache = ns::paths::documents() + "/aZeidM";
    int attempts = 0;
    for (const char* doc :
         {R"({"ret":0,"response":"x"})", R"({"ret":0,"response":[1]})", R"({"ret":0,"response":5})",
          R"({"response":{"dataCollect":"x"}})", R"({"response":{"iosLoc":[1]}})",
          R"({"response":{"dataCollect":{"trafficCollect":5}}})",
          R"({"response":{"dataCollect":{"naviCollect":"x","userLog":{"maxCacheLimit":9}}}})",
          R"({"response":{"dataCollect":{"userLog":[1]}}})"}) {
        SCOPED_TRACE(doc);
        ns::ManualClock::advance(1);
        answer("/EvaluateService/traffic/road", {{200, doc}});
        configurator.tryToObtainConfiguration();
        ASSERT_TRUE(waitFor([&] { return configurator.attempts() == attempts + 1; }));
        ++attempts;
        settle();
        EXPECT_FALSE(ns::files::exists(cache));

        ASSERT_TRUE(ns::files::writeAtomically(cache, encodeData(doc)));
        configurator.reset();  // the next launch
        attempts = 0;
        EXPECT_EQ(std::make_shared<QMTrafficLogger>()->maxWWANUploadLogs(), 30);
        EXPECT_EQ(std::make_shared<QMNavigationLogger>()->maxFileNum(), 10);
        EXPECT_TRUE(std::make_shared<QMLocationLogger>()->allow());
        WebLoggerConfig::sharedInstance().setupWebLoggerConfiguration();
        EXPECT_EQ(WebLoggerConfig::sharedInstance().localCacheSize(), 4000);
        EXPECT_FALSE(ns::files::exists(cache));
        EXPECT_FALSE(configurator.getConfiguration());
    }
}

QMStoringLog movingFix(int k) {
    QMLocationInfo info;
    info.gpsX = 100 + k;
    info.gpsY = 200;
    info.speed = 5;
    info.timeStamp = 1370000000 + k;
    return QMStoringLog(info);
}

TEST_F(LogFaults, TrafficBatchThatFailsIsKeptAndTheTimerHasAPeriod) {
    const std::string cache = ns::paths::documents() + "/aZeidM";
    ns::files::writeAtomically(
        cache,
        encodeData(R"({"response":{"dataCollect":{"trafficCollect":{"maxUploadCount":5}}}})"));
    QMLoggerConfigurator::sharedInstance().reset();
    QMTrafficLogger::purgeSharedInstance();
    auto logger = QMTrafficLogger::sharedInstance();
    EXPECT_EQ(logger->maxWWANUploadLogs(), 5);
    EXPECT_EQ(logger->uploadInterval(), 60);  // missing: the default, not a 0 s timer
    answer("/pv.gif", {{503, "", "text/plain"}, {200, "", "image/gif"}});
    logger->start();
    for (int k = 0; k < 6; ++k) logger->addLog(movingFix(k));
    ASSERT_TRUE(waitFor(
        [&] { return posts("quilba_traffic_collector").size() == 1 && !logger->uploading(); }));
    EXPECT_EQ(logger->bufferedCount(), 6u);  // the 5 sent are back in front of the sixth
    const auto post = posts("quilba_traffic_collector")[0];
    EXPECT_EQ(post.headers.at("Content-Type"), "application/octet-stream");
    ns::RunLoop::main().runFor(60);  // the timer sends everything
    ASSERT_TRUE(waitFor([&] { return logger->delivered() == 1; }));
    const auto message = tools::trafficMessageOf(posts("quilba_traffic_collector")[1].body);
    const auto info = TrafficLogInfo::parseFromData(*message);
    ASSERT_TRUE(info);
    EXPECT_EQ(logcodec::decodePointsWithPrecision(info->logData[0], 1).size(), 6u);
    logger->stop();
}

// A track the collector refuses is kept, but the tracks behind it go out in the same pass,
// it no longer counts towards the most files the folder keeps, and a later pass sends it.
TEST_F(LogFaults, ARefusedTrackIsKeptButHoldsUpNoOther) {
    const std::string folder = QMNavigationLogger::DirectoryPath();
    ns::files::makeDirectories(folder);
    QMFileManager::sharedInstance().writeLogs({"1,1,1"}, folder + "/1370000000");
    QMFileManager::sharedInstance().writeLogs({"2,2,2"}, folder + "/1370000001");
    answer("/pv.gif", {{400, "", "text/plain"}, {200, "", "image/gif"}});
    auto logger = QMNavigationLogger::sharedInstance();
    logger->upload();
    ASSERT_TRUE(waitFor([&] { return logger->delivered() == 1; }));
    logger->waitForUploadQueue();
    EXPECT_FALSE(ns::files::exists(folder + "/1370000001"));
    const std::string held = QMNavigationLogger::HeldDirectoryPath() + "/1370000000";
    EXPECT_TRUE(ns::files::exists(held));
    EXPECT_TRUE(logger->DirectoryContents().empty());

    logger->upload();
    ASSERT_TRUE(waitFor([&] { return logger->delivered() == 2; }));
    logger->waitForUploadQueue();
    settle();
    EXPECT_FALSE(ns::files::exists(held));
    const auto uploads = tools::readCollectorUploads(collector_.seen());
    ASSERT_EQ(uploads.tracks.size(), 3u);
    EXPECT_EQ(uploads.tracks[0]["data"][0].asString(), "1,1,1");
    EXPECT_EQ(uploads.tracks[1]["data"][0].asString(), "2,2,2");
    EXPECT_EQ(uploads.tracks[2]["data"][0].asString(), "1,1,1");
}

// A collector that refuses every track: each drive is still recorded and sent, a refused track
// is tried once more at the next pass and then deleted, so a pass sends at most two tracks.
TEST_F(LogFaults, ACollectorRefusingEveryTrackStopsNoRecordingAndGetsEachTwice) {
    answer("/pv.gif", {{400, "", "text/plain"}});
    auto logger = QMNavigationLogger::sharedInstance();
    ASSERT_EQ(logger->maxFileNum(), 10);
    const int drives = 12;
    for (int d = 0; d < drives; ++d) {
        ns::ManualClock::advance(600);
        logger->start();
        for (int k = 0; k < 3; ++k) logger->addLog(movingFix(100 * d + k));
        logger->stop();
        const size_t expected = d == 0 ? 1 : 2 * size_t(d) + 1;
        ASSERT_TRUE(waitFor([&] {
            return posts("quilba_navigation_tracker").size() == expected && !logger->uploading();
        })) << d
            << ": " << posts("quilba_navigation_tracker").size();
        logger->waitForUploadQueue();
    }
    settle();
    const auto uploads = tools::readCollectorUploads(collector_.seen());
    ASSERT_EQ(uploads.tracks.size(), size_t(2 * drives - 1));
    std::map<std::string, int> sent;
    for (const auto& t : uploads.tracks) {
        ASSERT_EQ(t["data"].size(), 3u);
        ++sent[t["data"][0].asString()];
    }
    EXPECT_EQ(sent.size(), size_t(drives)) << "every drive was recorded";
    for (const auto& [first, times] : sent) EXPECT_LE(times, 2) << first;
    EXPECT_TRUE(logger->DirectoryContents().empty());
    EXPECT_EQ(ns::files::list(QMNavigationLogger::HeldDirectoryPath()).size(), 1u);
}

// Refused tracks wait apart and take none of the folder's places: off Wi-Fi, drives fill the
// folder to its cap however many refused tracks wait, and only the drive past the cap records
// nothing.
TEST_F(LogFaults, RefusedTracksWaitingLeaveTheFolderItsWholeCap) {
    answer("/pv.gif", {{400, "", "text/plain"}});
    auto logger = QMNavigationLogger::sharedInstance();
    SystemEventProvider::sharedInstance().addListener(logger);  // as the launch wires it
    const auto cap = static_cast<size_t>(logger->maxFileNum());
    ASSERT_EQ(cap, 10u);
    const auto network = [&](bool wifi) {
        net::test::set(wifi ? net::kReachableViaWiFi : net::kReachableViaWWAN);
        return waitFor([&] { return logger->wifiAvaliable() == wifi; });
    };
    int drives = 0;
    const auto drive = [&] {
        ns::ManualClock::advance(600);
        logger->start();
        for (int k = 0; k < 3; ++k) logger->addLog(movingFix(100 * drives + k));
        logger->stop();
        ++drives;
    };
    const std::string held = QMNavigationLogger::HeldDirectoryPath();

    // Recorded off Wi-Fi, then all refused at once: as many as may wait are held.
    ASSERT_TRUE(network(false));
    for (size_t d = 0; d < QMNavigationLogger::kMostHeldTracks; ++d) drive();
    ASSERT_EQ(logger->DirectoryContents().size(), QMNavigationLogger::kMostHeldTracks);
    ASSERT_TRUE(network(true));
    ASSERT_TRUE(waitFor([&] {
        return posts("quilba_navigation_tracker").size() == QMNavigationLogger::kMostHeldTracks &&
               !logger->uploading();
    }));
    logger->waitForUploadQueue();
    ASSERT_TRUE(logger->DirectoryContents().empty());
    ASSERT_EQ(ns::files::list(held).size(), QMNavigationLogger::kMostHeldTracks);

    // Off Wi-Fi again: the folder takes its whole cap of drives beside the held ones.
    ASSERT_TRUE(network(false));
    for (size_t d = 0; d <= cap; ++d) drive();
    const auto recorded = logger->DirectoryContents();
    EXPECT_EQ(recorded.size(), cap) << "the drives past the cap were not dropped, or held "
                                       "tracks took places in the folder";
    for (const auto& name : recorded)
        EXPECT_EQ(QMFileManager::sharedInstance()
                      .readLogsFromFile(QMNavigationLogger::DirectoryPath() + "/" + name)
                      .size(),
                  3u)
            << name;
    EXPECT_EQ(ns::files::list(held).size(), QMNavigationLogger::kMostHeldTracks);
    EXPECT_EQ(posts("quilba_navigation_tracker").size(), QMNavigationLogger::kMostHeldTracks);
}

// However many wait, a newly refused track takes the place of the oldest held one.
TEST_F(LogFaults, HeldTracksKeepToTheirOwnBound) {
    const std::string folder = QMNavigationLogger::DirectoryPath();
    const std::string held = QMNavigationLogger::HeldDirectoryPath();
    ns::files::makeDirectories(held);
    for (size_t k = 0; k <= QMNavigationLogger::kMostHeldTracks; ++k)
        QMFileManager::sharedInstance().writeLogs({std::to_string(k)},
                                                  held + "/" + std::to_string(1370000000 + k));
    QMFileManager::sharedInstance().writeLogs({"new"}, folder + "/1380000000");
    answer("/pv.gif", {{400, "", "text/plain"}});
    auto logger = QMNavigationLogger::sharedInstance();
    logger->upload();
    ASSERT_TRUE(waitFor([&] {
        return ns::files::list(held) == std::vector<std::string>{"1380000000"} &&
               !logger->uploading();
    }));
    logger->waitForUploadQueue();
    settle();
    const auto uploads = tools::readCollectorUploads(collector_.seen());
    ASSERT_FALSE(uploads.tracks.empty());
    EXPECT_EQ(uploads.tracks[0]["data"][0].asString(), "new");
    // The two oldest made room and went unsent; the others had their second try.
    EXPECT_EQ(uploads.tracks.size(), QMNavigationLogger::kMostHeldTracks);
    for (const auto& t : uploads.tracks) {
        EXPECT_NE(t["data"][0].asString(), "0");
        EXPECT_NE(t["data"][0].asString(), "1");
    }
}

TEST_F(LogFaults, ForeignFilesInTheTrackFolderAreNeitherSentNorCounted) {
    const std::string folder = QMNavigationLogger::DirectoryPath();
    ns::files::makeDirectories(folder);
    ns::files::writeAtomically(folder + "/notes.txt", "hello\n");
    QMFileManager::sharedInstance().writeLogs({"1,2,3"}, folder + "/1370000000");
    auto logger = QMNavigationLogger::sharedInstance();
    logger->upload();
    ASSERT_TRUE(waitFor([&] { return logger->delivered() == 1; }));
    logger->waitForUploadQueue();
    settle();
    const auto uploads = tools::readCollectorUploads(collector_.seen());
    ASSERT_EQ(uploads.tracks.size(), 1u);
    EXPECT_EQ(uploads.tracks[0]["data"][0].asString(), "1,2,3");
    EXPECT_TRUE(ns::files::exists(folder + "/notes.txt"));
    EXPECT_FALSE(ns::files::exists(folder + "/1370000000"));
    EXPECT_EQ(QMFileManager::sharedInstance().directoryContentsAtPath(folder),
              std::vector<std::string>{"notes.txt"});
}

}  // namespace
}  // namespace logtest
