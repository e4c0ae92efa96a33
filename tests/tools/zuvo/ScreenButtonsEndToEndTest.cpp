// Every screen of the URL map in the running application: each URL opens the screen the map
// names, and each button a person can reach on it does something when tapped, without ever
// leading to a screen no layer built.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>
#include <typeinfo>

#include "Common/Log/WebLogger.h"
#include "app/CityPack/NVMCityPackService.h"
#include "app/Favourites/ZVAccountCenter.h"
#include "app/Kit/ZVAlertView.h"
#include "app/Kit/ZVInstructionManager.h"
#include "app/Share/ZVShareCenter.h"
#include "app/Shell/ZVScreenMap.h"
#include "app/Shell/ZuvoAppDelegate.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "platform/ns/Log.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Record.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/phone/Composers.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/KeptPicture.h"
#include "tools/fakeapi/FakeApi.h"
#include "tools/zuvo/ZuvoApp.h"

namespace {

template <typename T>
std::string classOf(const T& object) {
    const char* mangled = typeid(object).name();
    int status = 0;
    char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : mangled;
    std::free(name);
    return out;
}

// Where a finger lands on the button rather than on something over it, if anywhere.
std::optional<ui::Point> reachable(ui::Window& window, ui::Button& button) {
    const ui::Rect r = button.convertRectTo(button.bounds(), &window);
    const ui::Rect screen = window.bounds();
    for (double fy : {0.5, 0.25, 0.75, 0.1, 0.9})
        for (double fx : {0.5, 0.25, 0.75, 0.1, 0.9}) {
            const ui::Point p{r.x + r.width * fx, r.y + r.height * fy};
            if (p.x < 0 || p.y < 0 || p.x >= screen.width || p.y >= screen.height) continue;
            for (ui::View* at = window.hitTest(p); at; at = at->superview())
                if (at == &button) return p;
        }
    return std::nullopt;
}

void collectButtons(ui::View& v, std::vector<std::shared_ptr<ui::Button>>& out) {
    if (v.isHidden() || v.alpha() <= 0.01) return;
    if (auto b = std::dynamic_pointer_cast<ui::Button>(v.shared_from_this())) out.push_back(b);
    for (const auto& s : v.subviews()) collectButtons(*s, out);
}

// What a person sees of the view tree: classes, frames, texts and control states.
void describe(const ui::View& v, std::ostream& os) {
    if (v.isHidden() || v.alpha() <= 0.01) return;
    const auto f = v.frame();
    os << classOf(v) << '(' << f.x << ',' << f.y << ',' << f.width << ',' << f.height;
    if (auto* l = dynamic_cast<const ui::Label*>(&v)) os << ' ' << l->text();
    if (auto* t = dynamic_cast<const ui::TextField*>(&v)) os << ' ' << t->text();
    if (auto* c = dynamic_cast<const ui::Control*>(&v)) os << " s" << c->state();
    os << '[';
    for (const auto& s : v.subviews()) describe(*s, os);
    os << "])";
}

// A button is named by its title, or else by where it sits.
std::string nameOf(ui::Button& button, ui::Window& window) {
    if (!button.currentTitle().empty()) return button.currentTitle();
    const ui::Rect r = button.convertRectTo(button.bounds(), &window);
    return "@" + std::to_string(std::lround(r.x)) + "," + std::to_string(std::lround(r.y));
}

// Everything a tap can change that a person or a service would notice.
struct Observed {
    std::string views;
    const ui::ViewController* top = nullptr;
    size_t screens = 0, opened = 0, events = 0, records = 0, logLines = 0;
    // Apart, so that a zoom still shows where every fix moves the centre by itself, and where
    // every fix of a car standing still turns the map to its heading again by a hair.
    std::string map, mapCentre, mapAngle;
};

struct ButtonRule {
    const char* button;  // its title or "@x,y"
    const char* reason;  // why a tap does nothing here
};

struct ScreenCase {
    const char* pattern;
    const char* url;
    ui::URLQuery query;
    // Buttons that rightly do nothing on the screen as opened here.
    std::vector<ButtonRule> idle;
    // Buttons that an earlier tap on the same screen rightly takes away.
    std::vector<ButtonRule> gone = {};
};

const std::vector<ScreenCase> kScreens = {
    {"*", "Zuvo://nowhere", {}, {}},
    {"Zuvo://newHomePage", "Zuvo://newHomePage", {}, {}},
    {"Zuvo://search", "Zuvo://search", {}, {}},
    {"Zuvo://favourites",
     "Zuvo://favourites",
     {},
     {{"@262,444", "edit: nothing is saved yet, so it is disabled"}}},
    // The account field has the cursor as the screen opens: the backdrop closes the keyboard.
    {"Zuvo://login", "Zuvo://login", {}, {}},
    {"Zuvo://enroll", "Zuvo://enroll", {}, {}},
    {"Zuvo://verifyCodeInput", "Zuvo://verifyCodeInput", {}, {}},
    {"Zuvo://passwordReset", "Zuvo://passwordReset", {}, {}},
    {"Zuvo://thirdPartyLogin", "Zuvo://thirdPartyLogin", {}, {}},
    {"Zuvo://more", "Zuvo://more", {}, {}},
    {"Zuvo://searchInput/(initWithSearchType:)/(popWithAnimation:)/(needQueryCity:)",
     "Zuvo://searchInput/1/1/0",
     {},
     {}},
    {"Zuvo://city/(initWithUpdateAvailable:)",
     "Zuvo://city/0",
     {},
     {},
     {{"@256,123",
       "the hot list's download of the current city, which its own row's download "
       "has started"}}},
    {"Zuvo://recommend", "Zuvo://recommend", {}, {}},
    {"Zuvo://feedback", "Zuvo://feedback", {}, {{"提 交", "nothing typed yet, so it is disabled"}}},
    {"Zuvo://about", "Zuvo://about", {}, {}},
    {"Zuvo://NavMap", "Zuvo://NavMap", {}, {}},
    {"Zuvo://nav", "Zuvo://nav", {}, {}},
    {"Zuvo://declare", "Zuvo://declare", {}, {}},
    {"Zuvo://trafficShare", "Zuvo://trafficShare", {}, {}},
    {"Zuvo://routeAddressShare",
     "Zuvo://routeAddressShare",
     {{"share info", std::string("我在人民公园")}, {"share bind", 1}},
     {}},
    {"Zuvo://map", "Zuvo://map", {}, {}},
    {"Zuvo://routeMap",
     "Zuvo://routeMap",
     {},
     {{"@8,28", "a bare map screen without behaviour of its own: back answers nothing"}}},
    {"Zuvo://naviMap",
     "Zuvo://naviMap",
     {},
     {{"@8,28", "a bare map screen without behaviour of its own: back answers nothing"}}},
    // Last: it makes itself the navigator's delegate.
    {"Zuvo://tabbar", "Zuvo://tabbar", {}, {}},
};

constexpr double kAfterTap = 0.6;

class ScreenButtons : public ::testing::Test {
  protected:
    ~ScreenButtons() override {
        app.reset();
        tools::forgetProcess();
    }
    // Launched, past the first launch's slides and the upgrade offer, on the home page.
    void start() {
        app = std::make_unique<tools::ZuvoApp>();
        // Standing in the city, so that the screens that need a position have one.
        app->setPosition({tools::ZuvoPosition::kFixed, {}});
        std::string error;
        ASSERT_TRUE(app->prepare(true, &error)) << error;
        app->api().setOnChange([] { ns::RunLoop::main().wake(); });
        // The window's picture kept as the desktop window keeps it, repainted every few frames
        // (its screens are many: a turn at every frame would double the test's time).
        app->setFrameHook([this] {
            if (++frames % kFramesARepaint == 0) kept.repaint();
        });
        app->launch();
        // The pack service from this home and these fakes, whatever an earlier test left, with
        // its catalogue in before the application looks up the city it stands in.
        auto& packs = NVMCityPackService::sharedInstance();
        packs.reset();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (packs.hotCities().empty() && std::chrono::steady_clock::now() < end)
            app->advance(0.5);
        ASSERT_FALSE(packs.hotCities().empty());
        closeSlides();
        ASSERT_TRUE(ns::RunLoop::main().runUntil(
            [&] { return !app->api().seen("/contentservice/appversion/iphone.json").empty(); },
            20));
        for (int i = 0; i < 40 && !alert(); ++i) app->advance(0.25);
        ASSERT_NE(alert(), nullptr) << "the upgrade offer did not come up";
        closeAlerts();
    }
    void closeSlides() {
        for (int page = 0;
             page < 10 && ZVInstructionManager::sharedInstance().isShowingInstrunction(); ++page) {
            app->drag(300, 240, 20, 240);
            app->advance(1);
        }
    }
    static ui::Window& window() { return *ui::Application::shared().keyWindow(); }
    static ZVAlertView* alert() {
        for (const auto& v : window().subviews())
            if (auto* a = dynamic_cast<ZVAlertView*>(v.get())) return a;
        return nullptr;
    }
    void closeAlerts() {
        for (int i = 0; i < 5 && alert(); ++i) {
            alert()->dismiss();
            app->advance(0.5);
        }
    }
    // Back to the home page alone, as if the application had just come up.
    void backHome() {
        closeAlerts();
        closeSlides();
        // A composer a button brought up is on screen until it is answered: cancelled, as a
        // person leaving the screen would.
        platform::compose::test::finishMessage(platform::compose::Result::kCancelled);
        platform::compose::test::finishMail(platform::compose::Result::kCancelled);
        auto* root = ui::Navigator::shared().rootViewController();
        ASSERT_NE(root, nullptr);
        for (const auto& vc : root->viewControllers())
            if (vc->presentedViewController()) vc->dismissModalViewController(false);
        if (root->presentedViewController()) root->dismissModalViewController(false);
        root->popToRootViewController(false);
        app->advance(kAfterTap);
    }
    std::shared_ptr<ui::ViewController> openScreen(const ScreenCase& c) {
        ui::URLAction action;
        action.path = c.url;
        action.query = c.query;
        auto vc = ui::Navigator::shared().open(action);
        app->advance(1);
        closeAlerts();
        return vc;
    }
    // The window's picture as the desktop window keeps it is a whole repaint's: nothing the
    // damage missed stays on the screen.
    void expectWhole(const std::string& step) {
        EXPECT_EQ(kept.differences(), "") << "after " << step;
    }
    Observed observe() const {
        Observed o;
        std::ostringstream views;
        for (ui::Window* w : ui::Window::windows())
            if (w && !w->isHidden()) describe(*w, views);
        o.views = views.str();
        auto& nav = ui::Navigator::shared();
        o.top = nav.topViewController();
        o.screens =
            nav.rootViewController() ? nav.rootViewController()->viewControllers().size() : 0;
        o.opened = nav.trace().size();
        o.events = WebLogger::sharedInstance().events().size();
        o.records = platform::Record::entries().size();
        o.logLines = log.lines().size();
        if (const auto& map = app->delegate()->mapView()) {
            const auto c = map->centerCoordinate();
            std::ostringstream m;
            m << map->level() << ' ' << map->mapType() << ' ' << map->showsTraffic();
            o.map = m.str();
            o.mapAngle = std::to_string(map->mapViewAngle());
            o.mapCentre = std::to_string(c.x) + ' ' + std::to_string(c.y);
        }
        return o;
    }
    // What changed between two observations; empty when nothing.
    static std::string changes(const Observed& a, const Observed& b) {
        std::string out;
        if (a.top != b.top || a.screens != b.screens || a.opened != b.opened) out += " screen";
        if (a.views != b.views) out += " views";
        if (a.events != b.events) out += " usage-event";
        if (a.records != b.records) out += " outside-effect";
        if (a.logLines != b.logLines) out += " log";
        if (a.map != b.map) out += " map";
        if (a.mapCentre != b.mapCentre) out += " centre";
        if (a.mapAngle != b.mapAngle) out += " angle";
        return out;
    }

