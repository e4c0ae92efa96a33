// What a person sees and touches in zuvo, headless on the manual clock against the city's
// loopback fakes: the home page's cards and address buttons, its hint, the route screen's
// columns with one to three routes, toasts across screen changes, and the callouts of the
// route screen's map.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <typeinfo>

#include "Common/Log/WebLogger.h"
#include "Common/Model/QMMarkedPlace.h"
#include "app/Favourites/ZVFavouriteRenameView.h"
#include "app/Guidance/QMSpeedLimitCamera.h"
#include "app/Home/ZVCommonAddressDeletePromptView.h"
#include "app/Home/ZVCommonUseAddressButton.h"
#include "app/Home/ZVCompositeTrafficView.h"
#include "app/Home/ZVNewHomePageViewController.h"
#include "app/Kit/ZVAlertView.h"
#include "app/Kit/ZVInstructionManager.h"
#include "app/Kit/ZVToastView.h"
#include "app/Route/NVMAnnotationViewExtentions.h"
#include "app/Route/QMSetMyPlaceAnnotationView.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Search/ZVSearchViewController.h"
#include "app/Shell/CategoryAndSatelliteSelectView.h"
#include "app/Shell/ZuvoAppDelegate.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapengine/map/view/MapView.h"
#include "mapsdk/NVMMapPoiAnnotation.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "mapsdk/QMCalloutView.h"
#include "mapsdk/engine/NQEMapView.h"
#include "platform/net/Reachability.h"
#include "platform/ns/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Window.h"
#include "tests/tools/zuvo/Journey.h"

namespace {

using tools::test::Journey;

// The engine tells a finger's tap on its own thread once no second tap can follow, and then
// its refresh thread looks for a map label under it, which it tells too: the clock moves past
// that wait, then the loop turns until both threads are done with the tap, as a person's next
// look at the screen comes after it. Waited for before the clock reached the end of the wait,
// the tap was not yet due; waited for only until the tap was told, a label a busy machine found
// late opened its callout over the one the test had opened since.
void tapsTold(tools::ZuvoApp& app, NVMMapViewInternal& map) {
    NQEMapView* engine = map.rizozuVovView();
    mapengine::MapView* inner = engine ? engine->rizozuVovView() : nullptr;
    if (inner) {
        app.advance(inner->getGesture()->multiClickInterval / 1000.0 + 0.05);
        EXPECT_TRUE(app.waitInRealTime([inner] { return !inner->working(); }));
    }
    app.advance(0.5);
}

class Person : public Journey {
  public:
    // Launched standing in the city, past the slides and the upgrade offer, on the home page.
    void start() {
        std::string error;
        ASSERT_TRUE(launchPastTheFirstScreens(&error)) << error;
        ASSERT_TRUE(home());
    }
    static bool hintUp() {
        for (const auto& v : window().subviews())
            if (std::dynamic_pointer_cast<ZVCommonAddressDeletePromptView>(v) && !v->isHidden())
                return true;
        return false;
    }
    static ui::Window& window() { return *ui::Application::shared().keyWindow(); }
    static ZVNewHomePageViewController* home() {
        auto* root = ui::Navigator::shared().rootViewController();
        if (!root || root->viewControllers().empty()) return nullptr;
        return dynamic_cast<ZVNewHomePageViewController*>(root->viewControllers().front().get());
    }
    static ui::View* homeView(int tag) {
        return home() ? home()->view()->viewWithTag(tag) : nullptr;
    }
    // What a finger at `p` (window points) lands on.
    static ui::View* under(ui::Point p) { return window().hitTest(p); }
    static bool lands(ui::Point p, const ui::View* target) {
        for (ui::View* v = under(p); v; v = v->superview())
            if (v == target) return true;
        return false;
    }
    static ui::Point centreOf(const ui::View& v) {
        return v.convertPointTo(v.bounds().center(), &window());
    }
    static std::vector<ZVToastView*> toasts() {
        std::vector<ZVToastView*> out;
        for (const auto& v : window().subviews())
            if (auto* t = dynamic_cast<ZVToastView*>(v.get())) out.push_back(t);
        return out;
    }
    bool shot(const std::string& name) {
        std::filesystem::create_directories(out());
        return app->snapshot(out() + "/" + name + ".png");
    }
};

}  // namespace

