#include "tools/demo/DemoCityRoute.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

#include "naviengine/src/DataFetcher.h"
#include "naviengine/src/facade/NaviEngine.h"
#include "naviengine/src/guidance/NaviClock.h"
#include "naviengine/src/model/Model.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Font.h"
#include "tools/citynet/CityPlaces.h"
#include "tools/citynet/CityRouteService.h"
#include "tools/fakes/FakeRouteService.h"
#include "tools/samplecity/SampleCity.h"

namespace {

namespace ne = norvi::map::naviengine;

constexpr double kPixels = 960;
constexpr double kMargin = 20;

struct View {
    double scale = (kPixels - 2 * kMargin) / tools::SampleCity::kSide;
    double x(double mapX) const { return kMargin + (mapX - tools::SampleCity::kOriginX) * scale; }
    double y(double mapY) const {
        return kPixels - kMargin - (mapY - tools::SampleCity::kOriginY) * scale;
    }
};

void line(gfx::Context& c, const View& v, const std::vector<tools::NetPoint>& pts) {
    c.beginPath();
    for (size_t i = 0; i < pts.size(); ++i) {
        if (i == 0)
            c.moveTo(v.x(pts[i].first), v.y(pts[i].second));
        else
            c.lineTo(v.x(pts[i].first), v.y(pts[i].second));
    }
    c.stroke();
}

void drawCity(gfx::Context& c, const View& v, const tools::CityNet& net) {
    c.setFillColor(gfx::Color::hex(0xF4F1EA));
    c.fillRect(ns::Rect{0, 0, kPixels, kPixels});
    // The river, cell by cell.
    c.setFillColor(gfx::Color::hex(0xA8CBEA));
    const double cell = 4 / v.scale;
    for (double x = 0; x < tools::SampleCity::kSide; x += cell)
        for (double y = 0; y < tools::SampleCity::kSide; y += cell)
            if (tools::SampleCity::overRiver({tools::SampleCity::kOriginX + x + cell / 2,
                                              tools::SampleCity::kOriginY + y + cell / 2}))
                c.fillRect(ns::Rect{v.x(tools::SampleCity::kOriginX + x),
                                    v.y(tools::SampleCity::kOriginY + y + cell), 4.2, 4.2});
    c.setLineCap(gfx::LineCap::kRound);
    c.setLineJoin(gfx::LineJoin::kRound);
    for (int pass = 0; pass < 2; ++pass)
        for (size_t e = 0; e < net.edges().size(); ++e) {
            const tools::NetEdge& edge = net.edges()[e];
            if (edge.reverse >= 0 && edge.reverse < int(e)) continue;
            const tools::RoadKind k = net.wayOf(int(e)).kind;
            const bool major = k == tools::RoadKind::kExpressway || k == tools::RoadKind::kRing ||
                               k == tools::RoadKind::kMain || k == tools::RoadKind::kRamp;
            if (major != (pass == 1)) continue;
            switch (k) {
                case tools::RoadKind::kExpressway:
                case tools::RoadKind::kRamp:
                    c.setStrokeColor(gfx::Color::hex(0xF0A040));
                    c.setLineWidth(k == tools::RoadKind::kRamp ? 1.5 : 3.5);
                    break;
                case tools::RoadKind::kRing:
                case tools::RoadKind::kMain:
                    c.setStrokeColor(gfx::Color::hex(0xF7D98B));
                    c.setLineWidth(2.5);
                    break;
                default:
                    c.setStrokeColor(gfx::Color::hex(0xC8C2B8));
                    c.setLineWidth(k == tools::RoadKind::kLane ? 0.6 : 1.2);
            }
            line(c, v, edge.shape);
        }
}

void marker(gfx::Context& c, const View& v, tools::NetPoint p, uint32_t colour,
            const std::string& text) {
    c.setFillColor(gfx::Color::hex(colour));
    c.setStrokeColor(gfx::Color::hex(0xFFFFFF));
    c.setLineWidth(2);
    c.beginPath();
    c.addEllipse(ns::Rect{v.x(p.first) - 8, v.y(p.second) - 8, 16, 16});
    c.fillAndStroke();
    c.setFillColor(gfx::Color::hex(0x202020));
    c.drawText(text, ns::Point{v.x(p.first) + 11, v.y(p.second) - 9}, gfx::Font::boldSystem(15));
}

}  // namespace

