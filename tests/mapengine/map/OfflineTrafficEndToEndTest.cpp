#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "mapengine/data/download/GeometryPackage.h"
#include "mapengine/data/download/UrlBuilder.h"
#include "mapengine/data/manager/DataManager.h"
#include "mapengine/data/model/Pyramid.h"
#include "mapengine/framework/cache/DBCache.h"
#include "mapengine/framework/io/Stream.h"
#include "mapengine/utility/core/System.h"
#include "tests/mapengine/map/MapHarness.h"
#include "tools/mapwriter/TrafficWriters.h"

using namespace map_test;

namespace {

// Records the expiry times the view announces.
class TrafficListener : public Listener {
  public:
    void onTrafficRefresh(long long expireTimeMs) override {
        std::lock_guard<std::mutex> g(lock);
        expiries.push_back(expireTimeMs);
    }
    std::vector<long long> announced() {
        std::lock_guard<std::mutex> g(lock);
        return expiries;
    }
    std::vector<long long> expiries;
};

class OfflineTrafficEndToEnd : public CityMapTest {
  protected:
    bool drawAt(gfx::Bitmap& frame, mapengine::MapView& view,
                zedor::core::AutoPtr<Listener>& listener) {
        return drawCentred(frame, view, listener, center);
    }

    void keep(const gfx::Bitmap& frame, const std::string& name) {
        const char* dir = std::getenv("MAP_TEST_PNG_DIR");
        EXPECT_TRUE(gfx::writePng(
            frame, ((dir != nullptr ? std::filesystem::path(dir) : folders.root) / name).string()));
    }

    // The park's middle lies just east of a tile border.
    const framework::Point3D<double> park = point(folders.city.parkCentre());
    const framework::Point3D<double> center{park.x + 20, park.y, 0};
};

}  // namespace

TEST_F(OfflineTrafficEndToEnd, DrawsTheCityFromItsPackageWithTheTileServiceDown) {
    ASSERT_TRUE(folders.city.writePackage(folders.storage()));
    VodizIva::PkgMetaInfo meta;
    EXPECT_EQ(VodizIva::GeometryPackage::getPkgMeta((folders.storage() / "samplecity.vec").string(),
                                                    meta),
              0);
    // A port nobody listens on: every download fails.
    mapengine::MapView::setDefaultLayer("http://127.0.0.1:9", "http://127.0.0.1:9", "vector");
    gfx::Bitmap frame;
    mapengine::MapView view;
    zedor::core::AutoPtr<Listener> listener(new Listener());
    const framework::Point3D<double> minorRoad = point(folders.city.minorRoadPoint());
    ASSERT_TRUE(drawCentred(
        frame, view, listener,
        framework::Point3D<double>((park.x + minorRoad.x) / 2, (park.y + minorRoad.y) / 2, 0)));
    keep(frame, "map-offline.png");
    const framework::Point3D<double> parkPoint = inPark(folders.city);
    EXPECT_LE(channelDistance(rgbAt(frame, view, parkPoint), kParkColour), 8)
        << std::hex << rgbAt(frame, view, parkPoint);
    EXPECT_LE(channelDistance(rgbAt(frame, view, minorRoad), 0xFFFFFF), 8)
        << std::hex << rgbAt(frame, view, minorRoad);
    view.setMapViewListener(nullptr);
}

