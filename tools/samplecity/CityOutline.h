#pragma once

// What the city's loopback services need of the sample city besides its tiles: the named
// streets and ramps the route network is built from, the labelled points the places come
// from, the points the application stands on, and the style entries only the service knows.
// A small fraction of the whole city, written once next to its tiles and read back at launch,
// so that a program serving the city never has to generate it.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tools {

using CityXY = std::pair<double, double>;

// A named street as drawn: its class and its points.
struct CityStreet {
    std::string code;
    std::string name;
    std::vector<CityXY> points;
};

// A point of the city drawn with a label: a place, a station, a district's name.
struct CityLabelPoint {
    std::string uid;
    std::string name;
    std::string code;
    CityXY at;
};

struct CityOutline {
    std::vector<CityStreet> streets;
    std::vector<std::vector<CityXY>> ramps;
    std::vector<CityLabelPoint> points;
    // Named map points ("minorRoad", "park", ...).
    std::map<std::string, CityXY> anchors;
    // Reply entries of the codes only the style service knows.
    std::map<std::string, std::string> styleEntries;

    std::string styleEntry(const std::string& code) const;
    std::optional<CityXY> anchor(const std::string& name) const;

    // A line-based text form; numbers round-trip exactly. Null from `parse` with the line and
    // the reason when the text is no outline.
    std::string serialise() const;
    static std::optional<CityOutline> parse(const std::string& text, std::string* error);

    static constexpr const char* kFileName = "samplecity.outline";
};

// Where the build wrote the city (storage/ and tiles/), once; programs serve it from there.
std::filesystem::path builtCityFolder();

}  // namespace tools
