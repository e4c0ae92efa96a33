#include "tools/fakeapi/CitySmallPoints.h"

#include <json/value.h>

#include <cmath>
#include <optional>
#include <vector>

#include "platform/ns/Json.h"
#include "tools/citynet/CityPlaces.h"
#include "tools/fakeapi/CityApi.h"
#include "tools/samplecity/SampleCity.h"

namespace tools {

namespace {

constexpr int kTopLayer = 728;  // level 0
constexpr int kLevel18Layer = 792;
constexpr double kBottomTileSide = 125;  // map units of a level-18 tile

// "123" or "M123" (negative); nothing for any other text or a number past nine digits.
std::optional<long long> segment(const std::string& text) {
    const bool negative = !text.empty() && text[0] == 'M';
    const std::string digits = negative ? text.substr(1) : text;
    if (digits.empty() || digits.size() > 9) return std::nullopt;
    long long v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return negative ? -v : v;
}

long long floorDiv(long long a, long long b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

struct TileBox {
    double x, y, side;
};

// The map square of a tile path as the client forms it from a tile; its folder numbers must be
// those of its image numbers.
std::optional<TileBox> tileBox(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = path.find('/', start)) != std::string::npos; start = at + 1)
        parts.push_back(path.substr(start, at - start));
    parts.push_back(path.substr(start));
    if (parts.size() != 4) return std::nullopt;
    const size_t under = parts[3].find('_');
    if (under == std::string::npos) return std::nullopt;
    const auto layer = segment(parts[0]), pathX = segment(parts[1]), pathY = segment(parts[2]);
    const auto x = segment(parts[3].substr(0, under)), y = segment(parts[3].substr(under + 1));
    if (!layer || !pathX || !pathY || !x || !y) return std::nullopt;
    int level = -1;
    if (*layer == kLevel18Layer)
        level = 18;
    else if (*layer <= kTopLayer && *layer > kTopLayer - 18)
        level = int(kTopLayer - *layer);
    if (level < 0) return std::nullopt;
    if (floorDiv(*x, 200) != *pathX || floorDiv(*y, 200) != *pathY) return std::nullopt;
    const double side = std::ldexp(kBottomTileSide, 18 - level);
    return TileBox{double(*x) * side, double(*y) * side, side};
}

}  // namespace

std::string CitySmallPoints::answer(const std::string& document,
                                    const std::string& tilePath) const {
    const auto doc = ns::json::parse(document);
    if (!doc || !doc->isObject() || !(*doc)["kw"].isString()) return {};
    const auto kind = CityApi::kindOfKeyword((*doc)["kw"].asString());
    const auto box = tileBox(tilePath);
    if (!kind || !box) return {};
    const double cityX = SampleCity::kOriginX, cityY = SampleCity::kOriginY;
    const double side = SampleCity::kSide;
    if (box->x >= cityX + side || box->x + box->side <= cityX || box->y >= cityY + side ||
        box->y + box->side <= cityY)
        return {};

    Json::Value fs(Json::arrayValue);
    for (const CityPlace& p : places_.all()) {
        if (fs.size() == kMaxPlacesPerTile) break;
        if (p.kind != kind->first || (!kind->second.empty() && p.brand != kind->second)) continue;
        // Half-open, so that a place on a shared edge is in one tile only.
        if (p.at.first < box->x || p.at.first >= box->x + box->side || p.at.second < box->y ||
            p.at.second >= box->y + box->side)
            continue;
        Json::Value item;
        // The marker's box in screen points; the client only asks that it has a size.
        for (int v : {0, 0, 24, 24}) item["rect"].append(v);
        item["x"] = p.at.first;
        item["y"] = p.at.second;
        item["cpid"] = std::to_string(CityPlaces::kContentProvider);
        item["id"] = p.uid;
        item["param"].append(p.name);
        fs.append(item);
    }
    Json::Value reply;
    reply["fs"] = fs;
    return "_(" + ns::json::compact(reply) + ")";
}

}  // namespace tools
