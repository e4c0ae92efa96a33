// The application's facade: planning from a recorded track, replaying it through a session,
// the replay list per replay, identifiers in the user parameters, and its small helpers.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "naviengine/src/NaviConsole.h"
#include "naviengine/src/facade/DeviceIdentity.h"
#include "naviengine/src/facade/NaviEngine.h"
#include "naviengine/src/guidance/Logger.h"
#include "naviengine/src/guidance/Player.h"
#include "tests/fixtures/FifoRelease.h"
#include "tests/naviengine/SessionHarness.h"
#include "tests/naviengine/TestFolder.h"

namespace sessiontest {
namespace {

class NaviEngineFacadeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = navitest::FreshTestFolder("facade");
        setenv("ZUVO_HOME", root_.c_str(), 1);
        ne::DeviceIdentity& d = ne::DeviceIdentity::shared();
        d.keychainUDID = "KEYCHAIN-ID";
        d.visitId = "VISIT-ID";
        d.documentsFolder = root_ / "Documents";
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    std::string writeTrack(const std::string& name, const std::string& text) {
        const std::filesystem::path p = root_ / name;
        std::ofstream(p) << text;
        return p.string();
    }
    void touch(const std::filesystem::path& rel) {
        const std::filesystem::path p = root_ / "Documents" / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    }
    bool exists(const std::filesystem::path& rel) {
        return std::filesystem::exists(root_ / "Documents" / rel);
    }

