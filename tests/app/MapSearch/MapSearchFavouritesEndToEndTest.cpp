// The map search screen end to end on the manual clock: the sample city's place search, small
// points, reverse geocoding and route service on loopback, the shared map view, and the
// favourites store in the test's sandbox.
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "Common/Log/WebLogger.h"
#include "Common/Query/CMAPIService.h"
#include "app/Favourites/ZVAccountCenter.h"
#include "app/Favourites/ZVCollectView.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouriteRenameView.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Home/QMSmallPointAnnotationView.h"
#include "app/Home/SmallPoint.h"
#include "app/Kit/ZVKitHelpers.h"
#include "app/Kit/ZVToastView.h"
#include "app/Queries/PoiFeature.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Search/ZVPoi.h"
#include "app/Search/ZVSearchViewController.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapsdk/NVMAnnotationView.h"
#include "mapsdk/NVMMapPoiAnnotation.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMSimpleAnnotation.h"
#include "mapsdk/QMCalloutView.h"
#include "naviengine/src/DataFetcher.h"
#include "naviengine/src/facade/NaviEngine.h"
#include "platform/dispatch/Queue.h"
#include "platform/loc/LocationManager.h"
#include "platform/ns/Files.h"
#include "platform/ns/Json.h"
#include "platform/ui/BarItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TestActions.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"
#include "tests/app/Kit/KitFixture.h"
#include "tests/app/Kit/StubScreen.h"
#include "tools/citynet/CityPlaces.h"
#include "tools/citynet/CityRouteService.h"
#include "tools/fakeapi/CityApi.h"
#include "tools/fakeapi/CitySmallPoints.h"
#include "tools/fakeapi/FakeApi.h"
#include "tools/fakes/FakeRouteService.h"
#include "tools/fakes/FakeTileService.h"
#include "tools/samplecity/SampleCity.h"

namespace {

constexpr const char* kAppKey = "map-search-test-key";
constexpr const char* kSearchPath = "/engine/api/search/json";
constexpr double kX0 = tools::SampleCity::kOriginX, kY0 = tools::SampleCity::kOriginY;
const NVMMapPoint kCentre{kX0 + 3200, kY0 + 3200};
const NVMMapPoint kUser{kX0 + 900, kY0 + 700};

struct City {
    tools::SampleCity city;
    tools::CityNet net{city};
    tools::CityPlaces places{city, net};
    static City& shared() {
        static auto* c = new City;
        return *c;
    }
};

// A place search reply holding `count` parking places around the city's middle; `edit` may
// change each feature before it is added.
std::string placeReply(int count, const std::function<void(int, Json::Value&)>& edit = {}) {
    Json::Value v;
    v["status"] = "ok";
    Json::Value& data = v["response"]["data"];
    data["curpage"] = "1";
    data["pagecount"] = "1";
    data["resultcount"] = std::to_string(count);
    data["feature"] = Json::Value(Json::arrayValue);
    for (int i = 0; i < count; ++i) {
        Json::Value f;
        const double x = kCentre.x + (i % 4) * 120 - 180, y = kCentre.y + (i / 4) * 120 - 120;
        f["id"] = std::to_string(i + 1);
        f["dataid"] = "park-" + std::to_string(i);
        f["type"] = "P";
        f["caption"] = "停车场" + std::to_string(i);
        for (const char* k : {"minx", "maxx"}) f["bounds"][k] = x;
        for (const char* k : {"miny", "maxy"}) f["bounds"][k] = y;
        f["detail"]["category"] = "停车场";
        f["detail"]["address"] = "站前路" + std::to_string(i) + "号";
        if (edit) edit(i, f);
        data["feature"].append(f);
    }
    return ns::json::compact(v);
}

class MapSearchFavouritesEndToEnd : public kit::testing::KitTest {
  protected:
    MapSearchFavouritesEndToEnd()
        : routes_(City::shared().net, City::shared().places),
          cityApi_(City::shared().net, City::shared().places, kAppKey),
          points_(City::shared().places) {}

    void SetUp() override {
        ns::ManualClock::set(1797000000);
        ui::Keyboard::reset();
        api_.setOnChange([] { ns::RunLoop::main().wake(); });
        ASSERT_TRUE(api_.start());
        ASSERT_TRUE(api_.writeOverrideFile(ns::paths::documents()));
        cityApi_.attach(api_);
        CMAPIService::setAppID("zuvo", kAppKey);
        ASSERT_TRUE(tiles_.start());
        setSmallPointServiceHost(tiles_.base());
        tiles_.setSmallPoints([this](const std::string& document, const std::string& tile) {
            return emptyTiles_ ? std::string(R"(_({"fs":[]}))") : points_.answer(document, tile);
        });
        routes_.attach(service_);
        norvi::map::naviengine::DataFetcher::SetCurlCancelFlag(false);
        NAVSERVER() = service_.baseUrl();
        ZuvoPreference::purgeSharedInstance();
        WebLogger::sharedInstance().reset();
        ZVFavouritesManager::sharedInstance().reset();
        ZVAccountCenter::sharedInstance().reset();
        map_ = NVMMapViewInternal::initWithFrame({0, 0, 320, 460});
        map_->setCenterCoordinateLevel(kCentre, 8, false);
        appEngine_ = std::make_shared<norvi::map::naviengine::NaviEngine>();
        installEnvironment();
        auto& nav = ui::Navigator::shared();
        nav.map("Zuvo://home",
                [](const ui::URLMatch&) { return std::make_shared<StubScreen>("home"); });
        nav.map("Zuvo://search",
                [](const ui::URLMatch&) { return std::make_shared<ZVSearchViewController>(); });
        nav.map("Zuvo://NavMap", [](const ui::URLMatch& m) {
            return std::make_shared<ZVRouteViewController>(m.url, m.query);
        });
        nav.open("Zuvo://home");
        window_->setRootViewController(nav.rootViewController()->shared_from_this());
    }

