#pragma once

// The favourites screen and the favourites' pins over the route screen's world: the shared map
// view, the sample city's route service on loopback, the manual clock. Favourites are written
// through the manager as the screens would.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "app/Favourites/Map/ZVFavoriteMap.h"
#include "app/Favourites/Screen/ZVFavoriteMapLooks.h"
#include "app/Favourites/Screen/ZVFavouritesViewController.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Search/ZVSearchScreens.h"
#include "platform/ns/KeyedArchive.h"
#include "tests/app/RouteScreen/RouteScreenFixture.h"

namespace favourites_test {

using route_screen_test::kFrom;
using route_screen_test::kTo;
using FavouritePtr = std::shared_ptr<ZVFavourite>;

class FavouritesTest : public route_screen_test::RouteScreenTest {
  protected:
    FavouritesTest() {
        // The map looks at the city, where the places are saved: pins are made where it looks.
        map->setCenterCoordinateLevel(kFrom.mapPoint(), 12, false);
        mapScreens();
    }

    // The screens this suite opens, and the pins on the shared map.
    void mapScreens() {
        auto& nav = ui::Navigator::shared();
        nav.map("Zuvo://favourites", [](const ui::URLMatch& m) {
            return std::make_shared<ZVFavouritesViewController>(m.url, m.query);
        });
        nav.map("Zuvo://search",
                [](const ui::URLMatch&) { return std::make_shared<ZVSearchViewController>(); });
        nav.map("Zuvo://searchInput/(initWithSearchType:)/(popWithAnimation:)/(needQueryCity:)",
                [](const ui::URLMatch& m) {
                    return std::make_shared<StubURLScreen>("input", m.url, m.query);
                });
        ZVFavoriteMapEnvironment e;
        e.mapView = [this] { return map; };
        ZVSetFavoriteMapLooks(e);
        ZVFavoriteMapEnvironment::install(std::move(e));
        ZVFavoriteMap::sharedInstance().reset();
        // The pins of the store are read away from the main thread, as at a launch.
        EXPECT_TRUE(settle([] { return !ZVFavoriteMap::sharedInstance().loading(); }));
    }
    // A new run of the application over the same files: the process state goes, the window
    // and the shared map come back.
    void restart() {
        sandbox.restart();
        NAVSERVER() = city->service.baseUrl();
        auto& nav = ui::Navigator::shared();
        nav.setWindow(window);
        nav.map("Zuvo://home",
                [](const ui::URLMatch&) { return std::make_shared<StubScreen>("home"); });
        nav.map("Zuvo://NavMap", [](const ui::URLMatch& m) {
            return std::make_shared<ZVRouteViewController>(m.url, m.query);
        });
        nav.open("Zuvo://home");
        if (nav.rootViewController())
            window->setRootViewController(nav.rootViewController()->shared_from_this());
        installEnvironment();
        mapScreens();
    }
    ~FavouritesTest() override {
        favourites.reset();
        ZVFavoriteMap::sharedInstance().removeAllFavirtes();
        ZVFavoriteMapEnvironment::install({});
    }

    static ZVFavouritesManager& manager() { return ZVFavouritesManager::sharedInstance(); }

    static FavouritePtr place(const std::string& name, const Coord& at,
                              std::optional<std::string> cloudId = std::nullopt) {
        ZVFavouritePoi p;
        p.dataId = "poi-" + name;
        p.caption = name;
        p.address = name + "路1号";
        p.longitude = at.x();
        p.latitude = at.y();
        auto f = p.favourite();
        f->cloudId = std::move(cloudId);
        EXPECT_TRUE(manager().addFavourite(*f));
        return f;
    }
    static void setMyPlace(int placeType, const std::string& name, const Coord& at) {
        auto p = std::make_shared<ZVFavouriteMyPlace>();
        p->setCaption(name);
        p->setAddress(name + "的地址");
        p->setLongitude(at.x());
        p->setLatitude(at.y());
        p->setPlaceType(placeType);
        p->setDataId((placeType == 0 ? "home-" : "work-") + name);
        if (placeType == 0)
            manager().setHome(p);
        else
            manager().setCompany(p);
    }
    static FavouritePtr savedRoute(const std::string& name) {
        ZVFavouriteNavi navi;
        navi.name = name;
        navi.driveNaviInfo = std::make_shared<DriveNavigationInfo>();
        navi.driveNaviInfo->start = "站前";
        navi.driveNaviInfo->end = name;
        navi.driveNaviInfo->routeId = "route-" + name;
        auto f = std::make_shared<ZVFavourite>();
        f->dataId = "route-" + name;
        f->caption = name;
        f->type = ZVFavourite::kDriveRoute;
        f->data = ns::KeyedArchiver::archivedData(navi);
        EXPECT_TRUE(manager().addFavourite(*f));
        return f;
    }
    static void logIn() {
        ZVAccount account;
        account.ID = "u1";
        account.token = "tok";
        ZVAccountCenter::sharedInstance().login(account);
    }

    std::shared_ptr<ZVFavouritesViewController> openFavourites() {
        favourites = std::dynamic_pointer_cast<ZVFavouritesViewController>(
            ui::Navigator::shared().open("Zuvo://favourites"));
        pump(0.5);
        return favourites;
    }
    static std::string topURL() {
        auto* top = ui::Navigator::shared().topViewController();
        auto* p = dynamic_cast<StubURLScreen*>(top);
        return p ? p->url() : std::string();
    }
    static size_t count(int event) {
        const auto e = WebLogger::sharedInstance().events();
        return static_cast<size_t>(std::count(e.begin(), e.end(), event));
    }
    ZVFavouriteTableViewCell* row(int n) {
        favourites->favouriteTableView().layoutIfNeeded();
        return dynamic_cast<ZVFavouriteTableViewCell*>(
            favourites->favouriteTableView().cellForRow({0, n}));
    }
    static const ZVFavourite* pinned(const ZVAnnotationView& pin) {
        return std::any_cast<ZVFavourite>(&pin.data);
    }

    std::shared_ptr<ZVFavouritesViewController> favourites;
};

}  // namespace favourites_test
