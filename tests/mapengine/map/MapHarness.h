#pragma once

// A map view over the sample city served by the fake tile service, drawn on a headless GL
// context: what the end-to-end tests, the benchmark and the demo share.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "mapengine/map/view/MapView.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/gl/Context.h"
#include "tools/fakes/FakeTileService.h"
#include "tools/samplecity/SampleCity.h"

namespace map_test {

// Records the engine's call-backs and lets the drawing thread wait for them.
class Listener : public vodiziva::engine::core::MapViewListener {
  public:
    void onTilesInScreenRenderd(long long) override {
        std::lock_guard<std::mutex> g(lock);
        // Only passes that began after the view was set up count.
        if (view == nullptr || view->getRefreshCount() <= passesBefore) return;
        ++rendered;
        listedAtRendered = view->getListedCount();
        changed.notify_all();
    }
    // Waits up to `ms` for a new call-back; true when one came.
    bool waitRendered(int seen, int ms) {
        std::unique_lock<std::mutex> g(lock);
        return changed.wait_for(g, std::chrono::milliseconds(ms), [&] { return rendered > seen; });
    }
    int renderedCount() {
        std::lock_guard<std::mutex> g(lock);
        return rendered;
    }

    // Set before a view is configured: call-backs of passes up to then are ignored.
    void watch(mapengine::MapView* v) {
        std::lock_guard<std::mutex> g(lock);
        view = v;
        passesBefore = v->getRefreshCount();
    }

    mapengine::MapView* view = nullptr;
    long long passesBefore = 0;
    std::mutex lock;
    std::condition_variable changed;
    int rendered = 0;
    long long listedAtRendered = 0;
};

// A storage folder and tile folder for the sample city, removed afterwards.
struct CityFolders {
    CityFolders() {
        root = std::filesystem::temp_directory_path() /
               ("zuvo-map-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::remove_all(root);
        city.writeStorage(root / "storage");
        city.writeTiles(root / "tiles");
    }
    ~CityFolders() {
        // A map made after the folders are gone must neither use nor bring back their storage.
        if (mapengine::MapView::getStoragePath() == storage().string())
            mapengine::MapView::setStoragePath(std::string());
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path storage() const { return root / "storage"; }
    std::filesystem::path tiles() const { return root / "tiles"; }

    tools::SampleCity city;
    std::filesystem::path root;
};

// The city style's park fill, as 0xRRGGBB.
constexpr uint32_t kParkColour = 0xC9E7B4;

inline framework::Point3D<double> point(std::pair<double, double> p) {
    return framework::Point3D<double>(p.first, p.second, 0);
}

// A point of the people's park east of its middle, clear of the park's name.
inline framework::Point3D<double> inPark(const tools::SampleCity& city) {
    return framework::Point3D<double>(city.parkCentre().first + 60, city.parkCentre().second - 20,
                                      0);
}

// The view is set up and watched by `listener`. Draws frames until every tile in the screen is
// rendered and the list that said so was drawn; false when that took longer than `timeoutMs`.
inline bool drawUntilRendered(mapengine::MapView& view, Listener& listener, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int seen = listener.renderedCount();
    auto nudged = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        view.draw();
        if (listener.waitRendered(seen, 10)) break;
        // A pass that ended before the listener began watching is not counted, and a view with
        // nothing left to load runs no further pass by itself: ask for one now and then.
        if (std::chrono::steady_clock::now() - nudged > std::chrono::milliseconds(500)) {
            view.notifyRenderRecived();
            nudged = std::chrono::steady_clock::now();
        }
    }
    if (listener.renderedCount() == seen) return false;
    // The list built in the pass that reported is handed over right after the report (or found
    // to be the one the GL thread already has).
    long long target;
    {
        std::lock_guard<std::mutex> g(listener.lock);
        target = listener.listedAtRendered;
    }
    while (view.getListedCount() <= target) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        view.draw();
        listener.waitRendered(listener.renderedCount(), 5);
    }
    view.draw();
    return true;
}

// The pixel of a map point in the last frame, as 0xRRGGBB.
inline uint32_t rgbAt(const gfx::Bitmap& frame, mapengine::MapView& view,
                      framework::Point3D<double> mapPoint) {
    const framework::Point3D<double> px = view.getCamera()->rayScreen(mapPoint);
    return frame.getColor(int(px.x), int(px.y)) & 0xFFFFFF;
}

inline int channelDistance(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift : {0, 8, 16})
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

// A test over the sample city on a 512 x 512 headless GL context, the engine's storage in the
// city's folder. ./run installs Mesa's GLES 1.1, so a missing context is a broken setup: fail.
class CityMapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        gl = gl::Context::create(512, 512, &error);
        ASSERT_TRUE(gl) << "no GLES 1.1 context: " << error;
        ASSERT_TRUE(gl->makeCurrent());
        mapengine::MapView::setStoragePath(folders.storage().string());
    }

    // Serves the city's tiles and styles and makes the service the engine's vector layer.
    void serveCity() {
        service = std::make_unique<tools::FakeTileService>(
            folders.tiles(),
            [this](const std::string& code) { return folders.city.styleEntry(code); });
        ASSERT_TRUE(service->start());
        mapengine::MapView::setDefaultLayer(service->base(), service->base(), "vector");
    }

    // A 512 x 512 view at level 17 reporting to `listener`.
    static void setUpView(mapengine::MapView& view, Listener* listener) {
        view.setMapViewListener(
            zedor::core::AutoPtr<vodiziva::engine::core::MapViewListener>(listener));
        view.setSize(512, 512);
        view.setZoom(17);
        view.init();
    }

    // Such a view with `centre` in the middle, drawn until complete; the frame in `frame`.
    bool drawCentred(gfx::Bitmap& frame, mapengine::MapView& view,
                     zedor::core::AutoPtr<Listener>& listener,
                     const framework::Point3D<double>& centre) {
        setUpView(view, listener.getPointer());
        view.getController()->moveTo(centre, framework::Point3D<double>(256, 256, 0), false, 0);
        listener->watch(&view);
        // A bound, not a wait: a loaded machine needs longer for the dense city tiles.
        if (!drawUntilRendered(view, *listener, 30000)) return false;
        return gl->readPixels(frame);
    }

    CityFolders folders;
    std::unique_ptr<gl::Context> gl;
    std::unique_ptr<tools::FakeTileService> service;
};

}  // namespace map_test