    void TearDown() override {
        screen_.reset();
        runFor(0.5);
        EXPECT_TRUE(dispatch::test::waitIdle(60));
        ui::Navigator::shared().reset();
        ns::RunLoop::main().reset();
        ZVRouteScreenEnvironment::install({});
        ZVRouteSearcher::setEnvironment({});
        map_.reset();
        api_.stop();
        ui::Keyboard::reset();
    }

    void installEnvironment() {
        ZVRouteScreenEnvironment e;
        e.mapView = [this] { return map_; };
        e.naviEngine = [this] { return appEngine_; };
        e.setNaviEngine = [this](ZVRouteScreenEnvironment::Engine engine) {
            if (engine) appEngine_ = engine;
        };
        e.setProcessMapViewDelegate = [this](const std::shared_ptr<QMMapViewDelegate>& d) {
            processDelegate_ = d;
        };
        e.canLocateUserPosition = [] { return true; };
        e.locationServicesEnabled = [] { return true; };
        e.userFix = [this]() -> std::optional<ZVRouteScreenEnvironment::Fix> {
            return ZVRouteScreenEnvironment::Fix{kUser, ns::Clock::now() - fixAge_, 10};
        };
        e.userLocationSubtitle = [] { return std::optional<std::string>("站前路"); };
        e.displayName = [] { return std::string("Zuvo"); };
        ZVRouteScreenEnvironment::install(std::move(e));
        ZVRouteSearcherEnvironment s;
        s.naviEngine = [this] { return appEngine_; };
        s.setNaviEngine = [this](ZVRouteSearcherEnvironment::Engine engine) {
            if (engine) appEngine_ = engine;
        };
        s.isNavigation = [] { return false; };
        ZVRouteSearcher::setEnvironment(std::move(s));
    }

    std::shared_ptr<ZVSearchViewController> openSearch() {
        screen_ = std::dynamic_pointer_cast<ZVSearchViewController>(
            ui::Navigator::shared().open("Zuvo://search"));
        runFor(0.1);
        return screen_;
    }

    // Opens the category selector with the column's search button and touches a category.
    void chooseCategory(const std::string& title) {
        auto& column = *screen_->comprehensiveControl();
        screen_->slideControl(column, *column.controls()[2]);
        auto* selector = dynamic_cast<CategoryAndSatelliteSelectView*>(
            screen_->view()->viewWithTag(ZVSearchViewController::kSelectorTag));
        ASSERT_TRUE(selector);
        for (const auto& b : selector->categoryButtons())
            if (b->title(ui::control::kNormal) == title)
                return screen_->CategoryAndSatelliteSelectViewCategoryButtonTouched(*selector, *b);
        FAIL() << "no category " << title;
    }

    // The map moves as a gesture would move it: the screen hears its start and its end.
    void moveMap(const std::function<void()>& change) {
        screen_->mapViewWillBeginChangeVisibleMapRect(*map_);
        change();
        screen_->mapViewDidEndChangeVisibleMapRect(*map_);
    }
    void dragByHalfAView() {
        const NVMMapRect r = map_->visiableMapRect();
        const NVMMapPoint c = map_->centerCoordinate();
        moveMap([&] {
            map_->setCenterCoordinate({c.x + r.size.width / 2, c.y + r.size.height / 2}, false);
        });
    }

    // Runs the main loop a frame at a time, so that the map's frame driver never holds the
    // clock.
    static void runFor(double seconds) {
        const long frames = std::lround(seconds * 20);
        for (long i = 0; i < frames; ++i) {
            ns::ManualClock::advance(0.05);
            ns::RunLoop::main().runOnce();
        }
    }
    // Runs the main queue until `done`, the services answering on their threads.
    static bool settle(const std::function<bool()>& done) {
        for (int round = 0; round < 200 && !done(); ++round) {
            dispatch::test::waitIdle(30);
            runFor(0.05);
        }
        return done();
    }
    // For a route, whose request thread may wait on the main thread: frames run until `done`
    // or a minute of real time, never blocking the main thread.
    static bool runUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < end) runFor(0.05);
        return done();
    }
    // For answers that come over loopback: the loop runs without moving the clock.
    static bool waitFor(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < end) ns::RunLoop::main().runOnce();
        return done();
    }
    bool searched() {
        return waitFor([&] { return !screen_->poiSearch()->isRunning(); });
    }

    std::string toastText() const {
        for (const auto& v : window_->subviews())
            if (auto* t = dynamic_cast<ZVToastView*>(v.get())) return t->label().text();
        return {};
    }
    std::shared_ptr<ZVFavouriteRenameView> renameDialog() const {
        for (const auto& v : window_->subviews())
            if (auto r = std::dynamic_pointer_cast<ZVFavouriteRenameView>(v)) return r;
        return nullptr;
    }
    static std::shared_ptr<ZVFavourite> row(const std::string& caption) {
        for (const auto& f : ZVFavouritesManager::sharedInstance().favourites())
            if (f->caption == caption) return f;
        return nullptr;
    }
    std::shared_ptr<ZVRouteViewController> routeScreen() const {
        auto* top = ui::Navigator::shared().topViewController();
        return top ? std::dynamic_pointer_cast<ZVRouteViewController>(top->shared_from_this())
                   : nullptr;
    }
    size_t searches() const { return api_.seen(kSearchPath).size(); }

    tools::FakeApi api_;
    tools::CityRouteService routes_;
    routefixtures::FakeRouteService service_;
    tools::CityApi cityApi_;
    tools::CitySmallPoints points_;
    tools::FakeTileService tiles_{".", [](const std::string&) { return std::string(); }};
    bool emptyTiles_ = false;
    double fixAge_ = 5;
    std::shared_ptr<NVMMapViewInternal> map_;
    std::shared_ptr<norvi::map::naviengine::NaviEngine> appEngine_;
    std::weak_ptr<QMMapViewDelegate> processDelegate_;
    std::shared_ptr<ZVSearchViewController> screen_;
};

