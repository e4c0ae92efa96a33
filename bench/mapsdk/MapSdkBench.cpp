// Speed of the map view hosted by the SDK, over the sample city on a loopback tile service, in
// a 320 x 480 window at scale 2 on the manual clock.
//
// BM_SettledFrame/0 and /1: one frame drawn by the GL view once the map has settled, without
// and with 20 overlay views (polylines across the screen) and 100 engine-drawn point markers.
// The goal is that the loaded frame costs at most 1.3 times the empty one.
//
// BM_CameraChangeToPause: time from a camera move (between two nearby centres whose tiles are
// cached) to the frame driver pausing by itself, pumping one 1/60 s turn of the clock at a
// time. Reported as the median of the repetitions.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "mapengine/annot/AnnotResolverZ.h"
#include "mapengine/map/view/MapView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMOverlay.h"
#include "mapsdk/NVMOverlayView.h"
#include "mapsdk/QMAnnotationView.h"
#include "mapsdk/engine/EAGLView.h"
#include "mapsdk/engine/NQEMapView.h"
#include "mapsdk/engine/NQEOverlay.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/Window.h"
#include "tools/fakes/FakeTileService.h"
#include "tools/samplecity/SampleCity.h"

namespace {

// Counts the engine's "screen rendered" notices, passing them on to the map view.
struct Rendered : NQEMapViewListener {
    explicit Rendered(std::weak_ptr<NQEMapViewListener> to) : next(std::move(to)) {}
    void tileInScreenDidRendered(int64_t v) override {
        ++count;
        if (auto n = next.lock()) n->tileInScreenDidRendered(v);
    }
    std::weak_ptr<NQEMapViewListener> next;
    int count = 0;
};

class Scene {
  public:
    Scene() {
        root_ = std::filesystem::temp_directory_path() /
                ("zuvo-sdk-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root_);
        ns::ManualClock::install();
        ns::Device d;
        d.screen = {320, 480};
        d.scale = 2;
        ns::test::setDevice(d);
        mapengine::AnnotResolverZ::install();
        city_.writeStorage(root_ / "storage");
        city_.writeTiles(root_ / "tiles");
        service_ = std::make_unique<tools::FakeTileService>(
            root_ / "tiles", [this](const std::string& c) { return city_.styleEntry(c); });
        service_->start();
        NQEMapView::setUpEngine();
        mapengine::MapView::setStoragePath((root_ / "storage").string());
        NQEMapView::setDefaultLayerWithGeoHost(service_->base().c_str(), service_->base().c_str(),
                                               "vector");
        window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
        map = NVMMapViewInternal::initWithFrame({0, 0, 320, 480});
        window->addSubview(map);
        window->makeKeyAndVisible();
        rendered_ = std::make_shared<Rendered>(map);
        map->rizozuVovView()->setMapViewListener(rendered_);
        const auto park = city_.parkCentre();
        centre = {park.first, park.second};
        map->setCenterCoordinateLevel(centre, 16, false);
    }
    ~Scene() {
        map.reset();
        window.reset();
        ns::RunLoop::main().reset();
        service_->stop();
        std::filesystem::remove_all(root_);
    }

    // 20 lines across the screen and 100 markers spread over it.
    void load() {
        for (int i = 0; i < 20; ++i) {
            const NVMMapPoint ends[] = {{centre.x - 300, centre.y - 200 + 20 * i},
                                        {centre.x + 300, centre.y - 180 + 20 * i}};
            auto line = std::make_shared<NVMPolylineView>(NVMPolyline::polylineWithPoints(ends, 2));
            line->setStrokeColor(ui::Color::hex(0xFF0000));
            line->lineWidth = 3;
            map->addOverlayView(line);
            lines_.push_back(line);
        }
        auto image = gfx::Image::fromPixels(std::vector<uint8_t>(24 * 24 * 4, 0xC0), 24, 24, 2);
        for (int i = 0; i < 100; ++i) {
            auto m = std::make_shared<QMAnnotationView>(
                NQEMapPoint{centre.x - 150 + 30 * (i % 10), centre.y - 200 + 40 * (i / 10)}, "b");
            m->setImage(image);
            map->addAnnotationView(m);
        }
    }

    // Pumps frame-sized turns until the screen was rendered since `before` and the driver
    // paused; false after 60 s of real time.
    bool settle(int before) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        EAGLView* gl = map->rizozuVovView()->innerView();
        while (std::chrono::steady_clock::now() < deadline) {
            ns::ManualClock::advance(1.0 / 60);
            ns::RunLoop::main().runOnce();
            if (rendered_->count > before && !gl->isAnimating()) return true;
        }
        return false;
    }
    int renders() const { return rendered_->count; }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<NVMMapViewInternal> map;
    NVMMapPoint centre;

  private:
    platform::test::Sandbox sandbox_;
    std::filesystem::path root_;
    tools::SampleCity city_;
    std::unique_ptr<tools::FakeTileService> service_;
    std::shared_ptr<Rendered> rendered_;
    std::vector<std::shared_ptr<NVMOverlayView>> lines_;
};

void BM_SettledFrame(benchmark::State& state) {
    Scene scene;
    if (state.range(0) != 0) scene.load();
    if (!scene.settle(-1)) {
        state.SkipWithError("the map did not settle");
        return;
    }
    EAGLView* gl = scene.map->rizozuVovView()->innerView();
    for (auto _ : state) gl->drawView();
    state.SetLabel(state.range(0) != 0 ? "20 overlays, 100 markers" : "empty");
}
BENCHMARK(BM_SettledFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_CameraChangeToPause(benchmark::State& state) {
    Scene scene;
    if (!scene.settle(-1)) {
        state.SkipWithError("the map did not settle");
        return;
    }
    bool away = false;
    for (auto _ : state) {
        away = !away;
        const NVMMapPoint c{scene.centre.x + (away ? 40 : 0), scene.centre.y};
        const int before = scene.renders();
        scene.map->setCenterCoordinate(c);
        if (!scene.settle(before)) {
            state.SkipWithError("the map did not settle after a move");
            return;
        }
    }
}
BENCHMARK(BM_CameraChangeToPause)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
