#include "tools/demo/DemoRouteOverlay.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Common/Model/FeaturePoints.h"
#include "app/Route/Overlay/ZVRouteOverlayView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/QMAnnotationView.h"
#include "mapsdk/engine/EAGLView.h"
#include "mapsdk/engine/NQEMapView.h"
#include "naviengine/src/facade/NaviEngine.h"
#include "naviengine/src/model/Model.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/Window.h"
#include "tools/citynet/CityPlaces.h"
#include "tools/citynet/CityRouteService.h"
#include "tools/demo/DemoCityRoute.h"
#include "tools/demo/DemoFailure.h"
#include "tools/demo/DemoMap.h"
#include "tools/demo/DemoSdk.h"
#include "tools/fakes/FakeRouteService.h"
#include "tools/samplecity/SampleCity.h"

namespace {

namespace ne = norvi::map::naviengine;

constexpr double kWidth = 320, kHeight = 568, kScale = 2;

// One planned route as the overlay takes it: its line, its segments and its traffic.
struct PlannedRoute {
    std::string id;
    std::vector<NVMMapPoint> points;
    std::vector<DriveNavigationSegmentPtr> segments;
    ZVRouteOverlayView::TrafficList traffic;
    NVMMapRect rect() const { return NVMMapRectWithPoints(points.data(), points.size()); }
};

// The route summaries the engine parsed from the service's reply, one per planned route: the
// segments' compact point texts joined (consecutive segments share their junction point) and
// the traffic runs over the line's point indexes.
std::vector<PlannedRoute> plannedRoutes(const ne::Model& model) {
    std::vector<PlannedRoute> out;
    for (size_t r = 0; r < model.vecRouteServiceInfo.size(); ++r) {
        const ne::_RouteService_info_t& info = model.vecRouteServiceInfo[r];
        PlannedRoute route;
        route.id = info.routeId + "#" + std::to_string(r);
        for (const ne::_Segment_t& s : info.routeSegments) {
            const std::vector<Coord> part = QMDecodeCoordinates(s.text);
            if (part.empty()) continue;
            for (size_t i = route.points.empty() ? 0 : 1; i < part.size(); ++i)
                route.points.push_back(part[i].mapPoint());
            auto segment = std::make_shared<DriveNavigationSegment>();
            segment->points = std::make_shared<FeaturePoints>();
            segment->points->count = int32_t(part.size());
            segment->bound = std::make_shared<Bound>(s.minX, s.minY, s.maxX, s.maxY);
            route.segments.push_back(segment);
        }
        // The service gives a segment per link; the overlay draws runs of one jam level, as
        // the route screen hands them over.
        const auto& links = info.traffic.segments;
        for (size_t i = 0; i < links.size();) {
            size_t next = i + 1;
            double length = links[i].length;
            while (next < links.size() && links[next].jamLevel == links[i].jamLevel)
                length += links[next++].length;
            const uint32_t from = uint32_t(links[i].startIdx);
            const uint32_t to = next < links.size() ? uint32_t(links[next].startIdx)
                                                    : uint32_t(route.points.size() - 1);
            auto t = std::make_shared<DriveNavigationTrafficSegment>();
            t->jamLevel = links[i].jamLevel;
            t->length = length;
            t->linkId = links[i].linkId;
            t->pointIndexRange = {from, to >= from ? to - from + 1 : 1};
            route.traffic.push_back(t);
            i = next;
        }
        if (route.points.size() >= 2) out.push_back(std::move(route));
    }
    return out;
}

// Plans from the station square's south-west across the river to the east of the lake.
std::vector<PlannedRoute> planAcrossTheCity(const std::filesystem::path& work, std::ostream& log) {
    const tools::SampleCity city;
    const tools::CityNet net(city);
    const tools::CityPlaces places(city, net);
    tools::CityRouteService routes(net, places);
    routefixtures::FakeRouteService service;
    routes.attach(service);
    // At the evening rush hour (18:00 in the city), so that the main roads carry traffic.
    constexpr long kRushHour = 1700000000L - 1700000000L % 86400 + 10 * 3600;
    service.setReplyMaker("route/", [&routes](const std::string& target) {
        std::string rewritten = target;
        const size_t at = rewritten.find("&time=");
        if (at != std::string::npos) {
            const size_t end = rewritten.find('&', at + 1);
            rewritten.replace(at + 6, (end == std::string::npos ? rewritten.size() : end) - at - 6,
                              std::to_string(kRushHour));
        }
        return routes.answer(rewritten);
    });
    constexpr double x0 = tools::SampleCity::kOriginX, y0 = tools::SampleCity::kOriginY;
    int result = -1;
    auto engine =
        planCityRoute(service, work, {x0 + 900, y0 + 700}, {x0 + 5300, y0 + 5200}, result);
    ne::NaviControl_t* block = engine->manager().engineBlock();
    const ne::Model* model = block != nullptr ? block->model.get() : nullptr;
    if (result != 0 || model == nullptr) {
        log << "route overlay: planning failed with " << result << "\n";
        return {};
    }
    return plannedRoutes(*model);
}

}  // namespace