namespace {

ZVCompositeTrafficView* card(int tag) {
    return dynamic_cast<ZVCompositeTrafficView*>(
        Person::home() ? Person::home()->view()->viewWithTag(tag) : nullptr);
}

// The card of an address button slides out where a person sees and taps it, and back behind
// its button; a drag that only starts on a button is no tap.
TEST_F(Person, AnAddressButtonsCardComesOutAndGoesBackBehindIt) {
    start();
    auto* company = homeView(ZVNewHomePageViewController::kCompanyTag);
    ASSERT_TRUE(company);
    const ui::Point button = centreOf(*company);
    app->drag(button.x, button.y, 300, button.y + 100);
    app->advance(1.5);
    auto* companyCard = card(ZVNewHomePageViewController::kFirstCardTag + 1);
    ASSERT_TRUE(companyCard);
    EXPECT_FALSE(companyCard->isOut()) << "a drag off the button is no tap";

    app->tap(button.x, button.y);
    app->advance(1.5);
    ASSERT_TRUE(companyCard->isOut());
    EXPECT_FALSE(companyCard->isHidden());
    EXPECT_TRUE(companyCard->isShowingSampleText());
    // A person sees the card and taps it where its text is.
    const ui::Rect out = companyCard->convertRectTo(companyCard->bounds(), &window());
    EXPECT_TRUE(lands({out.x + out.width * 0.7, out.midY()}, companyCard));
    ASSERT_TRUE(shot("card-out"));

    app->tap(button.x, button.y);
    app->advance(1.5);
    EXPECT_FALSE(companyCard->isOut());
    EXPECT_TRUE(lands(button, company)) << "the button is above its card again";
    ASSERT_TRUE(shot("card-in"));
}

}  // namespace

namespace {

// The go-to button's typed search: `place` typed and its first suggestion picked.
void searchFromHome(tools::ZuvoApp& app, const std::string& place) {
    // As a script's waits do: the clock moves on and the loopback services get time to answer.
    const auto wait = [&](double seconds) {
        app.advance(seconds);
        app.giveRealTime(seconds);
    };
    app.tap(157, 160);
    wait(2);
    app.type(place);
    wait(1);
    app.tap(160, 132);
    wait(4);
}

void backHome(tools::ZuvoApp& app) {
    ui::Navigator::shared().rootViewController()->popToRootViewController(false);
    app.advance(1);
}

ui::Rect inWindow(const ui::View& v) {
    return v.convertRectTo(v.bounds(), ui::Application::shared().keyWindow());
}

// With routes shown the screen lies under the translucent bar from the top of the screen, so
// its columns stand where they are meant to, and the zoom-out button clears the route panel
// whether one, two or three routes are offered.
TEST_F(Person, TheRouteScreensColumnsClearItsPanelWithOneTwoOrThreeRoutes) {
    start();
    struct Case {
        const char* place;
        size_t routes;
    };
    // Two routes take the panel's height of three.
    for (const Case c : {Case{"人民公园", 1}, Case{"滨江站", 3}}) {
        SCOPED_TRACE(c.place);
        searchFromHome(*app, c.place);
        auto* route = tools::test::routeScreenWithARoute();
        ASSERT_NE(route, nullptr);
        ASSERT_TRUE(ns::RunLoop::main().runUntil(
            [&] { return route->routesSummaryArray().size() == c.routes; }, 20));
        // A tap on the map brings the columns in.
        app->tap(250, 180);
        tapsTold(*app, *route->mapView());
        app->advance(0.5);
        ASSERT_TRUE(shot(std::string("routes-") + std::to_string(c.routes)));
        EXPECT_TRUE(route->navigationController()->navigationBar().isTranslucent());
        EXPECT_EQ(inWindow(*route->view()).y, 0);
        EXPECT_EQ(inWindow(*route->comprehensiveControl()).y, 104);
        EXPECT_EQ(inWindow(*route->scaleControl()).y, 230);
        auto& zoomOut = *route->scaleControl()->controls().at(1);
        const ui::Point at = centreOf(zoomOut);
        const auto* landed = under(at);
        ASSERT_TRUE(lands(at, &zoomOut)) << "under " << (landed ? typeid(*landed).name() : "none");
        const int level = route->mapView()->level();
        app->tap(at.x, at.y);
        app->advance(1.5);
        EXPECT_EQ(route->mapView()->level(), level - 1);
        backHome(*app);
        EXPECT_FALSE(ui::Navigator::shared().rootViewController()->navigationBar().isTranslucent());
    }
}

}  // namespace

