#include "tools/demo/DemoMap.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "mapengine/annot/AnnotResolverZ.h"
#include "mapengine/annot/LabelCache.h"
#include "mapengine/annot/LayoutHandler.h"
#include "mapengine/map/render/GLBitmap.h"
#include "mapengine/map/view/MapView.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/gfx/Paint.h"
#include "platform/gfx/Path.h"
#include "platform/gl/Context.h"
#include "tools/demo/DemoFailure.h"
#include "tools/fakes/FakeTileService.h"
#include "tools/samplecity/SampleCity.h"

namespace {

using Clock = std::chrono::steady_clock;

class RenderedListener : public vodiziva::engine::core::MapViewListener {
  public:
    void onTilesInScreenRenderd(long long) override {
        std::lock_guard<std::mutex> g(lock);
        // A pass that began before the view was set up may still report its old picture.
        if (view == nullptr || view->getRefreshCount() <= passesBefore) return;
        ++count;
        listed = view->getListedCount();
        changed.notify_all();
    }
    void wait(int ms) {
        std::unique_lock<std::mutex> g(lock);
        changed.wait_for(g, std::chrono::milliseconds(ms));
    }
    mapengine::MapView* view = nullptr;
    long long passesBefore = 0;
    std::mutex lock;
    std::condition_variable changed;
    int count = 0;
    long long listed = 0;
};

using Point = framework::Point3D<double>;

// A route-like line drawn into the overlay tiles it crosses, as the map SDK's route lines are.
class RouteLine : public vodiziva::engine::core::Overlay {
  public:
    explicit RouteLine(std::vector<Point> pts) : points(std::move(pts)) {}
    bool isRenderRequired() override { return true; }
    void getBound(VodizIva::Bound& out) override {
        out = VodizIva::Bound();
        for (const Point& p : points) out.merge(float(p.x), float(p.y));
    }
    void render(gfx::Canvas* canvas, const vodiziva::engine::model::Tile& tile) override {
        const double sx = tile.getPixelWidth() / tile.getGeoWidth();
        const double sy = tile.getPixelHeight() / tile.getGeoHeight();
        gfx::Path path;
        for (size_t i = 0; i < points.size(); ++i) {
            const float x = float((points[i].x - tile.getGeoLeft()) * sx);
            const float y = float((tile.getGeoTop() - points[i].y) * sy);
            if (i == 0)
                path.moveTo(x, y);
            else
                path.lineTo(x, y);
        }
        gfx::Paint paint;
        paint.style = gfx::Paint::Style::kStroke;
        paint.join = gfx::Paint::Join::kRound;
        paint.cap = gfx::Paint::Cap::kRound;
        paint.antiAlias = true;
        paint.strokeWidth = 14;
        paint.color = 0xFFFFFFFF;
        canvas->drawPath(path, paint);
        paint.strokeWidth = 10;
        paint.color = 0xFF1A73E8;
        canvas->drawPath(path, paint);
    }
    std::vector<Point> points;
};

// The location marker's picture: a blue dot in a white ring.
vodiziva::engine::graphics::GLBitmap* markerPicture() {
    gfx::Bitmap b;
    b.allocPixels(gfx::PixelFormat::kARGB8888, 32, 32);
    b.eraseColor(0x00000000);
    gfx::Canvas canvas(b);
    gfx::Paint paint;
    paint.antiAlias = true;
    paint.color = 0xFFFFFFFF;
    canvas.drawCircle(16, 16, 14, paint);
    paint.color = 0xFF1A73E8;
    canvas.drawCircle(16, 16, 10, paint);
    canvas.flush();
    return new vodiziva::engine::graphics::GLBitmap(std::move(b));
}

// True when every label set of the view's level is made for `zone`, and there is one.
bool labelledForZone(mapengine::MapView& view, int zone) {
    using vodiziva::engine::annot::LabelCache;
    std::lock_guard<std::mutex> lock(LabelCache::instance().mutex());
    int sets = 0;
    for (auto& [tile, set] : LabelCache::instance().sets()) {
        if (tile.getLevel() != view.getCamera()->getLevel()) continue;
        if (set->zone != zone) return false;
        ++sets;
    }
    return sets > 0;
}

// Writes the view's frame as a PNG under `outDir` and logs how the view went.
void saveView(const std::filesystem::path& outDir, const demo::MapViewSpec& view, long long ms,
              const gfx::Bitmap& frame, std::ostream& log) {
    const std::filesystem::path png = outDir / (view.name + ".png");
    const bool written = !frame.empty() && gfx::writePng(frame, png.string());
    log << "map: " << view.what << ": ";
    if (ms >= 0)
        log << "first complete frame after " << ms << " ms";
    else
        log << "not complete within 20 s";
    log << (written ? ", wrote " + png.string() : ", no picture written") << "\n";
    if (ms < 0) demo::fail(log, "map: " + view.what + " was not drawn whole in time");
}

}  // namespace

