// The map browse screen in the whole application on the sample city, with the place search and
// small-point services answered from the city on loopback, on the manual clock: reaching it
// from the home page and back, the layer panel, the category and petrol searches on both sides
// of the small-point level, failures and the fading controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Common/Log/WebLogger.h"
#include "app/CityPack/NVMCityPackService.h"
#include "app/Favourites/ZVAccountCenter.h"
#include "app/Home/ZVMapViewController.h"
#include "app/Home/ZVNewHomePageViewController.h"
#include "app/Kit/ZVInstructionManager.h"
#include "app/Kit/ZVToastView.h"
#include "app/Share/ZVShareCenter.h"
#include "app/Shell/ZVScreenMap.h"
#include "app/Shell/ZuvoAppDelegate.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "platform/loc/LocationManager.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/TestActions.h"
#include "platform/ui/Window.h"
#include "tools/fakeapi/FakeApi.h"
#include "tools/zuvo/ZuvoApp.h"

namespace {

constexpr const char* kUpgradePath = "/contentservice/appversion/iphone.json";
constexpr const char* kPlaceSearchPath = "/engine/api/search/json";

class MapBrowse : public ::testing::Test {
  protected:
    MapBrowse() {
        app = std::make_unique<tools::ZuvoApp>();
        app->setPosition({tools::ZuvoPosition::kFixed, {}});
        std::string error;
        EXPECT_TRUE(app->prepare(true, &error)) << error;
        app->api().setOnChange([] { ns::RunLoop::main().wake(); });
        app->launch();
        // No newer version: its prompt would take the fingers.
        app->api().clearScripts();
        app->api().script(kUpgradePath, {200, "{}"});
        for (int page = 0; page < 3; ++page) {
            app->drag(300, 240, 20, 240);
            app->advance(1);
        }
    }
    ~MapBrowse() override {
        app.reset();
        WebLogger::sharedInstance().reset();
        ZuvoPreference::purgeSharedInstance();
        ZVScreenMap::clearScreenFactories();
        ZVInstructionManager::sharedInstance().setSlides(nullptr);
        ZVAccountCenter::sharedInstance().reset();
        ZVShareCenter::sharedInstance().reset();
        NVMCityPackService::sharedInstance().reset();
        ns::NotificationCenter::defaultCenter().reset();
    }

    static ui::ViewController* top() { return ui::Navigator::shared().topViewController(); }
    std::shared_ptr<ZVMapViewController> openMap() {
        app->open("Zuvo://map");
        app->advance(0.5);
        auto* screen = dynamic_cast<ZVMapViewController*>(top());
        return screen ? std::static_pointer_cast<ZVMapViewController>(screen->shared_from_this())
                      : nullptr;
    }
    NVMMapViewInternal& map() { return *app->delegate()->mapView(); }
    // Network answers come on the services' threads: the loop turns without moving the clock.
    static bool runUntil(const std::function<bool()>& done) {
        return ns::RunLoop::main().runUntil(done, 20);
    }
    static std::string toastText() {
        // The newest: an older one may still be fading out beneath it.
        std::string text;
        auto* window = ui::Navigator::shared().window();
        for (const auto& v : window ? window->subviews() : std::vector<std::shared_ptr<ui::View>>{})
            if (auto* t = dynamic_cast<ZVToastView*>(v.get())) text = t->label().text();
        return text;
    }
    static bool logged(int event) {
        const auto e = WebLogger::sharedInstance().events();
        return std::find(e.begin(), e.end(), event) != e.end();
    }
    static ui::Button& categoryButton(ZVMapViewController& screen, const std::string& title) {
        for (const auto& b : screen.categorySelector()->categoryButtons())
            if (b->title(ui::control::kNormal) == title) return *b;
        throw std::runtime_error("no category " + title);
    }
    static ui::Button& brandButton(ZVMapViewController& screen, const std::string& title) {
        for (const auto& b : screen.gasSelectView()->buttons())
            if (b->title(ui::control::kNormal) == title) return *b;
        throw std::runtime_error("no brand " + title);
    }
    // Opens the layer panel with the layer button and touches a category in it.
    void searchCategory(ZVMapViewController& screen, const std::string& title) {
        ASSERT_TRUE(ui::test::tap(screen.operateView()->layerButton()));
        app->advance(0.5);
        ASSERT_NE(screen.categorySelector(), nullptr);
        ASSERT_TRUE(ui::test::tap(categoryButton(screen, title)));
    }
    bool loading(ZVMapViewController& screen) {
        return screen.view()->viewWithTag(ZVMapViewController::kLoadingViewTag) != nullptr;
    }

