// Every control a person reaches on the main screens, a row each, tapped where it is drawn:
// what follows the tap (a request, a screen, a state) is what the screen is meant to do, and
// the screen is whole afterwards. Headless on the manual clock against the city's loopback
// services, the whole application as `zuvo` runs it.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "Common/Log/WebLogger.h"
#include "app/CityPack/NVMCityPackService.h"
#include "app/CityPack/Screen/ZVCityViewController.h"
#include "app/Favourites/Screen/ZVFavouritesViewController.h"
#include "app/Favourites/ZVAccountCenter.h"
#include "app/Favourites/ZVCollectView.h"
#include "app/Favourites/ZVFavouriteRenameView.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Favourites/ZVLoginViewController.h"
#include "app/Guidance/QMNavigationProgressView.h"
#include "app/Home/QMSmallPointAnnotationView.h"
#include "app/Home/ZVCompositeTrafficView.h"
#include "app/Home/ZVMoreViewController.h"
#include "app/Home/ZVNewHomePageViewController.h"
#include "app/Kit/ZVSlideControl.h"
#include "app/Kit/ZVSwitchButton.h"
#include "app/Kit/ZVTabBar.h"
#include "app/Kit/ZVToastView.h"
#include "app/Route/NVMAnnotationViewExtentions.h"
#include "app/Route/ZVAnnotationView.h"
#include "app/Route/ZVChargeViews.h"
#include "app/Route/ZVExpandableView.h"
#include "app/Route/ZVInfoTableViewController.h"
#include "app/Route/ZVRouteSummaryTabs.h"
#include "app/Search/ZVSearchInputViewController.h"
#include "app/Search/ZVSearchViewController.h"
#include "app/Share/ZVSharedView.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapsdk/NVMAnnotationView.h"
#include "mapsdk/QMCalloutView.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Record.h"
#include "platform/phone/Composers.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Navigator.h"
#include "tests/tools/zuvo/Hands.h"
#include "tools/citynet/CityNet.h"
#include "tools/citynet/CityPlaces.h"
#include "tools/citynet/CityRouteService.h"
#include "tools/fakeapi/FakeApi.h"
#include "tools/packserver/FakePackServer.h"
#include "tools/samplecity/SampleCity.h"

namespace {

std::string screenClass(const ui::ViewController* vc) {
    if (!vc) return "none";
    const char* mangled = typeid(*vc).name();
    int status = 0;
    char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : mangled;
    std::free(name);
    return out;
}

class Controls : public tools::test::Hands {
  public:
    // Launched as the screens-come-back table is, every toast and every screen on top noted
    // frame by frame, so that a row sees what a person would have seen after the tap.
    void begin() {
        start();
        onFrame = [this] { note(); };
    }
    // The application ended and launched again on the same home, as a person starts it again.
    void relaunch() {
        onFrame = {};
        app.reset();
        tools::forgetProcess();
        std::string error;
        ASSERT_TRUE(launchPastTheFirstScreens(&error)) << error;
        onFrame = [this] { note(); };
    }
    void note() {
        for (const auto& v : window().subviews())
            if (auto* t = dynamic_cast<ZVToastView*>(v.get()); t && !t->isHidden())
                toasts.insert(t->label().text());
        screens.insert(screenClass(ui::Navigator::shared().topViewController()));
    }
    // Forgets what was noted.
    void clearNotes() {
        toasts.clear();
        screens.clear();
        eventsBefore = WebLogger::sharedInstance().events().size();
    }
    bool toasted(const std::string& text) const { return toasts.count(text) > 0; }
    // Whether a usage event of that code was sent since the notes were cleared.
    bool logged(int event) const {
        const auto events = WebLogger::sharedInstance().events();
        return std::find(events.begin() + std::ptrdiff_t(std::min(eventsBefore, events.size())),
                         events.end(), event) != events.end();
    }
    static std::string top() { return screenClass(ui::Navigator::shared().topViewController()); }
    static size_t depth() { return nav().viewControllers().size(); }
    template <typename T>
    static T* screen() {
        for (const auto& vc : nav().viewControllers())
            if (auto* s = dynamic_cast<T*>(vc.get())) return s;
        return nullptr;
    }
    static ZVNewHomePageViewController* home() { return screen<ZVNewHomePageViewController>(); }
    static ui::View* homeView(int tag) {
        return home() ? home()->view()->viewWithTag(tag) : nullptr;
    }
    size_t seen(const std::string& path) const { return app->api().seen(path).size(); }
    size_t plans() { return app->cityRoutes().routeIds().size(); }
    // A button of a column, tapped where it is drawn.
    bool tapColumn(const std::shared_ptr<ZVSlideControl>& column, size_t i, double then = 1) {
        if (!column || column->isHidden() || i >= column->controls().size()) return false;
        return tapView(column->controls()[i].get(), then);
    }
    // Frames until `done` holds, the clock in step with real time (a reply on loopback).
    bool until(const std::function<bool()>& done, double realSeconds = 30) {
        return app->waitInRealTime(done, realSeconds);
    }

    tools::ZuvoApp& zuvo() { return *app; }