namespace {

std::string toastText() {
    for (const auto& v : ui::Application::shared().keyWindow()->subviews())
        if (auto* t = dynamic_cast<ZVToastView*>(v.get())) return t->label().text();
    return {};
}

// The home set from the home button's hint card: the search input and the picking screen close
// together when the pin is confirmed, and the toast that says so stays up its whole time.
TEST_F(Person, TheHomeSetFromItsHintIsToldOnTheHomePageForTheToastsWholeTime) {
    start();
    const auto wait = [&](double seconds) {
        app->advance(seconds);
        app->giveRealTime(seconds);
    };
    // No home yet: the page put its hint card out at launch.
    auto* hint = card(ZVNewHomePageViewController::kFirstCardTag);
    ASSERT_TRUE(hint && hint->isOut() && hint->isShowingSampleText());
    const ui::Rect out = hint->convertRectTo(hint->bounds(), &window());
    app->tap(out.x + out.width * 0.6, out.midY());
    wait(2);
    app->type("人民公园");
    wait(1);
    app->tap(160, 132);
    wait(4);
    auto* picking =
        dynamic_cast<ZVRouteViewController*>(ui::Navigator::shared().topViewController());
    ASSERT_TRUE(picking);
    ASSERT_EQ(picking->mapNavType(), ZVRouteViewController::kModePickHome);
    ASSERT_FALSE(picking->addFavoritePois().empty());
    auto map = picking->mapView();
    auto pin = picking->addFavoritePois().front();
    map->selectAnnotation(pin, false);
    app->advance(1);
    auto pinView = map->viewForAnnotation(pin);
    ASSERT_TRUE(pinView && pinView->calloutView());
    ASSERT_TRUE(shot("pick-home"));
    const ui::Point body = centreOf(*pinView->calloutView());
    app->tap(body.x, body.y);
    app->advance(0.5);
    EXPECT_EQ(ui::Navigator::shared().topViewController(), home());
    EXPECT_EQ(toastText(), "家的位置添加成功");
    app->advance(2);
    EXPECT_EQ(toastText(), "家的位置添加成功") << "still up after the screens closed";
    ASSERT_TRUE(shot("home-set"));
    app->advance(3);
    EXPECT_EQ(toastText(), "");
}

}  // namespace

