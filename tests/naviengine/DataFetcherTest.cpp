#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "naviengine/src/DataFetcher.h"
#include "naviengine/src/FetcherWaits.h"
#include "naviengine/src/NaviLogHook.h"
#include "naviengine/src/PbParse.h"
#include "naviengine/src/guidance/Logger.h"
#include "naviengine/src/guidance/NaviClock.h"
#include "naviengine/src/guidance/NaviControl.h"
#include "naviengine/src/session/NaviManager.h"
#include "tests/naviengine/TestFolder.h"
#include "tools/fakes/FakeRouteService.h"
#include "tools/routewriter/RouteFixtures.h"

namespace norvi::map::naviengine {
namespace {

using routefixtures::FakeRouteService;
namespace pb = com::norvi::proto;

const std::string kMoblog = "&moblog=d:NOT_REAL_DEV_ID,u:NOT_REAL_UNIQUE_ID,pd:-1";

std::vector<DownloadInfo>& LoggedRecords() {
    static std::vector<DownloadInfo> records;
    return records;
}

void CaptureLog(int kind, const void* data) {
    if (kind == 0) LoggedRecords().push_back(*static_cast<const DownloadInfo*>(data));
}

// The time stamp changes with every request; tests compare the rest of the target.
std::string WithoutTime(const std::string& target) {
    return std::regex_replace(target, std::regex("&time=[0-9]+"), "&time=NOW");
}

// The time a request carries is the host's wall clock: held still, the stamp is one known value
// rather than one read against another clock.
class FixedWallClock : public ManualNaviClock {
  public:
    static constexpr long kSeconds = 1797257668;
    double wallNow() override { return kSeconds + 0.75; }
};

class DataFetcherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        NaviClock::setHostClock(std::make_shared<FixedWallClock>());
        // The process-wide settings as they are at process start, pointed at the fake service.
        DataFetcher::setUrlService(service_.baseUrl());
        DataFetcher::SetTraceFolder("");
        DataFetcher::SetDataType(DATA_TYPE_PB);
        DataFetcher::SetUUID("NULL");
        DataFetcher::SetUsrParams(kMoblog.substr(1));
        DataFetcher::SetOptTactics("0");
        DataFetcher::SetTemplateVersion("-1");
        DataFetcher::SetCurlCancelFlag(false);
        DataFetcher::ClearDataSize();
        DataFetcher::failurePauseMs = 0;
        LoggedRecords().clear();
        SetNaviLogWriter(CaptureLog);
    }
    void TearDown() override {
        NaviClock::setHostClock(nullptr);
        SetNaviLogWriter(nullptr);
        DataFetcher::SetCurlCancelFlag(false);
    }

    std::string Target() const { return WithoutTime(service_.lastTarget()); }

    FakeRouteService service_;
};

TEST_F(DataFetcherTest, FirstRouteRequestMatchesTheServiceLayout) {
    const std::string reply = routefixtures::Bytes(routefixtures::MakePathResult());
    service_.setReply("route/pb", reply);
    std::stringstream stream;
    std::string url;
    DownloadInfo info;
    const int result =
        DataFetcher::GetRouteData(_Point_t{12950000.5, 4830000.25}, 5, _Point_t{12953000, 4830100},
                                  0, 0, {}, 0, false, true, &stream, url, info, "", false, -1);

    ASSERT_EQ(result, 0);
    const std::string target = service_.lastTarget();
    EXPECT_EQ(
        target,
        "/naviservice/route/pb?start=xyr:12950000.500000,4830000.250000,0"
        "&end=latlon:12953000.000000,4830100.000000&tactic=0&cand=0&mode=0&level=0&deviation=false"
        "&moblog=d:NOT_REAL_DEV_ID,u:NOT_REAL_UNIQUE_ID,pd:-1&time=1797257668"
        "&traffic=true&pictype=webp&retime=false&tv=-1&userid=NULL");
    EXPECT_EQ(url, "http://127.0.0.1:" + std::to_string(service_.port()) + target);

    EXPECT_EQ(stream.str(), reply);
    DataSize sizes;
    DataFetcher::GetDataSize(sizes);
    EXPECT_GT(info.size, reply.size());  // body, headers and request
    EXPECT_EQ(static_cast<unsigned long>(sizes.routeBytes), info.size);
    EXPECT_EQ(sizes.trafficBytes + sizes.mapMatchBytes + sizes.networkBytes + sizes.pictureBytes,
              0);
    EXPECT_EQ(info.type, 0);
    EXPECT_EQ(info.code, 0);
    EXPECT_EQ(info.params, "no");
    EXPECT_EQ(info.starttime, FixedWallClock::kSeconds);
    EXPECT_EQ(info.endtime, FixedWallClock::kSeconds);

    pb::PathResult parsed;
    ASSERT_TRUE(ParseReply(parsed, stream.str()));
    EXPECT_EQ(parsed.status(), 1);
    EXPECT_EQ(parsed.paths_size(), 2);

    // Optional tactics go out once.
    std::stringstream again;
    ASSERT_EQ(
        DataFetcher::GetRouteData(_Point_t{12950000.5, 4830000.25}, 5, _Point_t{12953000, 4830100},
                                  0, 0, {}, 0, false, true, &again, url, info, "", false, -1),
        0);
    EXPECT_EQ(service_.lastTarget().find("&cand="), std::string::npos);
    EXPECT_NE(service_.lastTarget().find("&tactic=0&mode=0"), std::string::npos);
}

