#pragma once

// A person's hands on the running application, headless on the manual clock against the city's
// loopback services: taps, drags, typing and Escape with the waits a script takes, the ways
// to the screens a journey passes, and what the person sees: the window's picture and whether
// the screen in it is whole (its bar and panels drawn where they stand, nothing that holds a
// text or a picture drawn as a blank white patch).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/Guidance/ZVNavViewController.h"
#include "app/Kit/ZVAlertView.h"
#include "app/Route/ZVDriveInfoViewController.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Shell/ZuvoAppDelegate.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "mapsdk/QMAnnotationView.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Image.h"
#include "platform/ns/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/BackKey.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "tests/tools/zuvo/Journey.h"
#include "tools/speechwavs/SpeechWavs.h"

namespace tools::test {

class Hands : public Journey {
  public:
    Hands() { keepPicture = true; }
    // Launched with a microphone that hears only quiet, one route searched (so that the home
    // page's column holds the searched place from the start), the hint card pulled in.
    void start() {
        const std::string quiet = sandbox.root() + "/quiet.wav";
        ASSERT_TRUE(speechwavs::writeFile(
            quiet, speechwavs::wavBytes(speechwavs::quiet(3.0, 0, 1), 16000, 1)));
        std::string error;
        ASSERT_TRUE(launchPastTheFirstScreens(&error, quiet)) << error;
        ASSERT_TRUE(routeScreen());
        backHome();
        tap(250, 420);
    }
    static ui::Window& window() { return *ui::Application::shared().keyWindow(); }
    // As a script's waits do: the clock moves on and the loopback services get time to answer.
    // After each, the window's picture as the desktop window keeps it is checked against a
    // whole repaint: a change its damage missed would stay on the screen.
    void wait(double seconds) {
        app->advance(seconds);
        app->giveRealTime(seconds);
        checkPicture();
    }
    void tap(double x, double y, double then = 1) {
        step = "tap " + std::to_string(int(x)) + " " + std::to_string(int(y));
        app->tap(x, y);
        wait(then);
    }
    void drag(double x1, double y1, double x2, double y2, double then = 1) {
        step = "drag " + std::to_string(int(x1)) + " " + std::to_string(int(y1)) + " to " +
               std::to_string(int(x2)) + " " + std::to_string(int(y2));
        app->drag(x1, y1, x2, y2);
        wait(then);
    }
    void type(const std::string& text, double then = 1) {
        step = "type " + text;
        app->type(text);
        wait(then);
    }
    // The kept picture against a whole repaint; on a difference both pictures are left in the
    // test's working folder.
    void checkPicture() {
        if (!keepPicture || !app) return;
        ++steps;
        const std::string shot =
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-step" +
            std::to_string(steps);
        std::string name = shot;
        std::replace(name.begin(), name.end(), '/', '-');
        const std::string why = kept.differences(".", name);
        EXPECT_TRUE(why.empty()) << "after step " << steps << " (" << step << "): " << why;
        step = "wait";
    }
    std::string step = "launch";
    int steps = 0;
    // On the login screen: the account's phone and password typed into their fields, then 登录.
    void logInOnTheLoginScreen() {
        tap(190, 101);
        type(tools::ZuvoApp::kAccountPhone);
        tap(160, 152);
        type(tools::ZuvoApp::kAccountPassword, 0.5);
        tap(225, 214, 2);
    }
    void escape(double then = 1) {
        step = "Escape";
        ui::pressBackKey();
        wait(then);
    }
    // Where a view's centre is on the screen.
    static ui::Point centreOf(const ui::View& v) {
        return v.convertPointTo(v.bounds().center(), &window());
    }
    // A finger on the view's centre; false when there is none.
    bool tapView(const ui::View* v, double then = 1) {
        if (!v) return false;
        const ui::Point at = centreOf(*v);
        tap(at.x, at.y, then);
        return true;
    }
    // The shown button of that title, where a finger finds it.
    static ui::Button* titled(const std::string& title, ui::View* in = nullptr) {
        ui::View& root = in ? *in : window();
        if (root.isHidden() || root.alpha() <= 0.01) return nullptr;
        if (auto* b = dynamic_cast<ui::Button*>(&root); b && b->currentTitle() == title) return b;
        for (auto it = root.subviews().rbegin(); it != root.subviews().rend(); ++it)
            if (auto* b = titled(title, it->get())) return b;
        return nullptr;
    }
    // The shown label of that text.
    static ui::Label* labelled(const std::string& text, ui::View* in = nullptr) {
        ui::View& root = in ? *in : window();
        if (root.isHidden() || root.alpha() <= 0.01) return nullptr;
        if (auto* l = dynamic_cast<ui::Label*>(&root); l && l->text() == text) return l;
        for (auto it = root.subviews().rbegin(); it != root.subviews().rend(); ++it)
            if (auto* l = labelled(text, it->get())) return l;
        return nullptr;
    }
    static ui::NavigationController& nav() { return *ui::Navigator::shared().rootViewController(); }
    static ZVAlertView* alert() { return Journey::alert(); }
    // Back to the home page alone, as the back buttons would take a person there.
    void backHome() {
        for (int i = 0; i < 5 && alert(); ++i) {
            alert()->dismiss();
            app->advance(0.5);
        }
        if (guidance()) endGuidance();
        for (int i = 0; i < 6 && nav().viewControllers().size() > 1; ++i) escape();
    }
    // The screen come to rest: its slides and fades over, the map drawn.
    // The route and map screens' columns slide away 5 s after the last touch.
    void rest() {
        wait(6);
        app->settle(20);
        app->advance(0.2);
    }
    // Where the blinking location marker is drawn (nothing when it is not on the screen).
    ui::Rect marker() const {
        const auto& map = app->delegate()->mapView();
        if (!map || !map->window() || map->isHidden() || !map->userLocation() ||
            !map->userLocation()->location())
            return {};
        const ui::Point at =
            map->convertCoordinateToPoint(map->userLocation()->coordinate(), &window());
        return {at.x - 24, at.y - 24, 48, 48};
    }
    gfx::Bitmap picture() {
        gfx::Bitmap out;
        auto image = window().snapshot(1);
        if (image) image->toBitmap(out);
        return out;
    }
    ZVRouteViewController* route() {
        for (const auto& vc : nav().viewControllers())
            if (auto* r = dynamic_cast<ZVRouteViewController*>(vc.get())) return r;
        return nullptr;
    }
    // Where a pin of the map shows on the screen.
    ui::Point pinAt(const QMAnnotationView& pin) const {
        const auto& map = app->delegate()->mapView();
        const ui::Point at = map->convertCoordinateToPoint(pin.coordinate(), &window());
        return {at.x + pin.centerOffset().x, at.y + pin.centerOffset().y};
    }
    ZVNavViewController* guidance() {
        return dynamic_cast<ZVNavViewController*>(ui::Navigator::shared().topViewController());
    }
    // The route screen's start button: guidance on the first route.
    bool startGuidance() {
        tap(55, 450, 3);
        return guidance() != nullptr;
    }
    // Its controls brought up by a tap on the map, and its exit button.
    void endGuidance() {
        tap(160, 300, 0.5);
        if (guidance()) tapView(guidance()->exitButton().get(), 2);
    }
    // The route screen to `place` by the go-to button's typed search.
    bool routeScreen(const std::string& place = "滨江站") {
        tap(157, 160, 2);
        type(place);
        tap(160, 132, 4);
        return routeScreenWithARoute(2, 30) != nullptr;
    }

