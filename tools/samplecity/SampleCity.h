#pragma once

// A synthetic city for tests, benchmarks and the demo: land, a river, parks, a grid of minor
// roads, main roads every kilometre, a ring road, a rail line, a metro line whose style only the
// style service knows, and blocks of buildings with heights. Roads carry Chinese names.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tools/mapwriter/MapDataWriters.h"

namespace tools {

struct CityFeature {
    std::string code;  // style class; "_LB_" for buildings
    fixtures::FeatureSpec spec;
    double minx, miny, maxx, maxy;  // bound in map units
    int minDataLevel = 0;
};

class SampleCity {
  public:
    // The city's south-west corner and its side in map units.
    static constexpr double kOriginX = 400000;
    static constexpr double kOriginY = 300000;
    static constexpr double kSide = 4000;

    SampleCity();

    // Map point in the middle of the named park ("人民公园"), of a main road crossing, and
    // inside a block of buildings.
    std::pair<double, double> parkCentre() const;
    std::pair<double, double> mainRoadPoint() const;
    std::pair<double, double> buildingBlock() const;

    // The vector payload the geometry service answers for (data level, service x, service y);
    // empty when no feature of the city falls in that tile.
    std::string tilePayload(int dataLevel, int netX, int netY) const;
    // The service tiles of one data level that hold some feature.
    std::vector<std::pair<int, int>> tilesOfLevel(int dataLevel) const;
    // Tile of the service grid for a data level: the level whose tile size it uses.
    static int serviceLevel(int dataLevel);

    // The compiled local style, and the style entries of the codes only the service knows.
    const std::string& styleFile() const { return style_; }
    // One reply entry (int32 length excluded) for `code`, or empty when the service has none.
    std::string styleEntry(const std::string& code) const;
    uint32_t colourOf(const std::string& code) const;

    // Writes "libDataPkg.so" (city list and style files) into `storage`, and every tile
    // payload as tiles/<level>/<x>_<y>.dat into `tiles`. Returns how many tiles were written.
    int writeStorage(const std::filesystem::path& storage) const;
    int writeTiles(const std::filesystem::path& tiles) const;
    // The city as an offline package ("samplecity.vec"): the same features and style, served
    // without the tile service. writePackage puts it into `storage`.
    std::string offlinePackage() const;
    int writePackage(const std::filesystem::path& storage) const;

    static constexpr int kMinDataLevel = 11;
    static constexpr int kMaxDataLevel = 19;

    const std::vector<CityFeature>& features() const { return features_; }

  private:
    void addPolygon(const std::string& code, const std::vector<fixtures::XY>& ring,
                    int minLevel = 0);
    void addLine(const std::string& code, const std::vector<fixtures::XY>& points,
                 const std::string& name, int minLevel = 0);
    void addBuilding(double x, double y, double w, double h, unsigned height);

    std::vector<CityFeature> features_;
    std::string style_;
};

}  // namespace tools