TEST_F(MapSearchFavouritesEndToEnd, ParkingGivesTenMarkersAndTheSearchFollowsTheMap) {
    ASSERT_TRUE(openSearch());
    api_.script(kSearchPath, {200, placeReply(12)});
    chooseCategory("停车场");
    ASSERT_TRUE(searched());
    const auto asked = api_.seen(kSearchPath).back();
    EXPECT_EQ(asked.param("range").rfind("bound:", 0), 0u) << asked.param("range");
    ASSERT_EQ(screen_->drawnPoints().size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(screen_->drawnPoints()[size_t(i)]->title(), "停车场" + std::to_string(i));
    EXPECT_FALSE(screen_->loadingShown());

    // Two drags within half a second search once; a drag then a zoom-out search twice.
    const size_t before = searches();
    dragByHalfAView();
    runFor(0.3);
    dragByHalfAView();
    runFor(0.3);
    EXPECT_EQ(searches(), before);
    runFor(0.3);
    ASSERT_TRUE(searched());
    EXPECT_EQ(searches(), before + 1);
    EXPECT_TRUE(screen_->moveSearch());
    dragByHalfAView();
    runFor(0.3);
    moveMap([&] { map_->setLevel(7); });
    runFor(0.25);
    ASSERT_TRUE(waitFor([&] { return searches() == before + 2; }));
    ASSERT_TRUE(searched());
    runFor(0.3);
    ASSERT_TRUE(waitFor([&] { return searches() == before + 3; }));

    // From level 9 to 10 the category turns into small points half a second later, asked
    // for the visible tiles; the markers go once the first tile's points arrive.
    moveMap([&] { map_->setCenterCoordinateLevel(kCentre, 9, false); });
    ASSERT_TRUE(searched());
    const size_t tileRequests = tiles_.smallPointRequests().size();
    moveMap([&] { map_->setLevel(10); });
    runFor(0.4);
    EXPECT_EQ(tiles_.smallPointRequests().size(), tileRequests);
    runFor(0.2);
    ASSERT_TRUE(waitFor([&] { return !screen_->smallPointDictionary().empty(); }));
    const auto visible = map_->tileMetaDatas();
    ASSERT_TRUE(visible);
    EXPECT_EQ(tiles_.smallPointRequests().size() - tileRequests, visible->size());
    EXPECT_TRUE(screen_->drawnPoints().empty());
    for (const auto& [tile, views] : screen_->smallPointDictionary())
        for (const auto& v : views) {
            EXPECT_TRUE(v->point());
            EXPECT_TRUE(v->leftCalloutAccessoryView() && v->rightCalloutAccessoryView());
        }
}

// Too few markers in view ask for a search after every move, but a viewport change that ends
// where it began (the map following a standing position, at every fix) is no move.
TEST_F(MapSearchFavouritesEndToEnd, AViewThatEndsWhereItBeganIsNotSearchedAgain) {
    ASSERT_TRUE(openSearch());
    api_.script(kSearchPath, {200, placeReply(3)});
    chooseCategory("停车场");
    ASSERT_TRUE(searched());
    const size_t before = searches();
    for (int fix = 0; fix < 3; ++fix) {
        moveMap([] {});
        runFor(1);
        ASSERT_TRUE(searched());
    }
    EXPECT_EQ(searches(), before);
    dragByHalfAView();
    runFor(1);
    EXPECT_TRUE(waitFor([&] { return searches() == before + 1; }));
}

TEST_F(MapSearchFavouritesEndToEnd, EmptyTilesAreAskedAgainOneLevelOutDownToEleven) {
    struct Case {
        int level;
        std::vector<int> asked;  // the levels whose tiles are asked for, in order
    };
    emptyTiles_ = true;
    for (const Case& c : {Case{14, {14, 13, 12, 11}}, Case{11, {11}}}) {
        SCOPED_TRACE(c.level);
        ASSERT_TRUE(openSearch());
        map_->setCenterCoordinateLevel(kCentre, c.level, false);
        // Each level's tiles carry its layer in their paths: the requests tell their levels
        // themselves, however quickly one level's batch follows the last.
        std::map<std::string, int> levelOfLayer;
        for (int level = 11; level <= c.level; ++level) {
            const auto set = map_->tileMetaDatasInMapRect(map_->visiableMapRect(), level);
            ASSERT_TRUE(set && !set->empty());
            const std::string path = set->begin()->path();
            levelOfLayer[path.substr(0, path.find('/'))] = level;
        }
        ASSERT_EQ(levelOfLayer.size(), size_t(c.level - 10)) << "one layer per level";
        const size_t before = tiles_.smallPointRequests().size();
        chooseCategory("厕所");
        ASSERT_TRUE(waitFor([&] {
            return toastText() == ZVSearchViewController::kNothingInViewText;
        })) << toastText();
        std::vector<int> levels;
        const auto requests = tiles_.smallPointRequests();
        for (size_t i = before; i < requests.size(); ++i) {
            const std::string& path = requests[i].tilePath;
            const auto it = levelOfLayer.find(path.substr(0, path.find('/')));
            ASSERT_NE(it, levelOfLayer.end()) << path;
            if (levels.empty() || levels.back() != it->second) levels.push_back(it->second);
        }
        EXPECT_EQ(levels, c.asked);
        EXPECT_EQ(map_->level(), c.level);  // nothing found: the map stays
        ui::Navigator::shared().rootViewController()->popViewController(false);
        screen_.reset();
        ZVToastView::hideToast();
    }
}

TEST_F(MapSearchFavouritesEndToEnd, AStarredMarkerIsStoredAndANamedPlaceKeepsTheNameRules) {
    ASSERT_TRUE(openSearch());
    api_.script(kSearchPath, {200, placeReply(3)});
    chooseCategory("停车场");
    ASSERT_TRUE(searched());
    ASSERT_FALSE(screen_->drawnPoints().empty());
    auto& marker = *screen_->drawnPoints().front();
    auto star = std::dynamic_pointer_cast<ZVCollectView>(marker.leftCalloutAccessoryView());
    ASSERT_TRUE(star);
    screen_->annotationViewLeftAccessoryControllTapped(marker, *star);
    auto saved = row("停车场0");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->flag, ZVFavourite::kAdded);
    EXPECT_EQ(toastText(), "收藏成功");
    EXPECT_TRUE(star->isFavored());

    struct Case {
        std::vector<std::string> typed;     // as typed, piece by piece
        std::optional<std::string> stored;  // none: refused
    };
    const std::string twenty = "一二三四五六七八九十一二三四五六七八九十";
    const Case cases[] = {
        {{twenty}, twenty},
        {{twenty, "多"}, twenty},  // the 21st unit is not taken
        {{"东门😀停车"}, "东门停车"},
        {{""}, std::nullopt},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.front());
        ZVFavouritesManager::sharedInstance().reset();
        screen_->mapViewDidDetectTapWithType(*map_, kQMMapTapTypeLongPress,
                                             {kX0 + 1000 + 100 * n++, kY0 + 1000});
        auto place = screen_->longPressCallout();
        ASSERT_TRUE(place);
        auto placeStar =
            std::dynamic_pointer_cast<ZVCollectView>(place->leftCalloutAccessoryView());
        ASSERT_TRUE(placeStar);
        screen_->annotationViewLeftAccessoryControllTapped(*place, *placeStar);
        auto dialog = renameDialog();
        ASSERT_TRUE(dialog);
        dialog->textField().setText("");
        for (const auto& piece : c.typed) dialog->textField().insertText(piece);
        dialog->ok();
        runFor(0.5);
        const auto rows = ZVFavouritesManager::sharedInstance().favourites();
        if (c.stored) {
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows.front()->caption, *c.stored);
            EXPECT_EQ(rows.front()->flag, ZVFavourite::kAdded);
        } else {
            EXPECT_TRUE(rows.empty());
            EXPECT_EQ(toastText(), ZVFavouriteRenameView::kEmptyNameText);
            dialog->cancel();
            runFor(0.5);
        }
    }
}