    platform::test::Sandbox sandbox;
    std::unique_ptr<tools::ZuvoApp> app;
};

}  // namespace

TEST_F(MapBrowse, ItsURLOpensItOverTheHomePageWithItsLayoutAndTheBackArrowReturns) {
    ASSERT_NE(dynamic_cast<ZVNewHomePageViewController*>(top()), nullptr);
    auto screen = openMap();
    ASSERT_NE(screen, nullptr);
    auto* nav = screen->navigationController();
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_FALSE(nav->isNavigationBarHidden());
    EXPECT_EQ(map().superview(), screen->view().get());
    EXPECT_EQ(screen->operateView()->frame(), (ui::Rect{16, 104, 44, 159}));
    EXPECT_EQ(screen->mapScaler()->frame().x, 16);
    EXPECT_EQ(screen->mapScaler()->frame().y, 303);
    EXPECT_EQ(screen->btnHome()->frame(), (ui::Rect{8, 2, 50, 29}));
    EXPECT_TRUE(screen->gasSelectView()->isHidden());

    // Locate steps through follow and follow with heading; traffic follows its button.
    map().setUserTrackingMode(0, false);
    ASSERT_TRUE(ui::test::tap(screen->operateView()->locateButton()));
    EXPECT_EQ(map().userTrackingMode(), 1);
    ASSERT_TRUE(ui::test::tap(screen->operateView()->locateButton()));
    EXPECT_EQ(map().userTrackingMode(), 2);
    loc::test::setLocationServicesEnabled(false);
    ASSERT_TRUE(ui::test::tap(screen->operateView()->locateButton()));
    EXPECT_EQ(map().userTrackingMode(), 2);
    const auto alerts = ui::AlertView::visible();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "定位服务不可用");
    ui::AlertView::removeAll();
    loc::test::setLocationServicesEnabled(true);
    const bool traffic = map().showsTraffic();
    ASSERT_TRUE(ui::test::tap(screen->operateView()->trafficButton()));
    EXPECT_EQ(map().showsTraffic(), !traffic);

    // The camera reminder (a button of the other column type) toasts and flips the preference.
    const bool camera = ZuvoPreference::sharedInstance().showCamera();
    ui::Button cameraButton;
    cameraButton.setSelected(true);
    screen->map3OperateViewOnCammeraButton(*screen->operateView(), cameraButton);
    EXPECT_EQ(toastText(), ZVMapViewController::kCameraOn);
    EXPECT_TRUE(logged(1402));
    EXPECT_EQ(ZuvoPreference::sharedInstance().showCamera(), !camera);

    // Under the bar the bar's back arrow leaves; the screen's own shows only without the bar.
    EXPECT_TRUE(screen->btnHome()->isHidden());
    ASSERT_TRUE(ui::test::tap(*screen->navigationItem().leftBarButtonItem()->customView));
    app->advance(1);
    EXPECT_NE(dynamic_cast<ZVNewHomePageViewController*>(top()), nullptr);

    // Opened with the query keys by a screen: the whole screen, without the bar.
    ui::URLAction action;
    action.path = "Zuvo://map";
    action.query = {{ZVMapViewController::kQueryFullScreen, true},
                    {ZVMapViewController::kQueryMapState, 2}};
    auto full =
        std::dynamic_pointer_cast<ZVMapViewController>(ui::Navigator::shared().open(action));
    app->advance(0.5);
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(full->fullScreen());
    EXPECT_EQ(full->mapState(), 2);
    EXPECT_TRUE(full->navigationController()->isNavigationBarHidden());
    ASSERT_FALSE(full->btnHome()->isHidden());
    ASSERT_TRUE(ui::test::tap(*full->btnHome()));
    app->advance(1);
    EXPECT_NE(dynamic_cast<ZVNewHomePageViewController*>(top()), nullptr);
}

