// The guidance screen's parts driven through the screen: the traffic bar following the drive,
// the jam notice, the junction picture, the control columns and the two orientations.
#include <ctime>
#include <filesystem>

#include "app/Guidance/QMNavigationProgressView.h"
#include "app/Guidance/ZVRoadGuideView.h"
#include "app/Guidance/ZVTrafficBarView.h"
#include "app/Guidance/ZVTrafficNotifyView.h"
#include "app/Kit/ZVToastView.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/app/Guidance/GuidanceFixture.h"

using guidance_test::GuidanceTest;
using guidance_test::segment;
using guidance_test::toastText;

namespace {

class Screen : public GuidanceTest {
  protected:
    Screen() {
        routeInfo = std::make_shared<DriveNavigationInfo>();
        routeInfo->distance = 3500;
        nav = std::make_shared<ZVNavViewController>("Zuvo://nav", ui::URLQuery{});
        window->addSubview(nav->view());
        nav->routeInfo = routeInfo;
        nav->trafficInfo = {segment(1, 1000, 0, 10), segment(4, 500, 10, 5),
                            segment(1, 2000, 15, 8)};
        nav->updateTrafficBarColor();
    }
    ~Screen() override { ui::Application::shared().setStatusBarOrientation(1); }
    ZVNaviInfo record(int distToEnd, std::optional<std::string> garmin = std::nullopt) {
        ZVNaviInfo r;
        r.distToEnd = distToEnd;
        r.distToNaviPoint = 300;
        r.garmin = std::move(garmin);
        return r;
    }
    void jam(int level, int distance) { nav->driveTrafficGuidanceCallback(level, distance); }
    std::string picture() {
        const std::string path = ns::paths::caches() + "/junction.png";
        if (!std::filesystem::exists(path))
            std::filesystem::copy_file(ns::Bundle::main().root() + "/navi_island@2x.png", path);
        return path;
    }
    std::shared_ptr<ZVNavViewController> nav;
};

}  // namespace

TEST_F(Screen, TrafficBarRunsFollowTheRouteAndARerouteGreysTheDrivenPart) {
    EXPECT_EQ(nav->trafficStatus(), (std::vector<int>{1, 3, 1}));  // level 4 draws as jammed
    EXPECT_EQ(nav->trafficBarView()->frame(), (ui::Rect{290, 73.5, 17, 221}));
    EXPECT_NE(nav->trafficBarView()->viewWithTag(ZVNavViewController::kTrafficBarBackgroundTag),
              nullptr);
    nav->trafficInfo = {segment(0, 3500, 0, 23)};
    nav->updateTrafficBarColor();
    EXPECT_EQ(nav->trafficStatus(), (std::vector<int>{4}));  // one segment without data
    EXPECT_EQ(nav->trafficValues(), (std::vector<float>{3500}));

    // The driven part grows in steps of 1 %, the mark only towards the destination.
    routeInfo->distance = 10000;
    nav->handleNavInfo(record(10000));
    nav->handleNavInfo(record(9950));
    EXPECT_EQ(nav->trafficView()->passed(), 0.0f);
    nav->handleNavInfo(record(7000));
    EXPECT_FLOAT_EQ(nav->trafficView()->passed(), 0.3f);
    const double markY = nav->trafficPassedView()->center().y;
    EXPECT_NEAR(markY, 2 + 217 - 0.3 * 217 - 1.5, 1e-4);
    nav->updateLocationInTrafficBar(0.1f);
    EXPECT_EQ(nav->trafficPassedView()->center().y, markY);

    // A reroute 3 km into the trip onto a 7 km route: the bottom 30 % stays grey.
    routeInfo->distance = 7000;
    nav->trafficInfo = {segment(1, 7000, 0, 20)};
    nav->updateTrafficBarColorAfterYaw();
    EXPECT_FLOAT_EQ(nav->trafficView()->passed(), 0.3f);
    EXPECT_FLOAT_EQ(nav->trafficView()->offsetPercent(), 0.3f);
    EXPECT_FLOAT_EQ(nav->trafficView()->passedLength(), 3000);
}

