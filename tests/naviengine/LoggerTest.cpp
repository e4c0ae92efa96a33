#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <ctime>
#include <filesystem>

#include "naviengine/src/DataFetcher.h"
#include "naviengine/src/MD5.h"
#include "naviengine/src/NaviConsole.h"
#include "naviengine/src/guidance/Logger.h"
#include "naviengine/src/guidance/NaviTypes.h"
#include "naviengine/src/pb/log.pb.h"
#include "naviengine/src/session/NaviManager.h"
#include "tests/fixtures/FifoRelease.h"
#include "tests/naviengine/TestFolder.h"

using namespace norvi::map::naviengine;
namespace fs = std::filesystem;

namespace {

std::string suffixFor(long start) {
    const time_t t = start;
    struct tm local {};
    localtime_r(&t, &local);
    char buf[64];
    std::strftime(buf, sizeof buf, "-%Y-%m-%d-%H-%M-%S", &local);
    return buf;
}

class LoggerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = navitest::FreshTestFolder("logger", '_');
        Logger::Init(dir.string() + "/", "dev-1");
        Logger::SetDeviceModel(5);
        DataFetcher::ClearDataSize();
    }
    void TearDown() override {
        Logger::Init("", "");
        fs::remove_all(dir);
    }
    std::string file(const char* name) { return (dir / name).string(); }
    long startTime() { return std::stol(navitest::ReadWholeFile(file("gps"))); }
    fs::path dir;
};

Location_info_t rawFix() {
    Location_info_t f;
    f.x = 12950000.25;
    f.y = 4850000.5;
    f.accuracy = 12.5;
    f.speed = 8.75;
    f.time = 1700000000;
    f.bearing = 271.9;
    return f;
}

}  // namespace

TEST_F(LoggerTest, TextLogsAreWrittenByteExact) {
    ASSERT_EQ(Logger::StartLog(), 0);
    const long start = startTime();
    const std::string head = std::to_string(start) + "\n";

    Location_info_t raw = rawFix();
    Logger::NaviLog(Logger::kRawFix, &raw);
    Location_info_t unmatched = rawFix();
    unmatched.guidIndex = 12;  // not printed while unmatched
    unmatched.curLink = {{1, 2}, {3, 4}};
    unmatched.isYaw = true;
    unmatched.yawDist = 30;
    unmatched.yawTime = 2;
    unmatched.note = "n1";
    Logger::NaviLog(Logger::kMatchedFix, &unmatched);
    Location_info_t matched = rawFix();
    matched.locStatus = 2;
    matched.matchedPoint = {12950001.0, 4850002.0};
    matched.cleanSpeed = 9.0;
    matched.cleanBearing = 90.0;
    matched.guidIndex = 5;
    matched.curLink = {{1, 2}, {3, 4}};
    matched.isReroute = true;
    matched.naviSt = 1;
    matched.lastSt = 1;
    matched.mapState = 0;
    matched.distToNaviPoint = 120;
    Logger::NaviLog(Logger::kMatchedFix, &matched);
    DownloadInfo d;
    d.type = 0;
    d.size = 2048;
    d.starttime = 10;
    d.endtime = 12;
    d.code = 0;
    d.params = "route";
    d.logID = "L1";
    d.md5 = "abc";
    Logger::NaviLog(Logger::kDownload, &d);
    Logger::NaviLog(Logger::kText, "hello");
    Logger::NaviLog(Logger::kTrackFix, &raw);  // no track file is ever opened
    Logger::NaviLog(Logger::kText, nullptr);

    EXPECT_EQ(navitest::ReadWholeFile(file("gps")),
              head +
                  "location:12950000.250000,4850000.500000 accuracy:12.500000 speed:8.750000 "
                  "time:1700000000 bearing:271.900000\n");
    EXPECT_EQ(navitest::ReadWholeFile(file("mgps")),
              head +
                  "location:12950000.250000,4850000.500000 accuracy:12.500000 speed:8.750000 "
                  "time:1700000000 bearing:271.900000 guidIndex:-1 curLink:0,0,0,0  isYaw=1 "
                  "yawDist=30 yawTime=2 isReroute=0 locStatus=0 naviSt=1 lastSt=0 mapState=-1 "
                  "distToNaviPoint=-1 n1\n"
                  "location:12950001.000000,4850002.000000 accuracy:12.500000 speed:9.000000 "
                  "time:1700000000 bearing:90.000000 guidIndex:5 curLink:1,2,3,4 isYaw=0 "
                  "yawDist=0 yawTime=0 isReroute=1 locStatus=2 naviSt=1 lastSt=1 mapState=0 "
                  "distToNavPoint=120 \n");
    EXPECT_EQ(navitest::ReadWholeFile(file("download")),
              head +
                  "type:0 size:2048 starttime:10 endtime:12 code:0 "
                  "params:route logID:L1 md5:abc\n");
    const std::string navi = navitest::ReadWholeFile(file("navi"));
    ASSERT_EQ(navi.substr(0, head.size()), head);
    const std::string textLine = navi.substr(head.size());
    EXPECT_EQ(textLine.size(), std::string("2026-01-01-00-00-00 hello \n").size());
    EXPECT_EQ(textLine.substr(19), " hello \n");
    EXPECT_FALSE(fs::exists(file("gpsTrack")));
    Logger::StopLog();
}