namespace {

bool logged(int event) {
    const auto events = WebLogger::sharedInstance().events();
    return std::find(events.begin(), events.end(), event) != events.end();
}

// On the route screen a map label tapped on the map and the user's own position show their
// callouts, whose accessories answer a finger beyond their pictures, whose stars ask for a name
// first; a speed camera is drawn by its own view.
TEST_F(Person, TheRouteScreensMapLabelsAndPositionOpenCalloutsWhoseStarsAskForAName) {
    start();
    searchFromHome(*app, "滨江站");
    auto* route = tools::test::routeScreenWithARoute();
    ASSERT_NE(route, nullptr);
    app->advance(2);
    auto map = route->mapView();
    ASSERT_TRUE(map);

    // A label the engine reports tapped, as it reports it to the application: after a finger
    // on this screen's map (a report with none since the screen took the map is another's),
    // and after the engine is done with that finger's tap: told once the wait for a second tap
    // is over, and the label under it looked for (none there, or its callout would follow).
    if (NQEMapView* engine = map->rizozuVovView()) {
        engine->onTouch(0, 1, 160, 200);
        engine->onTouch(2, 1, 160, 200);
        app->advance(1);
        mapengine::MapView* inner = engine->rizozuVovView();
        ASSERT_TRUE(inner);
        ASSERT_TRUE(app->waitInRealTime([inner] { return !inner->working(); }));
    }
    app->advance(1);
    const NVMMapPoint centre = map->centerCoordinate();
    NVMMapPoiAnnotation tapped(NVMCoordinateForMapPoint(centre), "江边小馆");
    tapped.UUID = "poi-1";
    app->delegate()->mapViewDidTapOnPoi(*map, tapped);
    std::shared_ptr<NVMAnnotation> label;
    for (const auto& a : map->annotations())
        if (auto p = std::dynamic_pointer_cast<NVMMapPoiAnnotation>(a); p && p->UUID == "poi-1")
            label = a;
    ASSERT_TRUE(label);
    map->selectAnnotation(label, false);
    app->advance(1);
    auto labelView = map->viewForAnnotation(label);
    ASSERT_TRUE(labelView);
    EXPECT_EQ(labelView->reuseIdentifier(), "mappoicallout");
    auto* callout = labelView->calloutView();
    ASSERT_TRUE(callout);
    EXPECT_EQ(callout->leftAccessoryViewTappableFrame, (ui::Rect{-15, -7.5, 63.5, 74}));
    ASSERT_TRUE(callout->leftAccessoryView());
    ASSERT_TRUE(shot("label-callout"));
    const ui::Point star = centreOf(*callout->leftAccessoryView());
    app->tap(star.x, star.y);
    app->advance(1);
    ASSERT_TRUE(route->renameView());
    EXPECT_EQ(route->renameView()->caption(), "地点命名");
    EXPECT_EQ(route->renameView()->favourite()->caption, "江边小馆");
    ASSERT_TRUE(shot("label-naming"));
    route->renameView()->cancel();
    app->advance(1);

    // The user's own position.
    ASSERT_TRUE(map->userLocation());
    map->selectAnnotation(map->userLocation(), false);
    app->advance(1);
    EXPECT_TRUE(logged(301));
    bool positionLogged = false;
    for (const auto& e : WebLogger::sharedInstance().logsWithEvent(301))
        positionLogged = positionLogged || e.fields["action"].asString() == "13";
    EXPECT_TRUE(positionLogged) << "selecting the position is logged with action 13";
    ASSERT_TRUE(route->userLocationPlace());
    EXPECT_EQ(route->userLocationPlace()->caption(), "我的位置");
    auto userView = map->viewForAnnotation(map->userLocation());
    ASSERT_TRUE(userView && userView->calloutView() &&
                userView->calloutView()->leftAccessoryView());
    const ui::Point userStar = centreOf(*userView->calloutView()->leftAccessoryView());
    app->tap(userStar.x, userStar.y);
    app->advance(1);
    ASSERT_TRUE(route->renameView());
    EXPECT_EQ(route->renameView()->caption(), "地点命名");
    route->renameView()->cancel();
    app->advance(1);

    // A speed camera gets its own view.
    auto camera = std::make_shared<QMSpeedLimitCameraAnnotation>();
    camera->setCoordinate(NVMCoordinateForMapPoint(centre));
    camera->limitedSpeed = 60;
    map->addAnnotation(camera);
    app->advance(0.5);
    auto cameraView = map->viewForAnnotation(camera);
    ASSERT_TRUE(cameraView);
    EXPECT_EQ(cameraView->reuseIdentifier(), "speedlimit");
}

}  // namespace