TEST_F(DataFetcherTest, EveryRequestBuilderWritesItsLayout) {
    const _Point_t a{100, 200};
    const _Point_t b{300.5, 400.25};
    const std::vector<_Point_t> via{{1, 2}, {3, 4}};
    const std::string tail = kMoblog;
    using Call = std::function<int(std::iostream*, DownloadInfo&, std::string&)>;
    struct Case {
        const char* name;
        Call call;
        std::string target;
        int type;
        int DataSize::*counter;
    };
    const Case cases[] = {
        {"point to point, bearing and range clamped",
         [&](auto* s, auto& i, auto& u) {
             return DataFetcher::GetRouteData(a, 40, b, 1, 2, {}, 3, false, true, s, u, i, "", true,
                                              271.9);
         },
         "route/"
         "pb?start=gps:100.000000,200.000000,25,271&end=latlon:300.500000,400.250000&tactic=1&mode="
         "2&level=3"
         "&deviation=false" +
             tail + "&time=NOW&traffic=true&pictype=webp&retime=true&tv=-1&userid=NULL",
         0, &DataSize::routeBytes},
        {"point to point, via points and shift",
         [&](auto* s, auto& i, auto& u) {
             return DataFetcher::GetRouteData(a, 12, b, 0, 0, via, 0, true, false, s, u, i, "3",
                                              false, -1);
         },
         "route/"
         "pb?start=xyr:100.000000,200.000000,12&end=latlon:300.500000,400.250000&tactic=0&mode=0"
         "&viapoints=1.000000,2.000000,3.000000,4.000000&level=0&deviation=true&shift=3" +
             tail + "&time=NOW&traffic=false&pictype=webp&retime=false&tv=-1&userid=NULL",
         0, &DataSize::routeBytes},
        {"point to point, deviation without shift",
         [&](auto* s, auto& i, auto& u) {
             return DataFetcher::GetRouteData(a, 10, b, 0, 0, {}, 0, true, true, s, u, i, "", false,
                                              0);
         },
         "route/"
         "pb?start=gps:100.000000,200.000000,10,0&end=latlon:300.500000,400.250000&tactic=0&mode=0&"
         "level=0"
         "&deviation=true" +
             tail + "&time=NOW&traffic=true&pictype=webp&retime=false&tv=-1&userid=NULL",
         0, &DataSize::routeBytes},
        {"uid to uid",
         [&](auto* s, auto& i, auto& u) {
             return DataFetcher::GetRouteData(std::string("u1"), std::string("u2"), 2, 1, via, 4,
                                              true, true, s, u, i, false);
         },
         "route/"
         "pb?start=uid:u1&end=uid:u2&tactic=2&mode=1&viapoints=1.000000,2.000000,3.000000,4.000000&"
         "level=4"
         "&diviation=true" +
             tail + "&time=NOW&traffic=true&pictype=webp&retime=false&tv=-1&userid=NULL",
         0, &DataSize::routeBytes},
        {"point to uid",
         [&](auto* s, auto& i, auto& u) {
             return DataFetcher::GetRouteData(a, 30, std::string("u2"), 0, 0, {}, 0, false, true, s,
                                              u, i, true);
         },
         "route/"
         "pb?start=xyr:100.000000,200.000000,25&end=uid:u2&tactic=0&mode=0&level=0&diviation="
         "false" +
             tail + "&time=NOW&traffic=true&pictype=webp&retime=true&tv=-1&userid=NULL",
         0, &DataSize::routeBytes},
        {"uid to point",
         [&](auto* s, auto& i, auto& u) {
             return DataFetcher::GetRouteData(std::string("u1"), b, 0, 0, {}, 0, false, true, s, u,
                                              i, false);
         },
         "route/"
         "pb?start=uid:u1&end=latlon:300.500000,400.250000&tactic=0&mode=0&level=0&diviation="
         "false" +
             tail + "&time=NOW&traffic=true&pictype=webp&retime=false&tv=-1&userid=NULL",
         0, &DataSize::routeBytes},
        {"favourite, no position known",
         [&](auto* s, auto& i, auto& u) {
             return DataFetcher::GetFavorites("fav1", _Point_t{0, 0}, 12, true, s, i, u, false,
                                              false, -1);
         },
         "favorites/navi/pb?routeid=fav1&traffic=true" + tail +
             "&retime=false&pictype=webp&deviation=false&tv=-1&userid=NULL",
         0, &DataSize::routeBytes},
        {"favourite at the origin with a bearing",
         [&](auto* s, auto& i, auto& u) {
             return DataFetcher::GetFavorites("fav1", _Point_t{0, 0}, 12, true, s, i, u, true,
                                              false, 0);
         },
         "favorites/navi/pb?routeid=fav1&traffic=true" + tail +
             "&start=gps:0.000000,0.000000,12,0&retime=false&pictype=webp&deviation=true&tv=-1&"
             "userid=NULL",
         0, &DataSize::routeBytes},
        {"favourite from a position",
         [&](auto* s, auto& i, auto& u) {
             return DataFetcher::GetFavorites("fav1", a, 3, false, s, i, u, false, true, -1);
         },
         "favorites/navi/pb?routeid=fav1&traffic=false" + tail +
             "&start=xyr:100.000000,200.000000,0&retime=true&pictype=webp&deviation=false&tv=-1&"
             "userid=NULL",
         0, &DataSize::routeBytes},
        {"shared route",
         [&](auto* s, auto& i, auto&) {
             return DataFetcher::GetSharedRoute("sh1", s, i, true, false);
         },
         "routerestore/web/pb?sharedid=sh1&traffic=true" + tail + "&retime=false&tv=-1&userid=NULL",
         0, &DataSize::routeBytes},
        {"jam-avoiding route",
         [&](auto* s, auto& i, auto&) {
             return DataFetcher::GetSkipJamRoute("r1,r2", b, 600, s, i, "1700000000");
         },
         "traffic/detail/pb?routeids=r1,r2&start=latlon:300.500000,400.250000&traveltime=600" +
             tail + "&deviation=true&ts=1700000000&pictype=webp&tv=-1&userid=NULL",
         5, &DataSize::routeBytes},
        {"reference route",
         [&](auto* s, auto& i, auto&) {
             return DataFetcher::GetRefNaviRoute("r1", b, 77, 600, "ref9", s, i, "1700000000");
         },
         "traffic/detail/"
         "pb?routeids=r1&start=latlon:300.500000,400.250000,linkid=77&traveltime=600&refroute="
         "ref9" +
             tail + "&deviation=true&ts=1700000000&pictype=webp&tv=-1&userid=NULL",
         5, &DataSize::routeBytes},
        {"traffic detail",
         [&](auto* s, auto& i, auto&) {
             return DataFetcher::GetTrafficDataDetail({"r1", "r2"}, s, i, "17");
         },
         "traffic/detail/pb?routeids=r1,r2" + tail + "&ts=17&userid=NULL", 5,
         &DataSize::trafficBytes},
        {"traffic summary, no ids",
         [&](auto* s, auto& i, auto&) {
             return DataFetcher::GetTrafficDataSummary({}, s, i, "17");
         },
         "traffic/summary/pb?routeids=" + tail + "&ts=17&userid=NULL", 5, &DataSize::trafficBytes},
        {"map match", [&](auto* s, auto& i, auto&) { return DataFetcher::GetMM(via, 50, s, i); },
         "mapmatch/pb?points=1.000000,2.000000,3.000000,4.000000&distance=50" + tail +
             "&time=NOW&userid=NULL",
         2, &DataSize::mapMatchBytes},
        {"road-network topology",
         [&](auto* s, auto& i, auto&) {
             return DataFetcher::GetRoadnetTopologyData({1, -2, 3}, 500, true, s, i);
         },
         "link/topology/pb?nodeid=1,-2,3&distance=500&isout=true" + tail + "&time=NOW&userid=NULL",
         1, &DataSize::networkBytes},
    };
    for (const Case& c : cases) {
        DataFetcher::SetOptTactics("");
        DataFetcher::ClearDataSize();
        service_.setReply("", "reply");
        std::stringstream stream;
        DownloadInfo info;
        std::string url;
        EXPECT_EQ(c.call(&stream, info, url), 0) << c.name;
        EXPECT_EQ(Target(), "/naviservice/" + c.target) << c.name;
        EXPECT_EQ(info.type, c.type) << c.name;
        DataSize sizes;
        DataFetcher::GetDataSize(sizes);
        EXPECT_EQ(static_cast<unsigned long>(sizes.*(c.counter)), info.size) << c.name;
        EXPECT_GT(info.size, 0u) << c.name;
    }
}

