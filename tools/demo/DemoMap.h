#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace gfx {
class Bitmap;
}
namespace gl {
class Context;
}
namespace tools {
class SampleCity;
class FakeTileService;
}  // namespace tools

// Builds the sample city, serves it on loopback and draws the map at each of mapViews() into
// map-*.png under `outDir`; the offline view comes from the city's offline package alone, with
// a route line and the location marker. Logs what it drew and how long each view took.
void demoMap(const std::filesystem::path& outDir, std::ostream& log);

namespace demo {

// One picture of the sample city.
struct MapViewSpec {
    std::string name;  // file name without ".png"
    std::string what;  // for the log
    int level;
    double tilt, heading;
    std::pair<double, double> center;
    // Drawn from the offline package with no tile service, a route line and the marker.
    bool offline = false;
};

// The views a person looks at: the whole city, a tilted view over the park, the buildings
// close up and turned, the offline view, and street names at headings 0 and 90.
std::vector<MapViewSpec> mapViews(const tools::SampleCity& city);

// The city as the build wrote it, its storage copied under `folder`, served online by a loopback
// tile service or offline from the package alone; makes the engine's storage and vector layer point
// there.
class CityMapData {
  public:
    CityMapData(const tools::SampleCity& city, const std::filesystem::path& folder);
    ~CityMapData();
    bool online();
    bool offline();
    tools::FakeTileService* service() { return service_.get(); }
    int tileCount() const { return tiles_; }

  private:
    const tools::SampleCity& city_;
    std::filesystem::path folder_;
    std::filesystem::path tilesFolder_;
    std::unique_ptr<tools::FakeTileService> service_;
    int tiles_ = 0;
};

// Draws `view` on `gl` (current, `width` x `height`) until its tiles, buildings and labels
// have settled and reads the frame back; `settled`, when given, runs then, while the view is
// still open. The milliseconds to the first complete frame, or -1 when the view did not
// complete.
long long drawMapView(const MapViewSpec& view, int width, int height, gl::Context& gl,
                      gfx::Bitmap& frame, const std::function<void()>& settled = nullptr);

}  // namespace demo
