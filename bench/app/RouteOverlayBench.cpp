// Three planned routes drawn into one 256-pixel overlay tile, as the engine's render thread
// draws the route overlay: the chosen route with traffic over two pale alternatives, with
// chevrons, at a street level and a district level. Goal: at most 2 ms a tile (median).

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/Route/Overlay/ZVRouteOverlayView.h"
#include "mapsdk/engine/NQEOverlay.h"
#include "platform/gfx/Context.h"

namespace {

constexpr double kTop = 1e6;

// The drawing space is the map plane turned y-down, one map unit a unit.
class FlatProjection : public NQEOverlayProjection {
  public:
    ui::Point toPixel(NQEMapPoint p) const override { return {p.x, kTop - p.y}; }
    NQEMapPoint toMapPoint(ui::Point p) const override { return {p.x, kTop - p.y}; }
};

// A city route: 2,000 points over about 16 km, wandering like streets around a main direction,
// a traffic stretch every 40 points.
struct Line {
    std::vector<NVMMapPoint> points;
    std::vector<int> levels;
    ZVRouteOverlayView::TrafficList traffic;
};

Line cityRoute(double offset, double bend) {
    Line line;
    double x = 0, y = offset;
    for (int i = 0; i < 2000; ++i) {
        const double heading = 0.5 * std::sin(i * bend) + (i % 50 < 25 ? 0.3 : -0.3);
        x += 8 * std::cos(heading);
        y += 8 * std::sin(heading);
        line.points.push_back({x, kTop - y});
        // Thinned as the service thins a line: a few screen points apart at each level.
        line.levels.push_back(i % 32 == 0 ? 10 : i % 8 == 0 ? 14 : i % 2 == 0 ? 16 : 17);
    }
    for (uint32_t s = 0; s + 1 < line.points.size(); s += 40) {
        auto t = std::make_shared<DriveNavigationTrafficSegment>();
        t->jamLevel = int(s / 40 % 4);
        t->pointIndexRange = {s, 41};
        line.traffic.push_back(t);
    }
    return line;
}

void BM_ThreeRoutesIntoOneTile(benchmark::State& state) {
    const int level = int(state.range(0));
    const Line a = cityRoute(0, 0.05), b = cityRoute(300, 0.03), c = cityRoute(-300, 0.07);
    auto rect = [](const Line& l) {
        return NVMMapRectWithPoints(l.points.data(), l.points.size());
    };
    auto view = ZVRouteOverlayView::initWithMapRect(rect(a), a.points.data(), &a.levels,
                                                    a.points.size(), "a", {}, a.traffic, 3);
    view->addRoute(rect(b), b.points.data(), &b.levels, b.points.size(), "b", false, {}, b.traffic);
    view->addRoute(rect(c), c.points.data(), &c.levels, c.points.size(), "c", false, {}, c.traffic);
    view->nativeOverlay()->setProjection(std::make_shared<FlatProjection>());
    // The tile the routes cross a quarter of the way along, on a screen of scale 2.
    const double units = 128 * std::exp2(18 - level);
    const NVMMapPoint centre = a.points[a.points.size() / 4];
    const double x0 = std::floor(centre.x / units) * units;
    const double y0 = std::floor((kTop - centre.y) / units) * units;
    const NQEMapRect tile{{x0, kTop - y0 - units}, units, units};
    auto ctx = gfx::Context::bitmap(256, 256);
    for (auto _ : state) {
        ctx->save();
        const double k = 2 / std::exp2(18 - level);
        ctx->scaleBy(k, k);
        ctx->translate(-x0, -y0);
        view->nativeOverlay()->draw(*ctx, tile, level);
        ctx->restore();
        ctx->flush();
        benchmark::DoNotOptimize(ctx->data());
    }
}
BENCHMARK(BM_ThreeRoutesIntoOneTile)->Arg(12)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
