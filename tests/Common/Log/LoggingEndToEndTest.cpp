// The logging subsystem end to end against the collector fake: usage batches, thresholds,
// store caps, traffic and navigation tracks, and the configuration fetch.

#include <google/protobuf/io/coded_stream.h>

#include "Common/Identity/DeviceIdentity.h"
#include "Common/Log/LogCodec.h"
#include "Common/Util/QMDataExtensions.h"
#include "LogFixture.h"
#include "platform/ns/UserDefaults.h"

namespace logtest {
namespace {

using LoggingEndToEnd = LogFixture;

std::vector<std::string> storedRows(WebLogDAO& store) {
    std::vector<std::string> rows;
    auto rs = store.database()->executeQuery("SELECT data FROM logger_item ORDER BY rowid");
    while (rs.next()) {
        const auto b = rs.blob(0);
        rows.emplace_back(b.begin(), b.end());
    }
    return rows;
}

TEST_F(LoggingEndToEnd, FiveHundredEventsOnWifiSendTheHundredOldestOnce) {
    launch();
    WebLogger::ZuvoLogger().setUvid("uv-1");
    for (int k = 0; k < 500; ++k) WebLogger::ZuvoLogger().sendLogWithEvent(1601);
    ASSERT_TRUE(waitFor([&] { return WebLogDAO::sharedInstance().rowCount() == 400; }));
    settle();

    const auto seen = posts("quilba_userlog_collector");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].target, "/pv.gif?uigs_productid=quilba_userlog_collector");
    EXPECT_EQ(seen[0].param("pd"), "2");
    EXPECT_EQ(seen[0].param("pv"), "1");
    const auto envelope = tools::unpackInfo(seen[0].param("info"));
    ASSERT_TRUE(envelope);
    ASSERT_EQ((*envelope)["l"].size(), 100u);
    for (Json::ArrayIndex k = 0; k < 100; ++k) {
        EXPECT_EQ((*envelope)["l"][k]["i"].asInt(), static_cast<int>(k) + 1);
        EXPECT_EQ((*envelope)["l"][k]["e"].asString(), "1601");
    }
    EXPECT_EQ((*envelope)["r"].asInt64(), 400);
    EXPECT_EQ((*envelope)["kd"].asString(), UIDeviceExtension::keychainUDID());
    EXPECT_EQ((*envelope)["u"].asString(), "uv-1");

    // The 400 others stay, each stored rotated left by 3.
    const auto rows = storedRows(WebLogDAO::sharedInstance());
    ASSERT_EQ(rows.size(), 400u);
    const auto first = dataJSONObject(decodeData(rows.front()));
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["i"].asInt(), 101);
    EXPECT_FALSE(dataJSONObject(rows.front()).has_value());
}

TEST_F(LoggingEndToEnd, StoredBytesAndLineFormAreTheDocumentedOnes) {
    LogItem item;
    item.data = R"({"t":1})";
    ASSERT_GT(WebLogDAO::sharedInstance().addLogItem(item), 0);
    const auto rows = storedRows(WebLogDAO::sharedInstance());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(hexString(rows[0]), "DB11A311D189EB");
    EXPECT_EQ(WebLogDAO::sharedInstance().getFirstNItemsDataByCount(1),
              std::vector<std::string>{R"({"t":1})"});
    EXPECT_EQ(logcodec::ringShiftLeftToEncrypt("abc"), "CxMb");
    EXPECT_EQ(logcodec::ringShiftRightToDecrypt("CxMb"), "abc");
}

// One case of the threshold table: rows already stored, the network, what goes out.
struct ThresholdCase {
    int rows;
    int network;
    std::vector<int> batches;  // sizes of the posts, in order
    int left;
};

TEST_F(LoggingEndToEnd, CachedThresholdsDecideBatchesByRowsAndNetwork) {
    const ThresholdCase cases[] = {
        {499, 2, {}, 499},
        {500, 2, {100}, 400},
        {2000, 2, {500, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100}, 400},
        {3999, 1, {}, 3999},
        {4000, 1, {50}, 3950},
        {4000, 0, {}, 4000},
    };
    launch();
    auto proxy =
        UploadControllerProxyFactory::sharedInstance().uploadControllerProxyForCachedLogs();
    for (const auto& c : cases) {
        SCOPED_TRACE("rows " + std::to_string(c.rows) + " network " + std::to_string(c.network));
        collector_.clearSeen();
        auto& store = WebLogDAO::sharedInstance();
        store.deleteLogItemsByRange({0, 100000});
        fillStore(store, c.rows);
        onQueue<UploaderController>(proxy, [&](UploaderController& u) {
            u.setNetworkStatus(static_cast<uint32_t>(c.network));
            u.updateNextTaskWithLogCount(static_cast<int32_t>(store.rowCount()));
        });
        ASSERT_TRUE(waitFor(
            [&] { return usagePosts() == c.batches.size() && store.rowCount() == c.left; }));
        settle();
        const auto uploads = tools::readCollectorUploads(collector_.seen());
        ASSERT_EQ(uploads.usage.size(), c.batches.size());
        for (size_t k = 0; k < c.batches.size(); ++k)
            EXPECT_EQ(uploads.usage[k]["l"].size(), static_cast<Json::ArrayIndex>(c.batches[k]));
    }
}