    // ---- whether the screen is whole ----

    // What of the screen is missing from `shot` (the window's picture at scale 1); empty when
    // it is whole.
    std::string wholeScreen(const gfx::Bitmap& shot) {
        std::ostringstream missing;
        if (shot.empty()) return "no picture";
        // The navigation bar, where it stands on the screen, shows as it draws itself.
        auto& bar = nav().navigationBar();
        const ui::Rect barAt = shown(bar);
        if (!barAt.isEmpty()) {
            const double off = differsFromItself(shot, bar, barAt);
            if (off > 0.2)
                missing << " the bar is not drawn where it stands (" << std::lround(off * 100)
                        << "% of it differs);";
        }
        // A screen with a bar keeps it on the screen, unless a panel pulled up over it has
        // slid it away: the route screen's details panel, while pulled up to the top, and its
        // share panel, which that panel brought up.
        if (auto* top = nav().topViewController();
            top && !nav().isNavigationBarHidden() && !dynamic_cast<ZVNavViewController*>(top)) {
            bool pulledUp = ui::Navigator::shared().topViewController() != top;  // a sheet
            if (auto* r = dynamic_cast<ZVRouteViewController*>(top))
                pulledUp = pulledUp || r->routeShareShown() ||
                           (r->routeMoveView() &&
                            shown(*r->routeMoveView()).y < ui::NavigationBar::kHeight + 20);
            if (!pulledUp && (barAt.isEmpty() || barAt.y > 20 || barAt.maxY() < 64))
                missing << " the bar is gone;";
        }
        // Whatever holds a text or a picture and is seen shows more than blank white.
        std::vector<const ui::View*> content;
        collectContent(window(), content);
        for (const ui::View* v : content) {
            const ui::Rect at = shown(*v);
            if (at.width < 6 || at.height < 6 || !seenAt(*v, at.center())) continue;
            if (allWhite(shot, at) && drawsSomething(*v, at))
                missing << " " << nameOf(*v) << " is blank;";
        }
        // A list that lays rows over its shown part has them drawn there.
        std::vector<const ui::TableView*> tables;
        collectTables(window(), tables);
        for (const ui::TableView* t : tables) {
            const ui::Rect at = shown(*t);
            if (at.height < 59 || !seenAt(*t, at.center())) continue;
            size_t rows = 0;
            for (int s = 0; s < t->numberOfSections(); ++s) rows += size_t(t->numberOfRows(s));
            if (rows == 0) continue;
            const ui::Rect laid = t->convertRectTo(
                ui::Rect{0, 0, t->contentSize().width, t->contentSize().height}, &window());
            const ui::Rect filled = at.intersection(laid);
            if (filled.height >= 59 && t->visibleCells().empty())
                missing << " the list at " << std::lround(at.y) << " shows none of its " << rows
                        << " rows;";
        }
        return missing.str();
    }
    // The picture now, checked whole.
    std::string wholeScreen() { return wholeScreen(picture()); }