TEST_F(DataFetcherTest, SubscriptionRequestsAndTheirReplies) {
    pb::StatusResponse ok;
    ok.set_status(1);
    pb::StatusResponse noRoute;
    noRoute.set_status(303);
    pb::StatusResponse unknown;
    unknown.set_status(2);
    const struct {
        const char* name;
        std::string body;
        int status;
        int expected;
        bool recorded;
    } cases[] = {
        {"success", ok.SerializeAsString(), 200, 1, true},
        {"service error", noRoute.SerializeAsString(), 200, 303, true},
        {"unknown status code stays an error", unknown.SerializeAsString(), 200, 2, true},
        {"empty reply is no status message", "", 200, kNaviBadReply, false},
        {"garbage", "\x0c", 200, kNaviBadReply, false},
        {"HTTP error", "", 404, 404, true},
    };
    for (const auto& c : cases) {
        LoggedRecords().clear();
        service_.setReply("favorites/", c.body, c.status);
        EXPECT_EQ(DataFetcher::PutFavoriteRoute("fav1", true, false), c.expected) << c.name;
        ASSERT_EQ(LoggedRecords().size(), c.recorded ? 1u : 0u) << c.name;
        if (c.recorded) {
            EXPECT_EQ(LoggedRecords()[0].type, 3) << c.name;
            EXPECT_EQ(LoggedRecords()[0].logID, "PUT_LOGID") << c.name;
            EXPECT_EQ(LoggedRecords()[0].size, c.status == 200 ? c.body.size() : 0u) << c.name;
        }
    }
    EXPECT_EQ(Target(), "/naviservice/favorites/subscribe?routeid=fav1&traffic=true" + kMoblog +
                            "&userid=NULL");
    DataFetcher::PutFavoriteRoute("fav2", false, true);
    EXPECT_EQ(Target(), "/naviservice/favorites/unsubscribe?routeid=fav2&traffic=false" + kMoblog +
                            "&userid=NULL");
}