    // Whether a screen no layer handed in was asked for since that many log lines.
    bool unregisteredSince(size_t from) const {
        const auto lines = log.lines();
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].find("no screen registered") != std::string::npos) return true;
        return false;
    }

    platform::test::Sandbox sandbox;
    ns::test::LogCapture log;
    std::unique_ptr<tools::ZuvoApp> app;
    // At scale 1: a whole repaint costs a quarter of one at 2, and catches what damage misses.
    ui::testing::KeptPicture kept{1};
    static constexpr int kFramesARepaint = 4;
    int frames = 0;
};

}  // namespace

TEST_F(ScreenButtons, EveryScreenURLOpensItsScreenAndEveryButtonDoesSomething) {
    // Every pattern of the map has its row.
    std::set<std::string> covered;
    for (const auto& c : kScreens) covered.insert(c.pattern);
    for (const auto& p : ZVScreenMap::patterns())
        EXPECT_TRUE(covered.count(p.pattern)) << p.pattern;

    start();
    for (const auto& c : kScreens) {
        SCOPED_TRACE(c.url);
        const auto* pattern = [&]() -> const ZVScreenPattern* {
            for (const auto& p : ZVScreenMap::patterns())
                if (std::string(p.pattern) == c.pattern) return &p;
            return nullptr;
        }();
        ASSERT_NE(pattern, nullptr);
        backHome();
        const size_t opening = log.lines().size();
        auto screen = openScreen(c);
        ASSERT_NE(screen, nullptr);
        if (std::string(c.pattern) == "*")
            EXPECT_NE(std::dynamic_pointer_cast<ui::WebController>(screen), nullptr);
        else
            EXPECT_EQ(classOf(*screen), pattern->screenClass);
        EXPECT_FALSE(unregisteredSince(opening));

        std::vector<std::shared_ptr<ui::Button>> buttons;
        collectButtons(window(), buttons);
        std::vector<std::string> names;
        for (const auto& b : buttons)
            if (reachable(window(), *b)) names.push_back(nameOf(*b, window()));
        // A listed button that is not there any more is a stale row.
        for (const auto& r : c.idle)
            EXPECT_NE(std::find(names.begin(), names.end(), r.button), names.end()) << r.button;
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string name = names[i];
            SCOPED_TRACE(name);
            if (i > 0) {
                backHome();
                openScreen(c);
            }
            std::vector<std::shared_ptr<ui::Button>> now;
            collectButtons(window(), now);
            std::shared_ptr<ui::Button> button;
            for (const auto& b : now)
                if (nameOf(*b, window()) == name && reachable(window(), *b)) button = b;
            const bool mayBeGone =
                std::any_of(c.gone.begin(), c.gone.end(),
                            [&](const ButtonRule& r) { return name == r.button; });
            if (!mayBeGone) {
                EXPECT_NE(button, nullptr) << "the button is not there on a second opening";
            }
            if (!button) continue;
            const ButtonRule* rule = nullptr;
            for (const auto& r : c.idle)
                if (name == r.button) rule = &r;

            const Observed before = observe();
            app->advance(kAfterTap);
            const Observed idle = observe();
            // What changes by itself on this screen (a blinking marker, a periodic log) says
            // nothing about the tap.
            const std::string restless = changes(before, idle);
            const auto at = reachable(window(), *button);
            ASSERT_TRUE(at);
            app->tap(at->x, at->y);
            app->advance(kAfterTap);
            expectWhole("a tap on " + name);
            const Observed after = observe();
            std::string changed;
            {
                std::istringstream words(changes(idle, after));
                for (std::string w; words >> w;)
                    if (restless.find(" " + w) == std::string::npos) changed += " " + w;
            }

            EXPECT_FALSE(unregisteredSince(before.logLines));
            if (auto* web =
                    dynamic_cast<ui::WebController*>(ui::Navigator::shared().topViewController())) {
                EXPECT_FALSE(web->url().starts_with("Zuvo://")) << web->url();
            }
            if (rule)
                EXPECT_EQ(changed, "") << "listed as doing nothing (" << rule->reason << ")";
            else
                EXPECT_NE(changed, "")
                    << "the tap did nothing" << (button->isEnabled() ? "" : " (disabled)");
        }
    }
}