namespace demo {

std::vector<MapViewSpec> mapViews(const tools::SampleCity& city) {
    return {
        {"map-overview", "level 13 overview of the whole city", 13, 0, 0, city.centre()},
        {"map-tilted", "level 16, tilted 40 degrees, over the park", 16, 40, 0, city.parkCentre()},
        {"map-buildings", "level 18, rotated 30 degrees, tilted 30 degrees, among the buildings",
         18, 30, 30, city.buildingBlock()},
        {"offline",
         "offline, level 16 over the park, with a route line and the location marker (from the "
         "offline package, no tile service)",
         16, 0, 0, city.parkCentre(), true},
        {"map-labels-0", "level 17 street names at heading 0", 17, 0, 0, city.mainRoadPoint()},
        {"map-labels-90", "level 17 street names at heading 90", 17, 0, 90, city.mainRoadPoint()},
    };
}

CityMapData::CityMapData(const tools::SampleCity& city, const std::filesystem::path& folder)
    : city_(city), folder_(folder) {
    mapengine::AnnotResolverZ::install();
    std::filesystem::remove_all(folder_);
    // The build wrote the city once; only the storage the engine writes into is copied here.
    const std::filesystem::path built = tools::builtCityFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder_ / "storage", ec);
    std::filesystem::copy_file(built / "storage/libDataPkg.so", folder_ / "storage/libDataPkg.so",
                               ec);
    tilesFolder_ = built / "tiles";
    for (auto it = std::filesystem::recursive_directory_iterator(tilesFolder_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->path().extension() == ".dat") ++tiles_;
}

CityMapData::~CityMapData() {
    if (service_) service_->stop();
}

bool CityMapData::online() {
    if (!service_) {
        service_ = std::make_unique<tools::FakeTileService>(
            tilesFolder_, [this](const std::string& code) { return city_.styleEntry(code); });
        if (!service_->start()) return false;
    }
    mapengine::MapView::setStoragePath((folder_ / "storage").string());
    mapengine::MapView::setDefaultLayer(service_->base(), service_->base(), "vector");
    return true;
}

bool CityMapData::offline() {
    if (service_) service_->stop();
    service_.reset();
    const std::filesystem::path storage = folder_ / "offline-storage";
    const std::filesystem::path built = tools::builtCityFolder() / "storage";
    std::error_code ec;
    std::filesystem::create_directories(storage, ec);
    for (const char* file : {"libDataPkg.so", "samplecity.vec"})
        if (!ec) std::filesystem::copy_file(built / file, storage / file, ec);
    if (ec) return false;
    mapengine::MapView::setStoragePath(storage.string());
    // Tile services nobody answers.
    mapengine::MapView::setDefaultLayer("http://127.0.0.1:9", "http://127.0.0.1:9", "vector");
    return true;
}

long long drawMapView(const MapViewSpec& spec, int width, int height, gl::Context& gl,
                      gfx::Bitmap& frame, const std::function<void()>& settled) {
    vodiziva::engine::annot::LabelCache::instance().clear();
    mapengine::MapView view;
    zedor::core::AutoPtr<RenderedListener> listener(new RenderedListener());
    view.setMapViewListener(
        zedor::core::AutoPtr<vodiziva::engine::core::MapViewListener>(listener.getPointer()));
    const auto start = Clock::now();
    view.setSize(width, height);
    view.setZoom(spec.level);
    view.init();
    view.getController()->rotateXTo(spec.tilt, false, 0);
    view.getController()->rotateZTo(spec.heading, false, false, 0);
    const Point centre(spec.center.first, spec.center.second, 0);
    view.getController()->moveTo(centre, Point(width / 2, height / 2, 0), false, 0);
    if (spec.offline) {
        // A route-like line across the view and the location marker with a 50 m accuracy
        // circle at its centre.
        const Point& c = centre;
        view.getOverlayLayer()->addOverlay(
            0, zedor::core::AutoPtr<vodiziva::engine::core::Overlay>(
                   new RouteLine({Point(c.x - 420, c.y - 300, 0), Point(c.x - 120, c.y - 300, 0),
                                  Point(c.x - 120, c.y + 60, 0), Point(c.x + 380, c.y + 60, 0),
                                  Point(c.x + 380, c.y + 420, 0)})));
        vodiziva::engine::core::GpsView* gps = view.getGpsView();
        gps->setPointView(markerPicture());
        gps->setPointViewVisable(true);
        gps->setCircleRediosGeo(50);
        gps->setLocation(centre);
    }
    {
        std::lock_guard<std::mutex> g(listener->lock);
        listener->view = &view;
        listener->passesBefore = view.getRefreshCount();
    }
    const auto deadline = start + std::chrono::seconds(20);
    long long target = -1;
    while (Clock::now() < deadline) {
        view.draw();
        std::unique_lock<std::mutex> g(listener->lock);
        if (listener->changed.wait_for(g, std::chrono::milliseconds(10),
                                       [&] { return listener->count > 0; })) {
            target = listener->listed;
            break;
        }
    }
    long long elapsed = -1;
    while (target >= 0 && Clock::now() < deadline) {
        if (view.getListedCount() > target) {
            view.draw();
            elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            break;
        }
        view.draw();
        listener->wait(5);
    }
    if (elapsed >= 0) {
        // Labels come after the tiles: wait until every tile in view has labels for this
        // heading, then until the draw lists that carry them have stopped changing.
        const int zone = vodiziva::engine::annot::LayoutHandler::getZoneByAngle(int(spec.heading));
        while (!labelledForZone(view, zone) && Clock::now() < deadline) {
            view.draw();
            listener->wait(10);
        }
        // Under load a tile's labels can come well after the others': quiet means neither the
        // draw lists nor the placed labels changed for half a second.
        const auto signature = [&] {
            using vodiziva::engine::annot::LabelCache;
            std::lock_guard<std::mutex> lock(LabelCache::instance().mutex());
            size_t labels = 0;
            for (auto& [tile, set] : LabelCache::instance().sets()) labels += set->labels.size();
            return std::make_tuple(view.getHandOverCount(), LabelCache::instance().sets().size(),
                                   labels);
        };
        auto last = signature();
        auto quietSince = Clock::now();
        while (Clock::now() - quietSince < std::chrono::milliseconds(500) &&
               Clock::now() < deadline) {
            view.draw();
            listener->wait(10);
            const auto now = signature();
            if (now != last) {
                last = now;
                quietSince = Clock::now();
            }
        }
    }
    // Buildings rise over 400 ms after their first draw; draw until they stand.
    while (elapsed >= 0 && view.draw() != 0 && Clock::now() < deadline) listener->wait(16);
    view.draw();
    gl.readPixels(frame);
    if (settled) settled();
    view.setMapViewListener(nullptr);
    return elapsed;
}

}  // namespace demo