TEST_F(OfflineTrafficEndToEnd, PackagesImportedWhileTheViewLoadsTiles) {
    // Two data folders with the same package: every import switches the data folder while the
    // loader builds package paths from it.
    const std::filesystem::path imported = folders.root / "imported";
    ASSERT_TRUE(folders.city.writePackage(folders.storage()));
    ASSERT_TRUE(folders.city.writePackage(imported));
    mapengine::MapView::setDefaultLayer("http://127.0.0.1:9", "http://127.0.0.1:9", "vector");
    mapengine::MapView view;
    zedor::core::AutoPtr<Listener> listener(new Listener());
    setUpView(view, listener.getPointer());
    std::atomic<bool> stop{false};
    std::atomic<int> imports{0};
    std::thread importer([&] {
        VodizIva::DataManager& dm = VodizIva::DataManager::getInstance();
        for (int i = 0; !stop; ++i) {
            dm.refresh((i % 2 != 0 ? imported : folders.storage()).string(), "");
            ++imports;
        }
    });
    gfx::Bitmap frame;
    for (double dx : {-900.0, 900.0, 0.0}) {
        const framework::Point3D<double> at(center.x + dx, center.y, 0);
        view.getController()->moveTo(at, framework::Point3D<double>(256, 256, 0), false, 0);
        listener->watch(&view);
        ASSERT_TRUE(drawUntilRendered(view, *listener, 20000)) << dx;
    }
    stop = true;
    importer.join();
    EXPECT_GT(imports.load(), 1);
    ASSERT_TRUE(gl->readPixels(frame));
    const framework::Point3D<double> parkPoint = inPark(folders.city);
    EXPECT_LE(channelDistance(rgbAt(frame, view, parkPoint), kParkColour), 8)
        << std::hex << rgbAt(frame, view, parkPoint);
    view.setMapViewListener(nullptr);
}

// A city's row opens the map at the level that shows the whole city, and there a city smaller
// than a tile may have no tile whose centre lies in it: such tiles are asked of the tile
// service, and with the service down they are read from the package all the same, with no
// touch of the map to ask again.
TEST_F(OfflineTrafficEndToEnd, ACitySmallerThanItsTilesDrawsFromItsPackageWithTheTileServiceDown) {
    ASSERT_TRUE(folders.city.writePackage(folders.storage()));
    mapengine::MapView::setDefaultLayer("http://127.0.0.1:9", "http://127.0.0.1:9", "vector");
    using tools::SampleCity;
    const auto inCity = [](double x, double y) {
        return x > SampleCity::kOriginX && x < SampleCity::kOriginX + SampleCity::kSide &&
               y > SampleCity::kOriginY && y < SampleCity::kOriginY + SampleCity::kSide;
    };
    const framework::Point3D<double> middle = point(folders.city.centre());
    vodiziva::engine::model::Pyramid pyramid;
    const auto tile =
        pyramid.getLayer(11)->getTile(vodiziva::engine::model::Point(middle.x, middle.y, 0), 1);
    ASSERT_FALSE(inCity(tile.getGeoCenterX(), tile.getGeoCenterY()));
    mapengine::MapView view;
    zedor::core::AutoPtr<Listener> listener(new Listener());
    view.setMapViewListener(listener);
    view.setSize(512, 512);
    view.setZoom(11);
    view.init();
    view.getController()->moveTo(middle, framework::Point3D<double>(256, 256, 0), false, 0);
    listener->watch(&view);
    ASSERT_EQ(view.getCamera()->getLevel(), 11);
    // Streets, water and parks over the city's square, where a blank map has one colour.
    gfx::Bitmap frame;
    const auto coloursInCity = [&] {
        std::set<uint32_t> colours;
        const auto corner = [&](double dx, double dy) {
            return view.getCamera()->rayScreen(framework::Point3D<double>(
                SampleCity::kOriginX + dx, SampleCity::kOriginY + dy, 0));
        };
        const auto a = corner(0, 0), b = corner(SampleCity::kSide, SampleCity::kSide);
        for (int y = int(std::min(a.y, b.y)); y < int(std::max(a.y, b.y)); y += 2)
            for (int x = int(std::min(a.x, b.x)); x < int(std::max(a.x, b.x)); x += 2)
                if (x >= 0 && y >= 0 && x < 512 && y < 512) colours.insert(frame.getColor(x, y));
        return colours.size();
    };
    // The tiles beside the city stay blank, so the screen is never complete: draw until the
    // city shows, within a bound for a loaded machine.
    constexpr size_t kDrawnColours = 20;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    size_t colours = 0;
    while (colours < kDrawnColours && std::chrono::steady_clock::now() < deadline) {
        view.draw();
        listener->waitRendered(listener->renderedCount(), 10);
        ASSERT_TRUE(gl->readPixels(frame));
        colours = coloursInCity();
    }
    keep(frame, "map-offline-whole-city.png");
    EXPECT_GE(colours, kDrawnColours);
    view.setMapViewListener(nullptr);
}