TEST_F(DataFetcherTest, StartFlagGoesWithTheFirstReaderOnly) {
    service_.setReply("", "x");
    std::stringstream s;
    DownloadInfo info;
    std::string url;
    DataFetcher::SetStartRequest();
    DataFetcher::GetSharedRoute("sh", &s, info, true, false);  // does not read the flag
    EXPECT_EQ(Target().find(",ns:1"), std::string::npos);
    DataFetcher::GetMM({{1, 2}}, 5, &s, info);
    EXPECT_NE(Target().find(kMoblog + ",ns:1&time="), std::string::npos);
    DataFetcher::GetMM({{1, 2}}, 5, &s, info);
    EXPECT_EQ(Target().find(",ns:1"), std::string::npos);

    // Without user parameters nothing carries the flag, but the first reader still clears it.
    DataFetcher::SetUsrParams("");
    DataFetcher::SetStartRequest();
    DataFetcher::GetRoadnetTopologyData({1}, 5, false, &s, info);
    EXPECT_EQ(Target(),
              "/naviservice/link/topology/pb?nodeid=1&distance=5&isout=false&time=NOW&userid=NULL");
    DataFetcher::SetUsrParams(kMoblog.substr(1));
    DataFetcher::GetRoadnetTopologyData({1}, 5, false, &s, info);
    EXPECT_EQ(Target().find(",ns:1"), std::string::npos);
}