void demoMap(const std::filesystem::path& outDir, std::ostream& log) {
    tools::SampleCity city;
    demo::CityMapData data(city, outDir / "mapdata");
    log << "map: sample city of " << city.features().size() << " features in " << data.tileCount()
        << " tile payloads\n";
    if (!data.online()) {
        log << "map: cannot start the loopback tile service\n";
        return;
    }
    constexpr int kWidth = 640, kHeight = 960;
    std::string error;
    std::unique_ptr<gl::Context> gl = gl::Context::create(kWidth, kHeight, &error);
    if (!gl || !gl->makeCurrent()) {
        log << "map: no OpenGL ES 1.1 context: " << error << "\n";
        return;
    }
    for (const demo::MapViewSpec& view : demo::mapViews(city)) {
        if (view.offline) continue;
        gfx::Bitmap frame;
        const long long ms = demo::drawMapView(view, kWidth, kHeight, *gl, frame);
        saveView(outDir, view, ms, frame, log);
    }
    log << "map: tile service answered " << data.service()->geometryServed.load() << " tiles, "
        << data.service()->geometryNotFound.load() << " not found, "
        << data.service()->styleServed.load() << " style requests\n";
    if (!data.offline()) {
        log << "map: cannot write the offline package\n";
        return;
    }
    for (const demo::MapViewSpec& view : demo::mapViews(city)) {
        if (!view.offline) continue;
        gfx::Bitmap frame;
        const long long ms = demo::drawMapView(view, kWidth, kHeight, *gl, frame);
        saveView(outDir, view, ms, frame, log);
    }
}