TEST_F(MapSearchFavouritesEndToEnd, ARouteToALongPressedPlaceWaitsForItsName) {
    ASSERT_TRUE(openSearch());
    screen_->mapViewDidDetectTapWithType(*map_, kQMMapTapTypeLongPress, {kX0 + 4000, kY0 + 4000});
    ASSERT_TRUE(screen_->needWaitForLongPressName());
    auto place = screen_->longPressCallout();
    ASSERT_TRUE(place);
    // The route is asked for before the name came: it is handed over with the name.
    screen_->annotationViewRightAccessoryControllTapped(*place, *window_);
    ASSERT_TRUE(runUntil([&] { return routeScreen() != nullptr; }));
    auto route = routeScreen();
    const auto name = std::any_cast<std::string>(route->routeParams().at(kNavMapRouteParamEndName));
    EXPECT_NE(name, "标记点");
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(std::any_cast<std::string>(route->routeParams().at(kNavMapRouteParamStartName)),
              "站前路");
    auto history = std::dynamic_pointer_cast<ZVPoi>(
        ZuvoPreference::sharedInstance().historyKeywords().front());
    ASSERT_TRUE(history);
    EXPECT_EQ(history->type(), 3);
}

TEST_F(MapSearchFavouritesEndToEnd, APlaceThatIsNeverNamedHoldsTheRouteOnlyForTheWaitsBound) {
    ASSERT_TRUE(openSearch());
    screen_->getLongPressNameCondition()->setWaitLimit(std::chrono::milliseconds(200));
    screen_->mapViewDidDetectTapWithType(*map_, kQMMapTapTypeLongPress, {kX0 + 5300, kY0 + 5200});
    auto place = screen_->longPressCallout();
    ASSERT_TRUE(place);
    place->setRetriveDelegate({});
    screen_->annotationViewRightAccessoryControllTapped(*place, *window_);
    ASSERT_TRUE(runUntil([&] { return routeScreen() != nullptr; })) << toastText();
    EXPECT_EQ(std::any_cast<std::string>(routeScreen()->routeParams().at(kNavMapRouteParamEndName)),
              "标记点");
}

