#include "tools/demo/DemoMap.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "mapengine/annot/AnnotResolverZ.h"
#include "mapengine/map/render/GLBitmap.h"
#include "mapengine/map/view/MapView.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/gfx/Paint.h"
#include "platform/gfx/Path.h"
#include "platform/gl/Context.h"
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
        handOvers = view->getHandOverCount();
        changed.notify_all();
    }
    mapengine::MapView* view = nullptr;
    long long passesBefore = 0;
    std::mutex lock;
    std::condition_variable changed;
    int count = 0;
    long long handOvers = 0;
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

struct ViewSpec {
    const char* file;
    const char* what;
    int level;
    double tilt, heading;
    std::pair<double, double> center;
};

// Draws one view until every tile in it is rendered and its buildings stand; the elapsed
// milliseconds to the first complete frame, or -1.
long long drawView(const ViewSpec& spec, int width, int height, gl::Context& gl, gfx::Bitmap& frame,
                   const std::function<void(mapengine::MapView&)>& decorate = nullptr) {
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
    view.getController()->moveTo(
        framework::Point3D<double>(spec.center.first, spec.center.second, 0),
        framework::Point3D<double>(width / 2, height / 2, 0), false, 0);
    if (decorate) decorate(view);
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
            target = listener->handOvers;
            break;
        }
    }
    long long elapsed = -1;
    while (target >= 0 && Clock::now() < deadline) {
        if (view.getHandOverCount() > target) {
            view.draw();
            elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            break;
        }
        view.draw();
        std::unique_lock<std::mutex> g(listener->lock);
        listener->changed.wait_for(g, std::chrono::milliseconds(5));
    }
    // Buildings rise over 400 ms after their first draw; draw until they stand.
    while (elapsed >= 0 && view.draw() != 0 && Clock::now() < deadline) {
        std::unique_lock<std::mutex> g(listener->lock);
        listener->changed.wait_for(g, std::chrono::milliseconds(16));
    }
    gl.readPixels(frame);
    view.setMapViewListener(nullptr);
    return elapsed;
}

// Writes the view's frame as a PNG under `outDir` and logs how the view went.
void saveView(const std::filesystem::path& outDir, const char* file, const std::string& what,
              long long ms, const gfx::Bitmap& frame, std::ostream& log) {
    const std::filesystem::path png = outDir / file;
    const bool written = !frame.empty() && gfx::writePng(frame, png.string());
    log << "map: " << what << ": ";
    if (ms >= 0)
        log << "first complete frame after " << ms << " ms";
    else
        log << "not complete within 20 s";
    log << (written ? ", wrote " + png.string() : ", no picture written") << "\n";
}

}  // namespace

void demoMap(const std::filesystem::path& outDir, std::ostream& log) {
    mapengine::AnnotResolverZ::install();
    const std::filesystem::path data = outDir / "mapdata";
    std::filesystem::remove_all(data);
    tools::SampleCity city;
    city.writeStorage(data / "storage");
    const int tiles = city.writeTiles(data / "tiles");
    log << "map: sample city of " << city.features().size() << " features in " << tiles
        << " tile payloads\n";
    tools::FakeTileService service(
        data / "tiles", [&city](const std::string& code) { return city.styleEntry(code); });
    if (!service.start()) {
        log << "map: cannot start the loopback tile service\n";
        return;
    }
    mapengine::MapView::setStoragePath((data / "storage").string());
    mapengine::MapView::setDefaultLayer(service.base(), service.base(), "vector");
    constexpr int kWidth = 640, kHeight = 960;
    std::string error;
    std::unique_ptr<gl::Context> gl = gl::Context::create(kWidth, kHeight, &error);
    if (!gl || !gl->makeCurrent()) {
        log << "map: no OpenGL ES 1.1 context: " << error << "\n";
        return;
    }
    const double cx = tools::SampleCity::kOriginX + tools::SampleCity::kSide / 2;
    const double cy = tools::SampleCity::kOriginY + tools::SampleCity::kSide / 2;
    const ViewSpec views[] = {
        {"map-overview.png", "level 13 overview of the whole city", 13, 0, 0, {cx, cy}},
        {"map-tilted.png", "level 16, tilted 40 degrees, over the park", 16, 40, 0,
         city.parkCentre()},
        {"map-buildings.png", "level 18, rotated 30 degrees, among the buildings", 18, 0, 30,
         city.buildingBlock()},
    };
    for (const ViewSpec& v : views) {
        gfx::Bitmap frame;
        const long long ms = drawView(v, kWidth, kHeight, *gl, frame);
        saveView(outDir, v.file, v.what, ms, frame, log);
    }
    log << "map: tile service answered " << service.geometryServed.load() << " tiles, "
        << service.geometryNotFound.load() << " not found, " << service.styleServed.load()
        << " style requests\n";

    // Offline: a storage folder that holds only the city's offline package, and tile services
    // that nobody answers. A route line is drawn into the overlay tiles and the location marker
    // stands at the park with a 50 m accuracy circle.
    service.stop();
    const std::filesystem::path offlineStorage = data / "offline-storage";
    city.writeStorage(offlineStorage);
    if (!city.writePackage(offlineStorage)) {
        log << "map: cannot write the offline package\n";
        return;
    }
    mapengine::MapView::setStoragePath(offlineStorage.string());
    mapengine::MapView::setDefaultLayer("http://127.0.0.1:9", "http://127.0.0.1:9", "vector");
    const Point park(city.parkCentre().first, city.parkCentre().second, 0);
    const ViewSpec offline{"offline.png",
                           "offline, level 16 over the park, with a route line and "
                           "the location marker",
                           16,
                           0,
                           0,
                           city.parkCentre()};
    gfx::Bitmap frame;
    const long long ms = drawView(offline, kWidth, kHeight, *gl, frame, [&](mapengine::MapView& v) {
        v.getOverlayLayer()->addOverlay(
            0, zedor::core::AutoPtr<vodiziva::engine::core::Overlay>(new RouteLine(
                   {Point(park.x - 420, park.y - 300, 0), Point(park.x - 120, park.y - 300, 0),
                    Point(park.x - 120, park.y + 60, 0), Point(park.x + 380, park.y + 60, 0),
                    Point(park.x + 380, park.y + 420, 0)})));
        vodiziva::engine::core::GpsView* gps = v.getGpsView();
        gps->setPointView(markerPicture());
        gps->setPointViewVisable(true);
        gps->setCircleRediosGeo(50);
        gps->setLocation(park);
    });
    saveView(outDir, offline.file,
             std::string(offline.what) + " (from the offline package, no tile service)", ms, frame,
             log);
}