namespace {

// The hint about holding an address button points at the home page's buttons: it shows there,
// and goes with the page when another screen comes up.
TEST_F(Person, TheAddressButtonHintShowsOnTheHomePageOnly) {
    start();
    // The launch's look-up for the home card asks for the hint: the page shows it when it comes
    // back between the search input and the route screen, which then covers the page.
    searchFromHome(*app, "人民公园");
    ASSERT_NE(tools::test::routeScreenWithARoute(), nullptr);
    EXPECT_TRUE(ZuvoPreference::sharedInstance().prompted()) << "offered on the home page";
    EXPECT_FALSE(hintUp());
    ASSERT_TRUE(shot("route-screen-without-hint"));
}

}  // namespace

namespace {

// Several words for the destination: touching it in the title dims the screen under the list
// of words, and the touched word stays bright above the dimming, where it was; touching that
// copy closes the list.
TEST_F(Person, TheTouchedDestinationWordStaysBrightAboveTheDimming) {
    start();
    ui::URLAction action;
    action.path = "Zuvo://NavMap";
    action.query = {{"keywords", std::vector<std::string>{"人民公园", "明湖公园"}}};
    auto* route = dynamic_cast<ZVRouteViewController*>(ui::Navigator::shared().open(action).get());
    ASSERT_TRUE(route);
    app->advance(1);
    ZVLineLabel& word = route->titleView().endLabel();
    ASSERT_EQ(word.text(), "人民公园");
    const ui::Point at = centreOf(word);
    app->tap(at.x, at.y);
    app->advance(1);
    ui::View* host = route->navigationController()->view().get();
    auto* copy =
        dynamic_cast<ZVLineLabel*>(host->viewWithTag(ZVRouteViewController::kLabelCopyTag));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->text(), "人民公园");
    EXPECT_EQ(inWindow(*copy), inWindow(word));
    EXPECT_TRUE(lands(at, copy)) << "above the dimming";
    ASSERT_TRUE(shot("destination-words"));
    app->tap(at.x, at.y);
    app->advance(1);
    EXPECT_FALSE(host->viewWithTag(ZVRouteViewController::kLabelCopyTag));
    EXPECT_FALSE(host->viewWithTag(ZVRouteViewController::kDimmingTag));
}

}  // namespace

namespace {

ZVSearchViewController* mapSearchScreen() {
    for (const auto& vc : ui::Navigator::shared().rootViewController()->viewControllers())
        if (auto* s = dynamic_cast<ZVSearchViewController*>(vc.get())) return s;
    return nullptr;
}

}  // namespace