TEST_F(MapSearchFavouritesEndToEnd, UnstarringThePositionToastsOnlyWhenTheRemovalSucceeded) {
    ASSERT_TRUE(openSearch());
    const NVMCoordinate at = NVMCoordinateForMapPoint(kUser);
    auto annotation = std::make_shared<NVMSimpleAnnotation>(at, "我的位置", "站前路");
    auto view = std::make_shared<NVMAnnotationView>(annotation, "user");
    auto star = std::make_shared<ZVCollectView>(ui::Rect{0, 0, 38, 50});

    struct Observer : ZVFavouritesManagerDelegate {
        void cancelCollectFavourite(const ZVFavourite&, bool) override {
            onMain.push_back(std::this_thread::get_id() == mainThread);
        }
        std::thread::id mainThread = std::this_thread::get_id();
        std::vector<bool> onMain;
    };
    auto observer = std::make_shared<Observer>();
    ZVFavouritesManager::sharedInstance().addObserver(observer);

    for (bool stored : {true, false}) {
        SCOPED_TRACE(stored);
        ZVToastView::hideToast();
        if (stored) {
            const NVMMapPoint p = NVMMapPointForCoordinate(at);
            ZVFavouritePoi poi;
            poi.dataId = "user-spot";
            poi.caption = "家门口";
            poi.longitude = p.x;
            poi.latitude = p.y;
            ASSERT_TRUE(ZVFavouritesManager::sharedInstance().addFavourite(*poi.favourite()));
        }
        star->setFavored(true, false);
        screen_->platformStarTapped(*view, *star);
        EXPECT_FALSE(star->isFavored());
        EXPECT_EQ(toastText(), "");  // nothing is said before the store answered
        ASSERT_TRUE(dispatch::test::waitIdle(30));
        runFor(0.1);
        EXPECT_EQ(toastText(), stored ? "取消收藏" : "");
    }
    EXPECT_EQ(observer->onMain, std::vector<bool>{true});
    EXPECT_TRUE(ZVFavouritesManager::sharedInstance().favourites().empty());
}

TEST_F(MapSearchFavouritesEndToEnd, AScreenThatWentIsNeverRelayedToAndLeavingIsAnnouncedOnce) {
    ASSERT_TRUE(openSearch());
    int notices = 0;
    ns::NotificationCenter::defaultCenter().addObserver(
        kZVBaseViewControllerWillDisappearNotification, nullptr, [&](const auto&) { ++notices; });
    EXPECT_EQ(processDelegate_.lock().get(), static_cast<QMMapViewDelegate*>(screen_.get()));
    screen_->onGoHomeButtonTouched();
    runFor(1);
    EXPECT_EQ(notices, 1);
    screen_.reset();
    runFor(0.5);
    EXPECT_TRUE(processDelegate_.expired());
}

TEST_F(MapSearchFavouritesEndToEnd, SearchRepliesOfTheWrongShapeDrawNoMoreThanTheyHold) {
    struct Case {
        const char* what;
        std::string body;
        size_t markers;
    };
    const Case cases[] = {
        {"features not a list", R"({"status":"ok","response":{"data":{"feature":"x"}}})", 0},
        {"fields of the wrong types",
         placeReply(4,
                    [](int i, Json::Value& f) {
                        if (i == 0) f["dataid"] = Json::Value(Json::arrayValue);
                        if (i == 1) f["caption"] = 7;
                        if (i == 2) f["bounds"] = "here";
                    }),
         2},
        {"ten thousand places", placeReply(10000), 10},
        {"one id again and again",
         placeReply(12, [](int, Json::Value& f) { f["dataid"] = "same"; }), 1},
        {"outside the world",
         placeReply(5,
                    [](int i, Json::Value& f) {
                        if (i < 4)
                            for (const char* k : {"minx", "maxx"}) f["bounds"][k] = 4.0e7 * (i + 1);
                    }),
         1},
        {"not JSON", "<html>", 0},
    };
    ASSERT_TRUE(openSearch());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        api_.unscript(kSearchPath);
        api_.script(kSearchPath, {200, c.body});
        chooseCategory("停车场");
        ASSERT_TRUE(searched());
        runFor(0.1);
        EXPECT_LE(screen_->drawnPoints().size(), c.markers);
        EXPECT_EQ(screen_->drawnPoints().size(), c.markers);
        chooseCategory("停车场");  // touched again: switched off, markers gone
        EXPECT_TRUE(screen_->drawnPoints().empty());
        EXPECT_FALSE(screen_->currentSearchCategory());
        ZVToastView::hideToast();
    }
}

}  // namespace

namespace {

class MapSearchCallouts : public MapSearchFavouritesEndToEnd {
  protected:
    // The screen hears the map as the process delegate relays it.
    std::shared_ptr<ZVSearchViewController> openOnMap() {
        if (openSearch()) map_->setDelegate(screen_);
        return screen_;
    }
    std::shared_ptr<NVMAnnotationView> tapLabel(const std::string& name, NVMMapPoint at,
                                                const std::string& uuid) {
        NVMMapPoiAnnotation label(NVMCoordinateForMapPoint(at), name);
        label.UUID = uuid;
        screen_->mapViewDidTapOnPoi(*map_, label);
        return map_->viewForAnnotation(map_->calloutShownAnnotation());
    }
    static std::shared_ptr<ZVCollectView> starOf(const NVMAnnotationView& v) {
        return std::dynamic_pointer_cast<ZVCollectView>(v.leftCalloutAccessoryView());
    }
};

TEST_F(MapSearchCallouts, ATappedLabelOpensACalloutWhoseStarNamesAndSavesThePlace) {
    ASSERT_TRUE(openOnMap());
    const NVMMapPoint at{kX0 + 2000, kY0 + 2100};
    auto view = tapLabel("人民公园", at, "label-1");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->reuseIdentifier(), "mappoicallout");
    EXPECT_TRUE(view->isSelected());
    EXPECT_TRUE(view->rightCalloutAccessoryView());
    auto star = starOf(*view);
    ASSERT_TRUE(star);
    EXPECT_FALSE(star->isFavored());