TEST_F(LoggingEndToEnd, MobileDataWaitsUntilWifiComes) {
    net::test::set(net::kReachableViaWWAN);
    launch();
    fillStore(WebLogDAO::sharedInstance(), 599);
    WebLogger::ZuvoLogger().sendLogWithEvent(56);
    ASSERT_TRUE(waitFor([] { return WebLogDAO::sharedInstance().rowCount() == 600; }));
    settle();
    EXPECT_EQ(usagePosts(), 0u);
    // Wi-Fi sends 100 and the chain goes on at 500 rows: two posts, 400 rows left. (Counting
    // posts while the store holds 500 races the second one.)
    net::test::set(net::kReachableViaWiFi);
    ASSERT_TRUE(waitFor([&] { return WebLogDAO::sharedInstance().rowCount() == 400; }));
    settle();
    EXPECT_EQ(usagePosts(), 2u);
    EXPECT_EQ(WebLogDAO::sharedInstance().rowCount(), 400);
}

TEST_F(LoggingEndToEnd, InstantRecordsRetryAfterFiveMinutesOnlyWithANetwork) {
    answer("/pv.gif", {{503, "busy", "text/plain"}, {200, "", "image/gif"}});
    launch();
    auto proxy =
        UploadControllerProxyFactory::sharedInstance().uploadControllerProxyForInstantLogs();
    bool waiting = false;
    auto answered = [&] {
        onQueue<InstantUploaderController>(
            proxy, [&](InstantUploaderController& c) { waiting = c.isUploading(); });
        return !waiting;
    };
    WebLogger::ZuvoLogger().sendInstantLogWithParams(Json::Value(Json::objectValue));
    ASSERT_TRUE(waitFor([&] { return usagePosts() == 1 && answered(); }));
    onQueue<InstantUploaderController>(
        proxy, [&](InstantUploaderController& c) { waiting = c.retryScheduled(); });
    EXPECT_TRUE(waiting);
    EXPECT_EQ(InstantWebLogDAO::sharedInstance().rowCount(), 1);

    ns::ManualClock::advance(299);
    settle();
    EXPECT_EQ(usagePosts(), 1u);
    ns::ManualClock::advance(1);
    ASSERT_TRUE(waitFor([] { return InstantWebLogDAO::sharedInstance().rowCount() == 0; }));
    EXPECT_EQ(usagePosts(), 2u);
    EXPECT_FALSE(tools::readCollectorUploads(collector_.seen()).usage[1].isMember("r"));

    // A failure with the network gone schedules nothing.
    answer("/pv.gif", {{503, "busy", "text/plain"}});
    WebLogger::ZuvoLogger().sendInstantLogWithParams(Json::Value(Json::objectValue));
    ASSERT_TRUE(waitFor([&] { return usagePosts() == 3 && answered(); }));
    onQueue<InstantUploaderController>(proxy, [&](InstantUploaderController& c) {
        c.setNetworkStatus(0);
        c.didFailUploadLogsWithRowRange({1, 1});
        waiting = c.retryScheduled();
    });
    EXPECT_TRUE(waiting);  // the one from the failure while online is still due
    ns::ManualClock::advance(300);
    ASSERT_TRUE(waitFor([&] {
        onQueue<InstantUploaderController>(
            proxy, [&](InstantUploaderController& c) { waiting = c.retryScheduled(); });
        return !waiting;
    }));
    onQueue<InstantUploaderController>(proxy, [&](InstantUploaderController& c) {
        c.didFailUploadLogsWithRowRange({1, 1});
        waiting = c.retryScheduled();
    });
    EXPECT_FALSE(waiting);
}