TEST_F(LoggerTest, StopPacksCompressesAndRenames) {
    ASSERT_EQ(Logger::StartLog(), 0);
    const long start = startTime();
    Location_info_t raw = rawFix();
    raw.speed = -1.5;  // truncated toward zero
    Logger::NaviLog(Logger::kRawFix, &raw);
    Location_info_t matched = rawFix();
    matched.locStatus = 1;
    matched.lastSt = 9;
    matched.naviSt = 2;
    matched.curLink = {{-1, 2}, {3, 4}};
    matched.isYaw = true;
    Logger::NaviLog(Logger::kMatchedFix, &matched);
    DownloadInfo d;
    d.type = 2;
    d.size = 99;
    d.code = 88;
    d.params = "mm";
    Logger::NaviLog(Logger::kDownload, &d);  // empty log id must not shift the MD5 field
    d.code = 89;
    Logger::NaviLog(Logger::kDownload, &d);  // code 89 is not packed
    d.code = 0;
    d.type = 6;
    Logger::NaviLog(Logger::kDownload, &d);  // nor a type outside 0..5
    ASSERT_EQ(Logger::StopLog(), 0);

    const std::string suffix = suffixFor(start);
    for (const char* name : {"gps", "mgps", "download", "navi"}) {
        EXPECT_FALSE(fs::exists(file(name))) << name;
        EXPECT_TRUE(fs::exists(file(name) + suffix)) << name;
    }
    const Logger::Packed packed = Logger::LastPacked();
    EXPECT_EQ(packed.kind, "GPS");
    ASSERT_EQ(packed.length, packed.compressed.size());
    std::string plain(1 << 16, '\0');
    uLongf plainLen = plain.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(plain.data()), &plainLen,
                         packed.compressed.data(), packed.compressed.size()),
              Z_OK);
    plain.resize(plainLen);
    MD5 md5;
    md5.update(plain.data(), plain.size());
    EXPECT_EQ(packed.md5, md5.toString());

    com::norvi::proto::Log log;
    ASSERT_TRUE(log.ParseFromString(plain));
    EXPECT_EQ(log.logger_id(), "dev-1");
    EXPECT_EQ(log.version(), "0.8.4");
    EXPECT_EQ(log.device_model(), 5);
    EXPECT_EQ(log.start_time(), start);
    EXPECT_FALSE(log.has_device_info());
    ASSERT_EQ(log.gps_size(), 1);
    EXPECT_EQ(log.gps(0).x(), 129500002);
    EXPECT_EQ(log.gps(0).y(), 48500005);
    EXPECT_EQ(log.gps(0).speed(), -1);
    EXPECT_EQ(log.gps(0).bearing(), 271);
    EXPECT_EQ(log.gps(0).accuracy(), 12);
    EXPECT_FLOAT_EQ(log.gps(0).accuracy_float(), 12.5f);
    EXPECT_EQ(log.gps(0).time(), 1700000000);
    ASSERT_EQ(log.matched_gps_size(), 1);
    const auto& m = log.matched_gps(0);
    EXPECT_EQ(m.cur_link(), "-1,2,3,4");
    EXPECT_EQ(m.guid_index(), -1);
    EXPECT_EQ(m.loc_status(), 1);
    EXPECT_EQ(m.last_status(), 9);
    EXPECT_EQ(m.navi_mode(), 2);
    EXPECT_TRUE(m.is_yaw());
    EXPECT_FALSE(m.is_reroute());
    // The download line, and the byte-count summary the stop itself writes (type 3).
    ASSERT_EQ(log.downloads_size(), 2);
    EXPECT_EQ(log.downloads(0).type(), 2);
    EXPECT_EQ(log.downloads(0).code(), 88);
    EXPECT_EQ(log.downloads(0).params(), "mm");
    EXPECT_EQ(log.downloads(0).log_id(), "");
    EXPECT_EQ(log.downloads(0).md5(), "");
    EXPECT_EQ(log.downloads(1).type(), 3);
    EXPECT_EQ(log.downloads(1).params(), "log r-0,n-0,m-0,t-0,g-0,l-0");
}