    // The star as the callout reports it: the naming dialog, then the row and a yellow star.
    view->delegate()->annotationViewLeftAccessoryControllTapped(*view, *star);
    auto dialog = renameDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->textField().text(), "人民公园");
    dialog->ok();
    runFor(1);
    auto saved = row("人民公园");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->flag, ZVFavourite::kAdded);
    EXPECT_EQ(toastText(), "收藏成功");
    EXPECT_TRUE(star->isFavored());

    // The next label at that point opens with the star lit; only one label is on the map.
    auto again = tapLabel("人民公园", at, "label-2");
    ASSERT_TRUE(again);
    EXPECT_TRUE(starOf(*again)->isFavored());
    EXPECT_EQ(screen_->tappedLabel()->UUID, "label-2");
}

TEST_F(MapSearchCallouts, EachCalloutSharesItsOwnPlaceInOnePanelAtATime) {
    ASSERT_TRUE(openOnMap());
    api_.script(kSearchPath, {200, placeReply(3)});
    chooseCategory("停车场");
    ASSERT_TRUE(searched());
    ASSERT_GE(screen_->drawnPoints().size(), 2u);
    auto& first = *screen_->drawnPoints()[0];
    auto& second = *screen_->drawnPoints()[1];

    screen_->didSelectAnnotationCallout(first);
    runFor(1);
    auto panel = screen_->sharePanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->superview(), screen_->view().get());
    EXPECT_EQ(panel->shareContent(), "停车场0，站前路0号，");
    EXPECT_FALSE(map_->dismissCalloutAfterTap);

    // The same callout again keeps its panel; another one's replaces it once it has gone down.
    screen_->didSelectAnnotationCallout(first);
    runFor(1);
    EXPECT_EQ(screen_->sharePanel(), panel);
    screen_->didSelectAnnotationCallout(second);
    runFor(1.5);
    ASSERT_TRUE(screen_->sharePanel());
    EXPECT_NE(screen_->sharePanel(), panel);
    EXPECT_EQ(panel->superview(), nullptr);
    EXPECT_EQ(screen_->sharePanel()->shareContent(), "停车场1，站前路1号，");

    // A tapped label shares its name; a tap on the map takes the panel down.
    auto label = tapLabel("站前广场", {kX0 + 2500, kY0 + 2500}, "label-3");
    ASSERT_TRUE(label);
    label->delegate()->didSelectAnnotationCallout(*label);
    runFor(1.5);
    ASSERT_TRUE(screen_->sharePanel());
    EXPECT_EQ(screen_->sharePanel()->shareContent(), "站前广场，");
    EXPECT_EQ(screen_->sharePanel()->view(), label);
    screen_->mapViewDidDetectTapWithType(*map_, kQMMapTapTypeSingle, kCentre);
    runFor(1);
    EXPECT_FALSE(screen_->sharePanel());
    EXPECT_TRUE(map_->dismissCalloutAfterTap);
}

TEST_F(MapSearchCallouts, ALabelsNavigateButtonRoutesToItWithItsNameAndId) {
    ASSERT_TRUE(openOnMap());
    auto label = tapLabel("火车站", {kX0 + 4200, kY0 + 3900}, "label-station");
    ASSERT_TRUE(label);
    label->delegate()->annotationViewRightAccessoryControllTapped(*label, *window_);
    ASSERT_TRUE(runUntil([&] { return routeScreen() != nullptr; })) << toastText();
    const auto& params = routeScreen()->routeParams();
    EXPECT_EQ(std::any_cast<std::string>(params.at(kNavMapRouteParamEndName)), "火车站");
    auto history = std::dynamic_pointer_cast<ZVPoi>(
        ZuvoPreference::sharedInstance().historyKeywords().front());
    ASSERT_TRUE(history);
    EXPECT_EQ(history->dataID(), "label-station");
    EXPECT_EQ(history->type(), 3);
}

}  // namespace

namespace {

loc::Location fixAt(NVMMapPoint p, double t) {
    const NVMCoordinate c = NVMCoordinateForMapPoint(p);
    loc::Location fix;
    fix.latitude = c.latitude;
    fix.longitude = c.longitude;
    fix.horizontalAccuracy = 10;
    fix.timestamp = t;
    return fix;
}

}  // namespace

// Whatever restarts the hiding timer while the layer panel is open (the map settling under it,
// a search's end), the columns stay until the panel closes: a tap on the dimmed map closes it,
// and the layers button opens it again at the first tap.
TEST_F(MapSearchCallouts, TheLayersButtonOpensItsPanelAfterTheMapSettledUnderIt) {
    ASSERT_TRUE(openOnMap());
    auto& column = *screen_->comprehensiveControl();
    ui::Button& layers = *column.controls()[2];
    const auto panelShown = [&] {
        auto* v = screen_->view()->viewWithTag(ZVSearchViewController::kSelectorTag);
        return v && v->window() && !v->isHidden();
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(ui::test::tap(layers));
        ASSERT_TRUE(screen_->showCategorySearchView());
        ASSERT_TRUE(panelShown());
        moveMap([] {});
        EXPECT_FALSE(screen_->hideControlViewTimer());
        runFor(10);
        EXPECT_FALSE(column.slideOut()) << "the columns hid under the open panel";
        // The dimmed map takes the tap and closes the panel.
        const ui::Point onMap{250, 420};
        window_->touch(ui::TouchPhase::kBegan, {onMap}, ns::Clock::monotonic());
        window_->touch(ui::TouchPhase::kEnded, {onMap}, ns::Clock::monotonic());
        runFor(1);
        EXPECT_FALSE(screen_->showCategorySearchView());
        EXPECT_FALSE(panelShown());
        EXPECT_FALSE(layers.isHidden());
    }
}