TEST_F(DataFetcherTest, JsonFormatChangesOnlyTheFormatPaths) {
    service_.setReply("", "x");
    DataFetcher::SetDataType(7);  // anything from 2 on means JSON
    EXPECT_EQ(DataFetcher::GetDataType(), DATA_TYPE_JSON);
    std::stringstream s;
    DownloadInfo info;
    std::string url;
    const _Point_t p{1, 1};
    DataFetcher::GetRouteData(p, 0, p, 0, 0, {}, 0, false, true, &s, url, info, "", false, -1);
    EXPECT_EQ(url.find(DataFetcher::getUrlService() + "route/json?"), 0u);
    DataFetcher::GetTrafficDataDetail({"r"}, &s, info, "1");
    EXPECT_EQ(Target().rfind("/naviservice/traffic/detail/json?", 0), 0u);
    DataFetcher::GetTrafficDataSummary({"r"}, &s, info, "1");
    EXPECT_EQ(Target().rfind("/naviservice/traffic/summary/json?", 0), 0u);
    DataFetcher::GetMM({p}, 1, &s, info);
    EXPECT_EQ(Target().rfind("/naviservice/mapmatch/json?", 0), 0u);
    DataFetcher::GetRoadnetTopologyData({1}, 1, true, &s, info);
    EXPECT_EQ(Target().rfind("/naviservice/link/topology/json?", 0), 0u);
    DataFetcher::GetFavorites("f", p, 0, true, &s, info, url, false, false, -1);
    EXPECT_EQ(Target().rfind("/naviservice/favorites/navi/pb?", 0), 0u);
    DataFetcher::GetSharedRoute("s", &s, info, true, false);
    EXPECT_EQ(Target().rfind("/naviservice/routerestore/web/pb?", 0), 0u);
    DataFetcher::GetSkipJamRoute("r", p, 1, &s, info, "1");
    EXPECT_EQ(Target().rfind("/naviservice/traffic/detail/pb?", 0), 0u);
    DataFetcher::GetRefNaviRoute("r", p, 1, 1, "x", &s, info, "1");
    EXPECT_EQ(Target().rfind("/naviservice/traffic/detail/pb?", 0), 0u);
}

TEST_F(DataFetcherTest, HttpErrorsAndBrokenTransfers) {
    std::stringstream s;
    unsigned long size = 99;
    int code = -1;
    service_.setReply("gone", "not here", 404);
    EXPECT_EQ(DataFetcher::DoHttpGet(service_.baseUrl() + "gone", &s, size, code), 404);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(code, 0);

    service_.setReply("data", "0123456789");
    service_.setFault(FakeRouteService::Fault::kShortBody);
    std::stringstream partial;
    size = 99;
    // A body shorter than its declared length is a size mismatch, not a failed transfer.
    EXPECT_EQ(DataFetcher::DoHttpGet(service_.baseUrl() + "data", &partial, size, code),
              kNaviBadReply);
    EXPECT_EQ(code, 18);  // partial file
    EXPECT_EQ(size, 10u) << "the bytes that did arrive";
    EXPECT_EQ(partial.str(), "0123456789");  // what arrived stays in the stream

    EXPECT_EQ(DataFetcher::DoHttpGet(service_.baseUrl() + "data", nullptr, size, code), 1);
    EXPECT_EQ(DataFetcher::DoHttpGet("http://127.0.0.1:1/naviservice/", &s, size, code),
              kNaviTransferFailed);
    EXPECT_EQ(DataFetcher::DoHttpGet("ftp://127.0.0.1/x", &s, size, code),
              kNaviTransferFailed);  // HTTP only
}