std::shared_ptr<ne::NaviEngine> planCityRoute(routefixtures::FakeRouteService& service,
                                              const std::filesystem::path& work,
                                              std::pair<double, double> from,
                                              std::pair<double, double> to, int& result) {
    std::filesystem::create_directories(work);
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(work);
    ne::DataFetcher::SetCurlCancelFlag(false);
    auto control = std::make_unique<ne::NaviControl_t>();
    result = -1;
    control->context = &result;
    control->routeCallback = [](void* ctx, int* r) {
        *static_cast<int*>(ctx) = *r;
        return 0;
    };
    control->dataPath = work.string() + "/";
    control->options = 63;
    auto clock = std::make_shared<ne::ManualNaviClock>();
    auto engine = ne::NaviEngine::initWithRouteFromRangeTo(
        {from.first, from.second}, 0, {to.first, to.second}, 0, 0, 1, service.baseUrl(),
        std::move(control), true, false, "", clock);
    std::filesystem::current_path(home);
    return engine;
}

void demoCityRoute(const std::filesystem::path& outDir, std::ostream& log) {
    std::filesystem::create_directories(outDir);
    const tools::SampleCity city;
    const tools::CityNet net(city);
    const tools::CityPlaces places(city, net);
    tools::CityRouteService routes(net, places);
    routefixtures::FakeRouteService service;
    routes.attach(service);

    // From the station square's south-west across the river to the east of the lake.
    constexpr double x0 = tools::SampleCity::kOriginX, y0 = tools::SampleCity::kOriginY;
    const tools::NetPoint from{x0 + 900, y0 + 700}, to{x0 + 5300, y0 + 5200};
    int result = -1;
    auto engine = planCityRoute(service, outDir / "city-route-engine", from, to, result);
    ne::NaviControl_t* block = engine->manager().engineBlock();
    const ne::Model* model = block != nullptr ? block->model.get() : nullptr;
    if (result != 0 || model == nullptr || model->routePoints.size() < 2) {
        log << "city route: planning failed with " << result << "\n";
        return;
    }
    std::vector<tools::NetPoint> parsed;
    for (const auto& p : model->routePoints) parsed.push_back({p.x, p.y});
    const std::string target = service.lastTarget();
    const size_t at = target.find("&time=");
    const double seconds =
        tools::CitySecondsOfDay(at == std::string::npos ? 0 : std::atol(target.c_str() + at + 6));
    const auto alternatives = net.routes(from, to, 0, tools::CityNet::kMaxAlternatives, seconds);

    auto c = gfx::Context::bitmap(int(kPixels), int(kPixels));
    const View v;
    drawCity(*c, v, net);
    c->setLineCap(gfx::LineCap::kRound);
    c->setLineJoin(gfx::LineJoin::kRound);
    for (size_t i = 1; i < alternatives.size(); ++i) {
        c->setStrokeColor(gfx::Color::hex(0x7A8FB0, 0.85));
        c->setLineWidth(5);
        line(*c, v, alternatives[i].shape);
    }
    c->setStrokeColor(gfx::Color::hex(0x1E6FD9));
    c->setLineWidth(7);
    line(*c, v, parsed);
    marker(*c, v, parsed.front(), 0x2EAD4B, "起点");
    marker(*c, v, parsed.back(), 0xD93A2E, "终点");
    const auto& info = model->vecRouteServiceInfo;
    const double metres = info.empty() ? 0 : info.front().distance;
    const int minutes = info.empty() ? 0 : (info.front().routeTime + 59) / 60;
    char caption[160];
    std::snprintf(caption, sizeof caption, "%.1f 公里，约 %d 分钟；另有 %zu 条备选路线",
                  metres / 1000, minutes,
                  alternatives.empty() ? size_t(0) : alternatives.size() - 1);
    c->setFillColor(gfx::Color::hex(0xFFFFFF, 0.9));
    c->fillRect(ns::Rect{kMargin, kMargin, 420, 34});
    c->setFillColor(gfx::Color::hex(0x202020));
    c->drawText(caption, ns::Point{kMargin + 10, kMargin + 7}, gfx::Font::system(17));
    const auto path = outDir / "route-city.png";
    if (!c->writePng(path.string())) {
        log << "city route: cannot write " << path.string() << "\n";
        return;
    }
    log << "city route: " << parsed.size() << " shape points, " << int(metres) << " m, "
        << alternatives.size() << " alternatives, drawn as " << path.string() << "\n";
}
