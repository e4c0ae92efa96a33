// The journeys in a desktop window: zuvo on the sample city driven only by xdotool, as a person
// at the desktop drives it, past the first launch's slides and the upgrade offer.
//   typed    "滨江站" typed into the search input (which keeps its whole height: the desktop's
//            keyboard types) and its suggestion clicked; on the routes, the wheel zooms the map
//            about the pointer; the second of the three routes chosen and started, until the
//            guidance screen shows. The window's picture of the input with its suggestions is
//            checked against the headless snapshot of the same screen.
//   offline  without the tile service: the settings screen (Escape goes back from it, and it is
//            opened again), "城市", the sample city's download, "下载管理" and the downloaded
//            city's row, until the map draws from the pack.
//   spoken   standing on the main road with a WAV saying "导航到人民公园" as the microphone: the
//            typed input's microphone button makes voice the home page's way in; back on the
//            home page the go-to button listens, the route to the park opens and is started.
//   favourites  the map screen, the layer button's "停车场", a parking place and the star of its
//            callout: the place is in the favourites store, and the home page's favourites
//            list shows it.
//   share    the map screen, the position's callout, its share button (the tap opens the share
//            panel and leaves the callout up): "短信" shows the message composer with its text,
//            Escape closes it and leaves the map screen, "短信" again, a number typed into its
//            "收件人：" row and "发送" sends it, which the window tells;
//            "微信", "用微信发给好友" ends in "分享成功" with no wait box left, and Escape still
//            goes back.
//   routes   "滨江站" typed: with its three routes shown the zoom-out button, clear of the details
//            panel, zooms the map out; the panel's star asks for the route's name ("路线名称"),
//            saves it under that name, and the favourites screen lists it.
//   arrival  standing among the buildings, driving the guidance it starts: "永安书店" typed, its
//            first route started and driven to arrival; the offer "收藏终点" answered "收 藏"
//            tells "收藏成功", and the store and the destination's pin keep the name typed.
//   drive    as arrival, and during the drive a click on the map, +, -, the orientation button
//            (north up) and - twice: the car still arrives.
//   ended    "滨江站" typed and its first route driven past its first hundred metres, the map
//            dragged so that the car will stand low at the right, then "结束导航": the car's
//            callout opens by itself over the car, clear of the trip's summary strip and of the
//            columns, and its star clicked as soon as the map stands asks for a name and saves.
//   places   home and company set from the home page's cards; zuvo ended and launched again on
//            the same home: both pins are on the map with their own pictures, and "去公司"
//            brings its card out where it is seen and tapped.
// Exit 0 when all holds; a failing journey leaves the window's last picture as failed.png in
// the folder ZUVO_JOURNEY_FAILURES names. Runs under Xvfb:
// xvfb-run -a -s "-screen 0 800x1200x24" zuvo_window_journey JOURNEY
#include <algorithm>
#include <any>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Common/Model/ZVFavourite.h"
#include "Common/UI/UIKitExtensions.h"
#include "app/CityPack/NVMCityPackService.h"
#include "app/CityPack/Screen/ZVCityViewController.h"
#include "app/Favourites/Map/ZVFavoriteMap.h"
#include "app/Favourites/ZVCollectView.h"
#include "app/Favourites/ZVFavouriteRenameView.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Guidance/ZVNavViewController.h"
#include "app/Home/ZVCommonAddressDeletePromptView.h"
#include "app/Home/ZVCompositeTrafficView.h"
#include "app/Home/ZVMoreViewController.h"
#include "app/Home/ZVNewHomePageViewController.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Kit/ZVAlertView.h"
#include "app/Kit/ZVInstructionManager.h"
#include "app/Kit/ZVSlideControl.h"
#include "app/Route/NVMAnnotationViewExtentions.h"
#include "app/Route/QMSetMyPlaceAnnotationView.h"
#include "app/Route/ZVDriveInfoViewController.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Search/ZVSearchInputViewController.h"
#include "app/Share/ZVSharedView.h"
#include "app/Share/ZVWeiXinShareSelectView.h"
#include "app/Shell/ZuvoAppDelegate.h"
#include "mapengine/map/view/MapView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "mapsdk/QMAnnotationView.h"
#include "mapsdk/QMCalloutView.h"
#include "mapsdk/engine/NQEMapView.h"
#include "platform/dispatch/Queue.h"
#include "platform/gfx/Image.h"
#include "platform/net/Request.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/phone/Composers.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/ui/host/WindowHost.h"
#include "tests/platform/ui/windowcheck/XwdShot.h"
#include "tools/CommandLine.h"
#include "tools/fakes/FakeTileService.h"
#include "tools/speechwavs/SpeechWavs.h"
#include "tools/zuvo/ZuvoApp.h"
#include "tools/zuvo/ZuvoGuidedTrip.h"

namespace {

// Each step of the journey is given this long on the real clock (planning runs on threads).
constexpr double kStepSeconds = 30;
// The screen is at rest once its picture and the map have stood still this long, over at least
// this many turns of the loop, with nothing under way.
constexpr double kQuietSeconds = 0.25;
constexpr int kQuietTurns = 5;
// A launch's own offers (the upgrade, the position's alert) come within this of its home page.
constexpr double kLaunchOffersSeconds = 1.5;
// How long after a click a second one would have made it a double tap.
constexpr double kTapSeconds = ui::TapGestureRecognizer::kTapIntervalSeconds + 0.05;

// A failing journey leaves the window's last picture, window-journey-NAME-failed.png, in the
// folder the environment names.
ui::WindowHost* shownHost = nullptr;
std::string journeyName;

int fail(const std::string& why) {
    std::cerr << "window journey: " << why << "\n";
    const char* folder = std::getenv("ZUVO_JOURNEY_FAILURES");
    if (folder && *folder && shownHost)
        if (auto shot = shownHost->readBack()) {
            const std::string path =
                std::string(folder) + "/window-journey-" + journeyName + "-failed.png";
            if (shot->writePng(path))
                std::cerr << "window journey: the window is in " << path << "\n";
        }
    return 1;
}

struct Desk {
    ui::WindowHost& host;
    tools::ZuvoApp* app;
    std::string id;  // the X window's
    double scale = 2;
    // When the last click went: a tap that may be the first of a double tap is told only once
    // no second one came.
    double clickedAt = -kTapSeconds;

