#pragma once

// A synthetic city for tests, benchmarks and the demo, generated from a fixed seed so that it
// and every picture of it are the same on every machine: an irregular street grid with two
// diagonal avenues, a ring road, an elevated expressway with ramps, a river with bridges, a
// lake in a park, a railway with its station, a metro line whose style only the style service
// knows, thousands of buildings with heights, points of interest of every kind the style
// draws, and label points for districts, parks and water. Names are Chinese.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tools/mapwriter/MapDataWriters.h"
#include "tools/samplecity/CityOutline.h"

namespace tools {

struct CityFeature {
    std::string code;  // style class; "_LB_" for buildings
    fixtures::FeatureSpec spec;
    double minx, miny, maxx, maxy;  // bound in map units
    int minDataLevel = 0;
};

class SampleCity {
  public:
    // The city's south-west corner and its side in map units (metres).
    static constexpr double kOriginX = 400000;
    static constexpr double kOriginY = 300000;
    static constexpr double kSide = 6400;

    SampleCity();

    // Map point in the middle of the people's park ("人民公园"), on a main road between two
    // crossings, on a minor street near the park, at a street crossing among blocks of
    // buildings, on the metro line, and in the centre.
    std::pair<double, double> parkCentre() const { return park_; }
    std::pair<double, double> mainRoadPoint() const { return mainRoad_; }
    std::pair<double, double> minorRoadPoint() const { return minorRoad_; }
    std::pair<double, double> buildingBlock() const { return buildings_; }
    std::pair<double, double> metroPoint() const { return metro_; }
    std::pair<double, double> centre() const {
        return {kOriginX + kSide / 2, kOriginY + kSide / 2};
    }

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
    // What the loopback services need besides the tiles; writeOutline puts it into `storage`.
    CityOutline outline() const;
    int writeOutline(const std::filesystem::path& storage) const;

    static constexpr int kMinDataLevel = 11;
    static constexpr int kMaxDataLevel = 19;

    const std::vector<CityFeature>& features() const { return features_; }
    // Every named street, road and avenue, for routes and guidance over the city.
    const std::vector<CityStreet>& streets() const { return streets_; }
    // Whether a map point lies over the river's water.
    static bool overRiver(std::pair<double, double> mapPoint);
    // The expressway's ramps as drawn (unnamed, so not among the streets), in map units: one
    // end on the expressway, the other beside the road below.
    const std::vector<std::vector<fixtures::XY>>& ramps() const { return ramps_; }
    // A short drive along three named streets with a turn at each crossing, in map units:
    // north on the main road through mainRoadPoint(), onto a main street, onto a minor one.
    std::vector<CityStreet> demoDrive() const;
    // A long drive of about `metres` over the main roads, turning at their crossings.
    std::vector<CityStreet> longDrive(double metres) const;

  private:
    void addPolygon(const std::string& code, const std::vector<fixtures::XY>& ring,
                    int minLevel = 0, const std::string& name = "");
    void addLine(const std::string& code, const std::vector<fixtures::XY>& points,
                 const std::string& name, int minLevel = 0);
    void addPoint(const std::string& code, fixtures::XY at, const std::string& name, int minLevel,
                  float priority);
    void addBuilding(const std::vector<fixtures::XY>& ring, unsigned height);
    void generate();

    std::vector<CityFeature> features_;
    std::vector<CityStreet> streets_;
    std::vector<std::vector<fixtures::XY>> ramps_;
    std::string style_;
    std::pair<double, double> park_, mainRoad_, minorRoad_, buildings_, metro_;
};

}  // namespace tools