TEST_F(LoggerTest, SecondStartPacksThePreviousFilesFirst) {
    ASSERT_EQ(Logger::StartLog(), 0);
    const long first = startTime();
    Location_info_t raw = rawFix();
    Logger::NaviLog(Logger::kRawFix, &raw);
    ASSERT_EQ(Logger::StartLog(), 0);  // no stop in between: the old files are packed now
    EXPECT_TRUE(fs::exists(file("gps") + suffixFor(first)));
    EXPECT_EQ(Logger::LastPacked().kind, "GPS");
    EXPECT_EQ(navitest::ReadWholeFile(file("gps")), std::to_string(startTime()) + "\n");
    Logger::StopLog();
}

TEST_F(LoggerTest, MissingFileMeansNothingIsPacked) {
    auto renamed = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(dir)) {
            n += e.path().filename().string().rfind("gps-", 0) == 0 ? 1 : 0;
        }
        return n;
    };
    ASSERT_EQ(Logger::StartLog(), 0);
    Location_info_t raw = rawFix();
    Logger::NaviLog(Logger::kRawFix, &raw);
    std::fclose(Logger::naviLog);
    Logger::naviLog = nullptr;
    fs::remove(file("navi"));
    ASSERT_EQ(Logger::StartLog(), 0);  // one of four missing: replaced, not packed
    EXPECT_EQ(renamed(), 0);
    EXPECT_EQ(navitest::ReadWholeFile(file("gps")).find("location"), std::string::npos);
    ASSERT_EQ(Logger::StopLog(), 0);
    EXPECT_EQ(renamed(), 1);
}

// A session file that is no file (a folder, or a FIFO that is never waited on) is not packed:
// the next start names it in the host's log and sets the session's files aside before it makes
// new ones, so nothing of the earlier session is written over.
TEST_F(LoggerTest, ASessionLogThatIsNoFileIsSetAsideNotWaitedOn) {
    static std::vector<std::string> warnings;
    SetNaviConsoleWriter([](NaviConsoleLevel level, const std::string& line) {
        if (level == NaviConsoleLevel::kWarning) warnings.push_back(line);
    });
    for (const char* kind : {"a folder", "a FIFO"}) {
        SCOPED_TRACE(kind);
        for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
        warnings.clear();
        ASSERT_EQ(Logger::StartLog(), 0);
        Location_info_t raw = rawFix();
        Logger::NaviLog(Logger::kRawFix, &raw);
        const std::string gpsBefore = navitest::ReadWholeFile(file("gps"));
        std::fclose(Logger::mgpsLog);
        Logger::mgpsLog = nullptr;
        fs::remove(file("mgps"));
        if (kind == std::string("a folder")) fs::create_directories(file("mgps"));
        if (kind == std::string("a FIFO")) {
            ASSERT_EQ(::mkfifo(file("mgps").c_str(), 0600), 0);
        }
        {
            fixtures::FifoRelease release(file("mgps"));
            ASSERT_EQ(Logger::StartLog(), 0);
            EXPECT_FALSE(release.fired()) << "waited on the FIFO";
        }
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].rfind("session log not packed: " + file("mgps"), 0), 0u)
            << warnings[0];
        int asideGps = 0, asideMgps = 0;
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("gps-", 0) == 0 && navitest::ReadWholeFile(e.path()) == gpsBefore)
                ++asideGps;
            if (name.rfind("mgps-", 0) == 0 && !fs::is_regular_file(e.path())) ++asideMgps;
        }
        EXPECT_EQ(asideGps, 1);
        EXPECT_EQ(asideMgps, 1);
        EXPECT_TRUE(fs::is_regular_file(file("mgps")));
        Logger::StopLog();
    }
    SetNaviConsoleWriter(nullptr);
}