    // The window and the main loop turned until `done`, or false at the bound or when the
    // window closed.
    bool until(const std::function<bool()>& done, double seconds = kStepSeconds) {
        const double end = ns::Clock::monotonic() + seconds;
        while (ns::Clock::monotonic() < end) {
            if (!host.pump()) return false;
            ns::RunLoop::main().runOnce();
            if (done()) return true;
            ns::Clock::sleepFor(0.01);
        }
        return false;
    }
    void idle(double seconds) {
        until([] { return false; }, seconds);
    }
    NVMMapViewInternal* theMap() const {
        return app && app->delegate() ? app->delegate()->mapView().get() : nullptr;
    }
    // Work the screen still waits for: a request out or a reply being read, a queue at work, or
    // the map's engine at its tiles.
    bool underWay() const {
        if (net::transfersInFlight() > 0 || !dispatch::test::waitIdle(0)) return true;
        NVMMapViewInternal* map = theMap();
        NQEMapView* host = map ? map->rizozuVovView() : nullptr;
        mapengine::MapView* engine = host ? host->rizozuVovView() : nullptr;
        return engine && engine->working();
    }
    // What the map shows: its visible rectangle and rotation (none without a map). The map
    // that follows a standing position animates to its own spot at every fix, which moves
    // nothing.
    std::array<double, 5> mapShown() const {
        NVMMapViewInternal* map = theMap();
        if (!map) return {};
        const NVMMapRect r = map->visiableMapRect();
        return {r.origin.x, r.origin.y, r.size.width, r.size.height, map->mapViewAngle()};
    }
    // The screen at rest: nothing under way, the map standing still, and the window's picture
    // the same for kQuietSeconds (and a few turns of the loop, however busy the machine), a
    // double tap's interval after the last click at the earliest: animations and transitions
    // have ended and what the services answered is drawn. A spinner on a screen underneath
    // repaints the window every turn, so the pixels are what count.
    bool settle() {
        uint64_t frames = host.framesShown();
        std::shared_ptr<gfx::Image> picture = host.readBack();
        std::array<double, 5> view = mapShown();
        double quietSince = ns::Clock::monotonic();
        int quietTurns = 0;
        const bool rested = until([&] {
            bool changed = false;
            if (host.framesShown() != frames) {
                frames = host.framesShown();
                auto shown = host.readBack();
                changed = !shown || !picture || shown->pixelWidth() != picture->pixelWidth() ||
                          shown->pixelHeight() != picture->pixelHeight() ||
                          std::memcmp(shown->data(), picture->data(),
                                      size_t(shown->stride()) * shown->pixelHeight()) != 0;
                picture = std::move(shown);
            }
            const std::array<double, 5> shownMap = mapShown();
            changed = changed || shownMap != view;
            view = shownMap;
            if (changed || underWay()) {
                quietSince = ns::Clock::monotonic();
                quietTurns = 0;
            }
            const double now = ns::Clock::monotonic();
            return ++quietTurns >= kQuietTurns && now - quietSince >= kQuietSeconds &&
                   now >= clickedAt + kTapSeconds;
        });
        if (!rested)
            std::cerr << "window journey: the screen still changes after " << kStepSeconds
                      << " s\n";
        if (rested) checkWhole();
        return rested;
    }
    // The window at rest shows, pixel for pixel, what a whole repaint of the screen shows:
    // nothing its damage missed is left on it. A layer still animating (a spinner) is looked
    // at once it stands.
    int leftovers = 0;
    void checkWhole() {
        ui::Window* window = ui::Application::shared().keyWindow();
        if (!window || ui::Layer::runningAnimations() > 0 || !host.pump()) return;
        const auto shown = host.readBack();
        const auto whole = window->snapshot(scale);
        if (!shown || !whole || shown->pixelWidth() != whole->pixelWidth() ||
            shown->pixelHeight() != whole->pixelHeight())
            return;
        int differing = 0;
        for (int y = 0; y < shown->pixelHeight(); ++y)
            for (int x = 0; x < shown->pixelWidth(); ++x)
                differing += (shown->pixel(x, y) & 0xFFFFFF) != (whole->pixel(x, y) & 0xFFFFFF);
        if (differing == 0) return;
        ++leftovers;
        std::cerr << "window journey: at rest, " << differing
                  << " pixels of the window differ from a whole repaint\n";
        const char* folder = std::getenv("ZUVO_JOURNEY_FAILURES");
        if (folder && *folder) {
            const std::string stem = std::string(folder) + "/window-journey-" + journeyName +
                                     "-leftover" + std::to_string(leftovers);
            shown->writePng(stem + "-window.png");
            whole->writePng(stem + "-whole.png");
        }
    }
    // xdotool ends once the X server has sent its events on to the window: the next turns of
    // the loop hand them to the screen. What they bring is for the caller to wait for.
    bool taken() {
        int turns = 0;
        return until([&] { return ++turns >= kQuietTurns; });
    }
    std::string at(double x, double y) const {
        return "--window " + id + " " + std::to_string(int(x * scale)) + " " +
               std::to_string(int(y * scale));
    }
    bool xdotool(const std::string& args) {
        const std::string command = "xdotool " + args;
        const bool ok = std::system(command.c_str()) == 0;
        if (!ok) std::cerr << "window journey: xdotool failed: " << command << "\n";
        return ok;
    }
    // A click at a point of the screen, in points.
    bool click(double x, double y) {
        if (!xdotool("mousemove " + at(x, y) + " click 1")) return false;
        clickedAt = ns::Clock::monotonic();
        return taken();
    }
    // Notches of the mouse wheel over a point: button 4 rolls up, 5 down.
    bool wheel(double x, double y, int button, int notches) {
        if (!xdotool("mousemove " + at(x, y) + " click --repeat " + std::to_string(notches) +
                     " --delay 150 " + std::to_string(button)))
            return false;
        return taken();
    }
    // A finger swiped from one point to another over a quarter of a second.
    bool swipe(double x1, double y1, double x2, double y2) {
        std::string args = "mousemove " + at(x1, y1) + " mousedown 1";
        constexpr int kSteps = 8;
        for (int i = 1; i <= kSteps; ++i)
            args += " sleep 0.03 mousemove " +
                    at(x1 + (x2 - x1) * i / kSteps, y1 + (y2 - y1) * i / kSteps);
        args += " mouseup 1";
        if (!xdotool(args)) return false;
        return taken();
    }
};

template <typename T>
T* top() {
    return dynamic_cast<T*>(ui::Navigator::shared().topViewController());
}

ZVRouteViewController* routeScreen() {
    for (const auto& vc : ui::Navigator::shared().rootViewController()->viewControllers())
        if (auto* r = dynamic_cast<ZVRouteViewController*>(vc.get())) return r;
    return nullptr;
}

ZVAlertView* shownAlert() {
    ui::Window* window = ui::Application::shared().keyWindow();
    if (!window) return nullptr;
    for (const auto& v : window->subviews())
        if (auto* alert = dynamic_cast<ZVAlertView*>(v.get())) return alert;
    return nullptr;
}

bool alertShown() {
    return shownAlert() != nullptr;
}

// The first visible view under `view` that `match` takes, depth first.
ui::View* findView(ui::View& view, const std::function<bool(ui::View&)>& match) {
    if (view.isHidden()) return nullptr;
    if (match(view)) return &view;
    for (const auto& sub : view.subviews())
        if (ui::View* found = findView(*sub, match)) return found;
    return nullptr;
}

ui::View* onScreen(const std::function<bool(ui::View&)>& match) {
    ui::Window* window = ui::Application::shared().keyWindow();
    return window ? findView(*window, match) : nullptr;
}

// A label, or a button with that title, showing `text`.
ui::View* showing(const std::string& text) {
    return onScreen([&](ui::View& v) {
        if (auto* l = dynamic_cast<ui::Label*>(&v)) return l->text() == text;
        if (auto* b = dynamic_cast<ui::Button*>(&v)) return b->currentTitle() == text;
        return false;
    });
}

// The middle of a view, in the screen's points.
ui::Point middleOf(ui::View& v) {
    const ui::Rect b = v.bounds();
    return v.convertPointTo({b.x + b.width / 2, b.y + b.height / 2}, nullptr);
}

bool waitBoxShown() {
    return onScreen(
        [](ui::View& v) { return dynamic_cast<ZVActivityLoadingView*>(&v) != nullptr; });
}

// The text of the field that has the keyboard; none when no field has it.
std::optional<std::string> focusedText() {
    auto* field = dynamic_cast<ui::TextField*>(ui::Responder::firstResponder());
    return field ? std::optional<std::string>(field->text()) : std::nullopt;
}

// `text` typed on the desktop's keyboard into the focused field, a character at a time.
bool typeText(Desk& desk, const std::string& text, const std::string& sandboxRoot) {
    // Keys go to the focused window; without a window manager nobody focuses it but us.
    if (!desk.xdotool("windowfocus --sync " + desk.id)) return false;
    // Characters off the keyboard map are typed through a key xdotool maps to each one for a
    // moment, and the window looks a key up when it reads it: a key read after the map is put
    // back (a busy machine) is another character. So each character goes alone while the window
    // reads its keys (held while xdotool waits after it), and one that came out as another is
    // taken back and typed again. A character of the map (the digits of a phone number) has
    // its own key, which nothing puts back.
    const std::string done = sandboxRoot + "/typed";
    std::string expected = focusedText().value_or("");
    for (size_t at = 0; at < text.size();) {
        size_t next = at + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
            ++next;
        const std::string character = text.substr(at, next - at);
        at = next;
        bool typed = false;
        for (int attempt = 0; attempt < 3 && !typed; ++attempt) {
            ns::files::removeAll(done);
            const std::string command = "(xdotool type " +
                                        std::string(character.size() > 1 ? "--delay 400 " : "") +
                                        "'" + character + "'; touch " + done + ") &";
            if (std::system(command.c_str()) != 0) {
                fail("cannot start xdotool");
                return false;
            }
            if (!desk.until([&] { return ns::files::exists(done); })) {
                fail("xdotool did not end");
                return false;
            }
            // The key may still be on its way to the window.
            desk.until([&] { return focusedText() != expected; }, 2);
            typed = focusedText() == expected + character;
            if (!typed && focusedText() != expected &&
                (!desk.xdotool("key BackSpace") ||
                 !desk.until([&] { return focusedText() == expected; }))) {
                fail("the field shows \"" + focusedText().value_or("") +
                     "\" and cannot take a character back");
                return false;
            }
        }
        if (!typed) {
            fail("\"" + character + "\" could not be typed after \"" + expected + "\"");
            return false;
        }
        expected += character;
    }
    return true;
}

// A click in the middle of a view.
bool clickOn(Desk& desk, ui::View& v) {
    const ui::Point p = middleOf(v);
    return desk.click(p.x, p.y);
}

// Whether a finger at the middle of `v` lands on it (or on what it holds), not on a view above.
bool takesTheTap(ui::View& v) {
    ui::Window* window = ui::Application::shared().keyWindow();
    if (!window || !v.window()) return false;
    for (ui::View* hit = window->hitTest(middleOf(v)); hit; hit = hit->superview())
        if (hit == &v) return true;
    return false;
}

// The button a finger at `p` lands on, when it lands on one that takes touches now (not one
// under an animation that holds them off).
ui::Button* buttonAt(ui::Point p) {
    ui::Window* window = ui::Application::shared().keyWindow();
    for (ui::View* hit = window ? window->hitTest(p) : nullptr; hit; hit = hit->superview())
        if (auto* button = dynamic_cast<ui::Button*>(hit)) return button;
    return nullptr;
}

// From the home page's go-to button: `place` typed and its first suggestion clicked, until the
// route screen has `routes` routes to it.
ZVRouteViewController* routesTo(Desk& desk, const std::string& place, size_t routes,
                                const std::string& sandboxRoot) {
    if (!desk.click(157, 160) ||
        !desk.until([] { return top<ZVSearchInputViewController>() != nullptr; })) {
        fail("the go-to button did not open the typed input");
        return nullptr;
    }
    desk.settle();
    if (!typeText(desk, place, sandboxRoot)) return nullptr;
    const auto suggested = [&] { return showing(place) != nullptr; };
    desk.until(suggested, 5);
    if (!desk.click(160, 132) || !desk.until([&] {
            ZVRouteViewController* r = routeScreen();
            return r && r->firstRoute() && r->routesSummaryArray().size() == routes;
        })) {
        fail("the suggestion did not open " + std::to_string(routes) + " routes to " + place);
        return nullptr;
    }
    return routeScreen();
}

// The home page under the other screens, when it is on the stack.
ZVNewHomePageViewController* homePage() {
    auto* root = ui::Navigator::shared().rootViewController();
    if (!root || root->viewControllers().empty()) return nullptr;
    return dynamic_cast<ZVNewHomePageViewController*>(root->viewControllers().front().get());
}

ZVCompositeTrafficView* homeCard(int tag) {
    ZVNewHomePageViewController* home = homePage();
    return home ? dynamic_cast<ZVCompositeTrafficView*>(home->view()->viewWithTag(tag)) : nullptr;
}

// The favourites of the store that are `type`, by caption.
std::vector<std::string> stored(int type) {
    std::vector<std::string> out;
    for (const auto& f : ZVFavouritesManager::sharedInstance().favourites())
        if (f->type == type) out.push_back(f->caption);
    return out;
}

// The typed journey from the home page, with the wheel on the routes' map.
int typed(Desk& desk, ui::WindowHost& host, const std::string& sandboxRoot) {
    // The go-to button: no microphone here, so the typed input opens.
    if (!desk.click(157, 160) ||
        !desk.until([] { return top<ZVSearchInputViewController>() != nullptr; }))
        return fail("the go-to button did not open the typed input");
    desk.settle();
    // The desktop's keyboard types: the phone's takes none of the screen.
    if (!ui::Keyboard::isVisible() || ui::Keyboard::frame().height != 0)
        return fail("the search input keeps room for a phone keyboard");
    if (!typeText(desk, "滨江站", sandboxRoot)) return 1;
    // The suggestions the search service answers with, drawn.
    desk.until([] { return showing("滨江站") != nullptr; }, 5);
    desk.settle();

    // The same screen as the headless program draws it, against what the desktop shows.
    ui::Window* window = ui::Application::shared().keyWindow();
    auto headless = window ? window->snapshot(desk.scale) : nullptr;
    if (!headless) return fail("no headless snapshot");
    host.pump();
    const std::string shotPath = sandboxRoot + "/window.xwd";
    if (std::system(("xwd -silent -id " + desk.id + " -out " + shotPath).c_str()) != 0)
        return fail("xwd failed");
    const auto shot = ui::testing::readXwd(shotPath);
    if (!shot) return fail("cannot read " + shotPath);
    const double share = ui::testing::changedShare(*headless, *shot);
    std::cerr << "window journey: the typed input differs from its headless snapshot in "
              << share * 100 << " % of pixels\n";
    if (share > ui::testing::kMaxChangedShare) {
        headless->writePng(sandboxRoot + "/headless.png");
        return fail("the window does not show the headless snapshot of the typed input");
    }

    // The first suggestion: the routes are planned on the engine's threads.
    if (!desk.click(160, 132) ||
        !desk.until([] { return routeScreen() && routeScreen()->firstRoute(); }))
        return fail("the suggestion did not open the routes");
    const auto& params = routeScreen()->routeParams();
    const auto end = params.find(kNavMapRouteParamEndName);
    if (end == params.end() || std::any_cast<std::string>(end->second) != "滨江站")
        return fail("the routes do not lead to the typed station");
    desk.settle();

    // Two wheel notches up over the map: it comes closer, and the ground under the pointer stays
    // under it.
    const auto& map = desk.app->delegate()->mapView();
    if (!map) return fail("no map");
    // The map at rest: its animation over (the routes' fit and the wheel's zoom each animate,
    // for as long as the machine is busy) and its visible width the same for a quiet moment.
    const auto restingWidth = [&] {
        double last = -1, since = ns::Clock::monotonic();
        int turns = 0;
        desk.until(
            [&] {
                const double w = map->visiableMapRect().size.width;
                if (w != last || map->isAnimating()) {
                    last = w;
                    since = ns::Clock::monotonic();
                    turns = 0;
                }
                return ++turns >= kQuietTurns && ns::Clock::monotonic() - since >= kQuietSeconds;
            },
            10);
        return last;
    };
    const ui::Point pointer{230, 300};
    const double width = restingWidth();
    const NVMMapPoint ground = map->convertPointToMapPoint(pointer, nullptr);
    if (!desk.wheel(pointer.x, pointer.y, 4, 2)) return 1;
    desk.until([&] { return map->visiableMapRect().size.width < width * 0.9; });
    const double closer = restingWidth();
    const ui::Point still = map->convertMapPointToPoint(ground, nullptr);
    std::cerr << "window journey: the wheel narrowed the map from " << width << " to " << closer
              << " map units; the ground under the pointer moved "
              << std::hypot(still.x - pointer.x, still.y - pointer.y) << " points\n";
    if (!(closer < width * 0.9)) return fail("the wheel did not zoom the map in");
    if (std::hypot(still.x - pointer.x, still.y - pointer.y) > 12)
        return fail("the wheel did not zoom about the pointer");
    if (!desk.wheel(pointer.x, pointer.y, 5, 2)) return 1;
    desk.until([&] { return map->visiableMapRect().size.width > closer * 1.1; });
    if (!(restingWidth() > closer * 1.1)) return fail("the wheel did not zoom the map out");

    // The second route's tab and its start button.
    if (!desk.click(160, 400)) return 1;
    desk.settle();
    if (!desk.click(160, 455) || !desk.until([] { return top<ZVNavViewController>() != nullptr; }))
        return fail("the second route's start did not open the guidance screen");
    const auto& guided = top<ZVNavViewController>()->routeInfo;
    if (!guided || guided->routeId.size() < 2 ||
        guided->routeId.compare(guided->routeId.size() - 2, 2, "-1") != 0)
        return fail("guidance was not given the second route");
    std::cerr << "window journey: the guidance screen shows\n";
    return 0;
}

// The offline journey: the settings screen, Escape back and there again, the city list, the
// sample city's download, the manager's row, and the map drawn from the pack alone.
int offline(Desk& desk) {
    const auto settings = [] { return top<ZVMoreViewController>() != nullptr; };
    // The home page's "更多" button at the top right.
    if (!desk.click(285, 36) || !desk.until(settings))
        return fail("the home page's more button did not open the settings");
    desk.settle();
    if (!desk.xdotool("windowfocus --sync " + desk.id) || !desk.xdotool("key Escape") ||
        !desk.until([&] { return !settings(); }))
        return fail("Escape did not go back from the settings screen");
    std::cerr << "window journey: Escape went back from the settings screen\n";
    desk.settle();
    if (!desk.click(285, 36) || !desk.until(settings)) return fail("the settings did not open");
    desk.settle();
    ui::View* cities = showing("城市");
    if (!cities) return fail("no \"城市\" in the settings");
    const ui::Point c = middleOf(*cities);
    if (!desk.click(c.x, c.y) || !desk.until([] { return top<ZVCityViewController>() != nullptr; }))
        return fail("\"城市\" did not open the city list");
    desk.settle();
    // The first hot city's download button: the sample city's.
    auto& service = NVMCityPackService::sharedInstance();
    const auto downloaded = [&service] { return !service.downloadedCityPacks().empty(); };
    if (!desk.click(288, 152) || !desk.until(downloaded, 60))
        return fail("the sample city's pack was not downloaded");
    std::cerr << "window journey: the city's pack is downloaded\n";
    desk.settle();
    // "下载管理", then the downloaded city's row: the map centred on it.
    if (!desk.click(200, 42)) return 1;
    desk.settle();
    if (!desk.click(100, 93) || !desk.until([] { return top<ZVCityViewController>() == nullptr; }))
        return fail("the downloaded city's row did not lead to the map");
    // The tile service never ran: every road on the map came from the pack.
    const auto& map = desk.app->delegate()->mapView();
    if (!map) return fail("no map");
    // Streets, water and parks around the position: many colours where a blank map has one or two.
    const auto coloursAround = [&]() -> size_t {
        const auto shown = desk.host.readBack();
        const auto& me = map->userLocation();
        if (!shown || !me) return 0;
        const ui::Point at = map->convertMapPointToPoint(me->locationMapPoint(), nullptr);
        std::set<gfx::Argb> colours;
        for (int dy = -60; dy <= 60; dy += 2)
            for (int dx = -60; dx <= 60; dx += 2) {
                // Not the position's own marker.
                if (std::abs(dx) < 35 && std::abs(dy) < 35) continue;
                const int x = int((at.x + dx) * desk.scale), y = int((at.y + dy) * desk.scale);
                if (x >= 0 && y >= 0 && x < shown->pixelWidth() && y < shown->pixelHeight())
                    colours.insert(shown->pixel(x, y));
            }
        return colours.size();
    };
    // Drawing the pack's tiles takes as long as the machine is busy.
    constexpr size_t kDrawnColours = 40;
    desk.until([&] { return coloursAround() >= kDrawnColours; }, 30);
    if (desk.app->tiles().geometryServed != 0 || desk.app->tiles().styleServed != 0)
        return fail("the tile service answered while offline");
    const size_t colours = coloursAround();
    std::cerr << "window journey: " << colours << " colours around the position\n";
    if (colours < kDrawnColours) return fail("the map around the position is blank");
    std::cerr << "window journey: the map draws from the pack\n";
    return 0;
}

// The spoken journey from the home page: the typed input's microphone makes voice the way in,
// and the go-to button then hears the WAV ask for the park.
int spoken(Desk& desk) {
    if (!desk.click(157, 160) ||
        !desk.until([] { return top<ZVSearchInputViewController>() != nullptr; }))
        return fail("the go-to button did not open the typed input");
    desk.settle();
    // The input's microphone, then at once the listening box's cancel cross, and back.
    ui::Button* under = buttonAt({262, 150});
    if (!desk.click(281, 85)) return 1;
    desk.until([&] {
        ui::Button* cross = buttonAt({262, 150});
        return cross && cross != under;
    });
    if (!desk.click(262, 150)) return 1;
    desk.settle();
    if (!desk.click(33, 42) ||
        !desk.until([] { return top<ZVSearchInputViewController>() == nullptr; }))
        return fail("the typed input did not go back to the home page");
    desk.settle();
    // The go-to button is the microphone now: it hears the park asked for.
    const auto parkRoute = [] {
        ZVRouteViewController* r = routeScreen();
        if (!r || !r->firstRoute()) return false;
        const auto end = r->routeParams().find(kNavMapRouteParamEndName);
        return end != r->routeParams().end() &&
               std::any_cast<std::string>(end->second) == "人民公园";
    };
    if (!desk.click(157, 160) || !desk.until(parkRoute))
        return fail("the microphone did not open the route to the park");
    std::cerr << "window journey: the microphone opened the route to the park\n";
    desk.settle();
    // The first click closes the address hint; the chosen route's tab holds the start button.
    if (!desk.click(160, 400)) return 1;
    desk.settle();
    ui::View* start = nullptr;
    if (!desk.until([&] { return (start = showing("开始导航")) != nullptr; }))
        return fail("the routes show no start button");
    const ui::Point go = middleOf(*start);
    if (!desk.click(go.x, go.y) ||
        !desk.until([] { return top<ZVNavViewController>() != nullptr; }))
        return fail("the start button did not open the guidance screen");
    std::cerr << "window journey: the guidance screen shows the way to the park\n";
    return 0;
}

// The favourites journey: a parking place near the position starred on the map screen, then
// found again in the home page's favourites list.
int favourites(Desk& desk) {
    auto& store = ZVFavouritesManager::sharedInstance();
    if (!store.favourites().empty()) return fail("a fresh home already has favourites");
    // The turned-up corner pulled all the way: the map screen, which follows the position.
    if (!desk.swipe(300, 440, 40, 60)) return 1;
    desk.settle();
    // The layer button and "停车场" in its panel, before the buttons slide away.
    if (!desk.click(25, 256)) return 1;
    desk.until([] {
        ui::View* parking = showing("停车场");
        return parking && takesTheTap(*parking);
    });
    if (!desk.click(115, 172)) return 1;
    desk.settle();
    // A parking place just north-east of the position, then the star at the left of its callout.
    if (!desk.click(213, 217)) return 1;
    desk.until(
        [] {
            return onScreen([](ui::View& v) {
                       return dynamic_cast<QMCalloutView*>(&v) != nullptr;
                   }) != nullptr;
        },
        5);
    desk.settle();
    if (!desk.click(95, 161) || !desk.until([&] { return !store.favourites().empty(); }))
        return fail("the star did not save the parking place");
    const std::string caption = store.favourites().front()->caption;
    std::cerr << "window journey: the star saved \"" << caption << "\"\n";
    // Escape back to the home page, whose favourites button lists it.
    if (!desk.xdotool("windowfocus --sync " + desk.id) || !desk.xdotool("key Escape")) return 1;
    desk.until([] { return top<ZVNewHomePageViewController>() != nullptr; }, 5);
    desk.settle();
    ui::View* list = onScreen(
        [](ui::View& v) { return v.tag() == ZVNewHomePageViewController::kFavouritesTag; });
    if (!list) return fail("the home page shows no favourites button");
    const ui::Point l = middleOf(*list);
    if (!desk.click(l.x, l.y) || !desk.until([&] { return showing(caption) != nullptr; }))
        return fail("the favourites list does not show \"" + caption + "\"");
    std::cerr << "window journey: the favourites list shows the starred place\n";
    return 0;
}

// The routes journey: three routes to the station, the map zoomed out by its button where the
// details panel lies; the route starred from the panel and named, then found on the
// favourites screen.
int routes(Desk& desk, const std::string& sandboxRoot) {
    ZVRouteViewController* route = routesTo(desk, "滨江站", 3, sandboxRoot);
    if (!route) return 1;
    desk.settle();
    // A click on the map brings the columns in; the zoom-out button stands clear of the panel.
    if (!desk.click(250, 180)) return 1;
    desk.settle();
    ui::Button& zoomOut = *route->scaleControl()->controls().at(1);
    if (zoomOut.isHidden() || !takesTheTap(zoomOut))
        return fail("the zoom-out button is covered with three routes shown");
    const int level = route->mapView()->level();
    if (!clickOn(desk, zoomOut) ||
        !desk.until([&] { return route->mapView()->level() == level - 1; }, 5))
        return fail("the zoom-out button did not zoom the map out");
    std::cerr << "window journey: zoom-out took the map from level " << level << " to "
              << route->mapView()->level() << "\n";

    // The panel pulled up by its handle, its steps swiped up to the buttons row: the star.
    ZVDriveInfoViewController& panel = route->driveInfoViewController();
    if (!desk.swipe(160, 352, 160, 60)) return 1;
    desk.settle();
    const auto starReady = [&] {
        ZVCollectView* star = panel.favoriteButton();
        return star && !star->isHidden() && middleOf(*star).y < 470 && takesTheTap(*star);
    };
    for (int i = 0; i < 4 && !starReady(); ++i) {
        if (!desk.swipe(160, 420, 160, 220)) return 1;
        desk.settle();
    }
    if (!starReady()) return fail("the details panel shows no star to tap");
    if (!clickOn(desk, *panel.favoriteButton()) ||
        !desk.until([] { return showing("路线名称") != nullptr; }, 5))
        return fail("the route's star did not ask for the route's name");
    auto* naming = dynamic_cast<ZVFavouriteRenameView*>(
        onScreen([](ui::View& v) { return dynamic_cast<ZVFavouriteRenameView*>(&v) != nullptr; }));
    if (!naming) return fail("no naming pop-up on screen");
    const std::string name = naming->textField().text();
    if (!stored(ZVFavourite::kDriveRoute).empty())
        return fail("the route was stored before it was named");
    if (!clickOn(desk, naming->okButton()) ||
        !desk.until([&] { return stored(ZVFavourite::kDriveRoute) == std::vector{name}; }))
        return fail("the named route \"" + name + "\" is not in the favourites store");
    std::cerr << "window journey: the star saved the route \"" << name << "\"\n";

    // Back to the home page, whose favourites button lists the route. The details panel is
    // still pulled up over the bar: the first Escape takes it down, as a tap on the map would,
    // and the next leaves the screen.
    desk.settle();
    if (!desk.xdotool("windowfocus --sync " + desk.id) || !desk.xdotool("key Escape"))
        return fail("Escape could not be pressed");
    desk.settle();
    if (routeScreen() != nullptr &&
        (!desk.xdotool("key Escape") || !desk.until([] { return routeScreen() == nullptr; })))
        return fail("Escape did not leave the route screen");
    desk.settle();
    ui::View* list = onScreen(
        [](ui::View& v) { return v.tag() == ZVNewHomePageViewController::kFavouritesTag; });
    if (!list) return fail("the home page shows no favourites button");
    if (!clickOn(desk, *list) || !desk.until([&] { return showing(name) != nullptr; }))
        return fail("the favourites screen does not list \"" + name + "\"");
    std::cerr << "window journey: the favourites screen lists the starred route\n";
    return 0;
}

// The route screen's offer to save the destination, once the car driven in real time arrived.
ZVAlertView* arrivalOffer(Desk& desk) {
    ZVAlertView* alert = nullptr;
    desk.until(
        [&] {
            alert = shownAlert();
            return alert && alert->title() == "收藏终点";
        },
        60);
    return alert && alert->title() == "收藏终点" ? alert : nullptr;
}

// The arrival journey, standing among the buildings: a bookshop down the road typed, guidance
// started and driven to arrival; the offer to save the destination answered "收 藏".
int arrival(Desk& desk, const std::string& sandboxRoot) {
    const std::string place = "永安书店";
    ZVRouteViewController* route = routesTo(desk, place, 3, sandboxRoot);
    if (!route) return 1;
    desk.settle();
    ui::View* start = nullptr;
    if (!desk.until([&] { return (start = showing("开始导航")) != nullptr; }, 5))
        return fail("the routes show no start button");
    if (!clickOn(desk, *start) || !desk.until([] { return top<ZVNavViewController>() != nullptr; }))
        return fail("the start button did not open the guidance screen");
    std::cerr << "window journey: guidance started to " << place << "\n";
    // Driven in real time; then the route screen offers the destination.
    const std::string offer = "你要收藏" + place + "吗？";
    ZVAlertView* alert = arrivalOffer(desk);
    if (!alert) return fail("no offer to save the destination after arrival");
    if (alert->message() != offer) return fail("the offer asks \"" + alert->message() + "\"");
    if (!desk.app->trip() || !desk.app->trip()->arrived())
        return fail("the offer came without an arrival");
    std::cerr << "window journey: arrived, and offered to save the destination\n";
    if (!stored(ZVFavourite::kPlace).empty()) return fail("a place was stored before the answer");
    ui::Button* save = alert->otherButton();
    if (!save || save->currentTitle() != "收 藏") return fail("the offer has no \"收 藏\"");
    desk.settle();
    bool told = false;
    if (!clickOn(desk, *save) || !desk.until([&] {
            told = told || showing("收藏成功");
            return told && stored(ZVFavourite::kPlace) == std::vector{place};
        }))
        return fail(told ? "the destination is not stored as \"" + place + "\""
                         : "no \"收藏成功\" after \"收 藏\"");
    // The destination's pin keeps the chosen name too.
    route = routeScreen();
    if (!route || !route->destPointView() || route->destPointView()->title() != place)
        return fail("the destination's pin does not name " + place);
    std::cerr << "window journey: the destination is saved as " << place << "\n";
    return 0;
}

// The place typed and its first route started: the guidance screen, or null once the reason
// is told.
ZVNavViewController* guideTo(Desk& desk, const std::string& place, const std::string& sandboxRoot) {
    if (!routesTo(desk, place, 3, sandboxRoot)) return nullptr;
    desk.settle();
    ui::View* start = nullptr;
    ZVNavViewController* guidance = nullptr;
    if (!desk.until([&] { return (start = showing("开始导航")) != nullptr; }, 5))
        fail("the routes show no start button");
    else if (!clickOn(desk, *start) ||
             !desk.until([&] { return (guidance = top<ZVNavViewController>()) != nullptr; }))
        fail("the start button did not open the guidance screen");
    return guidance;
}

// The drive journey: standing among the buildings, "永安书店" typed and its first route started;
// during the drive a click on the map brings the columns, then +, −, the orientation button
// (north up) and − twice: the car still arrives and the destination is offered.
int drive(Desk& desk, const std::string& sandboxRoot) {
    const std::string place = "永安书店";
    ZVNavViewController* guidance = guideTo(desk, place, sandboxRoot);
    if (!guidance) return 1;
    const auto map = desk.app->delegate()->mapView();
    // A click on the map below any junction picture, until the columns are in.
    const auto in = [](const std::shared_ptr<ZVSlideControl>& column) {
        return column && !column->isHidden() && !column->slideOut() &&
               takesTheTap(*column->controls().front());
    };
    for (int i = 0; i < 3 && !in(guidance->scaleControl()); ++i) {
        if (!desk.click(250, 420)) return 1;
        desk.until([&] { return in(guidance->scaleControl()); }, 1.5);
    }
    if (!in(guidance->scaleControl()) || !in(guidance->comprehensiveControl()))
        return fail("a click on the map brought no button columns");
    ui::Button& zoomIn = *guidance->scaleControl()->controls()[0];
    ui::Button& zoomOut = *guidance->scaleControl()->controls()[1];
    ui::Button& orientation = *guidance->comprehensiveControl()->controls()[0];
    if (!map) return fail("no map under the guidance screen");
    // Each press until the map shows what it did, and a double tap's interval after its click
    // at the earliest, so that the next click is a press of its own.
    const auto press = [&](ui::Button& b, const std::function<bool()>& done, const char* what) {
        if (!clickOn(desk, b)) return false;
        if (desk.until(
                [&] { return done() && ns::Clock::monotonic() >= desk.clickedAt + kTapSeconds; },
                5))
            return true;
        fail(what);
        return false;
    };
    const auto zoomed = [&](ui::Button& b, int by, const char* what) {
        const int from = map->level();
        return press(
            b, [&map, from, by] { return map->level() == from + by; }, what);
    };
    if (!zoomed(zoomIn, 1, "+ did not zoom the map in") ||
        !zoomed(zoomOut, -1, "- did not zoom the map out") ||
        !press(
            orientation, [&map] { return map->userTrackingMode() == 1; },
            "the orientation button did not turn the map north up") ||
        !zoomed(zoomOut, -1, "- did not zoom the map out again") ||
        !zoomed(zoomOut, -1, "- did not zoom the map out a third time"))
        return 1;
    std::cerr << "window journey: pressed +, -, the orientation button and - twice at level "
              << map->level() << "\n";
    // Zoomed out north up, the map moves its marker by steps of tens of metres; guidance is
    // still given every fix, or a car standing short of such a step never arrives.
    if (map->acturalLocationDistanceFilter() > 0)
        return fail("guidance is given a fix only every " +
                    std::to_string(int(map->acturalLocationDistanceFilter())) + " m");
    ZVAlertView* alert = arrivalOffer(desk);
    if (!alert)
        return fail("guidance did not arrive after the buttons (ended: " +
                    std::string(desk.app->trip() && desk.app->trip()->ended() ? "yes" : "no") +
                    ")");
    if (!desk.app->trip() || !desk.app->trip()->arrived())
        return fail("the offer came without an arrival");
    std::cerr << "window journey: the car arrived after the buttons\n";
    return 0;
}

// The ended journey: "滨江站" typed and its first route started; during the drive the map
// dragged so that the car stands low at the right, where the trip's summary strip lies, then
// "结束导航". The car's callout, opened by itself, comes to rest over the car where it can be
// clicked, and its star clicked at once saves the place.
int ended(Desk& desk, const std::string& sandboxRoot) {
    ZVNavViewController* guidance = guideTo(desk, "滨江站", sandboxRoot);
    if (!guidance) return 1;
    const auto map = desk.app->delegate()->mapView();
    const auto car = [&] {
        return map->convertMapPointToPoint(map->userLocation()->locationMapPoint(), nullptr);
    };
    // Past the trip's first hundred metres, so that its end shows the summary strip.
    const NVMMapPoint from = map->userLocation()->locationMapPoint();
    if (!desk.until(
            [&] {
                const NVMMapPoint at = map->userLocation()->locationMapPoint();
                return std::hypot(at.x - from.x, at.y - from.y) > 140;
            },
            60))
        return fail("the car did not drive");
    // The map dragged up and left: once guidance hands it back north up, the car stands low at
    // the right, where the trip's summary strip lies. A click then brings the exit button.
    if (!desk.swipe(170, 400, 31, 41)) return 1;
    const auto exitShown = [&] {
        return !guidance->exitButton()->isHidden() && takesTheTap(*guidance->exitButton());
    };
    for (int i = 0; i < 3 && !exitShown(); ++i) {
        if (!desk.click(120, 300)) return 1;
        desk.until(exitShown, 1.5);
    }
    if (!exitShown() || !clickOn(desk, *guidance->exitButton()) ||
        !desk.until([] { return routeScreen() && !top<ZVNavViewController>(); }))
        return fail("\"结束导航\" did not go back to the routes");
    // The callout open and the map standing still: the first moment a person can aim at it.
    QMCalloutView* callout = nullptr;
    ui::Rect last;
    double since = ns::Clock::monotonic();
    int turns = 0;
    const bool rested = desk.until([&] {
        auto view = map->userLocationView();
        callout = view && view->isSelected() ? view->calloutView() : nullptr;
        if (!callout || !callout->window()) return false;
        const ui::Rect at = callout->convertRectTo(callout->bounds(), nullptr);
        if (map->isAnimating() || at != last) {
            last = at;
            since = ns::Clock::monotonic();
            turns = 0;
        }
        return ++turns >= kQuietTurns && ns::Clock::monotonic() - since >= kQuietSeconds;
    });
    if (!rested) return fail("the car's callout did not open and come to rest");
    const ui::Point tip = callout->convertPointTo(callout->basePoint(), nullptr);
    const ui::Point under = car();
    std::cerr << "window journey: the callout rests at " << last.x << "," << last.y << " "
              << last.width << "x" << last.height << ", its arrow at " << tip.x << ", the car at "
              << under.x << "," << under.y << "\n";
    if (std::fabs(tip.x - under.x) > 2) return fail("the callout's arrow is not over the car");
    const auto strip = routeScreen()->summarizeView();
    if (!strip || !strip->window() ||
        !strip->convertRectTo(strip->bounds(), nullptr).intersection(last).isEmpty())
        return fail("the callout stands under the trip's summary strip");
    ui::View* star = callout->leftAccessoryView().get();
    if (!star || !takesTheTap(*star) || last.minX() < 0 || last.maxX() > 320)
        return fail("the callout's star is not where a click reaches it");
    // The star asks for the place's name, which its "确定" saves.
    if (!clickOn(desk, *star) || !desk.until([] { return showing("地点命名") != nullptr; }, 5))
        return fail("the star's first click did not ask for the place's name");
    desk.settle();
    auto* naming = dynamic_cast<ZVFavouriteRenameView*>(
        onScreen([](ui::View& v) { return dynamic_cast<ZVFavouriteRenameView*>(&v) != nullptr; }));
    if (!naming) return fail("no naming pop-up on screen");
    const std::string name = naming->textField().text();
    if (!clickOn(desk, naming->okButton()) ||
        !desk.until([&] { return stored(ZVFavourite::kPlace) == std::vector{name}; }))
        return fail("the place named \"" + name + "\" is not in the favourites store");
    std::cerr << "window journey: the star saved \"" << name << "\" at its first click\n";
    return 0;
}

// Home and company from the home page's cards: the hint card of the home, and the company's
// card that its button brings out; each place typed and its picking pin's callout clicked.
bool setMyPlace(Desk& desk, int cardTag, int mode, const std::string& place,
                const std::string& told, const std::string& sandboxRoot) {
    ZVCompositeTrafficView* card = homeCard(cardTag);
    if (!card || !card->isOut() || !card->isShowingSampleText()) {
        fail("no hint card out to set " + place);
        return false;
    }
    const ui::Rect out = card->convertRectTo(card->bounds(), nullptr);
    if (!desk.click(out.x + out.width * 0.6, out.y + out.height / 2) ||
        !desk.until([] { return top<ZVSearchInputViewController>() != nullptr; })) {
        fail("the hint card did not open the search input");
        return false;
    }
    desk.settle();
    if (!typeText(desk, place, sandboxRoot)) return false;
    desk.until([&] { return showing(place) != nullptr; }, 5);
    ZVRouteViewController* picking = nullptr;
    if (!desk.click(160, 132) || !desk.until([&] {
            picking = top<ZVRouteViewController>();
            return picking && picking->mapNavType() == mode && !picking->addFavoritePois().empty();
        })) {
        fail("the suggestion did not open the picking screen for " + place);
        return false;
    }
    // The first pin's callout opens by itself; a click on it confirms the place.
    NVMAnnotationView* pin = nullptr;
    if (!desk.until([&] {
            const auto& map = picking->mapView();
            const std::shared_ptr<NVMAnnotation> first = picking->addFavoritePois().front();
            auto v = map ? map->viewForAnnotation(first) : nullptr;
            pin = v.get();
            return pin && pin->calloutView() && pin->calloutView()->window();
        })) {
        fail("the picking pin of " + place + " shows no callout");
        return false;
    }
    desk.settle();
    if (!clickOn(desk, *pin->calloutView()) ||
        !desk.until([&] { return top<ZVNewHomePageViewController>() && showing(told); })) {
        fail("confirming " + place + " did not tell \"" + told + "\" on the home page");
        return false;
    }
    return true;
}

// The home and company pins on the map: which is which, by place type, and whether each shows
// its own picture, for the pins the map holds a view of.
std::vector<std::pair<int, bool>> myPlacePins(Desk& desk) {
    const auto& map = desk.app->delegate()->mapView();
    const auto views = map ? map->annotationViews() : std::nullopt;
    const auto onMap = [&](const QMAnnotationView* pin) {
        if (!views) return false;
        for (const auto& v : *views)
            if (v.get() == pin) return true;
        return false;
    };
    const auto home = UIImageCommonExtension::imageWithName("marker_home.png");
    const auto company = UIImageCommonExtension::imageWithName("marker_company.png");
    const auto same = [](const gfx::Image* a, const gfx::Image* b) {
        if (!a || !b || a->pixelWidth() != b->pixelWidth() || a->pixelHeight() != b->pixelHeight())
            return false;
        for (int y = 0; y < int(a->pixelHeight()); ++y)
            for (int x = 0; x < int(a->pixelWidth()); ++x)
                if (a->pixel(x, y) != b->pixel(x, y)) return false;
        return true;
    };
    std::vector<std::pair<int, bool>> out;
    for (const auto& pin : ZVFavoriteMap::sharedInstance().favoritePois()) {
        const auto& f = std::any_cast<const ZVFavourite&>(pin->data);
        if (f.type != ZVFavourite::kHomeOrCompany) continue;
        const gfx::Image* own = f.placeType == 0 ? home.get() : company.get();
        out.emplace_back(f.placeType, onMap(pin.get()) && same(pin->image().get(), own));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The share journey from the map screen: the position's callout, its share button, the SMS
// composer on screen and sent, then WeChat, whose answer leaves no wait box over the screen.
int share(Desk& desk, const std::string& sandboxRoot) {
    // The turned-up corner pulled all the way: the map screen, which follows the position.
    if (!desk.swipe(300, 440, 40, 60)) return 1;
    desk.settle();
    const auto& map = desk.app->delegate()->mapView();
    if (!map) return fail("no map");
    // The position's marker, which the map draws: its callout.
    const auto& me = map->userLocation();
    if (!me) return fail("no position on the map");
    const ui::Point at = map->convertMapPointToPoint(me->locationMapPoint(), nullptr);
    if (!desk.click(at.x, at.y)) return 1;
    ui::View* icon = nullptr;
    if (!desk.until([&] {
            icon = onScreen([](ui::View& v) {
                return v.tag() == NVMAnnotationViewExtentions::kShareIconTag && v.window();
            });
            return icon != nullptr;
        }))
        return fail("the position's callout has no share button");
    const ui::Point shareAt = middleOf(*icon);
    ZVSharedView* panel = nullptr;
    const auto findPanel = [&] {
        panel = dynamic_cast<ZVSharedView*>(
            onScreen([](ui::View& v) { return dynamic_cast<ZVSharedView*>(&v) != nullptr; }));
        return panel != nullptr;
    };
    if (!desk.click(shareAt.x, shareAt.y) || !desk.until(findPanel))
        return fail("the callout's share button brought up no share panel");
    desk.settle();
    // The tap was the icon's alone: the map under it did not take it and close the callout.
    if (!icon->window() || icon->isHidden())
        return fail("the share icon's tap reached the map and closed the callout");
    ui::ViewController* mapScreen = ui::Navigator::shared().topViewController();

    // "短信" and Escape: the composer closes, unsent, and the map screen stays.
    const ui::Point firstSms = middleOf(*panel->shareButtons()[ZVSharedView::kButtonIndexSMS]);
    if (!desk.click(firstSms.x, firstSms.y) ||
        !desk.until([] { return platform::compose::test::visibleMessageComposer() != nullptr; }))
        return fail("\"短信\" brought up no message composer");
    desk.settle();
    if (!desk.xdotool("windowfocus --sync " + desk.id) || !desk.xdotool("key Escape") ||
        !desk.until([] { return platform::compose::test::visibleMessageComposer() == nullptr; }))
        return fail("Escape did not close the message composer");
    desk.settle();
    if (ui::Navigator::shared().topViewController() != mapScreen)
        return fail("Escape pressed the map screen under the message composer");
    std::cerr << "window journey: Escape closed the message composer and kept the map screen\n";
    if (!findPanel()) return fail("the share panel went away with the cancelled message");

    // "短信": the composer with the place's text, on screen, until "发送".
    const ui::Point sms = middleOf(*panel->shareButtons()[ZVSharedView::kButtonIndexSMS]);
    if (!desk.click(sms.x, sms.y) ||
        !desk.until([] { return platform::compose::test::visibleMessageComposer() != nullptr; }))
        return fail("\"短信\" brought up no message composer");
    desk.settle();
    const std::string body = platform::compose::test::visibleMessageComposer()->body();
    if (!showing(body) || !showing("收件人：") || !showing("新信息"))
        return fail("the message composer is not on screen with its text");
    ui::View* send = showing("发送");
    if (!send) return fail("the message composer has no send button");
    // The recipient typed into its row: a click there gives it the keyboard.
    ui::View* caption = showing("收件人：");
    ui::TextField* to = nullptr;
    if (caption && caption->superview())
        for (const auto& sub : caption->superview()->subviews())
            if (auto* field = dynamic_cast<ui::TextField*>(sub.get())) to = field;
    if (!to) return fail("the message composer has no row to type its recipient into");
    const ui::Point toAt = middleOf(*to);
    if (!desk.click(toAt.x, toAt.y) || !desk.until([&] { return to->isFirstResponder(); }))
        return fail("the recipient's row did not take the keyboard");
    if (!typeText(desk, "13800138000", sandboxRoot)) return 1;
    desk.settle();
    const ui::Point sendAt = middleOf(*send);
    if (!desk.click(sendAt.x, sendAt.y) ||
        !desk.until([] { return platform::compose::test::visibleMessageComposer() == nullptr; }))
        return fail("\"发送\" did not send the message");
    if (!desk.until([] { return showing("信息已发送给 13800138000") != nullptr; }))
        return fail("the window did not tell whom the message went to");
    std::cerr << "window journey: the message composer showed its text and sent it\n";
    desk.settle();

    // "微信", "用微信发给好友": WeChat's answer, and no wait box left over the screen.
    if (!findPanel()) return fail("the share panel went away with the message");
    const ui::Point weixin = middleOf(*panel->shareButtons()[ZVSharedView::kButtonIndexWeiXin]);
    if (!desk.click(weixin.x, weixin.y) ||
        !desk.until([] { return showing(ZVWeiXinShareSelectView::kFriendText) != nullptr; }))
        return fail("\"微信\" brought up no choice of friends");
    desk.settle();
    const ui::Point friends = middleOf(*showing(ZVWeiXinShareSelectView::kFriendText));
    if (!desk.click(friends.x, friends.y) ||
        !desk.until([] { return showing("分享成功") != nullptr; }))
        return fail("WeChat's answer was not shown");
    if (!desk.until([] { return !waitBoxShown(); }, 3))
        return fail("the wait box stays over the screen after WeChat answered");
    std::cerr << "window journey: WeChat answered and the screen is free\n";
    // The screen still answers: Escape goes back from the map screen.
    desk.settle();
    ui::ViewController* before = ui::Navigator::shared().topViewController();
    if (!desk.xdotool("windowfocus --sync " + desk.id) || !desk.xdotool("key Escape") ||
        !desk.until([&] { return ui::Navigator::shared().topViewController() != before; }))
        return fail("the map screen's back did not answer after the share");
    std::cerr << "window journey: back still answers\n";
    return 0;
}

// Past the first launch's slides, when they come, and the upgrade check's offer: "取消".
int pastTheFirstScreens(Desk& desk, bool firstLaunch) {
    auto& slides = ZVInstructionManager::sharedInstance();
    if (firstLaunch) {
        if (!desk.until([&] { return slides.isShowingInstrunction(); }))
            return fail("the first launch's slides never came");
        for (int page = 0; page < 3 && slides.isShowingInstrunction(); ++page) {
            if (!desk.swipe(300, 240, 20, 240)) return 1;
            desk.settle();
        }
        if (!desk.until([&] { return !slides.isShowingInstrunction(); }))
            return fail("the slides did not swipe away");
    } else {
        // The upgrade was offered at the first launch, and only the home page comes.
        if (!desk.until([] { return top<ZVNewHomePageViewController>() != nullptr; }))
            return fail("the home page did not come after a second launch");
        // What a launch offers by itself comes on timers within moments of its home page: none
        // of it may come now, so its screens are looked for once those moments have passed
        // and the screen is at rest.
        const double home = ns::Clock::monotonic();
        desk.until([&] { return ns::Clock::monotonic() - home >= kLaunchOffersSeconds; });
        desk.settle();
        if (slides.isShowingInstrunction() || alertShown())
            return fail("a second launch shows the first launch's screens again");
        return 0;
    }
    if (!desk.until(alertShown)) return fail("no upgrade offer after the launch");
    // Its "取消" once the offer has come up far enough to take the tap.
    desk.until([] { return alertShown() && buttonAt({98, 294}) != nullptr; }, 5);
    if (!desk.click(98, 294) || !desk.until([] { return !alertShown(); }))
        return fail("the upgrade offer did not close");
    desk.settle();
    return 0;
}

// The places journey: home and company set from the home page's cards; after a restart on
// the same home, both pins are on the map with their own pictures, and the company's button
// brings its card out where it can be seen and tapped.
int places(Desk& desk, const std::function<tools::ZuvoApp*()>& restart,
           const std::string& sandboxRoot) {
    if (!setMyPlace(desk, ZVNewHomePageViewController::kFirstCardTag,
                    ZVRouteViewController::kModePickHome, "人民公园", "家的位置添加成功",
                    sandboxRoot))
        return 1;
    std::cerr << "window journey: the home is set\n";
    desk.settle();
    // A first home saved brings the page's one hint about deleting common addresses over it;
    // a click anywhere takes it away.
    const auto hint = [] {
        return onScreen([](ui::View& v) {
            return dynamic_cast<ZVCommonAddressDeletePromptView*>(&v) != nullptr;
        });
    };
    if (!desk.until([&] { return hint() != nullptr; }, 3))
        return fail("saving the home brought no hint about deleting common addresses");
    if (!desk.click(160, 240) || !desk.until([&] { return hint() == nullptr; }))
        return fail("the hint about deleting common addresses did not go");
    desk.settle();
    // The company's button brings its hint card out.
    ui::View* company =
        onScreen([](ui::View& v) { return v.tag() == ZVNewHomePageViewController::kCompanyTag; });
    if (!company || !clickOn(desk, *company) || !desk.until([] {
            ZVCompositeTrafficView* card = homeCard(ZVNewHomePageViewController::kFirstCardTag + 1);
            return card && card->isOut();
        }))
        return fail("the company's button brought no card out");
    desk.settle();
    if (!setMyPlace(desk, ZVNewHomePageViewController::kFirstCardTag + 1,
                    ZVRouteViewController::kModePickCompany, "滨江站", "公司的位置添加成功",
                    sandboxRoot))
        return 1;
    std::cerr << "window journey: the company is set\n";
    const std::vector<std::pair<int, bool>> both{{0, true}, {1, true}};
    const auto bothPinned = [&] { return myPlacePins(desk) == both; };
    if (!desk.until(bothPinned, 5)) return fail("home and company are not two pins on the map");

    desk.app = restart();
    if (!desk.app) return 1;
    if (!desk.until(bothPinned, 10))
        return fail("after the restart home and company are not two pins with their own pictures");
    std::cerr << "window journey: after the restart home and company have their own pins\n";

    // "去公司": its card comes out, in sight, and a click on its text reaches it.
    ZVCompositeTrafficView* card = nullptr;
    company =
        onScreen([](ui::View& v) { return v.tag() == ZVNewHomePageViewController::kCompanyTag; });
    if (!company || !clickOn(desk, *company) || !desk.until([&] {
            card = homeCard(ZVNewHomePageViewController::kFirstCardTag + 1);
            return card && card->isOut() && !card->isHidden() && card->window();
        }))
        return fail("\"去公司\" brought its card out of sight");
    desk.settle();
    const ui::Rect out = card->convertRectTo(card->bounds(), nullptr);
    ui::Window* window = ui::Application::shared().keyWindow();
    bool reached = false;
    for (ui::View* hit = window->hitTest({out.x + out.width * 0.7, out.y + out.height / 2}); hit;
         hit = hit->superview())
        reached = reached || hit == card;
    if (out.x < 0 || out.x + out.width > 320 || !reached)
        return fail("the company's card is not where a person sees and taps it");
    std::cerr << "window journey: \"去公司\" brought its card out\n";
    return 0;
}

// The home page brings a commute card out by itself on weekday mornings and evenings, and these
// journeys run on the real clock: whatever the hour they run at, their local time is midday.
void keepLocalTimeAtMidday() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // POSIX counts a zone's offset west of Greenwich: local = UTC + ahead.
    const int ahead = 12 - utc.tm_hour;
    ::setenv("TZ", ("ZJT" + std::to_string(-ahead)).c_str(), 1);
    ::tzset();
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto done = tools::checkWords(argc, argv, "zuvo_window_journey",
                                            "usage: zuvo_window_journey [JOURNEY]"))
        return *done;
    const std::string journey = argc > 1 ? argv[1] : "typed";
    journeyName = journey;
    keepLocalTimeAtMidday();
    const std::set<std::string> kJourneys = {"typed",  "spoken",  "offline", "favourites", "share",
                                             "routes", "arrival", "places",  "drive",      "ended"};
    if (!kJourneys.count(journey))
        return fail("no journey " + journey +
                    " (typed, spoken, offline, favourites, share, routes, arrival, places, "
                    "drive or ended)");
    platform::test::Sandbox sandbox;
    std::string wav;
    if (journey == "spoken") {
        wav = speechwavs::writeUtterance(sandbox.root(), "park", "导航到人民公园");
        if (wav.empty()) return fail("the synthesiser did not speak");
    }
    const auto makeApp = [&] {
        auto app = std::make_unique<tools::ZuvoApp>();
        // The spoken journey stands on the main road, a kilometre's drive from the park; the
        // arrival one among the buildings, 110 m up the road from a bookshop, and drives the
        // guidance it starts as zuvo --drive does; the ended one drives from where zuvo stands.
        const bool drive = journey == "arrival" || journey == "drive" || journey == "ended";
        app->setPosition({drive ? tools::ZuvoPosition::kDrive : tools::ZuvoPosition::kFixed, "",
                          journey == "spoken"           ? "mainRoad"
                          : drive && journey != "ended" ? "buildings"
                                                        : ""});
        app->setDriveEachGuidance(drive);
        app->setOffline(journey == "offline");
        if (!wav.empty()) app->setMicrophone(wav);
        if (journey == "favourites") app->setUserCentreState(sandbox.root() + "/centre.json");
        return app;
    };
    auto app = makeApp();
    std::string error;
    if (!app->prepare(false, &error)) return fail(error);
    auto host = ui::WindowHost::open(nullptr, &error);
    if (!host) return fail("no window: " + error);
    shownHost = host.get();
    app->launch();
    const uint64_t id = host->nativeWindowId();
    if (id == 0) return fail("not an X11 window");
    Desk desk{*host, app.get(), std::to_string(id)};
    if (!desk.until([&] { return host->framesShown() > 0; })) return fail("nothing shown");
    if (auto shown = host->readBack()) desk.scale = shown->pixelWidth() / 320.0;
    if (const int status = pastTheFirstScreens(desk, true)) return status;

    // The application ended as the system ends it, and launched again on the same home, in the
    // same window.
    const auto restart = [&]() -> tools::ZuvoApp* {
        app->shutDown();
        app.reset();
        sandbox.restart();
        tools::forgetProcess();
        app = makeApp();
        if (!app->prepare(false, &error)) {
            fail(error);
            return nullptr;
        }
        app->launch();
        desk.app = app.get();
        if (pastTheFirstScreens(desk, false) != 0) return nullptr;
        return app.get();
    };

    const int status = journey == "typed"        ? typed(desk, *host, sandbox.root())
                       : journey == "spoken"     ? spoken(desk)
                       : journey == "offline"    ? offline(desk)
                       : journey == "favourites" ? favourites(desk)
                       : journey == "routes"     ? routes(desk, sandbox.root())
                       : journey == "arrival"    ? arrival(desk, sandbox.root())
                       : journey == "places"     ? places(desk, restart, sandbox.root())
                       : journey == "drive"      ? drive(desk, sandbox.root())
                       : journey == "ended"      ? ended(desk, sandbox.root())
                                                 : share(desk, sandbox.root());
    app->shutDown();
    if (status == 0 && desk.leftovers > 0)
        return fail(std::to_string(desk.leftovers) +
                    " screens at rest kept pixels a whole repaint does not show");
    return status;
}
