// The map view's platform annotations spread over the sample city, 100 against 1,000 in one
// run: the time to add them, and one frame's layout of the annotation container while the map
// pans, with views made, placed and recycled as models come into sight and leave it. The
// container culls by the visible map rectangle, so both should grow no worse than linearly.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "mapsdk/NVMAnnotationContainerView.h"
#include "mapsdk/NVMAnnotationView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMSimpleAnnotation.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/Window.h"
#include "tools/samplecity/SampleCity.h"

namespace {

using tools::SampleCity;

struct Views : QMMapViewDelegate {
    std::shared_ptr<NVMAnnotationView> mapViewViewForAnnotation(
        NVMMapViewInternal& map, const std::shared_ptr<NVMAnnotation>& a) override {
        if (auto v = map.dequeueReusableAnnotationViewWithIdentifier("dot")) {
            v->setAnnotation(a);
            return v;
        }
        auto v = std::make_shared<NVMAnnotationView>(a, "dot");
        v->setImage(image);
        return v;
    }
    std::shared_ptr<gfx::Image> image =
        gfx::Image::fromPixels(std::vector<uint8_t>(12 * 12 * 4, 0xFF), 12, 12, 2);
};

// One map view over the city at street level, its models spread evenly at random.
struct Scene {
    explicit Scene(int count) {
        ns::ManualClock::install();
        ns::Device d;
        d.screen = {320, 480};
        d.scale = 2;
        ns::test::setDevice(d);
        window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
        map = NVMMapViewInternal::initWithFrame({0, 0, 320, 480});
        window->addSubview(map);
        window->makeKeyAndVisible();
        map->setDelegate(views);
        const auto c = SampleCity().centre();
        map->setCenterCoordinateLevel({c.first, c.second}, 15, false);
        std::mt19937 random(7);
        std::uniform_real_distribution<double> x(SampleCity::kOriginX,
                                                 SampleCity::kOriginX + SampleCity::kSide);
        std::uniform_real_distribution<double> y(SampleCity::kOriginY,
                                                 SampleCity::kOriginY + SampleCity::kSide);
        for (int i = 0; i < count; ++i)
            models.push_back(
                std::make_shared<QMSimpleAnnotation>(NVMMapPoint{x(random), y(random)}));
    }
    ~Scene() {
        map.reset();
        window.reset();
        ns::RunLoop::main().reset();
    }

    platform::test::Sandbox sandbox;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<NVMMapViewInternal> map;
    std::shared_ptr<Views> views = std::make_shared<Views>();
    std::vector<std::shared_ptr<NVMAnnotation>> models;
};

void BM_AddAnnotations(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    for (auto _ : state) {
        scene.map->addAnnotations(scene.models);
        state.PauseTiming();
        for (const auto& m : scene.models) scene.map->removeAnnotation(m);
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

void BM_LayoutWhilePanning(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    scene.map->addAnnotations(scene.models);
    NVMAnnotationContainerView& container = *scene.map->annotationContainerView();
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Ten points a frame, back and forth across the city.
        const double dx = (step++ / 40) % 2 == 0 ? 10 : -10;
        scene.map->setCenterCoordinate(
            scene.map->convertPointToMapPoint({160 + dx, 240}, scene.map.get()));
        container.setNeedsLayout();
        state.ResumeTiming();
        container.layoutIfNeeded();
    }
    state.counters["views"] = double(container.subviews().size());
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_AddAnnotations)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutWhilePanning)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