// The map under the home page's cover: curled away, its columns answer where a person sees
// them (the layers button opens the selector pointing at it, traffic toggles, + zooms), hide five
// seconds after the last touch, and a tap where they stood brings them back for the next tap.
TEST_F(Person, TheMapUnderTheCurledCoverAnswersItsColumnsButtons) {
    start();
    app->tap(300, 455);
    app->advance(1.5);
    auto* screen = mapSearchScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(ui::Navigator::shared().topViewController(), screen);
    auto& map = *app->delegate()->mapView();
    ui::Button& traffic = *screen->comprehensiveControl()->controls()[1];
    ui::Button& layers = *screen->comprehensiveControl()->controls()[2];
    ui::Button& zoomIn = *screen->scaleControl()->controls()[0];
    const ui::Point layersAt = centreOf(layers);
    for (ui::Button* b : {&traffic, &layers, &zoomIn})
        EXPECT_TRUE(lands(centreOf(*b), b)) << "@" << centreOf(*b).x << "," << centreOf(*b).y;

    app->tap(layersAt.x, layersAt.y);
    app->advance(1);
    EXPECT_TRUE(screen->showCategorySearchView());
    auto* selector = dynamic_cast<CategoryAndSatelliteSelectView*>(
        screen->view()->viewWithTag(ZVSearchViewController::kSelectorTag));
    ASSERT_NE(selector, nullptr);
    // Its pointer meets the layers button it came from, a finger's width inside its height.
    const ui::Point tip = selector->convertPointTo(selector->pointer().tip, nullptr);
    const ui::Rect button = layers.convertRectTo(layers.bounds(), nullptr);
    EXPECT_NEAR(tip.y, button.midY(), 4)
        << "the button spans " << button.minY() << "-" << button.maxY();
    EXPECT_GE(tip.x, button.maxX());
    // The dimmed map below the selector closes it.
    app->tap(200, 440);
    app->advance(1);
    EXPECT_FALSE(screen->showCategorySearchView());

    const bool trafficBefore = map.showsTraffic();
    const ui::Point trafficAt = centreOf(traffic);
    app->tap(trafficAt.x, trafficAt.y);
    app->advance(0.5);
    EXPECT_NE(map.showsTraffic(), trafficBefore);

    const int levelBefore = map.level();
    const ui::Point zoomAt = centreOf(zoomIn);
    app->tap(zoomAt.x, zoomAt.y);
    app->advance(1);
    EXPECT_EQ(map.level(), levelBefore + 1);

    // Five seconds after the last touch the columns have gone: a tap where the layers button
    // stood lands on the map and brings them back, and the next tap opens the selector.
    app->advance(6);
    EXPECT_TRUE(screen->comprehensiveControl()->isHidden());
    app->tap(layersAt.x, layersAt.y);
    // The map's single tap is told by its gesture thread once no second tap came, in real time
    // (bounded for a loaded machine); the columns then slide in on the application's clock.
    app->advance(1);
    const auto told = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (screen->comprehensiveControl()->isHidden() && std::chrono::steady_clock::now() < told)
        app->giveRealTime(0.1);
    app->advance(1);
    EXPECT_FALSE(screen->showCategorySearchView());
    ASSERT_FALSE(screen->comprehensiveControl()->isHidden());
    EXPECT_TRUE(lands(layersAt, &layers));
    app->tap(layersAt.x, layersAt.y);
    app->advance(1);
    EXPECT_TRUE(screen->showCategorySearchView());
}

namespace {

// The column of the map search screen drawn over `v`; empty when none is.
std::string columnOver(ZVSearchViewController& screen, const ui::View& v) {
    const ui::Rect r = v.convertRectTo(v.bounds(), nullptr);
    const std::pair<const char*, const std::shared_ptr<ZVSlideControl>*> columns[] = {
        {"zoom", &screen.scaleControl()},
        {"locate, traffic and layers", &screen.comprehensiveControl()},
        {"traffic and layers", &screen.trafficCategoryControl()},
        {"locate", &screen.locateControl()}};
    for (const auto& [name, column] : columns) {
        if (!*column || (*column)->isHidden() || !(*column)->window()) continue;
        const ui::Rect c = (*column)->convertRectTo((*column)->bounds(), nullptr);
        if (!r.intersection(c).isEmpty()) return name;
    }
    return {};
}

// The map moved as a drag would, until the position stands at `at` (window points); then, once
// the columns slid away leaving the locate button alone, a tap on the position opens its callout.
void tapThePositionMovedTo(tools::ZuvoApp& app, NVMMapViewInternal& map, ui::Point at) {
    map.setUserTrackingMode(0, false);
    const ui::Point was = map.convertCoordinateToPoint(map.userLocation()->coordinate(), nullptr);
    const ui::Point centre = map.convertMapPointToPoint(map.centerCoordinate(), nullptr);
    map.setCenterCoordinate(
        map.convertPointToMapPoint({centre.x + was.x - at.x, centre.y + was.y - at.y}, nullptr),
        true);
    app.advance(8);
    const ui::Point marker =
        map.convertCoordinateToPoint(map.userLocation()->coordinate(), nullptr);
    app.tap(marker.x, marker.y);
    tapsTold(app, map);
    app.advance(2);
}

}  // namespace