void demoRouteOverlay(const std::filesystem::path& outDir, std::ostream& log) {
    const std::vector<PlannedRoute> routes =
        planAcrossTheCity(outDir / "route-overlay-engine", log);
    if (routes.empty()) return;
    log << "route overlay: " << routes.size() << " routes planned;";
    for (const PlannedRoute& r : routes)
        log << " " << r.points.size() << " points, " << r.traffic.size() << " traffic runs;";
    log << "\n";

    platform::test::Sandbox sandbox;
    ns::ManualClock::install();
    tools::SampleCity city;
    {
        ns::Device device;
        device.screen = {kWidth, kHeight};
        device.scale = kScale;
        ns::test::setDevice(device);
        NQEMapView::setUpEngine();
        demo::CityMapData data(city, outDir / "route-overlay-data");
        if (!data.online()) {
            log << "route overlay: cannot start the loopback tile service\n";
            ns::ManualClock::uninstall();
            return;
        }
        auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, kWidth, kHeight});
        auto map = NVMMapViewInternal::initWithFrame({0, 0, kWidth, kHeight});
        window->addSubview(map);
        window->makeKeyAndVisible();

        // The first planned route is the chosen one; the alternatives are added pale.
        NVMMapRect all = routes[0].rect();
        for (const PlannedRoute& r : routes) all = NVMMapRectUnion(all, r.rect());
        map->setVisibleMapRect(all, ui::EdgeInsets{50, 30, 50, 30}, 0);
        const PlannedRoute& chosen = routes[0];
        auto overlay = ZVRouteOverlayView::initWithMapRect(
            chosen.rect(), chosen.points.data(), nullptr, chosen.points.size(), chosen.id,
            chosen.segments, chosen.traffic, routes.size(), map);
        for (size_t i = 1; i < routes.size(); ++i)
            overlay->addRoute(routes[i].rect(), routes[i].points.data(), nullptr,
                              routes[i].points.size(), routes[i].id, false, routes[i].segments,
                              routes[i].traffic);
        map->addOverlayView(overlay);
        for (auto [at, colour] : {std::pair{chosen.points.front(), gfx::Color{0.15, 0.7, 0.3, 1}},
                                  {chosen.points.back(), gfx::Color{0.9, 0.2, 0.15, 1}}}) {
            auto pin = std::make_shared<QMAnnotationView>(NQEMapPoint{at.x, at.y}, "route");
            pin->setImage(demo::markerImage(colour, 22));
            map->addAnnotationView(pin);
        }

        // A frame's worth of the clock per turn until the frame driver pauses by itself; the
        // engine's threads work on real time, so the wait is bounded by it.
        NQEMapView* host = map->rizozuVovView();
        auto rendered = std::make_shared<demo::RenderCounter>(map);
        host->setMapViewListener(rendered);
        EAGLView* gl = host->innerView();
        const auto start = std::chrono::steady_clock::now();
        const auto deadline = start + std::chrono::seconds(60);
        // Tiles keep arriving from the loopback service for a while on a busy machine: the
        // picture is taken once the screen has been rendered and nothing new came for a second.
        // The location marker, hidden here, still swaps its picture each second of the clock and
        // asks for a marker-only frame: a frame driver that pauses again within a few turns is
        // that blink, not the map changing.
        constexpr int kBlinkTurns = 3;
        int seen = 0, drawingTurns = 0;
        bool settled = false;
        auto quietSince = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < deadline) {
            ns::ManualClock::advance(1.0 / 60);
            ns::RunLoop::main().runOnce();
            const auto now = std::chrono::steady_clock::now();
            drawingTurns = gl->isAnimating() ? drawingTurns + 1 : 0;
            if (rendered->count != seen || drawingTurns > kBlinkTurns) {
                seen = rendered->count;
                quietSince = now;
            } else if (seen > 0 && now - quietSince > std::chrono::seconds(1)) {
                settled = true;
                break;
            }
        }
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        host->setMapViewListener(map);
        if (settled)
            log << "route overlay: level " << map->level() << ", settled after " << ms << " ms\n";
        else
            demo::fail(log, "route overlay: the map was still changing after " +
                                std::to_string(ms / 1000) + " s");
        const auto file = outDir / "route-overlay.png";
        log << (window->writeSnapshot(file.string(), kScale) ? "wrote " : "could not write ")
            << file.filename().string() << "\n";
        map->removeOverlayView(overlay);
        overlay.reset();
        map.reset();
        window.reset();
        ns::RunLoop::main().reset();
    }
    ns::ManualClock::uninstall();
}