// Offline, every tile of a map standing on the city fails until the city's package is
// imported; then the map draws the city from it by itself, with nothing moved or touched.
TEST_F(OfflineTrafficEndToEnd, AStillMapDrawsAPackageImportedAfterItsTilesFailed) {
    mapengine::MapView::setDefaultLayer("http://127.0.0.1:9", "http://127.0.0.1:9", "vector");
    mapengine::MapView view;
    zedor::core::AutoPtr<Listener> listener(new Listener());
    setUpView(view, listener.getPointer());
    view.getController()->moveTo(center, framework::Point3D<double>(256, 256, 0), false, 0);
    listener->watch(&view);
    gfx::Bitmap frame;
    const framework::Point3D<double> parkPoint = inPark(folders.city);
    const auto parkDrawn = [&] {
        return channelDistance(rgbAt(frame, view, parkPoint), kParkColour) <= 8;
    };
    // Draws frames until `done`, or for at most 30 s on a loaded machine.
    const auto drawUntil = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            view.draw();
            listener->waitRendered(listener->renderedCount(), 10);
            if (!gl->readPixels(frame)) return false;
        }
        return done();
    };
    // Every tile asked for has failed, and frames no longer start passes: the map stands still.
    long long passes = -1;
    int quietFrames = 0;
    ASSERT_TRUE(drawUntil([&] {
        const long long now = view.getRefreshCount();
        quietFrames = now == passes && !view.working() ? quietFrames + 1 : 0;
        passes = now;
        return passes > listener->passesBefore && quietFrames >= 50;
    }));
    ASSERT_FALSE(parkDrawn());

    ASSERT_TRUE(folders.city.writePackage(folders.storage()));
    ASSERT_EQ(VodizIva::DataManager::getInstance().refresh(folders.storage().string(), ""), 1);
    EXPECT_TRUE(drawUntil(parkDrawn)) << std::hex << rgbAt(frame, view, parkPoint);
    view.setMapViewListener(nullptr);
}

