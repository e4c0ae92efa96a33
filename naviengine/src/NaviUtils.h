#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "naviengine/src/guidance/NaviTypes.h"

namespace norvi::map::naviengine {

// Every number in a request URL or a prompt goes through here: integers in plain decimal,
// doubles always with six decimals ("2.500000").
template <typename T>
std::string ConvertToString(T value) {
    std::ostringstream os;
    os << std::fixed << value;
    return os.str();
}

// Spoken distance: "1.5公里", "300米", ...
std::string ConvertDistance(int metres);

// Replaces the first occurrence of `from`; an empty `from` changes nothing.
void findReplace(std::string& text, const std::string& from, const std::string& to);
// Replaces every occurrence of `from`, left to right; replaced text is never searched again,
// so `to` may contain `from`.
void findAllReplace(std::string& text, const std::string& from, const std::string& to);

std::vector<std::string>& split(const std::string& text, char sep, std::vector<std::string>& out);
std::vector<std::string> split(const std::string& text, char sep);

// Compact coordinate strings of the route service: zigzag deltas in 5-bit groups.
// Route shapes: running sums in double, so large coordinates keep their last units.
std::vector<_Point_t> QMDecodeCoordinates(const std::string& text);
// Link shapes: 32-bit running sums; a backslash is one group and escapes the next character.
std::vector<_Point_t> QMDecodeCoordinatesOfRoadNetwork(const std::string& text);

// Mean of the first (up to) five positions, taken as offsets from the first. Always 0; with no
// positions `out` is left as it was.
template <typename Container>
int MeanPoint(const Container& points, _Point_t& out) {
    auto it = points.begin();
    if (it == points.end()) return 0;
    const _Point_t p0 = *it;
    double sx = 0, sy = 0;
    int count = 0;
    for (; it != points.end() && count < 5; ++it, ++count) {
        sx += it->x - p0.x;
        sy += it->y - p0.y;
    }
    out.x = p0.x + sx / count;
    out.y = p0.y + sy / count;
    return 0;
}

}  // namespace norvi::map::naviengine