// The map follows the user, a fix a second moving it: the columns still hide five seconds after
// the last touch. A drag of the user's own holds them up as before.
TEST_F(MapSearchCallouts, TheColumnsHideWhileTheMapFollowsTheUser) {
    loc::test::reset();
    ASSERT_TRUE(openOnMap());
    map_->setShowsUserLocation(true);
    loc::test::pushLocation(fixAt(kUser, ns::Clock::now()));
    ASSERT_NE(map_->userLocation(), nullptr);
    map_->setUserTrackingMode(1, false);
    ASSERT_EQ(map_->userTrackingMode(), 1);
    screen_->showControlView();
    runFor(0.5);
    ASSERT_TRUE(screen_->hideControlViewTimer());
    for (int second = 1; second <= 6; ++second) {
        loc::test::pushLocation(fixAt({kUser.x + 12 * second, kUser.y}, ns::Clock::now()));
        runFor(1);
    }
    EXPECT_EQ(map_->userTrackingMode(), 1);
    EXPECT_FALSE(screen_->hideControlViewTimer()) << "each fix put the hiding off";
    EXPECT_TRUE(screen_->scaleControl()->slideOut()) << "the columns never hid";

    // The user's drag (the map stops following) stops the timer until the map settles.
    screen_->showControlView();
    map_->setUserTrackingMode(0, false);
    screen_->mapViewWillBeginChangeVisibleMapRect(*map_);
    EXPECT_FALSE(screen_->hideControlViewTimer());
    map_->setCenterCoordinate({kCentre.x + 300, kCentre.y}, false);
    screen_->mapViewDidEndChangeVisibleMapRect(*map_);
    EXPECT_TRUE(screen_->hideControlViewTimer());
    map_->setShowsUserLocation(false);
    loc::test::reset();
}

// The screen opens before the first fix, the locate button's following waiting for it: a move of
// the map's own that began while it followed nobody and ends after the fix, the map then
// following, still lets the columns hide five seconds later.
TEST_F(MapSearchCallouts, TheColumnsHideWhenTheMapTakesToFollowingDuringAMove) {
    loc::test::reset();
    ASSERT_TRUE(openOnMap());
    map_->setShowsUserLocation(true);
    screen_->startLocate();
    ASSERT_EQ(map_->userTrackingMode(), 0);
    ASSERT_TRUE(screen_->hideControlViewTimer());
    map_->setCenterCoordinate({kCentre.x + 600, kCentre.y}, true);
    ASSERT_TRUE(runUntil([&] { return !screen_->hideControlViewTimer(); }))
        << "the move never began";
    ASSERT_TRUE(map_->isAnimating());
    loc::test::pushLocation(fixAt(kUser, ns::Clock::now()));
    ASSERT_EQ(map_->userTrackingMode(), 1);
    runFor(8);
    EXPECT_TRUE(screen_->scaleControl()->slideOut()) << "the columns stayed";
    EXPECT_TRUE(screen_->comprehensiveControl()->slideOut());
    map_->setShowsUserLocation(false);
    loc::test::reset();
}

// With no position yet and the position theirs to use, the locate button turns a small grey
// spinner that takes no touch; with the position not to be used, the plain button.
TEST_F(MapSearchCallouts, TheLocateButtonSpinsWhileItWaitsForAPosition) {
    loc::test::reset();
    ASSERT_TRUE(openOnMap());
    ASSERT_EQ(map_->userLocation(), nullptr);
    screen_->configLocateButton();
    auto spinner = screen_->locateSpinner();
    ASSERT_TRUE(spinner);
    ui::Button& locate = *screen_->comprehensiveControl()->controls().front();
    EXPECT_EQ(spinner->superview(), &locate);
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_FALSE(spinner->isHidden());
    EXPECT_EQ(spinner->style(), ui::ActivityIndicatorView::Style::kGray);
    EXPECT_FALSE(spinner->isUserInteractionEnabled());
    EXPECT_EQ(locate.image(ui::control::kNormal), nullptr) << "the spinner, not over a picture";
    EXPECT_EQ(locate.image(ui::control::kHighlighted), nullptr);

    ZVRouteScreenEnvironment e = ZVRouteScreenEnvironment::current();
    e.canLocateUserPosition = [] { return false; };
    ZVRouteScreenEnvironment::install(std::move(e));
    screen_->configLocateButton();
    EXPECT_FALSE(screen_->locateSpinner());
    EXPECT_EQ(spinner->superview(), nullptr);
    EXPECT_NE(locate.image(ui::control::kNormal), nullptr);
}