TEST_F(OfflineTrafficEndToEnd, ATrafficJamIsRedAndItsFlowIsRefreshedAfterExpiry) {
    const auto styles = [this](const std::string& code) {
        const std::string t = fixtures::trafficStyleEntry(code);
        return t.empty() ? folders.city.styleEntry(code) : t;
    };
    tools::FakeTileService service(folders.tiles(), styles);
    ASSERT_TRUE(service.start());
    mapengine::MapView::setDefaultLayer(service.base(), service.base(), "vector");
    VodizIva::UrlConvertor::getInstance().regConvertor(new VodizIva::TranfficUrlBuilder(
        service.base(), service.base() + "/TrafficDataServer/DataServlet/version/10000",
        service.base(), "3"));
    // One road across the park, jammed.
    const double roadY = park.y + 20;
    std::atomic<int> flowCode{3};
    service.setTraffic([&](const std::string& part, const std::string&) {
        if (part == "road")
            return fixtures::trafficRoads(
                {fixtures::trafficRoad({{park.x - 540, roadY}, {park.x + 560, roadY}})});
        return fixtures::trafficFlow({static_cast<unsigned char>(flowCode.load())});
    });
    gfx::Bitmap frame;
    mapengine::MapView view;
    view.setLayerVisable(8, true, false);
    auto* traffic = new TrafficListener();
    zedor::core::AutoPtr<Listener> listener(traffic);
    const long long loadedAfter = zedor::core::System::currentTimeMillis();
    ASSERT_TRUE(drawAt(frame, view, listener));
    // Every pass offers each traffic tile's expiry again; each time is announced once.
    const std::vector<long long> announced = traffic->announced();
    ASSERT_FALSE(announced.empty());
    EXPECT_EQ(std::set<long long>(announced.begin(), announced.end()).size(), announced.size());
    for (long long at : announced) EXPECT_GT(at, loadedAfter);
    keep(frame, "map-traffic-jam.png");
    const framework::Point3D<double> onRoad(park.x + 60, roadY, 0),
        parkPoint(park.x + 60, park.y - 40, 0);
    EXPECT_LE(
        channelDistance(rgbAt(frame, view, onRoad), fixtures::trafficColour("t_red") & 0xFFFFFF),
        12)
        << std::hex << rgbAt(frame, view, onRoad);
    EXPECT_LE(channelDistance(rgbAt(frame, view, parkPoint), kParkColour), 8)
        << std::hex << rgbAt(frame, view, parkPoint);
    const int flows = service.trafficFlowServed.load();
    EXPECT_GT(flows, 0);
    EXPECT_GT(service.trafficRoadServed.load(), 0);

    // 300 s later: the flow records have expired and the timer marks the traffic layer.
    flowCode = 1;
    vodiziva::engine::model::Pyramid pyramid;
    std::set<std::string> keys;
    for (double dx = -1000; dx <= 1000; dx += 50)
        for (double dy = -1000; dy <= 1000; dy += 50) {
            const auto tile = pyramid.getLayer(17)->getTile(
                vodiziva::engine::model::Point(center.x + dx, center.y + dy, 0), 8);
            keys.insert(VodizIva::UrlConvertor::getInstance().getGeoSaveKey(
                VodizIva::NetLayerInfoEx(tile), 1));
        }
    const auto ageFlowRecords = [&] {
        int aged = 0;
        for (const std::string& key : keys) {
            int n = 0;
            char* raw = VodizIva::DBCache::getInstance()->get(key, n);
            if (raw == nullptr) continue;
            std::string record(raw, size_t(n));
            std::free(raw);
            VodizIva::VectorStream s, when;
            s.setData(record);
            s.setPosition(0);
            int length = 0;
            s.readInt(length);
            when.writeLong(zedor::core::System::currentTimeMillis() - 1);
            record.replace(4 + size_t(length), 8, when.data());
            VodizIva::DBCache::getInstance()->put(key, record.data(), int(record.size()));
            ++aged;
        }
        return aged;
    };
    // Both traffic tiles the road crosses (either side of the border west of the park's
    // middle) turn green.
    const framework::Point3D<double> westOnRoad(park.x - 70, roadY, 0);
    const uint32_t green = fixtures::trafficColour("t_green") & 0xFFFFFF;
    uint32_t east = 0, west = 0;
    const auto waitGreen = [&](int seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            drawUntilRendered(view, *listener, 500);
            if (!gl->readPixels(frame)) return false;
            east = rgbAt(frame, view, onRoad);
            west = rgbAt(frame, view, westOnRoad);
            if (channelDistance(east, green) <= 12 && channelDistance(west, green) <= 12)
                return true;
        }
        return false;
    };
    ASSERT_GT(ageFlowRecords(), 0);
    view.doTimeEvent(nullptr);
    if (!waitGreen(4)) {
        // A flow request of a tile beyond the screen, sent before the switch, may have stored
        // its jam record after the records were aged; the next expiry round replaces it.
        ageFlowRecords();
        view.doTimeEvent(nullptr);
        waitGreen(6);
    }
    keep(frame, "map-traffic-refreshed.png");
    EXPECT_LE(channelDistance(east, green), 12) << std::hex << east;
    EXPECT_LE(channelDistance(west, green), 12) << std::hex << west;
    EXPECT_GT(service.trafficFlowServed.load(), flows);
    view.setMapViewListener(nullptr);
}