  private:
    // Where the view is seen in the window: its frame cut by every ancestor that clips and by
    // the screen; empty when it or an ancestor is hidden or faded out, or it is in no window.
    static ui::Rect shown(const ui::View& v) {
        if (!v.window()) return {};
        ui::Rect r = v.convertRectTo(v.bounds(), &window());
        for (const ui::View* a = &v; a; a = a->superview()) {
            if (a->isHidden() || a->alpha() <= 0.01) return {};
            if (a != &v && a->clipsToBounds())
                r = r.intersection(a->convertRectTo(a->bounds(), &window()));
        }
        return r.intersection(window().bounds());
    }
    // The topmost shown view at a window point, whatever takes touches.
    static const ui::View* topmostAt(const ui::View& in, ui::Point p) {
        if (in.isHidden() || in.alpha() <= 0.01) return nullptr;
        const ui::Point local = in.convertPointFrom(p, &window());
        const bool inside = ui::Rect{0, 0, in.bounds().width, in.bounds().height}.contains(
            {local.x - in.bounds().x, local.y - in.bounds().y});
        if (in.clipsToBounds() && !inside) return nullptr;
        for (auto it = in.subviews().rbegin(); it != in.subviews().rend(); ++it)
            if (const ui::View* hit = topmostAt(**it, p)) return hit;
        return inside ? &in : nullptr;
    }
    // Nothing but the view's own ancestors and descendants lies over its point.
    static bool seenAt(const ui::View& v, ui::Point p) {
        const ui::View* top = topmostAt(window(), p);
        return top && (top == &v || top->isDescendantOf(&v) || v.isDescendantOf(top));
    }
    static bool hasContent(const ui::View& v) {
        if (auto* l = dynamic_cast<const ui::Label*>(&v)) {
            const auto c = l->textColor();
            return !l->text().empty() && c.a > 0.5 && (c.r < 0.9 || c.g < 0.9 || c.b < 0.9);
        }
        if (auto* b = dynamic_cast<const ui::Button*>(&v))
            return b->currentImage() || b->currentBackgroundImage();
        if (auto* i = dynamic_cast<const ui::ImageView*>(&v)) return i->image() != nullptr;
        return false;
    }
    static void collectContent(const ui::View& v, std::vector<const ui::View*>& out) {
        if (v.isHidden() || v.alpha() <= 0.01) return;
        // The map draws itself through GL: its own annotation views are checked, its tiles not.
        if (hasContent(v)) out.push_back(&v);
        for (const auto& s : v.subviews()) collectContent(*s, out);
    }
    static void collectTables(const ui::View& v, std::vector<const ui::TableView*>& out) {
        if (v.isHidden() || v.alpha() <= 0.01) return;
        if (auto* t = dynamic_cast<const ui::TableView*>(&v)) out.push_back(t);
        for (const auto& s : v.subviews()) collectTables(*s, out);
    }
    static bool allWhite(const gfx::Bitmap& shot, const ui::Rect& r) {
        const int x0 = std::max(0, int(std::ceil(r.x))), y0 = std::max(0, int(std::ceil(r.y)));
        const int x1 = std::min(shot.width(), int(r.maxX())),
                  y1 = std::min(shot.height(), int(r.maxY()));
        if (x1 - x0 < 2 || y1 - y0 < 2) return false;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if ((shot.getColor(x, y) & 0xFFFFFF) != 0xFFFFFF) return false;
        return true;
    }
    // Whether the view alone draws anything but white in the part of it that is seen (`at`,
    // window points).
    static bool drawsSomething(const ui::View& v, const ui::Rect& at) {
        if (dynamic_cast<const ui::Label*>(&v)) return true;
        gfx::Bitmap own;
        auto image = v.snapshot(1);
        if (!image || !image->toBitmap(own) || own.empty()) return false;
        const ui::Rect seen = v.convertRectFrom(at, &window());
        const int x0 = std::max(0, int(seen.x)), y0 = std::max(0, int(seen.y));
        const int x1 = std::min(own.width(), int(std::ceil(seen.maxX()))),
                  y1 = std::min(own.height(), int(std::ceil(seen.maxY())));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const gfx::Argb c = own.getColor(x, y);
                if (gfx::alphaOf(c) > 128 && (c & 0xFFFFFF) != 0xFFFFFF) return true;
            }
        return false;
    }
    // The share of the view's own opaque pixels that the window's picture shows otherwise.
    static double differsFromItself(const gfx::Bitmap& shot, const ui::View& v,
                                    const ui::Rect& at) {
        gfx::Bitmap own;
        auto image = v.snapshot(1);
        if (!image || !image->toBitmap(own) || own.empty()) return 1;
        const ui::Rect whole = v.convertRectTo(v.bounds(), &window());
        size_t opaque = 0, differ = 0;
        for (int y = int(std::ceil(at.y)); y < int(at.maxY()) && y < shot.height(); ++y)
            for (int x = int(std::ceil(at.x)); x < int(at.maxX()) && x < shot.width(); ++x) {
                const gfx::Argb mine = own.getColor(x - int(whole.x), y - int(whole.y));
                if (gfx::alphaOf(mine) < 255) continue;
                ++opaque;
                const gfx::Argb seen = shot.getColor(x, y);
                const auto far = [](unsigned a, unsigned b) { return a > b + 40 || b > a + 40; };
                if (far(gfx::redOf(mine), gfx::redOf(seen)) ||
                    far(gfx::greenOf(mine), gfx::greenOf(seen)) ||
                    far(gfx::blueOf(mine), gfx::blueOf(seen)))
                    ++differ;
            }
        return opaque ? double(differ) / double(opaque) : 0;
    }
    static std::string nameOf(const ui::View& v) {
        std::ostringstream s;
        const ui::Rect r = v.convertRectTo(v.bounds(), &window());
        if (auto* l = dynamic_cast<const ui::Label*>(&v))
            s << "the text \"" << l->text() << "\"";
        else if (auto* b = dynamic_cast<const ui::Button*>(&v))
            s << "the button "
              << (b->currentTitle().empty() ? "" : "\"" + b->currentTitle() + "\"");
        else
            s << "the picture";
        s << " at " << std::lround(r.x) << "," << std::lround(r.y);
        return s.str();
    }
};

}  // namespace tools::test