TEST_F(MapBrowse, TheLayerPanelSwitchesSatelliteAndTheControlsFadeAfterFiveSeconds) {
    auto screen = openMap();
    ASSERT_NE(screen, nullptr);
    ui::View& root = *screen->view();
    ASSERT_TRUE(ui::test::tap(screen->operateView()->layerButton()));
    app->advance(0.5);
    ASSERT_NE(screen->categorySelector(), nullptr);
    EXPECT_NE(root.viewWithTag(ZVMapViewController::kBackdropTag), nullptr);
    EXPECT_TRUE(logged(201));
    EXPECT_FALSE(screen->isTimerRunning());

    ASSERT_TRUE(ui::test::tap(screen->categorySelector()->satelliteButton()));
    EXPECT_EQ(map().mapType(), 2);
    ASSERT_TRUE(ui::test::tap(screen->categorySelector()->mapButton()));
    EXPECT_EQ(map().mapType(), 0);
    EXPECT_TRUE(logged(203) && logged(204));

    // The backdrop closes the panel, clears the layer button and starts the five seconds.
    // Below the panel: its centre lies close under the panel's bubble.
    const ui::Point below = root.convertPointTo({160, 360}, nullptr);
    app->tap(below.x, below.y);
    app->advance(1);
    EXPECT_EQ(root.viewWithTag(ZVMapViewController::kBackdropTag), nullptr);
    EXPECT_EQ(screen->categorySelector(), nullptr);
    EXPECT_FALSE(screen->operateView()->layerButton().isSelected());
    EXPECT_TRUE(logged(202));
    app->advance(3.8);
    EXPECT_FALSE(screen->operateView()->isHidden());
    app->advance(0.8);
    EXPECT_TRUE(screen->operateView()->isHidden());
    EXPECT_TRUE(screen->mapScaler()->isHidden());

    // A touch on the map brings them back, and they stay until the panel is used again: the
    // layer button a person reaches for ten seconds later still opens the panel.
    app->tap(200, 300);
    app->advance(0.6);
    EXPECT_FALSE(screen->operateView()->isHidden());
    EXPECT_EQ(screen->operateView()->alpha(), 1);
    EXPECT_FALSE(screen->operateView()->layerButton().isSelected());
    app->advance(10);
    EXPECT_FALSE(screen->operateView()->isHidden());
    EXPECT_FALSE(screen->mapScaler()->isHidden());
    ui::Button& layer = screen->operateView()->layerButton();
    const ui::Point at = layer.convertPointTo(layer.bounds().center(), nullptr);
    app->tap(at.x, at.y);
    app->advance(0.5);
    EXPECT_NE(screen->categorySelector(), nullptr);
    // Closed again, they fade five seconds later as before.
    app->tap(below.x, below.y);
    app->advance(5.6);
    EXPECT_TRUE(screen->operateView()->isHidden());
}

// The panel's pointer meets the layer button it came from, a finger's width inside its height.
TEST_F(MapBrowse, TheLayerPanelsPointerMeetsTheLayerButton) {
    auto screen = openMap();
    ASSERT_NE(screen, nullptr);
    ui::Button& layer = screen->operateView()->layerButton();
    ASSERT_TRUE(ui::test::tap(layer));
    app->advance(1);
    auto* panel = screen->categorySelector();
    ASSERT_NE(panel, nullptr);
    const ui::Point tip = panel->convertPointTo(panel->pointer().tip, nullptr);
    const ui::Rect button = layer.convertRectTo(layer.bounds(), nullptr);
    EXPECT_NEAR(tip.y, button.midY(), 4)
        << "the button spans " << button.minY() << "-" << button.maxY();
    EXPECT_GE(tip.x, button.maxX());
}

