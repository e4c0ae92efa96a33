// Location on the manual clock: tracks played into the manager, the parsers' handling of bad
// lines, and the manager's filters, refusals and authorisation changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/loc/Feed.h"
#include "platform/loc/LocationManager.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Log.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"

namespace {

struct Recorder : loc::LocationManagerDelegate {
    std::vector<std::pair<loc::Location, double>> fixes;  // with the clock when it came
    std::vector<int> authorizations, errors;
    std::vector<double> headings;
    void didUpdateLocations(loc::LocationManager&, const std::vector<loc::Location>& l) override {
        fixes.emplace_back(l.back(), ns::Clock::now());
    }
    void didUpdateHeading(loc::LocationManager&, const loc::Heading& h) override {
        headings.push_back(h.trueHeading);
    }
    void didFail(loc::LocationManager&, const ns::Error& e) override {
        EXPECT_EQ(e.domain, loc::kErrorDomain);
        errors.push_back(int(e.code));
    }
    void didChangeAuthorization(loc::LocationManager&, int status) override {
        authorizations.push_back(status);
    }
};

class LocationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ns::ManualClock::install();
        manager_.setDelegate(recorder_);
        manager_.startUpdatingLocation();
    }
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = sandbox_.root() + "/" + name;
        std::ofstream(path) << text;
        return path;
    }

    platform::test::Sandbox sandbox_;
    std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
    loc::LocationManager manager_;
};

using PlatformEndToEnd = LocationTest;

TEST_F(PlatformEndToEnd, GpxTrackPlaysOneFixASecondAtItsClockTimes) {
    std::string gpx = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><trk><trkseg>\n";
    for (int i = 0; i < 60; ++i) {
        char point[200];
        std::snprintf(point, sizeof point,
                      "<trkpt lat=\"%.5f\" lon=\"116.39100\"><ele>44</ele>"
                      "<time>2013-06-01T00:%02d:%02dZ</time><speed>11.5</speed></trkpt>\n",
                      39.9 + i * 0.0001, i / 60, i % 60);
        gpx += point;
    }
    gpx += "</trkseg></trk></gpx>\n";
    ASSERT_TRUE(loc::Feed::shared().playFile(write("drive.gpx", gpx)));

    const double start = ns::Clock::now();
    ns::RunLoop::main().runFor(60);
    ASSERT_EQ(recorder_->fixes.size(), 60u);
    for (int i = 0; i < 60; ++i) {
        const auto& [fix, at] = recorder_->fixes[size_t(i)];
        EXPECT_NEAR(fix.latitude, 39.9 + i * 0.0001, 1e-9) << i;
        EXPECT_DOUBLE_EQ(at, start + i) << i;
        EXPECT_DOUBLE_EQ(fix.timestamp, start + i) << "stamped with the clock";
        EXPECT_EQ(fix.speed, 11.5);
        EXPECT_EQ(fix.altitude, 44);
    }
    EXPECT_FALSE(loc::Feed::shared().isPlaying());
    EXPECT_DOUBLE_EQ(loc::LocationManager::location()->latitude, 39.9 + 59 * 0.0001);

    loc::test::setAuthorizationStatus(loc::kDenied);
    loc::test::fail(loc::kErrorDenied);
    EXPECT_EQ(recorder_->authorizations, std::vector<int>{loc::kDenied});
    EXPECT_EQ(recorder_->errors, std::vector<int>{loc::kErrorDenied});
}