    std::filesystem::path root_;
};

TEST_F(NaviEngineFacadeTest, RecordedTrackIsPlannedAndReplayedToArrival) {
    SessionHarness h;  // the fake service serving the demo trip, the clock and the recorder
    const auto fixes = rf::DemoTripTrack(h.trip, {.dwellFixes = 3});
    const std::string track = writeTrack("trip.txt", rf::TrackFileText(fixes));
    auto control = std::make_unique<ne::NaviControl_t>();
    InstallRecordingCallbacks(*control);
    control->context = &h.recorder;
    control->dataPath = h.dir.string() + "/";
    control->options = 63;
    auto engine =
        ne::NaviEngine::initWithRouteFromRangeTo({0, 0}, 0, {0, 0}, 0, 0, 1, h.service.baseUrl(),
                                                 std::move(control), true, false, track, h.clock);
    ASSERT_EQ(h.recorder.count("route"), 1);
    EXPECT_EQ(h.recorder.of("route")[0].code, 0);
    const std::string request = h.routeRequests().at(0);
    EXPECT_NE(request.find("start=xyr:12950000.000000,4830000.000000"), std::string::npos)
        << "from the first recorded fix, not the given point: " << request;

    engine->manager().session()->setEpochBase(SessionHarness::kEpoch);
    ASSERT_EQ(engine->startNavi(), 0);
    ne::NaviSession* s = engine->manager().session();
    const ne::Location_info_t ignored;
    for (size_t i = 0; i < fixes.size(); ++i) {
        ASSERT_EQ(engine->locationChanged(&ignored), 0);
        ASSERT_TRUE(s->waitForPasses(i + 1));
        h.clock->waitForSleepers(1, 1.0);
        h.clock->advance(1.0);
    }
    // Every recorded fix has been handed over: further calls hand over nothing.
    ASSERT_EQ(engine->locationChanged(&ignored), 0);
    for (int i = 0; i < 30 && h.recorder.count("arrival") == 0; ++i) {
        h.clock->waitForSleepers(1, 1.0);
        h.clock->advance(1.0);
    }
    EXPECT_EQ(s->passes(), fixes.size());
    EXPECT_EQ(h.recorder.count("arrival"), 1);
    const auto v = h.voices();
    EXPECT_NE(std::find(v.begin(), v.end(), "前方300米右转"), v.end());
    EXPECT_EQ(engine->stopNavi(), 0);
    EXPECT_EQ(engine->getNaviStatus(), ne::kSessionStopped);
}

TEST_F(NaviEngineFacadeTest, EachReplayReadsOnlyItsOwnTrackAndAMalformedLineStopsIt) {
    ne::Location_info_t f;
    f.x = 12950000;
    f.y = 4830000;
    const std::string three = writeTrack("three.txt", rf::TrackFileText({f, f, f}));
    const std::string two = writeTrack("two.txt", rf::TrackFileText({f, f}));
    std::vector<ne::Location_info_t>& list = ne::NaviEngine::replayFixes();
    ASSERT_EQ(ne::NaviEngine::ReadLocInfo(three, list), 0);
    EXPECT_EQ(list.size(), 3u);
    ASSERT_EQ(ne::NaviEngine::ReadLocInfo(two, list), 0);
    EXPECT_EQ(list.size(), 2u) << "the first track is not played again";

    const std::string broken = writeTrack(
        "broken.txt", rf::TrackFileText({f}) + "location:garbage\n" + rf::TrackFileText({f}));
    EXPECT_EQ(ne::NaviEngine::ReadLocInfo(broken, list), ne::kNaviTrackNotOpened);
    EXPECT_TRUE(list.empty()) << "no half-read track";
    EXPECT_EQ(ne::NaviEngine::ReadLocInfo((root_ / "missing").string(), list),
              ne::kNaviTrackNotOpened);
}

// A drive recorded by the engine's own raw fix log replays as it was driven: the log's first
// line, its session's start time, is not a fix and does not stop the track.
TEST_F(NaviEngineFacadeTest, TheEnginesRawFixLogReplays) {
    ne::Logger::Init(root_.string() + "/", "dev");
    ASSERT_EQ(ne::Logger::StartLog(), 0);
    for (int i = 0; i < 3; ++i) {
        ne::Location_info_t f;
        f.x = 12950000 + 10 * i;
        f.y = 4830000;
        f.speed = 8.5;
        f.bearing = 90;
        f.accuracy = 10;
        f.time = 1700000000 + i;
        ne::Logger::NaviLog(ne::Logger::kRawFix, &f);
    }
    const std::string log = (root_ / "gps").string();
    std::vector<ne::Location_info_t> fixes;
    const int result = ne::NaviEngine::ReadLocInfo(log, fixes);
    ne::Logger::StopLog();
    ne::Logger::Init("", "");
    ASSERT_EQ(result, 0);
    ASSERT_EQ(fixes.size(), 3u);
    EXPECT_DOUBLE_EQ(fixes[2].x, 12950020);
    EXPECT_EQ(fixes[2].time, 1700000002);
    EXPECT_DOUBLE_EQ(fixes[0].bearing, 90);
}

TEST_F(NaviEngineFacadeTest, SearchTypeGoesIntoTheUserParameters) {
    rf::FakeRouteService service;
    service.setReply("route/", rf::Bytes(rf::MakeDemoTrip().trip));
    ne::DataFetcher::setUrlService(service.baseUrl());
    ne::NaviEngine e(std::make_shared<ne::ManualNaviClock>());
    auto control = std::make_unique<ne::NaviControl_t>();
    control->dataPath = root_.string() + "/";
    e.setNaviCtrl(std::move(control));
    EXPECT_EQ(e.naviCtrl()->uuid, "KEYCHAIN-ID") << "an empty device id is filled";

    e.setSearchType(0);
    e.manager().SetRouteEx(ne::_Point_t{1, 1}, 0, ne::_Point_t{2, 2}, {}, false, 0, 1, 0, false);
    EXPECT_NE(service.lastTarget().find("moblog=d:KEYCHAIN-ID,u:VISIT-ID,pd:4,st:0"),
              std::string::npos);
    e.setSearchType(-1);
    e.manager().SetRouteEx(ne::_Point_t{1, 1}, 0, ne::_Point_t{2, 2}, {}, false, 0, 1, 0, false);
    const std::string t = service.lastTarget();
    EXPECT_NE(t.find("moblog=d:KEYCHAIN-ID,u:VISIT-ID,pd:4"), std::string::npos);
    EXPECT_EQ(t.find(",st:"), std::string::npos);

    EXPECT_EQ(e.stopNavi(), 0) << "ignored until the route was fetched or the flag set";
    e.getRoute();
    EXPECT_TRUE(e.isRealStopNavi());
    EXPECT_FALSE(e.getDirectionPointsWithIndexNaviPointInRoad(0, true).has_value());
    const auto around = e.getDirectionPointsWithIndexNaviPointInRoad(1, false);
    ASSERT_TRUE(around.has_value());
    EXPECT_EQ(around->size(), 4u);
    EXPECT_EQ(e.getDirectionPointsWithIndexNaviPointInRoad(1, true)->size(), 3u);
    EXPECT_FALSE(e.getDirectionPointsWithIndexNaviPointInRoad(100000, true).has_value());
}

TEST_F(NaviEngineFacadeTest, DeviceModelsFromPlatformStrings) {
    const std::pair<const char*, ne::DeviceModel> cases[] = {
        {"iPhone2,1", ne::kDeviceIPhone2_1}, {"iPhone1,2", ne::kDeviceIPhone1_2},
        {"iPhone3,1", ne::kDeviceIPhone3},   {"iPhone4,1", ne::kDeviceIPhone4},
        {"iPhone5,2", ne::kDeviceIPhone5},   {"iPod4,1", ne::kDeviceOther},
        {"iPhone1,1", ne::kDeviceOther}};
    for (const auto& [platform, model] : cases) {
        EXPECT_EQ(ne::NaviEngine::getDeviceType(platform), model) << platform;
    }
}

TEST_F(NaviEngineFacadeTest, ClearLogsRemovesIndexFilesAndTemporaries) {
    touch("sub/a.tmp");
    touch("x/RD");
    touch("RD.Data");
    touch("sub/RD.DirPD");
    touch("aRD");
    touch("keep.txt");
    ne::NaviEngine::clearLogs();
    EXPECT_FALSE(exists("sub/a.tmp"));
    EXPECT_FALSE(exists("x/RD")) << "four characters ending in RD";
    EXPECT_FALSE(exists("RD.Data"));
    EXPECT_FALSE(exists("sub/RD.DirPD"));
    EXPECT_TRUE(exists("aRD")) << "three characters are kept";
    EXPECT_TRUE(exists("keep.txt"));
}

// A track that cannot be read (missing, a folder or a FIFO in its place, never waited on) is
// said in the host's log as a warning naming it, not on the terminal.
TEST_F(NaviEngineFacadeTest, AnUnreadableTrackIsLoggedNotPrinted) {
    static std::vector<std::pair<ne::NaviConsoleLevel, std::string>> lines;
    ne::SetNaviConsoleWriter([](ne::NaviConsoleLevel level, const std::string& line) {
        lines.emplace_back(level, line);
    });
    const std::string track = (root_ / "track.txt").string();
    for (const char* kind : {"missing", "a folder", "a FIFO"}) {
        SCOPED_TRACE(kind);
        std::filesystem::remove_all(track);
        if (kind == std::string("a folder")) std::filesystem::create_directories(track);
        if (kind == std::string("a FIFO")) {
            ASSERT_EQ(::mkfifo(track.c_str(), 0600), 0);
        }
        lines.clear();
        fixtures::FifoRelease release(track);
        testing::internal::CaptureStdout();
        std::vector<ne::Location_info_t> fixes;
        const int result = ne::NaviEngine::ReadLocInfo(track, fixes);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_FALSE(release.fired()) << "waited on the FIFO";
        EXPECT_EQ(result, ne::kNaviTrackNotOpened);
        EXPECT_TRUE(fixes.empty());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].first, ne::NaviConsoleLevel::kWarning);
        EXPECT_EQ(lines[0].second.rfind("error open file: " + track, 0), 0u) << lines[0].second;
    }
    ne::SetNaviConsoleWriter(nullptr);
}

}  // namespace
}  // namespace sessiontest
