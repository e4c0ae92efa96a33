#include "tools/demo/DemoSdkAnnotations.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mapsdk/NVMAnnotationContainerView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMPinAnnotationView.h"
#include "mapsdk/NVMSimpleAnnotation.h"
#include "mapsdk/QMAnnotationView.h"
#include "mapsdk/engine/EAGLView.h"
#include "mapsdk/engine/NQEMapView.h"
#include "platform/gfx/Image.h"
#include "platform/loc/Feed.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/RunLoop.h"
#include "platform/ui/Window.h"
#include "tools/demo/DemoFailure.h"
#include "tools/demo/DemoMap.h"
#include "tools/fakes/FakeTileService.h"
#include "tools/samplecity/SampleCity.h"

namespace {

// Pins in the colour each model asks for.
struct Pins : QMMapViewDelegate {
    std::shared_ptr<NVMAnnotationView> mapViewViewForAnnotation(
        NVMMapViewInternal&, const std::shared_ptr<NVMAnnotation>& a) override {
        auto pin = std::make_shared<NVMPinAnnotationView>(a, "pin");
        pin->setPinColor(uint32_t(next++ % 3));
        return pin;
    }
    int next = 0;
};

// Frame-sized turns until `done`, for at most `realSeconds` of real time.
bool pumpUntil(const std::function<bool()>& done, double realSeconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(int(realSeconds * 1000));
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        ns::ManualClock::advance(1.0 / 60);
        ns::RunLoop::main().runOnce();
    }
    return done();
}

}  // namespace

void demoSdkAnnotations(const std::filesystem::path& out, std::ostream& log) {
    ns::ManualClock::install();
    ns::Device device;
    device.screen = {320, 480};
    device.scale = 2;
    ns::test::setDevice(device);
    tools::SampleCity city;
    demo::CityMapData data(city, out / "sdk-city");
    if (!data.online()) {
        log << "could not serve the sample city\n";
        return;
    }
    NQEMapView::setUpEngine();
    NQEMapView::setDefaultLayerWithGeoHost(data.service()->base().c_str(),
                                           data.service()->base().c_str(), "vector");
    auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
    auto map = NVMMapViewInternal::initWithFrame({0, 0, 320, 480});
    window->addSubview(map);
    window->makeKeyAndVisible();
    auto pins = std::make_shared<Pins>();
    map->setDelegate(pins);
    const auto park = city.parkCentre();
    map->setCenterCoordinateLevel({park.first, park.second}, 17, false);
    auto* container = map->annotationContainerView().get();
    auto at = [&](ui::Point p) { return map->convertPointToMapPoint(p, container); };

    // Pins of the three colours, titled for their callouts.
    const char* names[] = {"人民公园", "东门", "游船码头", "北门", "停车场"};
    const ui::Point places[] = {{60, 330}, {250, 300}, {120, 420}, {270, 430}, {200, 380}};
    for (int i = 0; i < 5; ++i) {
        auto m = std::make_shared<QMSimpleAnnotation>(at(places[i]));
        m->setTitle(names[i]);
        map->addAnnotation(m);
    }

    // Three markers at one spot, tapped together: one merged callout lists them.
    auto dot = gfx::Image::fromPixels(std::vector<uint8_t>(16 * 16 * 4, 0xC0), 16, 16, 2);
    std::vector<std::shared_ptr<NQEOverPoint>> stack;
    const char* stops[] = {"公园站 1 路", "公园站 15 路", "公园站 26 路"};
    for (const char* stop : stops) {
        const NVMMapPoint p = at({160, 200});
        auto m = std::make_shared<QMAnnotationView>(NQEMapPoint{p.x, p.y}, "stop");
        m->setImage(dot);
        m->setTitle(std::string(stop));
        m->setSubtitle(std::string("公交站"));
        m->canMergeCallout = true;
        map->addAnnotationView(m);
        stack.push_back(m);
    }
    map->overPoint(stack, {});

    // The user, from one fix of the location feed: the marker with its accuracy circle.
    map->setShowsUserLocation(true);
    window->layoutTree();
    const NVMCoordinate user = NVMCoordinateForMapPoint(at({110, 250}));
    loc::Location fix;
    fix.latitude = user.latitude;
    fix.longitude = user.longitude;
    fix.horizontalAccuracy = 30 / map->viewLengthForDistance(1);  // 30 points on screen
    loc::Track walk;
    walk.fixes = {fix};
    loc::Feed::shared().play(walk);
    const bool drawn =
        pumpUntil([&] { return !map->rizozuVovView()->innerView()->isAnimating(); }, 60);
    pumpUntil([] { return false; }, 0.5);  // callout and pin animations end
    const auto file = out / "sdk-annotations.png";
    auto shot = window->snapshot();
    if (!drawn) demo::fail(log, "map view annotations: the map was still drawing after 60 s");
    log << map->annotations().size() << " annotations, merged callout "
        << (map->calloutShownAnnotation() ? "open" : "closed") << "; user location "
        << (map->userLocation() ? "shown" : "missing") << "\n";
    log << (shot && shot->writePng(file.string()) ? "wrote " : "could not write ")
        << file.filename().string() << "\n";
    map->stopUpdateLocation();
    map.reset();
    window.reset();
    ns::RunLoop::main().reset();
    ns::ManualClock::uninstall();
}
