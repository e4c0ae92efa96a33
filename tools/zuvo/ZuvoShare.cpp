// The share steps of zuvo's scripts: what the share buttons of a callout and of the traffic do,
// through the same panels and screens, with the composers and social services as their fakes.
#include <fstream>

#include "app/Guidance/ZVNavViewController.h"
#include "app/Route/NVMAnnotationViewExtentions.h"
#include "app/Share/ZVSharedView.h"
#include "app/Share/ZVTrafficShareViewController.h"
#include "app/Shell/ZuvoAppDelegate.h"
#include "mapsdk/NVMAnnotationView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/QMCalloutView.h"
#include "platform/gfx/Image.h"
#include "platform/phone/Composers.h"
#include "platform/ui/Application.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/TestActions.h"
#include "platform/ui/Window.h"
#include "tools/zuvo/ZuvoApp.h"
#include "tools/zuvo/ZuvoGuidedTrip.h"

namespace tools {

namespace {

// The panel a callout's share button slid up: the first one under `view`.
std::shared_ptr<ZVSharedView> sharePanelUnder(ui::View& view) {
    for (const auto& sub : view.subviews()) {
        if (auto panel = std::dynamic_pointer_cast<ZVSharedView>(sub)) return panel;
        if (auto panel = sharePanelUnder(*sub)) return panel;
    }
    return nullptr;
}

}  // namespace

bool ZuvoApp::sharePlace(const std::string& name, const std::string& outDir, std::string* error) {
    const auto fail = [error](const char* why) {
        if (error) *error = why;
        return false;
    };
    ui::Window* window = ui::Application::shared().keyWindow();
    const auto& map = delegate_ ? delegate_->mapView() : nullptr;
    const auto shown = map ? map->viewForAnnotation(map->calloutShownAnnotation()) : nullptr;
    QMCalloutView* callout = shown ? shown->calloutView() : nullptr;
    if (!window || !callout) return fail("no callout is open on the map to share from");
    // The share button is the callout's picture at the top right; without one the callout
    // itself shares.
    ui::View* button = callout->viewWithTag(NVMAnnotationViewExtentions::kShareIconTag);
    if (!button) button = callout;
    const ui::Rect b = button->bounds();
    const ui::Point at = button->convertPointTo({b.x + b.width / 2, b.y + b.height / 2}, window);
    tap(at.x, at.y);
    advance(1);
    auto panel = sharePanelUnder(*window);
    if (!panel) return fail("the callout's share button brought up no share panel");
    snapshot(outDir + "/" + name + "-1-panel.png");
    ui::test::tap(*panel->shareButtons()[ZVSharedView::kButtonIndexSMS]);
    // The message carries the short link the share service gives.
    waitInRealTime([] { return platform::compose::test::visibleMessageComposer() != nullptr; });
    const auto composer = platform::compose::test::visibleMessageComposer();
    if (!composer) return fail("the SMS composer did not come up");
    snapshot(outDir + "/" + name + "-2-sms.png");
    std::ofstream(outDir + "/" + name + "-sms.txt") << composer->body() << "\n";
    platform::compose::test::finishMessage(platform::compose::Result::kSent);
    advance(1);
    return true;
}

bool ZuvoApp::shareTraffic(const std::string& name, const std::string& outDir, std::string* error) {
    // Shared while the guidance screen guides: its route, with the traffic it shows now.
    const auto guidance = trip_ ? trip_->screen() : nullptr;
    if (!guidance || !guidance->sessionRunning() || !guidance->routeInfo) {
        if (error)
            *error =
                "share-traffic shares during the guided drive: it comes right after guide or drive";
        return false;
    }
    ui::URLAction open{"Zuvo://trafficShare", {}, true, 0};
    open.query["route info"] = guidance->routeInfo;
    open.query["traffic info"] =
        ZVTrafficSpans(guidance->trafficInfo.begin(), guidance->trafficInfo.end());
    open.query["destination"] = std::string("去") + guidance->destName();
    auto screen =
        std::dynamic_pointer_cast<ZVTrafficShareViewController>(ui::Navigator::shared().open(open));
    if (!screen) {
        if (error) *error = "the traffic share screen did not open";
        return false;
    }
    advance(1);
    snapshot(outDir + "/" + name + ".png");
    const auto picture = screen->trafficShareImage();
    if (!picture || !picture->writePng(outDir + "/" + name + "-picture.png")) {
        if (error) *error = "cannot write the traffic picture";
        return false;
    }
    screen->navigationBack();
    advance(1);
    if (ui::Navigator::shared().topViewController() != guidance.get()) {
        if (error) *error = "the traffic share screen did not go back to guidance";
        return false;
    }
    return true;
}

}  // namespace tools