TEST_F(Screen, JamNoticeShowsUpdatesAndGoesNearTheJam) {
    jam(2, 1200);
    EXPECT_EQ(nav->trafficNotifyView(), nullptr);
    // Each notice follows the jam the report before it found: the first report's, the first
    // segment's, shows it even beyond every jam of the route ...
    jam(4, 4000);
    EXPECT_NE(nav->trafficNotifyView(), nullptr);
    EXPECT_EQ(nav->nextJamTrafficSegmentIndex(), -1);
    // ... and the report after one whose jam no segment holds shows none.
    jam(4, 1200);
    EXPECT_EQ(nav->trafficNotifyView(), nullptr);
    EXPECT_EQ(nav->nextJamTrafficSegmentIndex(), 1);
    jam(4, 1200);
    ASSERT_NE(nav->trafficNotifyView(), nullptr);
    EXPECT_EQ(nav->nextJamTrafficSegmentIndex(), 1);
    EXPECT_EQ(nav->trafficNotifyView()->text(), "前方1.2km拥堵");
    EXPECT_EQ(nav->trafficNotifyView()->frame(), (ui::Rect{83, 400, 155, 35}));
    nav->handleNavInfo(record(3500 - 250));
    EXPECT_EQ(nav->trafficNotifyView()->text(), "前方950m拥堵");

    // A tap blinks the jam's run on the traffic bar.
    nav->clickTraffic();
    EXPECT_EQ(nav->trafficView()->trafficSegment(), 1);
    EXPECT_EQ(nav->currentTrafficSegmentIndex(), 0);

    nav->handleNavInfo(record(3500 - 1101));  // 99 m to go
    EXPECT_EQ(nav->trafficNotifyView(), nullptr);
    EXPECT_EQ(nav->trafficView()->trafficSegment(), -1);
}

TEST_F(Screen, ATapAfterTheTrafficChangedLooksTheJamUpAgain) {
    jam(4, 1200);
    ASSERT_NE(nav->trafficNotifyView(), nullptr);
    // The route's traffic changed under the notice: the jam it was shown for is gone.
    nav->trafficInfo = {segment(1, 3500, 0, 23)};
    nav->clickTraffic();
    EXPECT_EQ(nav->nextJamTrafficSegmentIndex(), -1);
    EXPECT_EQ(nav->trafficView()->trafficSegment(), -1);
}

TEST_F(Screen, JunctionPictureKindsAndTheTurnDistance) {
    nav->showRoadGuide(picture(), 0, 0, 300, "中关村东西南路辅路北口");
    runFor(0.3);
    auto panel = nav->roadGuideView();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->frame(), (ui::Rect{0, 0, 320, 240}));
    ASSERT_NE(panel->distanceBar(), nullptr);
    ASSERT_NE(panel->sign(), nullptr);
    const double sample = gfx::Font::system(20).measure(ZVRoadGuideView::kSignSample).width;
    EXPECT_DOUBLE_EQ(panel->sign()->frame().width, sample + 36);  // a longer name is cut
    EXPECT_TRUE(panel->pictureRead());
    // Later updates only move the distance.
    nav->showRoadGuide("/elsewhere.png", 0, 3, 150, "");
    EXPECT_EQ(nav->roadGuideView(), panel);
    EXPECT_FLOAT_EQ(panel->distanceBar()->progress(), 0.5f);
    EXPECT_EQ(panel->distanceBar()->blockCount(), 6);
    nav->hideRoadGuide();
    nav->hideRoadGuide();  // released once
    runFor(0.3);
    EXPECT_EQ(nav->roadGuideView(), nullptr);

    nav->showRoadGuide(picture(), 1, 2, 300, "长安街");
    ASSERT_NE(nav->roadGuideView(), nullptr);
    EXPECT_NE(nav->roadGuideView()->attribution(), nullptr);
    EXPECT_EQ(nav->roadGuideView()->sign(), nullptr);
    nav->hideRoadGuide();
    runFor(0.3);
    nav->showRoadGuide(picture(), 0, 7, 300, "长安街");  // a board: no bar
    EXPECT_EQ(nav->roadGuideView()->distanceBar(), nullptr);
    EXPECT_EQ(nav->roadGuideView()->container()->frame().x, 0);
}

TEST_F(Screen, LandscapePicturesShiftTheScreenUnlessTheyFillIt) {
    ui::Application::shared().setStatusBarOrientation(4);
    nav->changeToLandscape();
    jam(4, 1200);
    nav->showRoadGuide(picture(), 1, 1, 300, "");
    runFor(0.3);
    EXPECT_EQ(nav->view()->frame(), (ui::Rect{137, 0, 480, 300}));
    EXPECT_EQ(nav->roadGuideView()->frame(), (ui::Rect{-137, 0, 274, 300}));
    EXPECT_EQ(nav->trafficNotifyView()->showType(), ZVTrafficNotifyView::kLandscapeBesidePicture);
    EXPECT_EQ(nav->trafficNotifyView()->frame(), (ui::Rect{480 - 137 - 84, 320 - 86, 78, 48}));
    nav->hideRoadGuide();
    runFor(0.3);
    EXPECT_EQ(nav->view()->frame().x, 0);
    EXPECT_EQ(nav->trafficNotifyView()->showType(), ZVTrafficNotifyView::kLandscapeBesideExit);

    nav->showRoadGuide(picture(), 3, 2, 300, "");
    runFor(0.3);
    EXPECT_EQ(nav->view()->frame().x, 0);
    EXPECT_EQ(nav->roadGuideView()->frame(), (ui::Rect{0, 0, 480, 300}));
    EXPECT_EQ(nav->trafficNotifyView()->showType(), ZVTrafficNotifyView::kLandscapeBesideExit);
}