// The transfer trace never lands in the working directory: none before the host names the
// engine's data folder, then "NetLog.log" there, rewritten by each transfer.
TEST_F(DataFetcherTest, TheTraceGoesToTheEnginesDataFolderOnly) {
    const std::filesystem::path root = navitest::FreshTestFolder("netlog");
    const std::filesystem::path work = root / "work", data = root / "data";
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(data);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(work);
    service_.setReply("ok", "fine");
    std::stringstream s;
    unsigned long size = 0;
    int code = -1;

    DataFetcher::SetTraceFolder("");
    EXPECT_EQ(DataFetcher::DoHttpGet(service_.baseUrl() + "ok", &s, size, code), 0);
    NaviManager manager;
    NaviControl_t settings;
    settings.dataPath = data.string() + "/";
    manager.init(settings);
    EXPECT_EQ(DataFetcher::GetTraceFolder(), data.string());
    EXPECT_EQ(DataFetcher::DoHttpGet(service_.baseUrl() + "ok", &s, size, code), 0);

    std::filesystem::current_path(before);
    DataFetcher::SetTraceFolder("");
    EXPECT_TRUE(std::filesystem::is_empty(work));
    EXPECT_NE(navitest::ReadWholeFile(data / "NetLog.log").find("GET /naviservice/ok"),
              std::string::npos);
    manager.release();
    Logger::Init("", "");
    std::filesystem::remove_all(root);
}

TEST_F(DataFetcherTest, CompressedAndUndeclaredLengthRepliesAreAccepted) {
    std::string json = "{\"routes\":[";
    for (int i = 0; i < 200; ++i) json += "{\"id\":" + std::to_string(i) + ",\"name\":\"道路\"},";
    json += "{}]}";
    service_.setReply("route/json", json, 200, "application/json");
    std::stringstream gz;
    unsigned long size = 0;
    int code = -1;
    ASSERT_EQ(DataFetcher::DoHttpGet(service_.baseUrl() + "route/json", &gz, size, code), 0);
    EXPECT_EQ(gz.str(), json);     // decoded on the way in
    EXPECT_LT(size, json.size());  // counted as received: compressed body, headers and request

    service_.setReply("route/pb", json);
    service_.setFault(FakeRouteService::Fault::kChunked);
    std::stringstream chunked;
    ASSERT_EQ(DataFetcher::DoHttpGet(service_.baseUrl() + "route/pb", &chunked, size, code), 0);
    EXPECT_EQ(chunked.str(), json);
    EXPECT_GT(size, json.size());
}

// Replies of this service are small: whatever a hostile server sends, the stream never holds
// more than the bound, whether the bytes come plain, compressed or without end.
TEST_F(DataFetcherTest, RepliesBeyondTheBoundFailWithoutGrowingTheStream) {
    const size_t bound = DataFetcher::kMaxReplyBytes;
    struct Case {
        const char* name;
        std::string body;
        std::string type;
        FakeRouteService::Fault fault;
        int result;
    };
    const std::vector<Case> cases = {
        {"at the bound", std::string(bound, 'a'), "application/octet-stream",
         FakeRouteService::Fault::kNone, kNaviOk},
        {"one byte over", std::string(bound + 1, 'a'), "application/octet-stream",
         FakeRouteService::Fault::kNone, kNaviTransferFailed},
        // Compressed on the wire to a few kilobytes.
        {"inflating past it", std::string(4 * bound, '0'), "application/json",
         FakeRouteService::Fault::kNone, kNaviTransferFailed},
        {"endless", std::string(64 * 1024, 'e'), "application/octet-stream",
         FakeRouteService::Fault::kEndless, kNaviTransferFailed},
        {"endless and compressed", std::string(64 * 1024, 'z'), "application/json",
         FakeRouteService::Fault::kEndless, kNaviTransferFailed},
    };
    for (const Case& c : cases) {
        service_.setReply("big", c.body, 200, c.type);
        service_.setFault(c.fault);
        std::stringstream s;
        unsigned long size = 0;
        int code = -1;
        EXPECT_EQ(DataFetcher::DoHttpGet(service_.baseUrl() + "big", &s, size, code), c.result)
            << c.name;
        EXPECT_LE(s.str().size(), bound) << c.name;
        if (c.result == kNaviTransferFailed) {
            EXPECT_EQ(code, 23) << c.name;  // write refused
        }
    }
}

// The library stops at the declared length and calls that success; the bytes past it make the
// reply as wrong as a short one.
TEST_F(DataFetcherTest, ABodyLongerThanItsDeclaredLengthIsASizeMismatch) {
    service_.setReply("data", "0123456789");
    service_.setFault(FakeRouteService::Fault::kLongBody);
    std::stringstream s;
    unsigned long size = 0;
    int code = -1;
    EXPECT_EQ(DataFetcher::DoHttpGet(service_.baseUrl() + "data", &s, size, code), kNaviBadReply);
    EXPECT_EQ(size, 10u);

    service_.setFault(FakeRouteService::Fault::kNone);
    std::stringstream whole;
    EXPECT_EQ(DataFetcher::DoHttpGet(service_.baseUrl() + "data", &whole, size, code), kNaviOk);
    EXPECT_EQ(whole.str(), "0123456789");
}