// Five seconds after the panel closed the controls start to fade; a person reaching for the
// layer button still drawn there opens the panel, and the controls come back whole.
TEST_F(MapBrowse, ALayerButtonStillDrawnAsItsColumnStartsToFadeTakesTheTap) {
    auto screen = openMap();
    ASSERT_NE(screen, nullptr);
    ui::View& root = *screen->view();
    ui::Button& layer = screen->operateView()->layerButton();
    const ui::Point at = layer.convertPointTo(layer.bounds().center(), nullptr);
    const ui::Point below = root.convertPointTo({160, 360}, nullptr);
    for (double into : {0.05, 0.25}) {
        SCOPED_TRACE(into);
        app->tap(at.x, at.y);
        app->advance(0.5);
        ASSERT_NE(screen->categorySelector(), nullptr);
        app->tap(below.x, below.y);
        app->advance(ZVMapViewController::kHideControlsSeconds + into);
        ASSERT_FALSE(screen->operateView()->isHidden());
        ASSERT_LT(screen->operateView()->alpha(), 0.01);  // on its way out
        ASSERT_GT(screen->operateView()->layer().presentation().opacity, 0.3);
        app->tap(at.x, at.y);
        app->advance(0.5);
        EXPECT_NE(screen->categorySelector(), nullptr);
        EXPECT_TRUE(layer.isSelected());
        app->advance(1);
        EXPECT_FALSE(screen->operateView()->isHidden());
        EXPECT_EQ(screen->operateView()->alpha(), 1);
        EXPECT_FALSE(screen->mapScaler()->isHidden());
        app->tap(below.x, below.y);
        app->advance(1);
        ASSERT_EQ(screen->categorySelector(), nullptr);
    }
}

// Level 10 is the first that shows a category as the tiles' small points; level 9 asks the
// place search. A brand switch keeps to the same rule. The city's stations are all of other
// brands.
TEST_F(MapBrowse, CategoriesAndBrandsSearchBySmallPointsFromLevelTenAndByPlacesBelow) {
    auto screen = openMap();
    ASSERT_NE(screen, nullptr);
    struct Case {
        int level;
        bool smallPoints;
    };
    for (const Case& c : {Case{10, true}, Case{9, false}}) {
        SCOPED_TRACE(c.level);
        ZuvoPreference::sharedInstance().setCategoryGasType("加油站");
        map().setLevel(c.level, false);
        app->advance(0.5);
        const size_t placeSearches = app->api().seen(kPlaceSearchPath).size();
        searchCategory(*screen, "停车场");
        EXPECT_EQ(screen->originCategory().value_or(""), "停车场");
        EXPECT_TRUE(loading(*screen));
        ASSERT_TRUE(runUntil([&] { return screen->drawnPointCount() > 0 && !loading(*screen); }));
        EXPECT_EQ(
            screen->smallPoiLoader() != nullptr && screen->smallPoiLoader()->requestCount() > 0,
            c.smallPoints);
        EXPECT_EQ(app->api().seen(kPlaceSearchPath).size() > placeSearches, !c.smallPoints);
        EXPECT_TRUE(screen->isTimerRunning());

        // The panel opens with the running category marked; touching it again ends the search.
        searchCategory(*screen, "停车场");
        EXPECT_EQ(screen->drawnPointCount(), 0u);
        EXPECT_FALSE(screen->originCategory());
        EXPECT_FALSE(loading(*screen));

        // Petrol shows the brand bar; a brand is searched the same way at the same level.
        searchCategory(*screen, "加油站");
        EXPECT_FALSE(screen->gasSelectView()->isHidden());
        ASSERT_TRUE(runUntil([&] { return !loading(*screen); }));
        const size_t before = app->api().seen(kPlaceSearchPath).size();
        ASSERT_TRUE(ui::test::tap(brandButton(*screen, "其他")));
        EXPECT_TRUE(loading(*screen));
        ASSERT_TRUE(runUntil([&] { return screen->drawnPointCount() > 0 && !loading(*screen); }));
        if (c.smallPoints) {
            EXPECT_EQ(screen->smallPoiLoader()->keyword(), "其他");
            EXPECT_EQ(app->api().seen(kPlaceSearchPath).size(), before);
        } else {
            EXPECT_NE(screen->gasSearch(), nullptr);
            const auto asked = app->api().seen(kPlaceSearchPath);
            ASSERT_GT(asked.size(), before);
            EXPECT_EQ(asked.back().param("range").rfind("bound:", 0), 0u);
        }
        searchCategory(*screen, "加油站");
        EXPECT_EQ(screen->drawnPointCount(), 0u);
        EXPECT_TRUE(screen->gasSelectView()->isHidden());
    }
}