TEST_F(LoggerTest, LongAndOddLinesAreReadSafely) {
    ASSERT_EQ(Logger::StartLog(), 0);
    DownloadInfo d;
    d.params = std::string(5000, 'p');  // longer than the line buffer
    d.logID = "id with blanks";
    d.md5 = "m";
    Logger::NaviLog(Logger::kDownload, &d);
    Logger::NaviLog(Logger::kText, "text");
    std::fputs("location:garbage\nlocation:1e400,2 accuracy:3 speed:4 time:5 bearing:6\n",
               Logger::gpsLog);
    ASSERT_EQ(Logger::StopLog(), 0);
    com::norvi::proto::Log log;
    const auto packed = Logger::LastPacked();
    std::string plain(1 << 20, '\0');
    uLongf plainLen = plain.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(plain.data()), &plainLen,
                         packed.compressed.data(), packed.compressed.size()),
              Z_OK);
    plain.resize(plainLen);
    ASSERT_TRUE(log.ParseFromString(plain));
    ASSERT_GE(log.downloads_size(), 1);
    EXPECT_EQ(log.downloads(0).params().size(), 5000u);
    EXPECT_EQ(log.downloads(0).log_id(), "id with blanks");
    EXPECT_EQ(log.downloads(0).md5(), "m");
    ASSERT_EQ(log.gps_size(), 1);
    EXPECT_EQ(log.gps(0).x(), INT32_MAX);  // clamped, not undefined
}

TEST(LoggerNames, EmptyPrefixGivesBareNames) {
    Logger::Init("", "id");
    EXPECT_EQ(Logger::strGPSLog, "gps");
    EXPECT_EQ(Logger::strMGPSLog, "mgps");
    EXPECT_EQ(Logger::strDLDLog, "download");
    EXPECT_EQ(Logger::strNaviLog, "navi");
    EXPECT_EQ(Logger::strGPSTrack, "gpsTrack");
}

TEST(LoggerNames, UnwritableFolderDropsLinesQuietly) {
    Logger::Init("/nonexistent-zuvo-folder/", "id");
    EXPECT_EQ(Logger::StartLog(), 1);
    Location_info_t fix;
    EXPECT_EQ(Logger::NaviLog(Logger::kRawFix, &fix), 0);
    EXPECT_EQ(Logger::StopLog(), 0);
    Logger::Init("", "");
}

TEST(LoggerNames, TheHostsDataFolderHoldsTheTripLogs) {
    NaviManager manager;
    for (const std::string& folder : {std::string("/data/engine"), std::string("/data/engine/")}) {
        NaviControl_t settings;
        settings.dataPath = folder;
        settings.uuid = "dev-2";
        manager.init(settings);
        EXPECT_EQ(Logger::strGPSLog, "/data/engine/gps") << folder;
        EXPECT_EQ(Logger::strNaviLog, "/data/engine/navi") << folder;
    }
    Logger::Init("", "");
    DataFetcher::SetTraceFolder("");
}