TEST_F(LoggingEndToEnd, StoreAtItsCapRefusesAndAnnouncesEachChangeOnce) {
    ns::test::NotificationRecorder counts(kWLInstantWebLogCountChangedNotification);
    auto& store = InstantWebLogDAO::sharedInstance();
    fillStore(store, 498);
    LogItem item;
    item.data = "{}";
    EXPECT_GT(store.addLogItem(item), 0);
    EXPECT_GT(store.addLogItem(item), 0);
    EXPECT_EQ(store.addLogItem(item), -1);
    EXPECT_EQ(store.rowCount(), 500);
    store.deleteLogItemsByRange({1, 10});
    settle();
    const auto seen = counts.seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].userInfo[kWLUserInfoInstantLogCountKey].asInt64(), 499);
    EXPECT_EQ(seen[1].userInfo[kWLUserInfoInstantLogCountKey].asInt64(), 500);
    EXPECT_EQ(seen[2].userInfo[kWLUserInfoInstantLogCountKey].asInt64(), 490);
    EXPECT_EQ(seen[2].thread, std::this_thread::get_id());
}

QMStoringLog fix(double x, double y, double speed, int64_t t) {
    QMLocationInfo info;
    info.gpsX = x;
    info.gpsY = y;
    info.speed = speed;
    info.direction = 90;
    info.timeStamp = t;
    info.hAccurancy = 5;
    return QMStoringLog(info);
}

TEST_F(LoggingEndToEnd, ThirtyOneTrafficFixesPostThirtyAsOneMessage) {
    auto logger = QMTrafficLogger::sharedInstance();
    logger->setPdCode("4");
    logger->start();
    for (int k = 0; k < 31; ++k) logger->addLog(fix(12.34 + k, 5.67, 10, 1370000000 + k));
    ASSERT_TRUE(waitFor([&] { return posts("quilba_traffic_collector").size() == 1; }));
    settle();
    EXPECT_EQ(logger->bufferedCount(), 1u);
    const auto post = posts("quilba_traffic_collector")[0];
    ASSERT_EQ(post.body.rfind("pd=4&pv=1&info=", 0), 0u);
    const std::string message = *tools::trafficMessageOf(post.body);

    google::protobuf::io::CodedInputStream in(reinterpret_cast<const uint8_t*>(message.data()),
                                              static_cast<int>(message.size()));
    std::string deviceId;
    std::vector<std::string> columns;
    while (const uint32_t tag = in.ReadTag()) {
        std::string value;
        uint32_t length = 0;
        ASSERT_EQ(tag & 7, 2u);
        ASSERT_TRUE(in.ReadVarint32(&length));
        ASSERT_TRUE(in.ReadString(&value, static_cast<int>(length)));
        if ((tag >> 3) == 1) deviceId = value;
        if ((tag >> 3) == 2) columns.push_back(value);
    }
    EXPECT_EQ(deviceId, UIDeviceExtension::keychainUDID());
    ASSERT_EQ(columns.size(), 6u);
    const auto xs = logcodec::decodePointsWithPrecision(columns[0], 0);
    ASSERT_EQ(xs.size(), 30u);
    EXPECT_EQ(xs[0], 123);  // x 12.34 in tenths, truncated
    EXPECT_EQ(xs[29], 413);
    EXPECT_EQ(logcodec::decodePointsWithPrecision(columns[1], 0)[0], 56);
    EXPECT_EQ(logcodec::decodeLongPointsWithPrecision(columns[4], 0)[29], 1370000029);
    logger->stop();
}

TEST_F(LoggingEndToEnd, NavigationTrackIsWrittenThenPostedAndDeletedOnlyWhenAccepted) {
    net::test::set(net::kReachableViaWWAN);
    settle();  // the monitor takes the change in, so that Wi-Fi is a change again
    auto logger = QMNavigationLogger::sharedInstance();
    SystemEventProvider::sharedInstance().addListener(logger);
    logger->setPd("4");
    logger->start();
    const std::string path = *logger->currFilePath();
    logger->addLog(fix(1, 1, 0, 1));  // standing: not recorded
    for (int k = 0; k < 250; ++k) logger->addLog(fix(1000 + k, 2000, 8, 1370000000 + k));
    logger->stop();
    const auto lines = ns::files::readLines(path);
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->size(), 250u);

    answer("/pv.gif", {{500, "", "text/plain"}, {200, "", "image/gif"}});
    net::test::set(net::kReachableViaWiFi);
    ASSERT_TRUE(waitFor(
        [&] { return posts("quilba_navigation_tracker").size() == 1 && !logger->uploading(); }));
    // Refused: kept, held back where it blocks no later track.
    const std::string held =
        QMNavigationLogger::HeldDirectoryPath() + path.substr(path.find_last_of('/'));
    EXPECT_TRUE(ns::files::exists(held));
    EXPECT_TRUE(logger->DirectoryContents().empty());

    ns::NotificationCenter::defaultCenter().post(ns::notify::kWillEnterForeground);
    ASSERT_TRUE(waitFor([&] { return !ns::files::exists(held); }));
    const auto uploads = tools::readCollectorUploads(collector_.seen());
    ASSERT_EQ(uploads.tracks.size(), 2u);
    const auto& data = uploads.tracks[1]["data"];
    ASSERT_EQ(data.size(), 250u);
    EXPECT_EQ(data[0].asString().substr(data[0].asString().find(',') + 1, 8), "1000.000");
    EXPECT_EQ(posts("quilba_navigation_tracker")[1].param("pd"), "4");
}