TEST_F(Screen, ColumnsSwapWhenTheMapIsDraggedAndTapped) {
    auto& whole = *nav->comprehensiveControl();
    auto& divide = *nav->divideControl();
    auto& locate = *nav->locateControl();
    EXPECT_EQ(whole.controls().size(), 3u);
    EXPECT_EQ(nav->scaleControl()->frame(), (ui::Rect{7, 101 + 136 + 12, 36, 90}));
    EXPECT_TRUE(locate.isHidden());
    EXPECT_TRUE(divide.isHidden());
    // Dragging while the full column shows brings no locate column.
    nav->mapWillBeginDragging();
    EXPECT_TRUE(locate.isHidden());
    nav->slideOutComprehensiveView();
    runFor(0.3);
    EXPECT_TRUE(whole.isHidden());
    nav->mapWillBeginDragging();
    EXPECT_FALSE(locate.isHidden());
    nav->mapDidEndDragging();
    EXPECT_TRUE(nav->hasCheckMapStateTimer());
    // A tap: the divide column grows under the locate column, then the full one takes over.
    nav->slideInComprehensiveView();
    EXPECT_FALSE(divide.isHidden());
    runFor(0.3);
    EXPECT_FALSE(whole.isHidden());
    EXPECT_TRUE(divide.isHidden());
    EXPECT_TRUE(locate.isHidden());
    EXPECT_TRUE(whole.slideIn());

    // The locate button never stays selected; traffic and camera toggle.
    whole.onAction(*whole.controls()[0]);
    EXPECT_FALSE(whole.controls()[0]->isSelected());
    whole.onAction(*whole.controls()[2]);
    EXPECT_TRUE(whole.controls()[2]->isSelected());
    EXPECT_TRUE(ns::UserDefaults::standard().boolean(kShowCameraKey));
    EXPECT_EQ(toastText(*nav->toastView()), "摄像头提醒已开启");
    EXPECT_FALSE(divide.controls()[1]->isSelected());  // each column keeps its own state
    // Traffic on says so only with a network.
    net::test::set(net::kReachableViaWiFi);
    whole.onAction(*whole.controls()[1]);
    EXPECT_TRUE(ns::UserDefaults::standard().boolean(kShowTrafficStateKey));
    EXPECT_EQ(toastText(*nav->toastView()), "路况已开启");
    whole.onAction(*whole.controls()[1]);
    EXPECT_FALSE(ns::UserDefaults::standard().boolean(kShowTrafficStateKey));
    EXPECT_EQ(toastText(*nav->toastView()), "路况已关闭");
}

// A column's slide closures run after the slide; they must not keep the columns (nor through
// them the screen's views) alive once the screen is gone.
TEST_F(Screen, TheColumnsGoWithTheScreenAfterTheySwapped) {
    const std::vector<std::weak_ptr<ZVSlideControl>> columns = {
        nav->comprehensiveControl(), nav->divideControl(), nav->locateControl(),
        nav->scaleControl()};
    nav->slideOutComprehensiveView();
    runFor(0.3);
    nav->mapWillBeginDragging();
    nav->slideInComprehensiveView();
    runFor(0.3);
    nav->slideOutComprehensiveView();
    runFor(0.3);
    nav->mapWillBeginDragging();
    nav->slideOutLocateView();
    runFor(0.3);
    nav->view()->removeFromSuperview();
    nav.reset();
    runFor(0.1);
    for (size_t i = 0; i < columns.size(); ++i)
        EXPECT_TRUE(columns[i].expired()) << "column " << i << " outlived its screen";
}

TEST_F(Screen, ATapOnAJunctionPictureOnlyHidesItTheNextShowsTheControls) {
    nav->hideControlButtonsView();
    runFor(0.3);
    nav->handleNavInfo(record(3000, picture()));
    ASSERT_TRUE(nav->roadGuideShowing());
    nav->mapTapped(2);  // a double tap: timers only
    EXPECT_TRUE(nav->roadGuideShowing());
    nav->mapTapped(1);
    runFor(0.3);
    EXPECT_FALSE(nav->roadGuideShowing());
    EXPECT_TRUE(nav->dragMapWhenGarmin());
    EXPECT_TRUE(nav->comprehensiveControl()->isHidden());  // no controls yet
    nav->handleNavInfo(record(2990, picture()));
    EXPECT_FALSE(nav->roadGuideShowing());
    EXPECT_TRUE(nav->comprehensiveControl()->isHidden());
    nav->mapTapped(1);
    runFor(0.3);
    EXPECT_FALSE(nav->comprehensiveControl()->isHidden());
}

