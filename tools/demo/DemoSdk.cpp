#include "tools/demo/DemoSdk.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMOverlay.h"
#include "mapsdk/NVMOverlayView.h"
#include "mapsdk/QMAnnotationView.h"
#include "mapsdk/engine/EAGLView.h"
#include "mapsdk/engine/NQEMapView.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/Window.h"
#include "platform/ui/host/WindowHost.h"
#include "tools/demo/DemoFailure.h"
#include "tools/demo/DemoMap.h"
#include "tools/samplecity/SampleCity.h"

namespace {

constexpr double kWidth = 320, kHeight = 568, kScale = 2;

using demo::markerImage;
using demo::RenderCounter;

// The map view with its line and markers, in a key window of the tall screen.
struct SdkScene {
    SdkScene(const tools::SampleCity& city, const std::filesystem::path& folder)
        : data(city, folder) {}

    bool build(const tools::SampleCity& city, std::ostream& log) {
        ns::Device device;
        device.screen = {kWidth, kHeight};
        device.scale = kScale;
        ns::test::setDevice(device);
        NQEMapView::setUpEngine();
        if (!data.online()) {
            log << "sdk map: cannot start the loopback tile service\n";
            return false;
        }
        window = std::make_shared<ui::Window>(ui::Rect{0, 0, kWidth, kHeight});
        map = NVMMapViewInternal::initWithFrame({0, 0, kWidth, kHeight});
        window->addSubview(map);
        window->makeKeyAndVisible();
        map->setShowsCompass(true);

        // A drive along the city's streets, drawn as a route line.
        std::vector<NVMMapPoint> route;
        for (const auto& street : city.demoDrive())
            for (const auto& p : street.points) route.push_back({p.first, p.second});
        const NVMMapRect box = NVMMapRectWithPoints(route.data(), route.size());
        map->setVisibleMapRect(box, ui::EdgeInsets{60, 40, 60, 40}, 0);
        auto line = std::make_shared<NVMPolylineView>(
            NVMPolyline::polylineWithPoints(route.data(), route.size()));
        line->setStrokeColor(ui::Color::hex(0x2F7CF6));
        line->lineWidth = 6;
        line->lineJoin = 1;
        line->lineCap = 1;
        map->addOverlayView(line);

        // Start, end and a few places on the way, drawn by the engine.
        const gfx::Color green{0.15, 0.7, 0.3, 1}, red{0.9, 0.2, 0.15, 1}, amber{1, 0.65, 0, 1};
        auto place = [&](NVMMapPoint at, gfx::Color colour, double side) {
            auto marker = std::make_shared<QMAnnotationView>(NQEMapPoint{at.x, at.y}, "demo");
            marker->setImage(markerImage(colour, side));
            map->addAnnotationView(marker);
        };
        place(route.front(), green, 22);
        place(route.back(), red, 22);
        // Two places beside the route, inside what the view shows.
        place({box.origin.x + box.size.width * 0.25, box.origin.y + box.size.height * 0.8}, amber,
              16);
        place({box.origin.x + box.size.width * 0.9, box.origin.y + box.size.height * 0.2}, amber,
              16);
        place(route[route.size() / 2], amber, 16);
        log << "sdk map: route of " << route.size() << " points, 5 markers, level " << map->level()
            << "\n";
        return true;
    }

    demo::CityMapData data;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<NVMMapViewInternal> map;
};

}  // namespace

std::shared_ptr<gfx::Image> demo::markerImage(gfx::Color colour, double side) {
    auto ctx = gfx::Context::imageContext({side, side}, false, kScale);
    ctx->setFillColor(gfx::Color{1, 1, 1, 1});
    ctx->beginPath();
    ctx->addEllipse({0, 0, side, side});
    ctx->fill();
    ctx->setFillColor(colour);
    ctx->beginPath();
    ctx->addEllipse({2.5, 2.5, side - 5, side - 5});
    ctx->fill();
    return ctx->image();
}

void demoSdkMap(const std::filesystem::path& outDir, std::ostream& log) {
    platform::test::Sandbox sandbox;
    ns::ManualClock::install();
    tools::SampleCity city;
    {
        SdkScene scene(city, outDir / "sdkdata");
        if (!scene.build(city, log)) return;
        // A frame's worth of the clock per turn until the frame driver pauses by itself; the
        // engine's threads work on real time, so the wait is bounded by it.
        NQEMapView* host = scene.map->rizozuVovView();
        auto rendered = std::make_shared<RenderCounter>(scene.map);
        host->setMapViewListener(rendered);
        EAGLView* gl = host->innerView();
        const auto start = std::chrono::steady_clock::now();
        const auto deadline = start + std::chrono::seconds(60);
        bool paused = false;
        while (std::chrono::steady_clock::now() < deadline) {
            ns::ManualClock::advance(1.0 / 60);
            ns::RunLoop::main().runOnce();
            if (rendered->count > 0 && !gl->isAnimating()) {
                paused = true;
                break;
            }
        }
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        if (paused)
            log << "sdk map: settled after " << ms << " ms\n";
        else
            demo::fail(log, "sdk map: the map was still drawing after " +
                                std::to_string(ms / 1000) + " s");
        host->setMapViewListener(scene.map);
        const auto file = outDir / "sdk-map.png";
        log << (scene.window->writeSnapshot(file.string(), kScale) ? "wrote " : "could not write ")
            << file.filename().string() << "\n";
        scene.map.reset();
        scene.window.reset();
        ns::RunLoop::main().reset();
    }
    ns::ManualClock::uninstall();
}

bool demoSdkWindow(const std::filesystem::path& outDir, std::ostream& log) {
    platform::test::Sandbox sandbox;
    tools::SampleCity city;
    SdkScene scene(city, outDir / "sdkdata");
    if (!scene.build(city, log)) return false;
    std::string error;
    auto host = ui::WindowHost::open(scene.window.get(), &error);
    if (!host) {
        log << "sdk map: no desktop window: " << error << "\n";
        return false;
    }
    log << "sdk map: showing the map view; drag to pan, Ctrl-drag to pinch or twist\n";
    host->run();
    scene.map.reset();
    scene.window.reset();
    ns::RunLoop::main().reset();
    return true;
}