TEST_F(LocationTest, ParsersKeepTheFixesBeforeABadLine) {
    auto gpxPoint = [](const char* lat, const char* time) {
        return std::string("<trkpt lat=\"") + lat + "\" lon=\"116.4\"><time>" + time +
               "</time></trkpt>\n";
    };
    const std::string gpxHead = "<gpx>\n";
    const std::string csvHead = "t,lat,lon,acc,speed,course\n";
    auto line = [](double x, long t) {
        char buf[160];
        std::snprintf(
            buf, sizeof buf,
            "location:%lf,%lf accuracy:5.000000 speed:8.000000 time:%ld bearing:90.000000\n", x,
            40.0, t);
        return std::string(buf);
    };
    struct Case {
        const char* name;
        loc::Track track;
        int errorLine;
    };
    auto tracks = [](std::string text) { return loc::parseTrackLines(text, {}); };
    const Case cases[] = {
        {"gpx bad latitude",
         loc::parseGpx(gpxHead + gpxPoint("39.9", "2013-06-01T00:00:00Z") +
                       gpxPoint("39.91", "2013-06-01T00:00:01Z") +
                       gpxPoint("north", "2013-06-01T00:00:02Z")),
         4},
        {"gpx bad time",
         loc::parseGpx(gpxHead + gpxPoint("39.9", "2013-06-01T00:00:00Z") +
                       gpxPoint("39.91", "2013-06-01T00:00:01Z") + gpxPoint("39.92", "yesterday")),
         4},
        {"gpx latitude out of range",
         loc::parseGpx(gpxHead + gpxPoint("39.9", "2013-06-01T00:00:00Z") +
                       gpxPoint("39.91", "2013-06-01T00:00:01Z") +
                       gpxPoint("91", "2013-06-01T00:00:02Z")),
         4},
        {"csv short line",
         loc::parseCsv(csvHead + "0,39.9,116.4,5,10,90\n1,39.91,116.4,5,10,90\n2,39.92,116.4\n"),
         4},
        {"csv word",
         loc::parseCsv("0,39.9,116.4,5,10,90\n\n1,39.91,116.4,5,10,90\n2,x,116.4,5,10,90\n"), 4},
        {"csv time goes back",
         loc::parseCsv("5,39.9,116.4,5,10,90\n6,39.91,116.4,5,10,90\n4,39.92,116.4,5,10,90\n"), 3},
        {"fix log garbage",
         tracks(line(116.4, 100) + line(116.41, 101) + "location:garbage\n" + line(116.42, 102)),
         3},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.track.complete()) << c.name;
        EXPECT_EQ(c.track.errorLine, c.errorLine) << c.name;
        ASSERT_EQ(c.track.fixes.size(), 2u) << c.name;
        EXPECT_LT(c.track.fixes[0].timestamp, c.track.fixes[1].timestamp) << c.name;
    }

    const loc::Track csv = loc::parseCsv(csvHead + "0,39.9,116.4,5,10,90\n");
    ASSERT_TRUE(csv.complete());
    EXPECT_EQ(csv.fixes[0].horizontalAccuracy, 5);
    EXPECT_EQ(csv.fixes[0].speed, 10);
    EXPECT_EQ(csv.fixes[0].course, 90);
    // The engine logs map coordinates; the caller's conversion turns them into degrees.
    const loc::Track log = loc::parseTrackLines(line(12950000, 7), [](double x, double y) {
        return std::pair{x / 1e5, y};
    });
    ASSERT_TRUE(log.complete());
    EXPECT_DOUBLE_EQ(log.fixes[0].longitude, 129.5);
    EXPECT_EQ(log.fixes[0].course, 90);
    EXPECT_EQ(log.fixes[0].timestamp, 7);
    EXPECT_FALSE(loc::parseGpx("no xml here").complete());
}

TEST_F(LocationTest, FeedLogsTheBadLineAndPlaysWhatCameBefore) {
    ns::test::LogCapture log;
    const std::string path =
        write("drive.csv", "0,39.9,116.4,5,10,90\n2,39.91,116.4,5,10,90\n3;39.92\n");
    ASSERT_TRUE(loc::Feed::shared().playFile(path));
    EXPECT_TRUE(log.contains("drive.csv line 3"));
    ns::RunLoop::main().runFor(10);
    ASSERT_EQ(recorder_->fixes.size(), 2u);
    EXPECT_DOUBLE_EQ(recorder_->fixes[1].second - recorder_->fixes[0].second, 2);

    EXPECT_FALSE(loc::Feed::shared().playFile(write("empty.csv", "garbage\n")));
    EXPECT_FALSE(loc::Feed::shared().playFile(sandbox_.root() + "/none.gpx"));
}

TEST_F(LocationTest, ManagerFiltersAndRefusesAsSet) {
    manager_.setDistanceFilter(100);
    manager_.startUpdatingHeading();
    manager_.setHeadingFilter(10);
    loc::Location fix;
    fix.latitude = 39.9;
    fix.longitude = 116.4;
    for (double north : {0.0, 50.0, 150.0}) {
        fix.latitude = 39.9 + north / 111195.0;
        loc::test::pushLocation(fix);
    }
    for (double degrees : {355.0, 3.0, 20.0}) {
        loc::Heading h;
        h.trueHeading = degrees;
        loc::test::pushHeading(h);
    }
    EXPECT_EQ(recorder_->fixes.size(), 2u) << "50 m is inside the filter";
    EXPECT_EQ(recorder_->headings, (std::vector<double>{355, 20})) << "3 is 8 degrees from 355";

    // A manager that is stopped hears nothing; one started while denied is refused.
    manager_.stopUpdatingLocation();
    loc::test::pushLocation(fix);
    EXPECT_EQ(recorder_->fixes.size(), 2u);
    loc::test::setAuthorizationStatus(loc::kDenied);
    manager_.startUpdatingLocation();
    ns::RunLoop::main().runOnce();
    EXPECT_EQ(recorder_->errors, std::vector<int>{loc::kErrorDenied});
}

}  // namespace