    std::set<std::string> toasts, screens;
    size_t eventsBefore = 0;
};

// The callout open on a pin the engine draws; null when none is.
QMCalloutView* calloutOf(const std::shared_ptr<QMAnnotationView>& pin) {
    if (!pin || !pin->mapView()) return nullptr;
    const auto view = pin->mapView()->viewForAnnotation(pin);
    return view ? view->calloutView() : nullptr;
}

// The share sign of the callout open on the shared map, tapped where it is drawn: the marked
// sign of a plain callout, or the picture at the top right of the text of a place's bubble;
// false when no callout is open.
// The share sign drawn in the callout open on the shared map; null when none is (or no callout
// is open).
ui::View* calloutShareSign(Controls& t) {
    const auto& map = t.zuvo().delegate()->mapView();
    const auto shown = map ? map->viewForAnnotation(map->calloutShownAnnotation()) : nullptr;
    QMCalloutView* callout = shown ? shown->calloutView() : nullptr;
    if (!callout) return nullptr;
    ui::View* sign = callout->viewWithTag(NVMAnnotationViewExtentions::kShareIconTag);
    if (auto* bubble = dynamic_cast<ZVAnnotationView*>(map->calloutShownAnnotation().get());
        !sign && bubble)
        for (ui::View* v = bubble->topAccessoryView().get(); v; v = v->superview())
            if (v == callout) sign = bubble->topAccessoryView().get();
    return sign;
}
bool tapCalloutShare(Controls& t) {
    return t.tapView(calloutShareSign(t), 1.5);
}
// The position's callout open on the shared map.
bool positionCalloutOpen(Controls& t) {
    const auto& map = t.zuvo().delegate()->mapView();
    const auto view = map ? map->userLocationView() : nullptr;
    return view && view->calloutView() && view->calloutView()->window();
}
// The star at the left of the callout open on the map, and the naming pop-up's OK when it
// asks for a name; false when there is no star.
bool starCallout(Controls& t) {
    auto* s = Controls::screen<ZVSearchViewController>();
    QMCalloutView* callout = s ? calloutOf(s->popedAnnotationView()) : nullptr;
    if (!callout || !callout->leftAccessoryView()) return false;
    t.tapView(callout->leftAccessoryView().get());
    if (auto* ok = t.titled("确 定")) t.tapView(ok, 2);
    return true;
}
// The place share panel a callout's share brought up, on the screen.
bool sharePanelUp(const ui::View& v = Controls::window()) {
    if (v.isHidden()) return false;
    if (dynamic_cast<const ZVSharedView*>(&v)) return true;
    for (const auto& s : v.subviews())
        if (sharePanelUp(*s)) return true;
    return false;
}

// What did not follow; empty when all did.
using Check = std::string;

struct Row {
    const char* name;
    // From the home page alone to the screen of the control; false when it is not reached.
    std::function<bool(Controls&)> reach;
    // The control tapped and what follows it checked.
    std::function<Check(Controls&)> tap;
    // The row fails for a fault being mended beside this table: written as it should pass,
    // skipped until the mend is in.
    bool pending = false;
};

// Collects what did not follow.
struct Expect {
    std::string out;
    Expect& that(bool ok, const std::string& what) {
        if (!ok) out += (out.empty() ? "" : "; ") + what;
        return *this;
    }
    operator Check() const { return out; }
};

// ---- the ways to the screens ----

bool onHome(Controls&) {
    return true;
}
bool onRouteScreen(Controls& t) {
    return t.routeScreen();
}
// The route screen with its details panel pulled up over the bar.
bool onRouteScreenPulledUp(Controls& t) {
    if (!t.routeScreen()) return false;
    t.drag(160, 440, 160, 60);
    return true;
}
// Guidance on the route screen's first route, its controls brought up by a tap on the map.
bool onGuidance(Controls& t) {
    if (!t.routeScreen() || !t.startGuidance()) return false;
    // The first tap closes the callout of the position guidance starts with. The map's single
    // tap is told once no second tap came, in real time; the columns then slide in on the
    // application's clock. Where an earlier zoom put a pin under the finger, a tap elsewhere.
    t.tap(160, 300, 6);
    auto* g = t.guidance();
    const auto& map = t.zuvo().delegate()->mapView();
    const auto calloutOpen = [&] { return map && map->calloutShownAnnotation() != nullptr; };
    for (const ui::Point at : {ui::Point{160, 300}, ui::Point{250, 170}, ui::Point{80, 220}}) {
        if (!g) return false;
        t.tap(at.x, at.y, 0.2);
        // A pin under the finger opens its callout instead: that is known once it opens.
        t.until([&] { return !g->exitButton()->isHidden() || calloutOpen(); }, 5);
        if (!g->exitButton()->isHidden()) break;
        t.wait(6);
    }
    const bool shown = g && t.until([&] {
        return !g->exitButton()->isHidden() && !g->comprehensiveControl()->isHidden();
    });
    t.wait(0.5);
    return shown;
}
// The map search screen, the turned-up corner pulled all the way, its columns in.
bool onMapSearch(Controls& t) {
    t.drag(300, 440, 40, 60, 2);
    return Controls::screen<ZVSearchViewController>() != nullptr;
}
// The parking places of the layers panel on the map search screen.
bool onParking(Controls& t) {
    if (!onMapSearch(t)) return false;
    t.tap(25, 256);
    t.tap(115, 172, 3);
    return t.until([] {
        auto* s = Controls::screen<ZVSearchViewController>();
        return s && (!s->drawnPoints().empty() || !s->smallPointDictionary().empty());
    });
}
// The places the search drew where they are drawn on the map, nearest the map's middle first.
std::vector<ui::Point> drawnPlaces(Controls& t) {
    auto* s = Controls::screen<ZVSearchViewController>();
    if (!s) return {};
    std::vector<std::shared_ptr<QMAnnotationView>> places(s->drawnPoints().begin(),
                                                          s->drawnPoints().end());
    for (const auto& [tile, points] : s->smallPointDictionary())
        places.insert(places.end(), points.begin(), points.end());
    std::vector<ui::Point> out;
    for (const auto& place : places) {
        const ui::Point at = t.pinAt(*place);
        if (at.x >= 70 && at.x <= 300 && at.y >= 120 && at.y <= 400) out.push_back(at);
    }
    const auto far = [](ui::Point p) { return std::hypot(p.x - 190, p.y - 240); };
    std::sort(out.begin(), out.end(), [&](ui::Point a, ui::Point b) { return far(a) < far(b); });
    return out;
}
bool tapAPlace(Controls& t) {
    const auto places = drawnPlaces(t);
    if (places.empty()) return false;
    t.tap(places[0].x, places[0].y);
    return true;
}
// The callout of a parking place near the map's middle (one a tap opens).
bool onParkingCallout(Controls& t) {
    if (!onParking(t)) return false;
    const auto open = [] {
        auto* s = Controls::screen<ZVSearchViewController>();
        return s && calloutOf(s->popedAnnotationView());
    };
    // A place starred by an earlier row has its favourite's pin over it, whose callout a tap
    // there opens instead: that is known once it opens.
    const auto anotherOpen = [] {
        auto* s = Controls::screen<ZVSearchViewController>();
        return s && s->mapView() && s->mapView()->calloutShownAnnotation() != nullptr;
    };
    const auto places = drawnPlaces(t);
    for (size_t i = 0; i < places.size() && i < 5 && !open(); ++i) {
        t.tap(places[i].x, places[i].y);
        t.until([&] { return open() || anotherOpen(); }, 3);
    }
    return open();
}
bool onSettings(Controls& t) {
    t.tap(295, 55);
    return Controls::screen<ZVMoreViewController>() != nullptr;
}
bool onFavourites(Controls& t) {
    t.tap(247, 222);
    return Controls::screen<ZVFavouritesViewController>() != nullptr;
}
bool onCityList(Controls& t) {
    // The catalogue is asked for at launch; its answer comes on loopback in real time.
    t.until([] { return !NVMCityPackService::sharedInstance().hotCities().empty(); }, 60);
    if (!onSettings(t)) return false;
    t.tap(59, 286, 2);
    return Controls::screen<ZVCityViewController>() != nullptr;
}

// The name of the city's place (not a street) nearest a point of the city (metres east and
// north of its south-west corner).
std::string placeNameNear(double x, double y) {
    return [&] {
        std::string error;
        const auto outline = tools::loadCity(&error);
        if (!outline) return std::string();
        const tools::CityNet net(*outline);
        const tools::CityPlaces places(*outline, net);
        const tools::NetPoint at{tools::SampleCity::kOriginX + x, tools::SampleCity::kOriginY + y};
        const tools::CityPlace* best = nullptr;
        const auto far = [&](const tools::CityPlace& p) {
            return std::hypot(p.at.first - at.first, p.at.second - at.second);
        };
        for (const auto& p : places.all())
            if (p.kind != "street" && p.kind != "district" && !p.name.empty() &&
                (!best || far(p) < far(*best)))
                best = &p;
        return best ? best->name : std::string();
    }();
}

ZVDriveInfoViewController& panel(Controls& t) {
    return t.route()->driveInfoViewController();
}
int routeLevel(Controls& t) {
    return t.route()->mapView()->level();
}

// The tab of the route at `index` of the panel's routes.
Check tapRouteTab(Controls& t, size_t index) {
    auto& tabs = panel(t).summaryTabs();
    const auto& routes = tabs.routeSummaryArray();
    if (routes.size() <= index) return "fewer routes than " + std::to_string(index + 1);
    const auto button = tabs.tapButtonArray().find(routes[index]->routeId);
    if (button == tabs.tapButtonArray().end()) return "no tab for the route";
    t.tapView(button->second.get());
    return Expect()
        .that(tabs.clickRouteIndex() == int(index),
              "route " + std::to_string(tabs.clickRouteIndex()) + " chosen")
        .that(panel(t).routeInfo() && panel(t).routeInfo()->routeId == routes[index]->routeId,
              "the steps are not the tapped route's");
}

// After a re-planned route the panel holds its whole buttons row and nothing more.
bool onlyTheButtonsRow(ZVDriveInfoViewController& p) {
    auto* container = p.infoTableViewController().get();
    ui::TableView* table = container ? container->tableView() : nullptr;
    if (!table) return false;
    const auto row = p.heightForRow(*table, {0, p.schemeButtonsRowIndex()});
    return row && std::abs(container->expandableView()->height() - table->frame().y - *row) < 1 &&
           std::abs(table->contentOffset().y -
                    table->rectForRow({0, p.schemeButtonsRowIndex()}).y) < 1;
}

// A tactic button of the pulled-up panel: the route asked again with it and shown in place.
Check tapTactic(Controls& t, ui::Button* (ZVDriveInfoViewController::*button)() const, int tactic) {
    auto& p = panel(t);
    // The buttons' row is at the end of the steps: the list scrolled down to it.
    for (int i = 0; i < 6 && (!(p.*button)() ||
                              !Controls::window().hitTest(Controls::centreOf(*(p.*button)())));
         ++i)
        t.drag(160, 400, 160, 120);
    ui::Button* b = (p.*button)();
    if (!b) return "no tactic button";
    // A finger lands on the button where it stands: the list glides on after a drag, and the
    // panel slides to its new height after the last tactic's route.
    ui::Point at = Controls::centreOf(*b);
    t.until([&] {
        const ui::Point now = Controls::centreOf(*b);
        const bool still = now.x == at.x && now.y == at.y && ui::Layer::runningAnimations() == 0;
        at = now;
        return still;
    });
    const size_t before = t.plans();
    t.tap(at.x, at.y, 3);
    t.until([&] { return p.routeInfo() && p.routeInfo()->tactic == tactic; });
    return Expect()
        .that(t.plans() > before, "no route asked")
        .that(p.routeInfo() && p.routeInfo()->tactic == tactic, "the route is not the tactic's")
        .that((p.*button)() && !(p.*button)()->isEnabled(), "the chosen button is not disabled")
        .that(!p.segmentTexts().empty(), "no steps")
        .that(onlyTheButtonsRow(p), "the panel does not come to its buttons row alone")
        .that(!t.route()->loadingShown(), "the loading box stays");
}

const std::vector<Row> kRouteRows = {
    {"route screen, the second route's tab", onRouteScreen,
     [](Controls& t) { return tapRouteTab(t, 1); }},
    {"route screen, the third route's tab", onRouteScreen,
     [](Controls& t) { return tapRouteTab(t, 2); }},
    {"route screen, the first route's tab after the second", onRouteScreen,
     [](Controls& t) {
         const Check second = tapRouteTab(t, 1);
         return second.empty() ? tapRouteTab(t, 0) : second;
     }},
    {"route screen, 距离短", onRouteScreenPulledUp,
     [](Controls& t) {
         return tapTactic(t, &ZVDriveInfoViewController::distanceShortButton,
                          ZVDriveInfoViewController::kTacticDistanceShort);
     }},
    {"route screen, 不走高速", onRouteScreenPulledUp,
     [](Controls& t) {
         return tapTactic(t, &ZVDriveInfoViewController::avoidHighWayButton,
                          ZVDriveInfoViewController::kTacticAvoidHighway);
     }},
    {"route screen, 时间短 after 距离短", onRouteScreenPulledUp,
     [](Controls& t) {
         const Check first = tapTactic(t, &ZVDriveInfoViewController::distanceShortButton,
                                       ZVDriveInfoViewController::kTacticDistanceShort);
         if (!first.empty()) return first;
         return tapTactic(t, &ZVDriveInfoViewController::timeShortButton,
                          ZVDriveInfoViewController::kTacticTimeShort);
     }},
    {"route screen, the star: named and saved", onRouteScreenPulledUp,
     [](Controls& t) {
         auto& p = panel(t);
         const size_t lines = ZVFavouritesManager::sharedInstance().lineFavourites().size();
         if (!t.tapView(p.favoriteButton())) return Check("no star");
         if (!p.renameView()) return Check("no naming pop-up");
         t.tapView(t.titled("确 定"), 4);
         return Check(
             Expect()
                 .that(ZVFavouritesManager::sharedInstance().lineFavourites().size() == lines + 1,
                       "the route is not saved")
                 .that(!p.renameView(), "the pop-up stays"));
     }},
    {"route screen, share", onRouteScreenPulledUp,
     [](Controls& t) {
         if (!t.tapView(panel(t).shareButton(), 1.5)) return Check("no share button");
         return Check(Expect().that(t.route()->routeShareShown(), "no share panel"));
     }},
    {"route screen, a step row", onRouteScreenPulledUp,
     [](Controls& t) {
         auto& p = panel(t);
         if (p.segmentTexts().size() < 2) return Check("fewer than two steps");
         ui::TableView* table = p.infoTableViewController()->tableView();
         // The second step's row, where it is drawn.
         const ui::Rect row = table->rectForRow({0, 2});
         const ui::Point at = table->convertPointTo(row.center(), &Controls::window());
         const auto centre = t.route()->mapView()->centerCoordinate();
         t.tap(at.x, at.y, 1.5);
         const auto moved = t.route()->mapView()->centerCoordinate();
         return Check(
             Expect()
                 .that(p.selectedRow() == 2, "row " + std::to_string(p.selectedRow()) + " chosen")
                 .that(moved.x != centre.x || moved.y != centre.y,
                       "the map does not go to the step"));
     }},
    {"route screen, a swipe lights the row at the top of the list",
     // A route of more steps than the pulled-up panel shows, so that a swipe moves the list.
     [](Controls& t) {
         if (!t.routeScreen("湖滨酒店")) return false;
         t.drag(160, 440, 160, 60);
         return true;
     },
     [](Controls& t) {
         auto& p = panel(t);
         ui::TableView* table = p.infoTableViewController()->tableView();
         const auto lit = [&] {
             std::vector<int> rows;
             for (int r = 0; r < p.rowCount(); ++r)
                 if (ui::TableViewCell* c = table->cellForRow({0, r}); c && c->backgroundView())
                     rows.push_back(r);
             return rows;
         };
         // The first row whose top is less than 30 points below the list's top edge and of
         // which more than 17 points still show below it.
         const auto rowAtTheTop = [&] {
             const double o = table->contentOffset().y;
             for (int r = 0; r < p.rowCount(); ++r)
                 if (const ui::Rect f = table->rectForRow({0, r});
                     f.height > 0 && o > f.y - 30 && o <= f.maxY() - 17)
                     return r;
             return -1;
         };
         const auto text = [](const std::vector<int>& rows) {
             std::string out;
             for (int r : rows) out += (out.empty() ? "" : " ") + std::to_string(r);
             return "{" + out + "}";
         };
         Expect e;
         // The finger comes down on the third row: a flick, and a drag held still before the
         // finger lifts; each leaves another row at the top.
         for (const bool flick : {true, false}) {
             table->setContentOffset({0, 0});
             t.wait(1);
             const ui::Point from =
                 table->convertPointTo(table->rectForRow({0, 2}).center(), &Controls::window());
             if (flick) {
                 t.drag(from.x, from.y, from.x, from.y - 100, 3);
             } else {
                 t.zuvo().hold(from.x, from.y, from.x, from.y - 60);
                 t.wait(0.5);
                 t.zuvo().lift();
                 t.wait(3);
             }
             const std::string swipe = flick ? "after a flick: " : "after a drag: ";
             const int top = rowAtTheTop();
             if (top == 2) return Check(swipe + "the row the finger came down on is at the top");
             e.that(lit() == std::vector<int>{top}, swipe + "rows " + text(lit()) + " lit, row " +
                                                        std::to_string(top) + " at the top");
             e.that(p.selectedRow() == top,
                    swipe + "row " + std::to_string(p.selectedRow()) + " chosen");
         }
         return Check(e);
     }},
    {"route screen, the toll card",
     // A place north-east of the position across the expressway: the quickest way there runs
     // its paid stretch.
     [](Controls& t) {
         for (const auto& [x, y] :
              {std::pair{4270.0, 5314.0}, std::pair{5092.0, 5188.0}, std::pair{4164.0, 5552.0}}) {
             t.backHome();
             if (!t.routeScreen(placeNameNear(x, y))) continue;
             for (const auto& r : panel(t).summaryTabs().routeSummaryArray())
                 if (r->charge > 0) return true;
         }
         return false;
     },
     [](Controls& t) {
         const auto& routes = panel(t).summaryTabs().routeSummaryArray();
         int tolled = -1;
         for (size_t i = 0; i < routes.size(); ++i)
             if (routes[i]->charge > 0 && tolled < 0) tolled = int(i);
         if (tolled < 0) return Check("no route with a toll");
         if (tolled > 0) tapRouteTab(t, size_t(tolled));
         const std::string yuan = std::to_string(routes[size_t(tolled)]->charge) + "元";
         ui::Label* charge = nullptr;
         for (int i = 0; i < 3 && !charge; ++i) charge = t.labelled(yuan);
         if (!t.tapView(charge)) return Check("no toll on the tab (" + yuan + ")");
         // The card lists the route's stations and totals what the tab says: a route of one
         // station has its row as the total.
         const auto popUp = [] {
             for (const auto& v : Controls::window().subviews())
                 if (auto* c = dynamic_cast<ZVNewChargeView*>(v.get())) return c;
             return static_cast<ZVNewChargeView*>(nullptr);
         };
         ZVNewChargeView* card = popUp();
         if (!card) return Check("no toll card");
         ZVChargeDetailView& detail = card->card();
         ui::View* totals = detail.bottomView();
         const bool totalled = totals ? t.labelled(yuan, totals) != nullptr
                                      : t.labelled(yuan, &detail.contentView()) != nullptr;
         bool stations = false;
         for (const char* at : {"迎宾东", "迎宾中", "迎宾西"})
             stations = stations ||
                        t.labelled(std::string(at) + "\n收费站", &detail.contentView()) != nullptr;
         // A tap on the dimmed screen beside the card closes it.
         t.tap(160, 440, 1.5);
         return Check(Expect()
                          .that(totalled, "the card's total is not " + yuan)
                          .that(stations, "no station in the card")
                          .that(!popUp(), "the card stays"));
     }},
    {"route screen, the back arrow", onRouteScreen,
     [](Controls& t) {
         t.tap(33, 42);
         return Check(Expect().that(Controls::depth() <= 2 && !t.route(),
                                    "still on the routes: " + Controls::top()));
     }},
    {"route screen, the zoom-out button", onRouteScreen,
     [](Controls& t) {
         t.tap(250, 180);
         const int level = routeLevel(t);
         if (!t.tapColumn(t.route()->scaleControl(), 1, 1.5)) return Check("no zoom-out button");
         return Check(Expect().that(routeLevel(t) == level - 1, "the level did not go down"));
     }},
    {"route screen, the traffic button", onRouteScreen,
     [](Controls& t) {
         t.tap(250, 180);
         const bool before = t.route()->mapView()->showsTraffic();
         if (!t.tapColumn(t.route()->comprehensiveControl(), 1, 0.3))
             return Check("no traffic button");
         return Check(
             Expect().that(t.route()->mapView()->showsTraffic() != before, "traffic not switched"));
     }},
};

// ---- guidance ----

const std::vector<Row> kGuidanceRows = {
    {"guidance, a tap on the map brings its controls",
     [](Controls& t) { return t.routeScreen() && t.startGuidance(); },
     [](Controls& t) {
         t.tap(160, 300, 6);
         t.tap(160, 300, 0.2);
         auto* g = t.guidance();
         t.until([&] { return g && !g->exitButton()->isHidden(); });
         return Check(Expect()
                          .that(g && !g->exitButton()->isHidden(), "no exit button")
                          .that(g && !g->comprehensiveControl()->isHidden(), "no columns"));
     }},
    {"guidance, 结束导航", onGuidance,
     [](Controls& t) {
         t.tapView(t.guidance()->exitButton().get(), 2);
         return Check(Expect()
                          .that(!t.guidance(), "guidance is still on")
                          .that(t.route() && !t.route()->routesSummaryArray().empty(),
                                "the routes are not back"));
     }},
    {"guidance, the traffic button", onGuidance,
     [](Controls& t) {
         auto map = t.guidance()->mapView();
         const bool before = map->showsTraffic();
         t.clearNotes();
         t.tapColumn(t.guidance()->comprehensiveControl(), 1, 0.5);
         return Check(
             Expect()
                 .that(map->showsTraffic() != before, "traffic not switched")
                 .that(t.toasted(before ? "路况已关闭" : "路况已开启"), "no toast")
                 .that(ZuvoPreference::sharedInstance().showTrafficState() != before, "not kept"));
     }},
    {"guidance, the camera button", onGuidance,
     [](Controls& t) {
         const bool before = ZuvoPreference::sharedInstance().showCamera();
         t.clearNotes();
         t.tapColumn(t.guidance()->comprehensiveControl(), 2, 0.5);
         return Check(
             Expect()
                 .that(ZuvoPreference::sharedInstance().showCamera() != before, "not switched")
                 .that(t.toasted(before ? "摄像头提醒已关闭" : "摄像头提醒已开启"), "no toast")
                 .that(t.logged(before ? 1403 : 1402), "not logged"));
     }},
    {"guidance, the locate button", onGuidance,
     [](Controls& t) {
         auto map = t.guidance()->mapView();
         const int mode = map->userTrackingMode();
         t.tapColumn(t.guidance()->comprehensiveControl(), 0, 1);
         const int now = map->userTrackingMode();
         return Check(Expect()
                          .that(now == (mode == 1 ? 2 : 1), "tracking " + std::to_string(mode) +
                                                                " became " + std::to_string(now))
                          .that(!t.guidance()->comprehensiveControl()->controls()[0]->isSelected(),
                                "the button stays selected"));
     }},
    {"guidance, zoom in", onGuidance,
     [](Controls& t) {
         auto map = t.guidance()->mapView();
         const int level = map->level();
         t.tapColumn(t.guidance()->scaleControl(), 0, 1.5);
         return Check(Expect().that(
             map->level() == std::min(level + 1, 18),
             "level " + std::to_string(level) + " became " + std::to_string(map->level())));
     }},
    {"guidance, zoom out", onGuidance,
     [](Controls& t) {
         auto map = t.guidance()->mapView();
         const int level = map->level();
         t.tapColumn(t.guidance()->scaleControl(), 1, 1.5);
         return Check(Expect().that(
             map->level() == level - 1,
             "level " + std::to_string(level) + " became " + std::to_string(map->level())));
     }},
    {"guidance, the locate column after a drag", onGuidance,
     [](Controls& t) {
         t.wait(6);
         t.drag(200, 300, 120, 200, 1);
         auto* g = t.guidance();
         if (!g || g->locateControl()->isHidden()) return Check("no locate column after the drag");
         t.tapColumn(g->locateControl(), 0, 1);
         return Check(Expect()
                          .that(g->mapView()->userTrackingMode() != 0, "the map does not follow")
                          .that(g->locateControl()->isHidden() || g->locateControl()->slideOut(),
                                "the column stays"));
     }},
    {"guidance, the time in the bar", onGuidance,
     [](Controls& t) {
         auto& bar = *t.guidance()->progressView();
         // The rightmost button of the bar: the time.
         std::vector<const ui::Button*> buttons;
         std::function<void(const ui::View&)> collect = [&](const ui::View& v) {
             if (auto* b = dynamic_cast<const ui::Button*>(&v)) buttons.push_back(b);
             for (const auto& sub : v.subviews()) collect(*sub);
         };
         collect(bar);
         const ui::Button* time = nullptr;
         for (const ui::Button* b : buttons)
             if (!time || Controls::centreOf(*b).x > Controls::centreOf(*time).x) time = b;
         const bool arrival = bar.isArriveTime();
         t.clearNotes();
         if (!time) return Check("no time button");
         // Its text, left of the traffic bar beside it.
         const ui::Rect r = time->convertRectTo(time->bounds(), &Controls::window());
         t.tap(r.x + r.width * 0.3, r.midY(), 0.5);
         return Check(Expect()
                          .that(bar.isArriveTime() != arrival, "the time did not change over")
                          .that(t.logged(1417), "not logged"));
     }},
    {"guidance, the turn icon", onGuidance,
     [](Controls& t) {
         auto& bar = *t.guidance()->progressView();
         ui::Button* icon = nullptr;
         for (const auto& v : bar.subviews())
             if (auto* b = dynamic_cast<ui::Button*>(v.get()))
                 if (!icon || b->frame().x < icon->frame().x) icon = b;
         t.clearNotes();
         if (!t.tapView(icon, 0.5)) return Check("no turn icon");
         return Check(Expect().that(t.logged(1416), "not logged"));
     }},
    // Guidance takes the route screen's pins without their delegate: the destination's callout
    // names the place and draws no share sign, which nothing would hear. Back on the route
    // screen the same pin's sign is drawn and brings up the place's share panel.
    {"guidance, the destination's callout draws no share sign", onGuidance,
     [](Controls& t) {
         // The destination brought into view by zooming out.
         auto* g = t.guidance();
         for (int i = 0; i < 2; ++i) t.tapColumn(g->scaleControl(), 1, 0.5);
         const auto pinView = g->destPointView;
         if (!pinView || !g->routeInfo) return Check("no destination pin");
         const ui::Point pin = t.pinAt(*pinView);
         t.tap(pin.x, pin.y, 1);
         const auto& map = t.zuvo().delegate()->mapView();
         const bool open = map && map->calloutShownAnnotation() == pinView;
         const bool named = pinView->title().value_or("") == g->routeInfo->end;
         if (!open) return Check("no callout on the destination");
         Expect e;
         e.that(named, "the callout does not name the destination")
             .that(calloutShareSign(t) == nullptr, "a share sign is drawn in guidance");
         t.endGuidance();
         auto* route = t.route();
         if (!route || t.guidance() || route->destPointView() != pinView)
             return Check(e.that(false, "not back on the route screen with the pin"));
         map->dismissCallout();
         t.wait(0.5);
         const ui::Point back = t.pinAt(*pinView);
         t.tap(back.x, back.y, 1);
         e.that(map->calloutShownAnnotation() == pinView, "no callout on the route screen")
             .that(tapCalloutShare(t), "no share sign on the route screen")
             .that(sharePanelUp(), "the route screen's share sign brought up no panel");
         return Check(e);
     }},
};

// ---- the map and map search screens ----

ZVSearchViewController& mapScreen() {
    return *Controls::screen<ZVSearchViewController>();
}

const std::vector<Row> kMapRows = {
    {"map search, the locate button after a drag", onMapSearch,
     [](Controls& t) {
         t.drag(200, 300, 80, 150, 1);
         auto& s = mapScreen();
         const auto user = s.mapView()->userLocation()->coordinate();
         ui::Button* locate = s.locateControl() && !s.locateControl()->isHidden()
                                  ? s.locateControl()->controls()[0].get()
                                  : s.comprehensiveControl()->controls()[0].get();
         t.tapView(locate, 2);
         const auto at = s.mapView()->convertCoordinateToPoint(user, s.mapView().get());
         const auto mid = s.mapView()->bounds().center();
         return Check(Expect().that(std::abs(at.x - mid.x) < 4 && std::abs(at.y - mid.y) < 4,
                                    "the map is not back on the position"));
     }},
    {"map search, the traffic button", onMapSearch,
     [](Controls& t) {
         auto& s = mapScreen();
         const bool before = s.mapView()->showsTraffic();
         t.clearNotes();
         t.tapColumn(s.comprehensiveControl(), 1, 0.5);
         return Check(Expect()
                          .that(s.mapView()->showsTraffic() != before, "traffic not switched")
                          .that(t.logged(301), "not logged"));
     }},
    {"map search, the layers button", onMapSearch,
     [](Controls& t) {
         auto& s = mapScreen();
         t.tapColumn(s.comprehensiveControl(), 2, 1);
         return Check(
             Expect()
                 .that(s.showCategorySearchView(), "no layers panel")
                 .that(s.view()->viewWithTag(ZVSearchViewController::kSelectorTag), "no selector"));
     }},
    {"map search, 停车场 in the layers panel", onMapSearch,
     [](Controls& t) {
         auto& s = mapScreen();
         t.tap(25, 256);
         const size_t searches = t.seen("/engine/api/search/json");
         t.tap(115, 172, 3);
         t.until([&] { return !s.drawnPoints().empty() || !s.smallPointDictionary().empty(); });
         return Check(Expect()
                          .that(!s.showCategorySearchView(), "the panel stays")
                          .that(s.currentSearchCategory().value_or("") == "停车场",
                                "the search is for " + s.currentSearchCategory().value_or("none"))
                          .that(t.seen("/engine/api/search/json") > searches ||
                                    !s.smallPointDictionary().empty(),
                                "nothing asked")
                          .that(!s.drawnPoints().empty() || !s.smallPointDictionary().empty(),
                                "no places drawn"));
     }},
    {"map search, the layers button tapped as its column starts to slide away", onMapSearch,
     [](Controls& t) {
         auto& s = mapScreen();
         const auto column = s.comprehensiveControl();
         if (column->isHidden() || column->slideOut()) return Check("the column is not in");
         const ui::Point at = Controls::centreOf(*column->controls()[2]);
         // The columns slide away 5 s after the last touch: the finger comes down as they
         // start, on the button where it still is drawn.
         for (int i = 0; i < 600 && !column->slideOut(); ++i) t.zuvo().advance(1.0 / 60);
         if (!column->slideOut()) return Check("the column does not slide away");
         t.tap(at.x, at.y, 1);
         return Check(Expect().that(s.showCategorySearchView(), "the tap is lost"));
     }},
    {"map search, zoom in", onMapSearch,
     [](Controls& t) {
         auto& s = mapScreen();
         const int level = s.mapView()->level();
         t.tapColumn(s.scaleControl(), 0, 1.5);
         return Check(Expect().that(s.mapView()->level() == level + 1, "the level did not go up"));
     }},
    {"map search, zoom out", onMapSearch,
     [](Controls& t) {
         auto& s = mapScreen();
         const int level = s.mapView()->level();
         t.tapColumn(s.scaleControl(), 1, 1.5);
         return Check(
             Expect().that(s.mapView()->level() == level - 1, "the level did not go down"));
     }},
    {"map search, the position's callout share after the map moved", onMapSearch,
     [](Controls& t) {
         auto& s = mapScreen();
         ui::Button* locate = s.locateControl() && !s.locateControl()->isHidden()
                                  ? s.locateControl()->controls()[0].get()
                                  : s.comprehensiveControl()->controls()[0].get();
         t.tapView(locate, 2);
         // The map pulled right without a fling: the car stands near the right edge, where its
         // callout does not fit and the map moves to make room as the address comes in.
         t.zuvo().hold(100, 300, 230, 300);
         t.wait(0.3);
         t.zuvo().lift();
         t.wait(0.5);
         const ui::Point me = s.mapView()->convertCoordinateToPoint(
             s.mapView()->userLocation()->coordinate(), &Controls::window());
         t.tap(me.x, me.y, 0.2);
         // The engine tells the tap once no second one came, in real time; the address is
         // looked up on loopback. The sign is tapped once the callout is seen at rest.
         if (!t.until([&] { return positionCalloutOpen(t); }, 5))
             return Check("no callout on the position");
         t.wait(1);
         t.until([&] { return !s.mapView()->isAnimating(); }, 5);
         if (!tapCalloutShare(t)) return Check("no callout on the position");
         return Check(Expect().that(sharePanelUp(), "no share panel"));
     }},
    {"map search, a place's callout", onParking,
     [](Controls& t) {
         if (!tapAPlace(t)) return Check("no place in view");
         auto& s = mapScreen();
         // The callout comes with the tap's answer, which a loaded machine may give late.
         t.until([&] { return calloutOf(s.popedAnnotationView()) != nullptr; }, 3);
         return Check(Expect().that(calloutOf(s.popedAnnotationView()), "no callout"));
     }},
    {"map search, the callout's star", onParkingCallout,
     [](Controls& t) {
         const size_t places = ZVFavouritesManager::sharedInstance().addressFavourites().size();
         if (!starCallout(t)) return Check("no star");
         return Check(Expect().that(
             ZVFavouritesManager::sharedInstance().addressFavourites().size() == places + 1,
             "the place is not saved"));
     }},
    {"map search, the callout's share", onParkingCallout,
     [](Controls& t) {
         if (!tapCalloutShare(t)) return Check("no callout");
         return Check(Expect().that(sharePanelUp(), "no share panel"));
     }},
    {"map search, Escape over the share panel", onParkingCallout,
     [](Controls& t) {
         if (!tapCalloutShare(t) || !sharePanelUp()) return Check("no share panel");
         t.escape(1.5);
         auto* s = Controls::screen<ZVSearchViewController>();
         return Check(Expect()
                          .that(s != nullptr, "Escape left the map screen")
                          .that(!sharePanelUp(), "the share panel stays"));
     }},
    {"map search, the callout's route button", onParkingCallout,
     [](Controls& t) {
         auto* callout = calloutOf(mapScreen().popedAnnotationView());
         if (!callout->rightAccessoryView()) return Check("no route button");
         t.tapView(callout->rightAccessoryView().get(), 4);
         return Check(Expect().that(tools::test::routeScreenWithARoute(2, 30) != nullptr,
                                    "no route screen"));
     }},
    {"map search, the back arrow", onMapSearch,
     [](Controls& t) {
         t.tap(33, 42);
         return Check(Expect().that(Controls::depth() == 1, "still on " + Controls::top()));
     }},
};

// ---- the home page ----

const std::vector<Row> kHomeRows = {
    {"home, the company button's card and its hint", onHome,
     [](Controls& t) {
         auto* company = Controls::homeView(ZVNewHomePageViewController::kCompanyTag);
         if (!t.tapView(company, 1.5)) return Check("no company button");
         auto* card = dynamic_cast<ZVCompositeTrafficView*>(
             Controls::homeView(ZVNewHomePageViewController::kFirstCardTag + 1));
         if (!card || !card->isOut()) return Check("no card out");
         const ui::Rect out = card->convertRectTo(card->bounds(), &Controls::window());
         t.tap(out.x + out.width * 0.6, out.midY(), 2);
         return Check(Expect().that(Controls::top() == "ZVSearchInputViewController",
                                    "the card opened " + Controls::top()));
     }},
    {"home, a searched place's card and its route", onHome,
     [](Controls& t) {
         auto* place = Controls::homeView(ZVNewHomePageViewController::kFirstHistoryTag);
         if (!t.tapView(place, 2)) return Check("no searched place's button");
         auto* card = dynamic_cast<ZVCompositeTrafficView*>(
             Controls::homeView(ZVNewHomePageViewController::kFirstCardTag + 2));
         if (!card || !card->isOut()) return Check("no card out");
         t.until([&] { return !card->isShowingSampleText(); }, 20);
         const ui::Rect out = card->convertRectTo(card->bounds(), &Controls::window());
         t.tap(out.x + out.width * 0.6, out.midY(), 3);
         return Check(Expect().that(tools::test::routeScreenWithARoute(2, 30) != nullptr,
                                    "no route screen: " + Controls::top()));
     }},
    {"home, the go-to button", onHome,
     [](Controls& t) {
         t.clearNotes();
         t.tapView(Controls::homeView(ZVNewHomePageViewController::kGotoTag), 2);
         return Check(Expect()
                          .that(Controls::top() == "ZVSearchInputViewController", Controls::top())
                          .that(t.logged(11), "not logged"));
     }},
    {"home, the favourites button", onHome,
     [](Controls& t) {
         t.clearNotes();
         t.tapView(Controls::homeView(ZVNewHomePageViewController::kFavouritesTag), 2);
         return Check(Expect()
                          .that(Controls::top() == "ZVFavouritesViewController", Controls::top())
                          .that(t.logged(12), "not logged"));
     }},
    {"home, the more button", onHome,
     [](Controls& t) {
         t.clearNotes();
         t.tapView(Controls::homeView(ZVNewHomePageViewController::kMoreTag), 2);
         return Check(Expect()
                          .that(Controls::top() == "ZVMoreViewController", Controls::top())
                          .that(t.logged(15), "not logged"));
     }},
    {"home, the turned-up corner tapped", onHome,
     [](Controls& t) {
         t.tap(300, 455, 2);
         return Check(Expect().that(Controls::top() == "ZVSearchViewController", Controls::top()));
     }},
    // A category's word lists the category first, then places of it; picking the category
    // searches it by name, as Return does.
    {"home, the input's suggestions for a category word", onHome,
     [](Controls& t) {
         t.tapView(Controls::homeView(ZVNewHomePageViewController::kGotoTag), 2);
         t.type("加油站");
         auto* input = Controls::screen<ZVSearchInputViewController>();
         ZVTipsTabelView* tips = input ? input->tipsTableView() : nullptr;
         if (!tips) return Check("no suggestion list");
         t.until([&] { return !tips->shownTips().empty(); }, 10);
         const auto& shown = tips->shownTips();
         if (shown.empty()) return Check("no suggestions for 加油站");
         Expect e;
         e.that(shown.front().caption == "加油站" && shown.front().type == 2,
                "the first suggestion is \"" + shown.front().caption + "\", no category")
             .that(shown.size() >= 2 && shown[1].caption.find("加油站") != std::string::npos,
                   "no petrol station among the suggestions");
         const size_t byName = t.seen("/engine/api/navpoisearch/json");
         const ui::Rect row = tips->rectForRow({0, tips->numberOfRows(0) - int(shown.size())});
         const ui::Point at = tips->convertPointTo(row.center(), &Controls::window());
         t.tap(at.x, at.y, 2);
         t.until([&] { return t.seen("/engine/api/navpoisearch/json") > byName; }, 10);
         return Check(e.that(t.seen("/engine/api/navpoisearch/json") > byName,
                             "picking the category searched nothing by name"));
     }},
    {"home, voice: the input's microphone, then the go-to button", onHome,
     [](Controls& t) {
         t.tap(157, 160, 2);
         t.drag(160, 200, 160, 240);
         t.tap(281, 85);
         const bool typed = ZuvoPreference::sharedInstance().preferTypeInput();
         t.tap(258, 151);
         t.backHome();
         t.clearNotes();
         t.tapView(Controls::homeView(ZVNewHomePageViewController::kGotoTag), 2);
         const bool dialog = t.logged(601) && Controls::depth() == 1;
         // The dialog's keyboard button makes typing the way in again.
         t.tap(258, 271);
         return Check(Expect()
                          .that(!typed, "the microphone did not make voice the way in")
                          .that(dialog, "the go-to button opened no voice dialog")
                          .that(ZuvoPreference::sharedInstance().preferTypeInput(),
                                "the keyboard button did not make typing the way in"));
     }},
};

// ---- settings ----

const std::vector<Row> kSettingsRows = {
    {"settings, 登录, typing at once", onSettings,
     [](Controls& t) {
         t.tap(160, 97);
         // The keys go to the account field before any click on it.
         t.type(tools::ZuvoApp::kAccountPhone);
         auto* login = Controls::screen<ZVLoginViewController>();
         auto* field = login ? dynamic_cast<ui::TextField*>(
                                   login->view()->viewWithTag(ZVLoginViewController::kAccountField))
                             : nullptr;
         return Check(
             Expect()
                 .that(Controls::top() == "ZVLoginViewController", Controls::top())
                 .that(field && field->text() == tools::ZuvoApp::kAccountPhone,
                       "the account field holds \"" + (field ? field->text() : "") + "\""));
     }},
    {"settings, the login screen logs in", onSettings,
     [](Controls& t) {
         t.tap(160, 97);
         t.logInOnTheLoginScreen();
         t.until([] { return ZVAccountCenter::sharedInstance().isLogin(); });
         t.wait(1);
         return Check(Expect()
                          .that(ZVAccountCenter::sharedInstance().isLogin(), "not logged in")
                          .that(Controls::top() == "ZVMoreViewController", Controls::top())
                          .that(t.titled("注销") != nullptr, "no log-off button"));
     }},
    {"settings, 注销", onSettings,
     [](Controls& t) {
         if (!ZVAccountCenter::sharedInstance().isLogin()) return Check("not logged in");
         t.tapView(t.titled("注销"));
         if (!t.alert()) return Check("no dialog");
         t.tapView(t.titled("注 销"), 2);
         return Check(Expect()
                          .that(!ZVAccountCenter::sharedInstance().isLogin(), "still logged in")
                          .that(t.titled("登   录") != nullptr, "no login button"));
     }},
    {"settings, 导航里程", onSettings,
     [](Controls& t) {
         auto* more = Controls::screen<ZVMoreViewController>();
         t.tapView(more->view()->viewWithTag(ZVMoreViewController::kInfoButtonTag), 1);
         const bool shown = more->navRecordView() != nullptr;
         t.tap(160, 420, 1);
         return Check(Expect()
                          .that(shown, "no driving record")
                          .that(!more->navRecordView(), "the record stays after a tap beside it"));
     }},
    {"settings, 导航拥堵时自动绕行", onSettings,
     [](Controls& t) {
         const bool before = ZuvoPreference::sharedInstance().turnonAvoidTrafficJam();
         t.tap(259, 202, 1);
         return Check(Expect().that(
             ZuvoPreference::sharedInstance().turnonAvoidTrafficJam() != before, "not switched"));
     }},
    {"settings, 城市", onSettings,
     [](Controls& t) {
         t.tap(59, 286, 2);
         return Check(Expect().that(Controls::top() == "ZVCityViewController", Controls::top()));
     }},
    {"settings, 精品推荐", onSettings,
     [](Controls& t) {
         t.tap(160, 285, 2);
         return Check(
             Expect().that(Controls::top() == "ZVRecommendViewController", Controls::top()));
     }},
    {"settings, 评分", onSettings,
     [](Controls& t) {
         const size_t opened = platform::Record::entries("app.openURL").size();
         t.tap(260, 285, 1);
         return Check(Expect()
                          .that(platform::Record::entries("app.openURL").size() > opened,
                                "the review page is not opened")
                          .that(t.logged(1608), "not logged"));
     }},
    {"settings, 新手指南", onSettings,
     [](Controls& t) {
         t.tap(59, 385, 1);
         const bool up = ZVInstructionManager::sharedInstance().isShowingInstrunction();
         for (int i = 0; i < 4; ++i) t.drag(300, 240, 20, 240);
         t.tap(293, 66);
         return Check(Expect()
                          .that(up, "no slides")
                          .that(!ZVInstructionManager::sharedInstance().isShowingInstrunction(),
                                "the slides stay"));
     }},
    {"settings, 意见反馈", onSettings,
     [](Controls& t) {
         t.tap(160, 385, 2);
         return Check(
             Expect().that(Controls::top() == "ZVFeedbackViewController", Controls::top()));
     }},
    {"settings, 关于", onSettings,
     [](Controls& t) {
         t.tap(260, 385, 2);
         return Check(Expect().that(Controls::top() == "ZVAboutViewController", Controls::top()));
     }},
    {"settings, the back arrow", onSettings,
     [](Controls& t) {
         t.tap(33, 42);
         return Check(Expect().that(Controls::depth() == 1, Controls::top()));
     }},
};

// ---- favourites ----

// A place starred on the map search screen, as the favourites journey stars it.
bool withAFavourite(Controls& t) {
    for (int i = 0; i < 2 && ZVFavouritesManager::sharedInstance().addressFavourites().empty();
         ++i) {
        if (onParkingCallout(t)) starCallout(t);
        t.backHome();
    }
    return !ZVFavouritesManager::sharedInstance().addressFavourites().empty() && onFavourites(t);
}

ZVFavouritesViewController& favouritesScreen() {
    return *Controls::screen<ZVFavouritesViewController>();
}

const std::vector<Row> kFavouritesRows = {
    {"favourites, edit", withAFavourite,
     [](Controls& t) {
         auto& f = favouritesScreen();
         t.tapView(&f.favouriteTabBar().rightButton());
         const bool editing = f.favouriteTableView().isEditing();
         t.tapView(&f.favouriteTabBar().rightButton());
         return Check(Expect()
                          .that(editing, "no edit mode")
                          .that(!f.favouriteTableView().isEditing(), "edit mode stays"));
     }},
    {"favourites, rename", withAFavourite,
     [](Controls& t) {
         auto& f = favouritesScreen();
         t.tapView(&f.favouriteTabBar().rightButton());
         // The first saved place, under home and company.
         const ui::Rect row = f.favouriteTableView().rectForRow({0, 2});
         const ui::Point at =
             f.favouriteTableView().convertPointTo({row.midX(), row.midY()}, &Controls::window());
         t.tap(at.x, at.y);
         if (!t.titled("确 定")) return Check("no naming pop-up");
         t.type("停车");
         t.tapView(t.titled("确 定"), 1.5);
         const auto places = ZVFavouritesManager::sharedInstance().addressFavourites();
         bool renamed = false;
         for (const auto& p : places)
             renamed = renamed || p->caption.find("停车") != std::string::npos;
         return Check(Expect().that(renamed, "not renamed"));
     }},
    {"favourites, delete", withAFavourite,
     [](Controls& t) {
         auto& f = favouritesScreen();
         const size_t before = ZVFavouritesManager::sharedInstance().addressFavourites().size();
         // Edit mode offers "删除" on every row that can go.
         t.tapView(&f.favouriteTabBar().rightButton());
         if (!t.titled("删除")) return Check("no delete button");
         t.tapView(t.titled("删除"), 1.5);
         return Check(Expect().that(
             ZVFavouritesManager::sharedInstance().addressFavourites().size() + 1 == before,
             "not deleted"));
     }},
    {"favourites, sync logged out opens the login", withAFavourite,
     [](Controls& t) {
         if (ZVAccountCenter::sharedInstance().isLogin()) return Check("logged in");
         t.tapView(&favouritesScreen().favouriteTabBar().leftButton(), 2);
         return Check(Expect().that(Controls::top() == "ZVLoginViewController", Controls::top()));
     }},
    {"favourites, sync after the login", withAFavourite,
     [](Controls& t) {
         t.tapView(&favouritesScreen().favouriteTabBar().leftButton(), 2);
         t.logInOnTheLoginScreen();
         auto* f = Controls::screen<ZVFavouritesViewController>();
         t.until([&] { return f && !f->syncInProgress(); });
         t.wait(2);
         return Check(
             Expect()
                 .that(ZVAccountCenter::sharedInstance().isLogin(), "not logged in")
                 .that(Controls::top() == "ZVFavouritesViewController", Controls::top())
                 .that(ZVFavouritesManager::sharedInstance().synchronizeFavourites().empty(),
                       "the places are not synchronised"));
     }},
    {"favourites, add", withAFavourite,
     [](Controls& t) {
         t.tapView(&favouritesScreen().favouriteTabBar().middleButton(), 2);
         return Check(
             Expect().that(Controls::top() == "ZVSearchInputViewController", Controls::top()));
     }},
};

// ---- city packs ----

NVMCityPackService& packs() {
    return NVMCityPackService::sharedInstance();
}
ZVCityViewController& citiesScreen() {
    return *Controls::screen<ZVCityViewController>();
}
// The sample city's row of the download manager.
bool onDownloadManager(Controls& t) {
    if (!onCityList(t)) return false;
    t.tap(200, 42, 1);
    return citiesScreen().downloadManagerShowing();
}

// The one pack these rows download, in the service's lists whatever its state.
NVMCityPackPtr sampleCity() {
    for (const auto& p : packs().downloadingCityPacks()) return p;
    for (const auto& p : packs().downloadedCityPacks()) return p;
    return nullptr;
}
// The download manager's first row, tapped where it is drawn.
void tapFirstDownloadRow(Controls& t, double then = 1) {
    auto* table = dynamic_cast<ui::TableView*>(
        citiesScreen().view()->viewWithTag(ZVCityViewController::kDownloadTableTag));
    if (!table) return;
    const ui::Rect row = table->rectForRow({0, 0});
    const ui::Point at = table->convertPointTo({row.midX() - 60, row.midY()}, &Controls::window());
    t.tap(at.x, at.y, then);
}

const std::vector<Row> kCityPackRows = {
    {"city list, the first hot city's download button", onCityList,
     [](Controls& t) {
         // The transfer holds half way, so that the next rows find it under way.
         t.zuvo().packs().stallAt("samplecity.vec", 0.5);
         const size_t asked = t.zuvo().packs().seen().size();
         t.tap(288, 152, 0.5);
         t.until([] {
             return sampleCity() && sampleCity()->status() == kNVMCityPackStatusDownloading;
         });
         return Check(Expect()
                          .that(t.toasted("已加入下载列表"), "no toast")
                          .that(t.zuvo().packs().seen().size() > asked, "nothing asked")
                          .that(sampleCity() != nullptr, "not in the download list"));
     }},
    {"download manager, a downloading row pauses", onDownloadManager,
     [](Controls& t) {
         if (!sampleCity()) return Check("nothing under way");
         t.clearNotes();
         tapFirstDownloadRow(t);
         return Check(Expect()
                          .that(sampleCity()->status() == kNVMCityPackStatusPaused,
                                "status " + std::to_string(int(sampleCity()->status())))
                          .that(t.logged(2209), "not logged"));
     }},
    {"download manager, a paused row continues to the end", onDownloadManager,
     [](Controls& t) {
         if (!sampleCity()) return Check("nothing under way");
         t.clearNotes();
         tapFirstDownloadRow(t);
         const bool resumed = sampleCity()->status() == kNVMCityPackStatusDownloading ||
                              sampleCity()->status() == kNVMCityPackStatusWaiting;
         t.zuvo().packs().releaseStalls();
         t.until([] { return !packs().downloadedCityPacks().empty(); }, 60);
         return Check(Expect()
                          .that(resumed, "not continued")
                          .that(t.logged(2210), "not logged")
                          .that(!packs().downloadedCityPacks().empty(), "not downloaded"));
     }},
    {"download manager, a downloaded row opens its map", onDownloadManager,
     [](Controls& t) {
         if (packs().downloadedCityPacks().empty()) return Check("nothing downloaded");
         tapFirstDownloadRow(t, 2);
         return Check(
             Expect().that(Controls::top() != "ZVCityViewController", "still on the city packs"));
     }},
    {"download manager, update",
     [](Controls& t) {
         // The pack server lists a newer version of the downloaded pack, whose transfer holds
         // half way.
         if (packs().downloadedCityPacks().empty()) return false;
         const auto old = packs().downloadedCityPacks()[0];
         tools::FakePackServer::Pack newer;
         newer.name = old->name();
         newer.version = old->version() + "1";
         newer.file = "v2/samplecity.vec";
         newer.bytes = std::string(1000, 'x');
         newer.province = "江东省";
         t.zuvo().packs().stallAt(newer.file, 0.5);
         t.zuvo().packs().setNewer({newer});
         return onDownloadManager(t) && t.until([&] { return old->isUpdateAvailable(); });
     },
     [](Controls& t) {
         const auto old = packs().downloadedCityPacks()[0];
         tapFirstDownloadRow(t);
         const auto update = packs().getUpgradeCityPackFor(*old);
         const bool started = update && update->status() != kNVMCityPackStatusNone;
         // The update stays under way, held half way, for the delete below.
         t.zuvo().packs().setNewer({});
         return Check(
             Expect().that(t.logged(2208), "not logged").that(started, "no update under way"));
     }},
    {"download manager, delete", onDownloadManager,
     [](Controls& t) {
         if (packs().downloadedCityPacks().empty()) return Check("nothing downloaded");
         auto& c = citiesScreen();
         auto* bar =
             dynamic_cast<ZVTabBar*>(c.view()->viewWithTag(ZVCityViewController::kTabBarTag));
         if (!bar) return Check("no edit button");
         t.tapView(&bar->rightButton());
         // Edit mode offers "删除" on every row.
         if (!t.titled("删除")) return Check("no delete button");
         t.tapView(t.titled("删除"), 1);
         if (!t.alert()) return Check("no dialog");
         // The alert asks about the row's pack.
         const auto victim = c.cityPack();
         t.tapView(t.titled("删除"), 2);
         const auto now = citiesScreen().downloadCities();
         return Check(Expect().that(
             victim && std::find(now.begin(), now.end(), victim) == now.end(), "not deleted"));
     }},
    {"city list, the download button at the next launch of the home",
     [](Controls& t) {
         t.relaunch();
         return onCityList(t);
     },
     [](Controls& t) {
         t.tap(288, 152, 0.5);
         t.until([] { return !packs().downloadedCityPacks().empty(); }, 60);
         return Check(Expect().that(!packs().downloadedCityPacks().empty(), "not downloaded"));
     }},
};

// A part's rows are [from, to) of its table: each row reaches its screen from the home page, so
// a long table runs as two parts side by side.
struct Part {
    const char* name;
    const std::vector<Row>* rows;
    size_t from = 0, to = SIZE_MAX;
};
const Part kControlParts[] = {
    {"route", &kRouteRows, 0, 7},
    {"route_panel", &kRouteRows, 7},
    {"guidance", &kGuidanceRows, 0, 6},
    {"guidance_columns", &kGuidanceRows, 6},
    {"map", &kMapRows, 0, 7},
    {"map_callouts", &kMapRows, 7},
    {"home", &kHomeRows},
    {"settings", &kSettingsRows},
    {"favourites", &kFavouritesRows},
    {"citypacks", &kCityPackRows},
};

class ControlsEndToEnd : public Controls, public ::testing::WithParamInterface<Part> {};

// Each part runs in a launch of its own, side by side with the others; its rows follow one
// another in the table's order from the home page. ZUVO_CONTROLS_PENDING=1 runs the pending rows
// too.
TEST_P(ControlsEndToEnd, EveryControlDoesWhatItIsForAndLeavesTheScreenWhole) {
    const bool pendingToo = std::getenv("ZUVO_CONTROLS_PENDING") != nullptr;
    // ZUVO_CONTROLS_PICTURES=DIR keeps the picture after each row there, to be looked at.
    const char* keep = std::getenv("ZUVO_CONTROLS_PICTURES");
    int n = 0;
    begin();
    const auto& rows = *GetParam().rows;
    const size_t to = std::min(GetParam().to, rows.size());
    ASSERT_LT(GetParam().from, to) << "a part of no rows";
    for (size_t i = GetParam().from; i < to; ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        if (row.pending && !pendingToo) continue;
        backHome();
        platform::compose::test::finishMessage(platform::compose::Result::kCancelled);
        platform::compose::test::finishMail(platform::compose::Result::kCancelled);
        if (!row.reach(*this)) {
            ADD_FAILURE() << "the control's screen was not reached (" << top() << ")";
            continue;
        }
        clearNotes();
        const Check missed = row.tap(*this);
        EXPECT_EQ(missed, "") << "what follows the tap";
        rest();
        const gfx::Bitmap shot = picture();
        if (keep) {
            std::filesystem::create_directories(keep);
            gfx::writePng(shot, std::string(keep) + "/" + GetParam().name + "-" +
                                    std::to_string(++n) + ".png");
        }
        EXPECT_EQ(wholeScreen(shot), "") << "the screen afterwards (" << top() << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, ControlsEndToEnd, ::testing::ValuesIn(kControlParts),
                         [](const ::testing::TestParamInfo<Part>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
