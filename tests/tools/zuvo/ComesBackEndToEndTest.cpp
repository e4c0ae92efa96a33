// Every screen comes back as it was after a panel, a pop-up or a screen on top of it leaves it,
// however a person closes it: the window's picture taken before the panel opened and after it
// went, headless on the manual clock against the city's loopback services, and compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Favourites/ZVAccountCenter.h"
#include "app/Guidance/ZVNavViewController.h"
#include "app/Kit/ZVAlertView.h"
#include "app/Route/NVMAnnotationViewExtentions.h"
#include "app/Route/ZVAnnotationView.h"
#include "app/Route/ZVDriveInfoViewController.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Shell/ZuvoAppDelegate.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "mapsdk/QMAnnotationView.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/ns/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/BackKey.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Window.h"
#include "tests/tools/zuvo/Hands.h"

namespace {

class ComesBack;

// A screen reached from the home page, a panel opened on it and closed as a person would.
struct BackCase {
    const char* name;
    // From the home page alone to the screen; false when it cannot be reached.
    std::function<bool(ComesBack&)> reach;
    // The panel opened; false when it does not come up.
    std::function<bool(ComesBack&)> open;
    // The panel closed.
    std::function<void(ComesBack&)> close;
    // Where the screen is meant to differ afterwards (window points, at a picture's scale 1).
    ui::Rect changes = {};
};

// The person's hands of the journey tests (Hands.h), named for this table.
class ComesBack : public tools::test::Hands {};

// The pixels of the two pictures that differ by more than a little in a channel.
struct Difference {
    size_t pixels = 0;
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;  // where they lie
};
Difference differing(const gfx::Bitmap& a, const gfx::Bitmap& b,
                     const std::vector<ui::Rect>& changes) {
    if (a.width() != b.width() || a.height() != b.height() || a.format() != b.format())
        return {size_t(-1)};
    const int bpp = gfx::bytesPerPixel(a.format());
    Difference out;
    for (int y = 0; y < a.height(); ++y) {
        const uint8_t* ra = a.row(y);
        const uint8_t* rb = b.row(y);
        for (int x = 0; x < a.width(); ++x) {
            const ui::Point at{x + 0.5, y + 0.5};
            if (std::any_of(changes.begin(), changes.end(),
                            [&](const ui::Rect& r) { return r.contains(at); }))
                continue;
            bool differs = false;
            for (int c = 0; c < bpp; ++c)
                if (std::abs(int(ra[x * bpp + c]) - int(rb[x * bpp + c])) > 24) differs = true;
            if (!differs) continue;
            ++out.pixels;
            out.left = std::min(out.left, x);
            out.right = std::max(out.right, x);
            out.top = std::min(out.top, y);
            out.bottom = std::max(out.bottom, y);
        }
    }
    return out;
}

// The status bar's clock moves on between the pictures.
constexpr ui::Rect kStatusBar{0, 0, 320, 20};
// The route screen's map between its bar and its details panel.
constexpr ui::Rect kRouteMap{0, 64, 320, 278};

// The settings screen, by the home page's "more" button.
bool reachSettings(ComesBack& t) {
    t.tap(295, 55);
    return true;
}

// The top screen's back arrow.
void backArrow(ComesBack& t) {
    t.tap(33, 42);
}

// A screen pushed onto a second one by a tap at (x, y).
std::function<bool(ComesBack&)> pushedBy(double x, double y) {
    return [x, y](ComesBack& t) {
        t.tap(x, y);
        return t.nav().viewControllers().size() == 3;
    };
}

// The typed search input, its keyboard pulled down.
bool reachSearchInput(ComesBack& t) {
    t.tap(157, 160, 2);
    t.drag(160, 200, 160, 240);
    return true;
}

// The search input's microphone.
bool openInputsVoicePanel(ComesBack& t) {
    t.tap(281, 85);
    return true;
}

const std::vector<BackCase> kCases = {
    {"home, the typed search input, its back arrow", [](ComesBack&) { return true; },
     [](ComesBack& t) {
         t.tap(157, 160, 2);
         return t.nav().viewControllers().size() == 2;
     },
     backArrow},
    {"home, the search input with suggestions, Escape", [](ComesBack&) { return true; },
     [](ComesBack& t) {
         t.tap(157, 160, 2);
         t.type("滨江");
         return t.nav().viewControllers().size() == 2;
     },
     [](ComesBack& t) {
         t.escape();
         t.escape();
     }},
    {"search input, its suggestion list, the field's clear button",
     [](ComesBack& t) {
         t.tap(157, 160, 2);
         return true;
     },
     [](ComesBack& t) {
         t.type("滨江");
         return true;
     },
     [](ComesBack& t) { t.tap(239, 84); }},
    {"home, the settings screen, its back arrow",
     [](ComesBack&) { return true; },
     [](ComesBack& t) {
         t.tap(295, 55);
         return t.nav().viewControllers().size() == 2;
     },
     [](ComesBack& t) { t.tap(33, 42); },
     // The more button's update badge goes once the settings screen has been opened.
     {280, 40, 30, 30}},
    {"settings, the city list, its back arrow", reachSettings,
     [](ComesBack& t) {
         t.tap(59, 286, 2);
         return t.nav().viewControllers().size() == 3;
     },
     backArrow},
    {"home, the favourites screen, its back arrow", [](ComesBack&) { return true; },
     [](ComesBack& t) {
         t.tap(247, 222);
         return t.nav().viewControllers().size() == 2;
     },
     backArrow},
    {"home, the map search screen, its back arrow", [](ComesBack&) { return true; },
     [](ComesBack& t) {
         t.drag(300, 440, 40, 60, 2);
         return t.nav().viewControllers().size() == 2;
     },
     backArrow},
    // The map search screen's columns slide away 5 s after the last touch: both pictures are
    // taken once they have.
    {"map search, the layers panel, the layers button",
     [](ComesBack& t) {
         t.drag(300, 440, 40, 60, 6);
         return true;
     },
     [](ComesBack& t) {
         t.tap(160, 300, 0.5);
         t.tap(25, 256);
         return true;
     },
     [](ComesBack& t) { t.tap(25, 256, 6); }},
    {"home, the route screen, its back arrow", [](ComesBack&) { return true; },
     [](ComesBack& t) { return t.routeScreen(); },
     [](ComesBack& t) {
         t.tap(33, 42);
         t.tap(33, 42);
     }},
    {"route screen, the details sheet pulled up, pulled down",
     [](ComesBack& t) { return t.routeScreen(); },
     [](ComesBack& t) {
         t.drag(160, 440, 160, 60);
         return true;
     },
     [](ComesBack& t) { t.drag(160, 100, 160, 460); }},
    {"route screen, the details sheet pulled up, Escape",
     [](ComesBack& t) { return t.routeScreen(); },
     [](ComesBack& t) {
         t.drag(160, 440, 160, 60);
         return true;
     },
     // Escape stands for the bar's back arrow, which slid away with the bar: it takes the panel
     // down as a tap on the map does, which leaves the map where the pulled-up panel moved it.
     [](ComesBack& t) { t.escape(); }, kRouteMap},
    {"route screen, the route share panel, a tap on the map",
     [](ComesBack& t) { return t.routeScreen(); },
     [](ComesBack& t) {
         t.drag(160, 440, 160, 60);
         t.tapView(t.route()->driveInfoViewController().shareButton(), 1.5);
         return t.route()->routeShareShown();
     },
     [](ComesBack& t) { t.tap(230, 100, 1.5); }},
    {"route screen, the route share panel, Escape", [](ComesBack& t) { return t.routeScreen(); },
     [](ComesBack& t) {
         t.drag(160, 440, 160, 60);
         t.tapView(t.route()->driveInfoViewController().shareButton(), 1.5);
         return t.route()->routeShareShown();
     },
     [](ComesBack& t) { t.escape(1.5); }},
    {"route screen's sheet up, the route's naming pop-up, its cancel",
     [](ComesBack& t) { return t.routeScreen() && (t.drag(160, 440, 160, 60), true); },
     [](ComesBack& t) {
         t.tap(245, 452);
         return t.titled("取 消") != nullptr;
     },
     [](ComesBack& t) { t.tapView(t.titled("取 消")); }},
    {"route screen's destination callout, its share panel, a tap on the map",
     [](ComesBack& t) {
         // The pin tapped where the fitted routes put it, once the map is at rest.
         if (!t.routeScreen()) return false;
         t.rest();
         const ui::Point pin = t.pinAt(*t.route()->destPointView());
         t.tap(pin.x, pin.y);
         return true;
     },
     // The share picture at the right of the callout's text, wherever the callout was kept
     // on the screen.
     [](ComesBack& t) {
         auto* pin = dynamic_cast<ZVAnnotationView*>(t.route()->destPointView().get());
         return pin && t.tapView(pin->topAccessoryView().get(), 1.5) && t.route()->sharedView() &&
                t.route()->sharedView()->window();
     },
     // In the park beside the start, where no road or place takes the tap.
     [](ComesBack& t) {
         const ui::Point start = t.pinAt(*t.route()->origPointView());
         t.tap(start.x + 30, start.y - 40);
     }},
    {"route screen, guidance, its exit button", [](ComesBack& t) { return t.routeScreen(); },
     [](ComesBack& t) { return t.startGuidance(); },
     // The routes come back on the map where guidance left it, at the position.
     [](ComesBack& t) { t.endGuidance(); }, kRouteMap},
    {"home, guidance from the route screen, its exit button and the back arrow",
     [](ComesBack&) { return true; },
     [](ComesBack& t) { return t.routeScreen() && t.startGuidance(); },
     [](ComesBack& t) {
         t.endGuidance();
         t.tap(33, 42);
     }},
    {"guidance, its controls shown by a tap, gone after five seconds",
     [](ComesBack& t) {
         // A tap on the map closes the callout of the position guidance starts with.
         if (!t.routeScreen() || !t.startGuidance()) return false;
         t.tap(160, 300, 6);
         return true;
     },
     [](ComesBack& t) {
         t.tap(160, 300, 0.5);
         return t.guidance() && !t.guidance()->exitButton()->isHidden();
     },
     [](ComesBack& t) { t.wait(6); },
     // The time left and the time of arrival take turns in the bar.
     {190, 68, 100, 28}},
    {"settings, the login screen, its back arrow", reachSettings, pushedBy(160, 97), backArrow},
    {"settings, recommended, its back arrow", reachSettings, pushedBy(160, 285), backArrow},
    {"settings, feedback, its back arrow", reachSettings, pushedBy(160, 385), backArrow},
    {"settings, about, its back arrow", reachSettings, pushedBy(260, 385), backArrow},
    {"settings, the guide's slides, swiped through", reachSettings,
     [](ComesBack& t) {
         t.tap(59, 385);
         return true;
     },
     [](ComesBack& t) {
         for (int i = 0; i < 4; ++i) t.drag(300, 240, 20, 240);
         t.tap(293, 66);
     }},
    // A pop-up without a close button of its own in a corner takes Escape without answering:
    // the screen under it is not pressed either, and its cancel closes it.
    {"route screen's sheet up, the route's naming pop-up, Escape and its cancel",
     [](ComesBack& t) { return t.routeScreen() && (t.drag(160, 440, 160, 60), true); },
     [](ComesBack& t) {
         t.tap(245, 452);
         return t.titled("取 消") != nullptr;
     },
     [](ComesBack& t) {
         t.escape();
         t.tapView(t.titled("取 消"));
     }},
    {"route screen's sheet up, the route's naming pop-up, its OK and the toast",
     [](ComesBack& t) { return t.routeScreen() && (t.drag(160, 440, 160, 60), true); },
     [](ComesBack& t) {
         t.tap(245, 452);
         return t.titled("确 定") != nullptr;
     },
     [](ComesBack& t) { t.tapView(t.titled("确 定"), 4); },
     // The star is filled: the route is saved.
     {228, 434, 36, 38}},
    {"favourites, edit mode, the edit button again",
     [](ComesBack& t) {
         t.tap(247, 222);
         return t.nav().viewControllers().size() == 2;
     },
     [](ComesBack& t) {
         t.tap(262, 444);
         return true;
     },
     [](ComesBack& t) { t.tap(262, 444); }},
    {"city list, the download manager's tab, the city list's tab",
     [](ComesBack& t) {
         t.tap(295, 55);
         t.tap(59, 286, 2);
         return t.nav().viewControllers().size() == 3;
     },
     [](ComesBack& t) {
         t.tap(200, 42);
         return true;
     },
     [](ComesBack& t) { t.tap(120, 42); }},
    {"settings logged in, the log-off dialog, its cancel",
     [](ComesBack& t) {
         t.tap(295, 55);
         if (!ZVAccountCenter::sharedInstance().isLogin()) {
             t.tap(160, 97);
             t.logInOnTheLoginScreen();
             if (t.nav().viewControllers().size() > 2) t.tap(33, 42);
         }
         return ZVAccountCenter::sharedInstance().isLogin() && t.titled("注销");
     },
     [](ComesBack& t) {
         t.tapView(t.titled("注销"));
         return t.alert() != nullptr;
     },
     [](ComesBack& t) { t.tapView(t.titled("取 消")); }},
    {"settings logged in, the log-off dialog, Escape and its cancel",
     [](ComesBack& t) {
         t.tap(295, 55);
         return t.titled("注销") != nullptr;
     },
     [](ComesBack& t) {
         t.tapView(t.titled("注销"));
         return t.alert() != nullptr;
     },
     [](ComesBack& t) {
         t.escape();
         t.tapView(t.titled("取 消"));
     }},
    // The input's microphone makes voice the home page's way in and its dialog's keyboard
    // button makes typing it again: these come last. The microphone puts the keyboard away.
    {"search input, the voice panel, its keyboard button", reachSearchInput, openInputsVoicePanel,
     [](ComesBack& t) { t.tap(258, 271); }},
    {"search input, the voice panel, its cancel cross", reachSearchInput, openInputsVoicePanel,
     [](ComesBack& t) { t.tap(258, 151); }},
    {"home, the voice panel, its cancel cross", [](ComesBack&) { return true; },
     [](ComesBack& t) {
         t.tap(157, 160);
         return true;
     },
     [](ComesBack& t) { t.tap(258, 151); }},
};

// The table runs in four parts, a launch each, side by side: the cases of a part follow one
// another in the table's order (a log-off dialog needs the login before it, and the voice cases
// come last), and a part takes a few seconds rather than the whole table's half minute.
constexpr size_t kParts = 4;

class ComesBackEndToEnd : public ComesBack, public ::testing::WithParamInterface<size_t> {};

TEST_P(ComesBackEndToEnd, EveryScreenIsAsItWasOnceAPanelLeavesIt) {
    start();
    // ZUVO_COMES_BACK_PICTURES=DIR keeps each case's pictures there, to be looked at.
    const char* keep = std::getenv("ZUVO_COMES_BACK_PICTURES");
    const size_t part = GetParam();
    const auto first = kCases.begin() + std::ptrdiff_t(part * kCases.size() / kParts);
    const auto end = kCases.begin() + std::ptrdiff_t((part + 1) * kCases.size() / kParts);
    for (const auto& c : std::vector<BackCase>(first, end)) {
        SCOPED_TRACE(c.name);
        const auto shoot = [&](const char* which) {
            gfx::Bitmap shot = picture();
            if (keep) {
                std::filesystem::create_directories(keep);
                gfx::writePng(shot, std::string(keep) + "/" + c.name + "-" + which + ".png");
            }
            return shot;
        };
        backHome();
        if (!c.reach(*this)) {
            ADD_FAILURE() << "the screen was not reached";
            continue;
        }
        rest();
        const gfx::Bitmap before = shoot("1-before");
        const ui::Rect markerBefore = marker();
        ASSERT_FALSE(before.empty());
        if (!c.open(*this)) {
            ADD_FAILURE() << "the panel did not come up";
            continue;
        }
        rest();
        shoot("2-open");
        c.close(*this);
        rest();
        const gfx::Bitmap after = shoot("3-after");
        const Difference d =
            differing(before, after, {c.changes, kStatusBar, markerBefore, marker()});
        EXPECT_EQ(d.pixels, 0u) << "pixels differ, from " << d.left << "," << d.top << " to "
                                << d.right << "," << d.bottom;
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, ComesBackEndToEnd, ::testing::Range(size_t{0}, kParts));

}  // namespace