// The position's callout opened beside the locate button left alone on the map search screen:
// its star and share sign stand clear of the button, and the share sign answers the finger with
// the callout left open, the map beneath told of no tap of its own.
TEST_F(Person, APositionCalloutsButtonsStandClearOfTheLoneLocateButtonAndTakeTheirTaps) {
    start();
    app->tap(300, 455);
    app->advance(1.5);
    auto* screen = mapSearchScreen();
    ASSERT_NE(screen, nullptr);
    auto& map = *app->delegate()->mapView();
    ASSERT_TRUE(map.userLocation() && map.userLocation()->location());
    // Near the left edge, level with the locate button.
    tapThePositionMovedTo(*app, map, {30, 190});
    ASSERT_FALSE(screen->locateControl()->isHidden());
    ASSERT_TRUE(screen->comprehensiveControl()->isHidden());
    // The callout open on the position; its content is made again as its address comes in,
    // so its star and share sign are looked up afresh each time.
    const auto callout = [&]() -> QMCalloutView* {
        auto view = map.userLocationView();
        QMCalloutView* c = view ? view->calloutView() : nullptr;
        return c && c->window() ? c : nullptr;
    };
    const auto star = [&] { return callout() ? callout()->leftAccessoryView().get() : nullptr; };
    const auto share = [&] {
        return callout() ? callout()->viewWithTag(NVMAnnotationViewExtentions::kShareIconTag)
                         : nullptr;
    };
    ASSERT_TRUE(star() && share());
    EXPECT_EQ(columnOver(*screen, *star()), "") << "over the star";
    EXPECT_EQ(columnOver(*screen, *share()), "") << "over the share sign";

    // The map's single taps, as the screen logs them.
    const auto mapTaps = [] {
        size_t n = 0;
        for (const auto& e : WebLogger::sharedInstance().logsWithEvent(301))
            n += e.fields["action"].asString() == "5";
        return n;
    };
    const size_t taps = mapTaps();
    ASSERT_TRUE(share());
    const ui::Point sign = centreOf(*share());
    app->tap(sign.x, sign.y);
    tapsTold(*app, map);
    // The panel comes up once the position's address is in, over loopback.
    ASSERT_TRUE(app->waitInRealTime(
        [&] { return screen->sharePanel() && screen->sharePanel()->isOnScreen(); }, 20));
    tapsTold(*app, map);
    EXPECT_TRUE(screen->sharePanel() && screen->sharePanel()->isOnScreen());
    EXPECT_TRUE(callout()) << "the callout closed";
    EXPECT_EQ(mapTaps(), taps) << "the map took a tap meant for the callout";
}

// The same on the route screen: the map moved away from the position leaves the locate button
// alone, and the position's callout opened beside it keeps its star and share sign clear of it.
TEST_F(Person, ThePositionsCalloutBesideTheRouteScreensLoneLocateButtonStandsClearOfIt) {
    start();
    searchFromHome(*app, "滨江站");
    auto* route = tools::test::routeScreenWithARoute();
    ASSERT_NE(route, nullptr);
    auto& map = *app->delegate()->mapView();
    ASSERT_TRUE(map.userLocation() && map.userLocation()->location());
    map.setUserTrackingMode(0, false);
    app->tap(250, 180);
    tapsTold(*app, map);
    tapThePositionMovedTo(*app, map, {30, inWindow(*route->locateControl()).maxY() + 33});
    ASSERT_FALSE(route->locateControl()->isHidden());
    ASSERT_TRUE(route->comprehensiveControl()->isHidden());
    auto view = map.userLocationView();
    QMCalloutView* callout = view ? view->calloutView() : nullptr;
    ASSERT_TRUE(callout && callout->window());
    const ui::View* star = callout->leftAccessoryView().get();
    ASSERT_TRUE(star);
    const ui::Rect column = inWindow(*route->locateControl());
    EXPECT_TRUE(inWindow(*star).intersection(column).isEmpty())
        << "the locate button over the star";
}
