// The desktop's Escape on every screen that has a panel of its own (a share panel, a layer
// panel, a bubble): the first press takes the panel down and leaves the person on the screen, as
// a tap beside the panel does; only the next one goes back. One launch, headless on the manual
// clock against the city's loopback services.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/Guidance/ZVNavViewController.h"
#include "app/Home/ZVMapViewController.h"
#include "app/Home/ZVMoreViewController.h"
#include "app/Home/ZVNewHomePageViewController.h"
#include "app/Route/ZVDriveInfoViewController.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Search/ZVSearchViewController.h"
#include "app/Share/ZVSharedView.h"
#include "app/Shell/CategoryAndSatelliteSelectView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/QMAnnotationView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BackKey.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Window.h"
#include "tests/tools/zuvo/Hands.h"

namespace {

using tools::test::Hands;

class EscapeFixture;

struct PanelCase {
    const char* name;
    // From the home page alone to the screen, the panel brought up on it; false when it is not.
    std::function<bool(EscapeFixture&)> open;
    // Whether the panel is up.
    std::function<bool(EscapeFixture&)> up;
};

class EscapeFixture : public Hands {
  public:
    static ui::NavigationController& nav() { return *ui::Navigator::shared().rootViewController(); }
    static ui::ViewController* top() { return ui::Navigator::shared().topViewController(); }
    template <typename T>
    static T* topAs() {
        return dynamic_cast<T*>(top());
    }
    void open(const std::string& url) { app->open(url); }
    bool tapView(const ui::View* v, double then = 1) {
        if (!v || !v->window()) return false;
        const ui::Point at = v->convertPointTo(v->bounds().center(), &window());
        tap(at.x, at.y, then);
        return true;
    }
    void backHome() {
        for (int i = 0; i < 5 && alert(); ++i) {
            alert()->dismiss();
            app->advance(0.5);
        }
        if (auto* g = topAs<ZVNavViewController>()) {
            tap(160, 300, 0.5);
            tapView(g->exitButton().get(), 2);
        }
        for (int i = 0; i < 8 && nav().viewControllers().size() > 1; ++i) {
            ui::pressBackKey();
            wait(1);
        }
    }
    // The route screen to 滨江站 by the go-to button's typed search.
    ZVRouteViewController* routeScreen() {
        tap(157, 160, 2);
        type("滨江站");
        tap(160, 132, 4);
        return tools::test::routeScreenWithARoute(2, 30);
    }
};

const std::vector<PanelCase> kPanels = {
    {"map browse, the layer panel",
     [](EscapeFixture& t) {
         t.open("Zuvo://map");
         t.wait(1);
         auto* s = t.topAs<ZVMapViewController>();
         return s && t.tapView(&s->operateView()->layerButton());
     },
     [](EscapeFixture& t) {
         auto* s = t.topAs<ZVMapViewController>();
         return s && s->view()->viewWithTag(ZVMapViewController::kBackdropTag);
     }},
    {"map search, the layer panel",
     [](EscapeFixture& t) {
         t.drag(300, 440, 40, 60, 2);
         t.tap(160, 300, 0.5);
         t.tap(25, 256);
         return t.topAs<ZVSearchViewController>() != nullptr;
     },
     [](EscapeFixture& t) {
         auto* s = t.topAs<ZVSearchViewController>();
         return s && s->showCategorySearchView();
     }},
    {"map search, the position callout's share panel",
     [](EscapeFixture& t) {
         t.drag(300, 440, 40, 60, 2);
         auto* s = t.topAs<ZVSearchViewController>();
         auto* view = s && s->mapView() ? s->mapView()->userLocationView().get() : nullptr;
         if (!view) return false;
         // The callout tapped where its share sign is: the screen's share of the position.
         s->mapViewDidSelectLocationAnnotationCallout(*s->mapView(), *view);
         t.wait(1.5);
         return true;
     },
     [](EscapeFixture& t) {
         auto* s = t.topAs<ZVSearchViewController>();
         return s && s->sharePanel();
     }},
    {"settings, the driving-record bubble",
     [](EscapeFixture& t) {
         t.tap(295, 55);
         auto* s = t.topAs<ZVMoreViewController>();
         return s && t.tapView(s->view()->viewWithTag(ZVMoreViewController::kInfoButtonTag));
     },
     [](EscapeFixture& t) {
         auto* s = t.topAs<ZVMoreViewController>();
         return s && s->view()->viewWithTag(ZVMoreViewController::kRecordBubbleTag);
     }},
    {"route screen, the details panel pulled up",
     [](EscapeFixture& t) {
         if (!t.routeScreen()) return false;
         t.drag(160, 440, 160, 60);
         return true;
     },
     [](EscapeFixture& t) {
         auto* s = t.topAs<ZVRouteViewController>();
         return s && s->slided();
     }},
    {"route screen, the route share panel",
     [](EscapeFixture& t) {
         auto* r = t.routeScreen();
         if (!r) return false;
         t.drag(160, 440, 160, 60);
         t.tapView(r->driveInfoViewController().shareButton(), 1.5);
         return true;
     },
     [](EscapeFixture& t) {
         auto* s = t.topAs<ZVRouteViewController>();
         return s && s->routeShareShown();
     }},
    {"route screen, the position callout's share panel",
     [](EscapeFixture& t) {
         auto* r = t.routeScreen();
         auto* view = r && r->mapView() ? r->mapView()->userLocationView().get() : nullptr;
         if (!view) return false;
         r->mapView()->selectUserLocationAnnotationView();
         t.wait(1);
         // The callout tapped where its share sign is: the position's share panel.
         r->mapViewDidSelectLocationAnnotationCallout(*r->mapView(), *view);
         t.wait(1.5);
         return true;
     },
     [](EscapeFixture& t) {
         auto* s = t.topAs<ZVRouteViewController>();
         return s && s->sharedView() && s->sharedView()->isOnScreen();
     }},
    {"guidance, the destination's share panel",
     [](EscapeFixture& t) {
         if (!t.routeScreen()) return false;
         t.tap(55, 450, 3);
         auto* g = t.topAs<ZVNavViewController>();
         if (!g || !g->destPointView) return false;
         g->didSelectAnnotationCallout(*g->destPointView);
         t.wait(1.5);
         return true;
     },
     [](EscapeFixture& t) {
         auto* g = t.topAs<ZVNavViewController>();
         return g && g->sharedView();
     }},
};

class EscapeEndToEnd : public EscapeFixture {};

TEST_F(EscapeEndToEnd, EscapeTakesAScreensPanelDownBeforeItLeavesTheScreen) {
    std::string error;
    ASSERT_TRUE(launchPastTheFirstScreens(&error)) << error;
    for (const PanelCase& c : kPanels) {
        SCOPED_TRACE(c.name);
        backHome();
        ASSERT_EQ(nav().viewControllers().size(), 1u);
        if (!c.open(*this) || !c.up(*this)) {
            ADD_FAILURE() << "the panel did not come up";
            continue;
        }
        // Held, so that a screen Escape wrongly left can still be named.
        const auto held = top()->shared_from_this();
        ui::ViewController* screen = held.get();
        const size_t depth = nav().viewControllers().size();
        ui::pressBackKey();
        wait(2);
        EXPECT_EQ(top(), screen) << "Escape left the screen";
        EXPECT_EQ(nav().viewControllers().size(), depth);
        EXPECT_FALSE(c.up(*this)) << "the panel is still up";
        // With the panel down, Escape goes back as the back arrow does.
        if (top() == screen && !dynamic_cast<ZVNavViewController*>(screen)) {
            ui::pressBackKey();
            wait(2);
            EXPECT_NE(top(), screen) << "the second Escape stayed";
        }
    }
}

}  // namespace
