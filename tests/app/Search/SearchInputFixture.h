#pragma once

// The search input screen on the manual clock, with the sample city's search, suggestion and
// route services on loopback and the user standing in the city's middle.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Common/Log/WebLogger.h"
#include "Common/Query/CMAPIService.h"
#include "Common/Query/QMEngineRequest.h"
#include "app/Kit/ZVToastView.h"
#include "app/Route/ZVRouteSearcher.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Search/ZVPoi.h"
#include "app/Search/ZVSearchInputEnvironment.h"
#include "app/Search/ZVSearchInputViewController.h"
#include "app/Shell/ZVScreenMap.h"
#include "app/Shell/ZuvoPreference.h"
#include "naviengine/src/DataFetcher.h"
#include "platform/dispatch/Queue.h"
#include "platform/net/DownloadCache.h"
#include "platform/ns/Files.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TestActions.h"
#include "tests/app/Kit/KitFixture.h"
#include "tools/citynet/CityPlaces.h"
#include "tools/citynet/CityRouteService.h"
#include "tools/fakeapi/CityApi.h"
#include "tools/fakeapi/FakeApi.h"
#include "tools/fakes/FakeRouteService.h"
#include "tools/samplecity/SampleCity.h"

namespace searchtest {

inline constexpr const char* kAppKey = "search-test-key";

// The city and its services are built once for the whole program.
struct City {
    tools::SampleCity city;
    tools::CityNet net{city};
    tools::CityPlaces places{city, net};
    static City& shared() {
        static auto* c = new City;
        return *c;
    }
};

class SearchInputTest : public kit::testing::KitTest {
  protected:
    SearchInputTest()
        : routes_(City::shared().net, City::shared().places),
          cityApi_(City::shared().net, City::shared().places, kAppKey) {}

    void SetUp() override {
        api_.setOnChange([] { ns::RunLoop::main().wake(); });
        ASSERT_TRUE(api_.start());
        ASSERT_TRUE(api_.writeOverrideFile(ns::paths::documents()));
        cityApi_.attach(api_);
        CMAPIService::setAppID("zuvo", kAppKey);
        QMSessionDownloadCache()->clear();
        routes_.attach(service_);
        norvi::map::naviengine::DataFetcher::SetCurlCancelFlag(false);
        NAVSERVER() = service_.baseUrl();
        ZVRouteSearcher::setEnvironment({});
        ZuvoPreference::purgeSharedInstance();
        WebLogger::sharedInstance().reset();
        userPoi_ = ZVPoi::initWithPoi(ZVPoi(), 2);
        userPoi_->setName(ZVPoi::kMyPositionName);
        userPoi_->setDataID(ZVPoi::createNewDataId());
        installEnvironment();
        auto& navigator = ui::Navigator::shared();
        ZVScreenMap::registerScreens(navigator);
        navigator.open("Zuvo://search");
    }
    void TearDown() override {
        ZVSearchInputEnvironment::install({});
        EXPECT_TRUE(dispatch::test::waitIdle(30));
    }

    void installEnvironment() {
        ZVSearchInputEnvironment e;
        e.userFix = [this]() -> std::optional<ZVSearchInputEnvironment::Fix> {
            if (!hasFix_) return std::nullopt;
            return ZVSearchInputEnvironment::Fix{position_, ns::Clock::now() - fixAge_, 30};
        };
        e.userLocationSubtitle = [] { return std::optional<std::string>("人民大道"); };
        e.canLocateUserPosition = [] { return true; };
        e.locationServicesEnabled = [this] { return locationServices_; };
        e.userPoiInfo = [this] { return userPoi_; };
        e.visibleBound = [this] {
            if (visible_) return visible_;
            constexpr double x = tools::SampleCity::kOriginX, y = tools::SampleCity::kOriginY;
            return std::make_shared<Bound>(x, y, x + tools::SampleCity::kSide,
                                           y + tools::SampleCity::kSide);
        };
        e.currentCityName = [] { return std::optional<std::string>(tools::CityApi::kCityName); };
        e.queryCurrentCity = [this] { ++cityQueries_; };
        e.historyKeywords = [] { return ZuvoPreference::sharedInstance().historyKeywords(); };
        e.addKeywordToHistory = [](std::shared_ptr<ZVHistoryPlace> place) {
            ZuvoPreference::sharedInstance().addKeywordToHistory(std::move(place));
        };
        e.setPreferTypeInput = [this](bool on) {
            preferTypeInput_.push_back(on);
            ZuvoPreference::sharedInstance().setPreferTypeInput(on);
        };
        e.displayName = [] { return std::string("Zuvo"); };
        ZVSearchInputEnvironment::install(std::move(e));
    }

    std::shared_ptr<ZVSearchInputViewController> openInput(const std::string& url) {
        auto input = std::dynamic_pointer_cast<ZVSearchInputViewController>(
            ui::Navigator::shared().open(url));
        runFor(1);
        return input;
    }

    // Runs the main queue until `done` holds, the services answering on their threads.
    static bool settle(const std::function<bool()>& done) {
        for (int round = 0; round < 60 && !done(); ++round) {
            ns::RunLoop::main().runUntil(done, 2);
            if (!done() && !dispatch::test::waitIdle(30)) return false;
            ns::RunLoop::main().runOnce();
        }
        return done();
    }
    // Lets every request in flight be answered and the screen settle.
    static void drain() {
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(dispatch::test::waitIdle(30));
            KitTest::runFor(0.5);
        }
    }

    ui::ViewController* top() const { return ui::Navigator::shared().topViewController(); }
    std::shared_ptr<ZVRouteViewController> routeScreen() const {
        auto* nav = ui::Navigator::shared().rootViewController();
        for (const auto& vc : nav->viewControllers())
            if (auto r = std::dynamic_pointer_cast<ZVRouteViewController>(vc)) return r;
        return nullptr;
    }
    std::string toastText() const {
        for (const auto& v : window_->subviews())
            if (auto* t = dynamic_cast<ZVToastView*>(v.get())) return t->label().text();
        return {};
    }
    double toastSeconds() const {
        for (const auto& v : window_->subviews())
            if (auto* t = dynamic_cast<ZVToastView*>(v.get())) return t->duration();
        return 0;
    }
    std::vector<tools::FakeApi::Seen> seen(const std::string& path) const {
        return api_.seen(path);
    }
    static std::shared_ptr<ZVPoi> historyHead() {
        auto& h = ZuvoPreference::sharedInstance().historyKeywords();
        return h.empty() ? nullptr : std::dynamic_pointer_cast<ZVPoi>(h.front());
    }
    static std::shared_ptr<ZVPoi> place(const std::string& name, double x, double y) {
        auto p = std::make_shared<ZVPoi>();
        p->setName(name);
        p->setAddress(name + "的地址");
        p->setDataID("id-" + name);
        p->setCoordinate(Coord::coordWithX(x, y));
        return p;
    }

    tools::FakeApi api_;
    tools::CityRouteService routes_;
    routefixtures::FakeRouteService service_;
    tools::CityApi cityApi_;
    std::shared_ptr<ZVPoi> userPoi_;
    NVMMapPoint position_{tools::SampleCity::kOriginX + 3200, tools::SampleCity::kOriginY + 3200};
    std::shared_ptr<Bound> visible_;  // the map's visible area; the whole city when none
    bool hasFix_ = true;
    double fixAge_ = 5;
    bool locationServices_ = true;
    int cityQueries_ = 0;
    std::vector<bool> preferTypeInput_;  // what the screen wrote, in order
};

}  // namespace searchtest