// Half an hour's drive does not pack into a few kilobytes as a made-up straight line does; the
// collector takes its form whatever its size, and the file goes once it has.
TEST_F(LoggingEndToEnd, AHalfHourDriveTrackIsAcceptedWhole) {
    auto logger = QMNavigationLogger::sharedInstance();
    logger->start();
    const std::string path = *logger->currFilePath();
    double x = 403044.99, y = 303846.72;
    for (int k = 0; k < 1800; ++k) {
        x += 9.3 + (k * 37 % 11) * 0.71;
        y += 3.1 - (k * 53 % 7) * 0.93;
        logger->addLog(fix(x, y, 8 + (k * 13 % 9) * 0.37, 1370000000 + k));
    }
    logger->stop();
    // Packing and posting half an hour of fixes is real work on the logger's threads: a loaded
    // machine under a sanitizer takes several times the usual bound for it.
    ASSERT_TRUE(waitFor([&] { return !ns::files::exists(path); }, 120)) << "the track was refused";
    const auto seen = posts("quilba_navigation_tracker");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].status, 200);
    EXPECT_GT(seen[0].body.size(), 8192u);
    const auto uploads = tools::readCollectorUploads(seen);
    ASSERT_EQ(uploads.tracks.size(), 1u);
    EXPECT_EQ(uploads.tracks[0]["data"].size(), 1800u);
}

TEST_F(LoggingEndToEnd, ConfigurationIsFetchedOncePerIntervalAndParsedOncePerProcess) {
    answer("/EvaluateService/traffic/road",
           {{200, R"({"response":{"updateInterval":86400,"dataCollect":{"userLog":)"
                  R"({"maxCacheLimit":1000}}}})"}});
    auto& configurator = QMLoggerConfigurator::sharedInstance();
    configurator.tryToObtainConfiguration();
    ASSERT_TRUE(waitFor([&] { return configurator.attempts() == 1; }));
    settle();
    const std::string cache = ns::paths::documents() + "/aZeidM";
    ASSERT_TRUE(ns::files::exists(cache));
    EXPECT_EQ(dataJSONObject(decodeData(*ns::files::readAll(cache)))
                  .value()["response"]["updateInterval"]
                  .asInt(),
              86400);
    const auto seen = collector_.seen("/EvaluateService/traffic/road");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target,
              "/EvaluateService/traffic/road?device=iPhone4&net=wifi&sdkver=00_00_00");

    // Due again only after a day.
    configurator.tryToObtainConfiguration();
    settle();
    ns::ManualClock::advance(86399);
    configurator.tryToObtainConfiguration();
    settle();
    EXPECT_EQ(configurator.attempts(), 1);

    // Read once: a document stored later in the run is not seen until the next launch.
    WebLoggerConfig::sharedInstance().setupWebLoggerConfiguration();
    EXPECT_EQ(WebLoggerConfig::sharedInstance().localCacheSize(), 1000);
    ns::files::writeAtomically(cache, encodeData(R"({"response":{}})"));
    EXPECT_TRUE(configurator.getConfiguration()->operator[]("response").isMember("dataCollect"));

    // An error page a day later is not cached.
    ns::ManualClock::advance(2);
    answer("/EvaluateService/traffic/road", {{502, "<html>bad gateway</html>", "text/html"}});
    configurator.tryToObtainConfiguration();
    ASSERT_TRUE(waitFor([&] { return configurator.attempts() == 2; }));
    settle();
    EXPECT_EQ(decodeData(*ns::files::readAll(cache)), R"({"response":{}})");
}

}  // namespace
}  // namespace logtest