TEST_F(MapBrowse, BelowLevelTenThePetrolCategoryAsksForTheStoredBrand) {
    auto screen = openMap();
    ASSERT_NE(screen, nullptr);
    map().setLevel(9, false);
    app->advance(0.5);
    ZuvoPreference::sharedInstance().setCategoryGasType("其他");
    searchCategory(*screen, "加油站");
    EXPECT_NE(screen->gasSearch(), nullptr);
    EXPECT_EQ(screen->poiSearcher(), nullptr);
    ASSERT_TRUE(runUntil([&] { return !loading(*screen); }));
    EXPECT_GT(screen->drawnPointCount(), 0u);
    searchCategory(*screen, "加油站");

    ZuvoPreference::sharedInstance().setCategoryGasType("中石化");
    searchCategory(*screen, "加油站");
    ASSERT_NE(screen->poiSearcher(), nullptr);
    EXPECT_EQ(screen->poiSearcher()->keyword, "中石化");
    EXPECT_TRUE(brandButton(*screen, "中石化").isSelected());
    ASSERT_TRUE(runUntil([&] { return !loading(*screen); }));
    // None of that brand in the city's view.
    EXPECT_EQ(toastText(), ZVMapViewController::kNoneInView);
    EXPECT_EQ(screen->drawnPointCount(), 0u);

    // The markers name the screen as their delegate: they leave the shared map with it.
    const auto onMap = [&]() -> size_t {
        const auto views = map().annotationViews();
        return views ? views->size() : 0;
    };
    const size_t before = onMap();
    ASSERT_TRUE(ui::test::tap(brandButton(*screen, "其他")));
    ASSERT_TRUE(runUntil([&] { return screen->drawnPointCount() > 0 && !loading(*screen); }));
    EXPECT_EQ(onMap(), before + screen->drawnPointCount());
    screen->goHome();
    app->advance(1);
    screen.reset();
    app->advance(0.5);
    EXPECT_EQ(onMap(), before);
}

TEST_F(MapBrowse, FailedSearchesHideTheLoadingBoxAndToast) {
    auto screen = openMap();
    ASSERT_NE(screen, nullptr);
    map().setLevel(9, false);
    app->advance(0.5);
    struct Case {
        tools::FakeApi::Reply reply;
        std::string toast;
        bool keepsCategory;
    };
    const std::string categoryError =
        R"({"status":"error","response":{"error":{"id":3,"msg":"无结果"},"pointinfo":)";
    const Case cases[] = {
        {{200, categoryError + R"({"iscategory":1,"countincity":0}}})"},
         ZVMapViewController::kNoneInCity,
         true},
        {{200, categoryError + R"({"iscategory":1,"countincity":12}}})"},
         ZVMapViewController::kNoneInView,
         true},
        {{200, R"({"status":"error","response":{"error":{"id":3,"msg":"服务忙"}}})"},
         "服务忙",
         false},
        {{500, "{}"}, ZVMapViewController::kUnknownError, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toast);
        ZVToastView::hideToast();
        app->api().unscript(kPlaceSearchPath);
        app->api().script(kPlaceSearchPath, c.reply);
        searchCategory(*screen, "厕所");
        ASSERT_TRUE(runUntil([&] { return !loading(*screen); }));
        EXPECT_EQ(toastText(), c.toast);
        EXPECT_EQ(screen->originCategory().has_value(), c.keepsCategory);
        EXPECT_EQ(screen->drawnPointCount(), 0u);
        EXPECT_TRUE(screen->isTimerRunning());
        if (c.keepsCategory) searchCategory(*screen, "厕所");  // clears it for the next case
        app->advance(2);                                       // the toast's time
    }
}