// Only a screen on show waits for a position with a spinner: one borrowed under the home page's
// cover, as its map layer, hears no fixes and shows the plain button; a screen that goes while
// it waits stops its spinner, and the first fix stops the one on show. Nothing is left turning.
TEST_F(MapSearchCallouts, OnlyTheScreenOnShowSpinsForAPositionAndTheFixStopsIt) {
    loc::test::reset();
    const auto locateOf = [](ZVSearchViewController& s) -> ui::Button& {
        return *s.comprehensiveControl()->controls().front();
    };
    auto borrowed = std::make_shared<ZVSearchViewController>();
    ui::Navigator::shared().rootViewController()->topViewController()->view()->insertSubview(
        borrowed->view(), 0);
    EXPECT_FALSE(borrowed->locateSpinner());
    EXPECT_NE(locateOf(*borrowed).image(ui::control::kNormal), nullptr);

    ASSERT_TRUE(openOnMap());
    ASSERT_TRUE(screen_->locateSpinner());
    auto waited = screen_->locateSpinner();
    ui::Navigator::shared().rootViewController()->popViewController(false);
    runFor(0.5);
    EXPECT_FALSE(screen_->locateSpinner()) << "the screen went, its spinner still turning";
    EXPECT_FALSE(waited->isAnimating());

    ASSERT_TRUE(openOnMap());
    map_->setShowsUserLocation(true);
    ASSERT_TRUE(screen_->locateSpinner());
    loc::test::pushLocation(fixAt(kUser, ns::Clock::now()));
    runFor(0.5);
    EXPECT_FALSE(screen_->locateSpinner());
    EXPECT_NE(locateOf(*screen_).image(ui::control::kNormal), nullptr);
    EXPECT_FALSE(borrowed->locateSpinner());
    EXPECT_EQ(ui::Layer::runningAnimations(), 0) << "something still turns";
    map_->setShowsUserLocation(false);
    loc::test::reset();
}

// A callout's star and navigate button answer touches well beyond their own edges.
TEST_F(MapSearchCallouts, ACalloutsStarAndNavigateButtonTakeTouchesAroundThem) {
    ASSERT_TRUE(openOnMap());
    auto view = tapLabel("人民公园", {kX0 + 2000, kY0 + 2100}, "label-1");
    ASSERT_TRUE(view);
    runFor(0.5);
    QMCalloutView* callout = view->calloutView();
    ASSERT_NE(callout, nullptr);
    const double w = callout->bounds().width;
    EXPECT_EQ(callout->leftAccessoryViewTappableFrame, (ui::Rect{-15, -7.5, 63.5, 74}));
    EXPECT_EQ(callout->rightAccessoryViewTappableFrame, (ui::Rect{w - 15, -7.5, 63.5, 74}));
    // Just outside the callout's left and right edges.
    const ui::Point leftOf = view->convertPointFrom({-10, 20}, callout);
    const ui::Point rightOf = view->convertPointFrom({w + 10, 20}, callout);
    EXPECT_EQ(view->hitTest(leftOf), view->leftCalloutAccessoryView().get());
    EXPECT_EQ(view->hitTest(rightOf), view->rightCalloutAccessoryView().get());
}

namespace {

// A callout whose text changes settles to its new size over a moment; a finger that lands on it
// meanwhile is the callout's, not the map's beneath (which would close it).
TEST_F(MapSearchCallouts, ACalloutSettlingToNewTextStillTakesTouches) {
    ASSERT_TRUE(openOnMap());
    auto view = tapLabel("站前", {kX0 + 2000, kY0 + 2100}, "label-1");
    ASSERT_TRUE(view);
    runFor(1);
    QMCalloutView* callout = view->calloutView();
    ASSERT_NE(callout, nullptr);
    const double narrow = callout->bounds().width;
    auto label = std::dynamic_pointer_cast<NVMSimpleAnnotation>(view->annotation());
    ASSERT_TRUE(label);
    label->setTitle("站前广场东侧地下停车场入口");
    runFor(0.3);
    ASSERT_GT(callout->bounds().width, narrow) << "the callout did not grow";
    const ui::Point body = callout->convertPointTo(callout->bounds().center(), window_.get());
    // The body's middle, where only the bubble itself lies.
    ui::View* hit = window_->hitTest(body);
    EXPECT_EQ(hit, callout) << "a touch on the settling callout goes to "
                            << (hit ? typeid(*hit).name() : "nothing");
}

// A parking place drawn right at the car: the engine tells a tap on its marker as a tap on the
// marker and as one on the car (whose square is wide), in either order; the place's callout
// opens either way.
TEST_F(MapSearchCallouts, ATapOnAPlacesMarkerAtTheCarOpensThePlacesCalloutInEitherOrder) {
    loc::test::reset();
    ASSERT_TRUE(openOnMap());
    api_.script(kSearchPath, {200, placeReply(3)});
    chooseCategory("停车场");
    ASSERT_TRUE(searched());
    ASSERT_FALSE(screen_->drawnPoints().empty());
    const std::shared_ptr<QMAnnotationView> place = screen_->drawnPoints()[0];
    const NVMMapPoint at = *place->mapPoint();
    map_->setShowsUserLocation(true);
    loc::test::pushLocation(fixAt(at, ns::Clock::now()));
    runFor(0.5);
    ASSERT_NE(map_->userLocation(), nullptr);
    // The finger on the middle of the marker's picture.
    const ui::Point point = map_->convertMapPointToPoint(at, map_.get());
    const ui::Point finger{point.x + place->size().width / 2 - place->anchor().x,
                           point.y + place->size().height / 2 - place->anchor().y};
    const auto ground = map_->convertPointToMapPoint(finger, map_.get());
    const NQEMapPoint tapped{ground.x, ground.y};
    for (const bool markerFirst : {true, false}) {
        SCOPED_TRACE(markerFirst ? "the marker told first" : "the car told first");
        map_->dismissCallout();
        runFor(0.5);
        if (markerFirst) map_->overPoint({place}, tapped);
        map_->mapPointDidClickAt(tapped);
        if (!markerFirst) map_->overPoint({place}, tapped);
        runFor(0.5);
        EXPECT_EQ(map_->calloutShownAnnotation().get(), static_cast<NVMAnnotation*>(place.get()));
    }
    map_->dismissCallout();
    map_->setShowsUserLocation(false);
    loc::test::reset();
}

}  // namespace