// A server that keeps sending a byte now and then never holds the engine's thread past the
// transfer's deadline.
TEST_F(DataFetcherTest, ATricklingReplyEndsAtTheDeadline) {
    const int deadline = DataFetcher::transferDeadlineMs.exchange(300);
    service_.setReply("slow", std::string(600, 't'));
    service_.setFault(FakeRouteService::Fault::kTrickle);
    std::stringstream s;
    unsigned long size = 0;
    int code = -1;
    EXPECT_EQ(DataFetcher::DoHttpGet(service_.baseUrl() + "slow", &s, size, code),
              kNaviTransferFailed);
    // What ended it, not how long it took: the deadline did, before the reply was whole (at a
    // byte every 100 ms that would take a minute).
    EXPECT_EQ(code, 28);  // timed out
    EXPECT_LT(s.str().size(), 600u);
    DataFetcher::transferDeadlineMs = deadline;
    service_.releaseStalls();
}

// A cancel ends the transfers running when it is requested and no later one: the next
// transfer goes through without anyone clearing the cancel.
TEST_F(DataFetcherTest, CancelEndsTheStalledTransferAndWearsOff) {
    service_.setReply("slow", "never");
    service_.setReply("any", "fine");
    service_.setFault(FakeRouteService::Fault::kStall);
    std::stringstream s;
    unsigned long size = 0;
    int code = 0;
    auto transfer = std::async(std::launch::async, [&] {
        return DataFetcher::DoHttpGet(service_.baseUrl() + "slow", &s, size, code);
    });
    ASSERT_TRUE(service_.waitForRequests(1, 5000));
    DataFetcher::SetCurlCancelFlag(true);
    const uint64_t looks = test::transferCancelLooks();
    // A wait, not a measure: the stall never ends by itself, and without the cancel the
    // transfer's deadline ends it half a minute on.
    ASSERT_EQ(transfer.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(transfer.get(), kNaviTransferFailed);
    EXPECT_EQ(code, 42);  // aborted by callback, not timed out
    // What a person waits for, counted rather than timed: the transfer ended at its first look
    // for a cancel, which libcurl makes at least once a second.
    EXPECT_LE(test::transferCancelLooks() - looks, 1u);

    service_.setFault(FakeRouteService::Fault::kNone);
    service_.releaseStalls();
    std::stringstream next;
    EXPECT_EQ(DataFetcher::DoHttpGet(service_.baseUrl() + "any", &next, size, code), kNaviOk);
    EXPECT_EQ(next.str(), "fine");
}

TEST_F(DataFetcherTest, CancelWithNothingRunningChangesNothing) {
    service_.setReply("", "x");
    DataFetcher::SetCurlCancelFlag(true);
    std::stringstream s;
    unsigned long size = 0;
    int code = 0;
    EXPECT_EQ(DataFetcher::DoHttpGet(service_.baseUrl() + "any", &s, size, code), kNaviOk);
    EXPECT_EQ(s.str(), "x");
    EXPECT_EQ(service_.targets().size(), 1u);
}

TEST_F(DataFetcherTest, ConcurrentTransfersFromManyThreads) {
    const std::string reply = routefixtures::Bytes(routefixtures::MakePathResult({3, 3000}));
    service_.setReply("route/", reply);
    std::vector<std::future<bool>> workers;
    for (int t = 0; t < 8; ++t) {
        workers.push_back(std::async(std::launch::async, [&] {
            bool ok = true;
            for (int i = 0; i < 4; ++i) {
                std::stringstream s;
                unsigned long size = 0;
                int code = 0;
                ok = ok &&
                     DataFetcher::DoHttpGet(service_.baseUrl() + "route/pb", &s, size, code) == 0 &&
                     s.str() == reply;
            }
            return ok;
        }));
    }
    for (auto& w : workers) EXPECT_TRUE(w.get());
}

}  // namespace
}  // namespace norvi::map::naviengine