TEST_F(Screen, TheMapStateCheckSlidesTheLocateColumnOutAfter20s) {
    nav->slideOutComprehensiveView();
    runFor(0.3);
    nav->mapWillBeginDragging();
    nav->mapDidEndDragging();
    runFor(19.5);
    EXPECT_FALSE(nav->locateControl()->isHidden());
    runFor(1);
    EXPECT_TRUE(nav->locateControl()->isHidden());
}

TEST(AutoZoom, LevelsNearATurn) {
    const QMIndexRange arrows{15, 2};
    struct Case {
        int fits, current, expected;
    };
    const Case cases[] = {
        {16, 14, 16}, {16, 16, -1}, {14, 13, -1}, {17, 14, -1}, {18, 14, 17}, {18, 18, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZVNavViewController::autoZoomLevel(c.fits, c.current, arrows), c.expected)
            << c.fits << " at " << c.current;
    EXPECT_EQ(ZVNavViewController::autoZoomLevel(14, 13, {14, 5}), 14);
}

TEST_F(Screen, AutomaticZoomInIsAllowedOnceUntilTheNextZoomOut) {
    nav->mapZoomIn(3);
    EXPECT_EQ(nav->zoomActionComeFromWhere(), 1);
    nav->mapDidEndZooming();
    EXPECT_EQ(nav->zoomActionComeFromWhere(), 3);
    nav->mapZoomIn(4);
    EXPECT_EQ(nav->zoomActionComeFromWhere(), 3);
    nav->mapZoomOut();
    EXPECT_EQ(nav->zoomActionComeFromWhere(), 2);
    nav->mapZoomIn(5);
    EXPECT_EQ(nav->zoomActionComeFromWhere(), 1);
}

TEST_F(Screen, OnlyTheGuidanceScreenTurnsAndEachLayoutPlacesItsParts) {
    EXPECT_EQ(nav->supportedInterfaceOrientations(), 26u);
    EXPECT_EQ(StubScreen("route").supportedInterfaceOrientations(), 2u);

    nav->navigationProgressBar();
    nav->showNavigationProgressBar();
    nav->slideControl(*nav->comprehensiveControl(), *nav->comprehensiveControl()->controls()[2]);
    ASSERT_NE(nav->toastView(), nullptr);
    ui::Application::shared().setStatusBarOrientation(4);
    nav->changeToLandscape();
    EXPECT_EQ(nav->view()->frame(), (ui::Rect{0, 0, 480, 300}));
    EXPECT_EQ(nav->trafficBarView()->frame(), (ui::Rect{444, 71, 17, 134}));
    EXPECT_EQ(nav->trafficView()->frame(), (ui::Rect{2, 2, 13, 130}));
    EXPECT_EQ(nav->progressView()->frame().width, 480);
    EXPECT_TRUE(nav->progressView()->landscape());
    EXPECT_EQ(nav->comprehensiveControl()->frame().y, 96);
    const ui::Rect toast = nav->toastView()->frame();
    EXPECT_EQ(toast.x, (480 - toast.width) / 2);
    EXPECT_EQ(toast.y, 320 - toast.height - 3);

    ui::Application::shared().setStatusBarOrientation(1);
    nav->changeToPortrait();
    EXPECT_EQ(nav->view()->frame(), (ui::Rect{0, 0, 320, 460}));
    EXPECT_EQ(nav->trafficBarView()->frame(), (ui::Rect{290, 73.5, 17, 221}));
    EXPECT_EQ(nav->comprehensiveControl()->frame().y, 101);
    EXPECT_FALSE(nav->progressView()->landscape());
    EXPECT_EQ(nav->toastView()->frame().y, 480 - 70 - toast.height);
}

// At 22:00 with three hours to go the panel names the arrival at 01:00 with no day: a day is
// named only from twelve hours ahead.
TEST_F(Screen, TheArrivalUnderTwelveHoursAheadNamesNoDay) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 12;
    t.tm_hour = 22;
    t.tm_isdst = -1;
    ns::ManualClock::set(static_cast<double>(std::mktime(&t)));
    setIsFirstNavInfo(true);
    ZVNaviInfo r = record(3000);
    r.timeToEnd = 3 * 3600 * 1000;
    nav->handleNavInfo(r);
    ASSERT_TRUE(nav->navigationProgressBar()->isArriveTime());
    EXPECT_EQ(nav->navigationProgressBar()->timeMarkup(),
              "<span class=\"textFont15\">01:00</span><span class=\"textFont15\">到达</span>");
    r.timeToEnd = 15 * 3600 * 1000;  // 13:00 tomorrow
    nav->handleNavInfo(r);
    nav->setArriveTime();
    nav->setArriveTime();
    EXPECT_NE(nav->navigationProgressBar()->timeMarkup().find("明天"), std::string::npos);
}
