#include "tools/samplecity/SampleCity.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "mapengine/data/layer/BoundUtil.h"
#include "mapengine/framework/geometry/Geometry.h"
#include "mapengine/framework/io/Stream.h"
#include "tools/mapwriter/OfflinePackageWriter.h"
#include "tools/mapwriter/SampleStyle.h"
#include "tools/mapwriter/StyleCompiler.h"
#include "tools/mapwriter/TrafficWriters.h"
#include "tools/samplecity/CityNames.h"

namespace tools {

namespace {

using fixtures::XY;

constexpr double X0 = SampleCity::kOriginX, Y0 = SampleCity::kOriginY, S = SampleCity::kSide;
constexpr double kPi = 3.14159265358979323846;
constexpr uint64_t kSeed = 20261212;

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string compiledStyle() {
#ifdef ZUVO_SOURCE_DIR
    const std::filesystem::path file =
        std::filesystem::path(ZUVO_SOURCE_DIR) / "resources/styles/city.json";
    const std::string json = readFile(file);
    std::string sym, error;
    if (!json.empty() && fixtures::compileStyle(json, sym, error, file.parent_path().string()))
        return sym;
#endif
    return fixtures::sampleStyleFile();
}

void setBound(const std::vector<XY>& points, CityFeature& f) {
    f.minx = f.miny = 1e18;
    f.maxx = f.maxy = -1e18;
    for (const XY& p : points) {
        f.minx = std::min(f.minx, p.first), f.maxx = std::max(f.maxx, p.first);
        f.miny = std::min(f.miny, p.second), f.maxy = std::max(f.maxy, p.second);
    }
}

// ---- plane geometry in city coordinates (metres from the south-west corner) ----

XY lerp(XY a, XY b, double t) {
    return {a.first + (b.first - a.first) * t, a.second + (b.second - a.second) * t};
}

double distance(XY a, XY b) {
    return std::hypot(a.first - b.first, a.second - b.second);
}

// Whether `p` lies nearer than `limit` to the polyline. Every plot of every block asks this of
// the city's long ways, so it compares squared lengths and stops at the first segment near enough.
bool nearLine(XY p, const std::vector<XY>& line, double limit) {
    const double limit2 = limit * limit;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const XY a = line[i], b = line[i + 1];
        if (p.first < std::min(a.first, b.first) - limit ||
            p.first > std::max(a.first, b.first) + limit ||
            p.second < std::min(a.second, b.second) - limit ||
            p.second > std::max(a.second, b.second) + limit)
            continue;
        const double dx = b.first - a.first, dy = b.second - a.second;
        const double l2 = dx * dx + dy * dy;
        double t = l2 > 0 ? ((p.first - a.first) * dx + (p.second - a.second) * dy) / l2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        const double ex = p.first - (a.first + t * dx), ey = p.second - (a.second + t * dy);
        if (ex * ex + ey * ey < limit2) return true;
    }
    return false;
}

bool insidePolygon(XY p, const std::vector<XY>& ring) {
    bool in = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const XY &a = ring[i], &b = ring[j];
        if ((a.second > p.second) != (b.second > p.second) &&
            p.first < (b.first - a.first) * (p.second - a.second) / (b.second - a.second) + a.first)
            in = !in;
    }
    return in;
}

double signedArea(const std::vector<XY>& ring) {
    double a = 0;
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        a += ring[i].first * ring[i + 1].second - ring[i + 1].first * ring[i].second;
    return a / 2;
}

// Closed and counter-clockwise, as the engine's roofs and fills expect.
std::vector<XY> closedRing(std::vector<XY> ring) {
    if (ring.front() != ring.back()) ring.push_back(ring.front());
    if (signedArea(ring) < 0) std::reverse(ring.begin(), ring.end());
    return ring;
}

// An irregular closed loop around `c`.
std::vector<XY> blob(XY c, double radius, double wobble, double phase, int n = 48) {
    std::vector<XY> ring;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n;
        const double r = radius * (1 + wobble * std::sin(3 * a + phase) +
                                   0.5 * wobble * std::sin(5 * a + 2 * phase));
        ring.push_back({c.first + r * std::cos(a), c.second + r * std::sin(a)});
    }
    return closedRing(ring);
}

// The river: a centre line meandering west to east through the south of the city.
double riverY(double x) {
    return 1850 + 220 * std::sin(x / 1000.0 * 2 * kPi * 0.55 + 0.3) +
           90 * std::sin(x / 430.0 + 1.1);
}
double riverHalfWidth(double x) {
    return 80 + 20 * std::sin(x / 700.0);
}
bool inRiver(XY p, double margin = 0) {
    return std::abs(p.second - riverY(p.first)) < riverHalfWidth(p.first) + margin;
}

// A street of the grid: x = a + k (y - S/2) when it runs north-south, y = a + k (x - S/2)
// when it runs east-west; `t` runs along it (y or x).
struct GridLine {
    bool vertical;
    double a, k;
    XY at(double t) const {
        const double across = a + k * (t - S / 2);
        return vertical ? XY{across, t} : XY{t, across};
    }
};

// Where north-south line v meets east-west line h.
XY crossing(const GridLine& v, const GridLine& h) {
    const double c = S / 2;
    const double x = (v.a + v.k * (h.a - c) - v.k * h.k * c) / (1 - v.k * h.k);
    return {x, h.a + h.k * (x - c)};
}

std::vector<GridLine> gridLines(CityRandom& random, bool vertical) {
    std::vector<GridLine> lines;
    double k = 0;
    for (double a = random.uniform(90, 160); a < S - 90; a += random.uniform(170, 300)) {
        k = std::clamp(k + random.uniform(-0.012, 0.012), -0.03, 0.03);
        lines.push_back({vertical, a, k});
    }
    return lines;
}

// True when every point of `line` lies on one border line of the closest tiles' grid, where
// its name could stand in neither tile.
bool hugsTileBorder(const std::vector<XY>& line) {
    for (bool x : {true, false}) {
        const auto c = [x](const XY& p) { return x ? p.first : p.second; };
        const double border = std::round(c(line.front()) / 125) * 125;
        if (std::all_of(line.begin(), line.end(),
                        [&](const XY& p) { return std::abs(c(p) - border) <= 2; }))
            return true;
    }
    return false;
}

// Bilinear point of a block's quad (sw, se, ne, nw) at (u, v) in [0, 1].
XY inQuad(const XY q[4], double u, double v) {
    return lerp(lerp(q[0], q[1], u), lerp(q[3], q[2], u), v);
}

// The parts of `line` over the river, each a little longer than the water it spans.
std::vector<std::vector<XY>> riverCrossings(const std::vector<XY>& line) {
    std::vector<std::vector<XY>> out;
    std::vector<XY> run;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const double len = distance(line[i], line[i + 1]);
        const int steps = std::max(1, int(len / 4));
        for (int s = 0; s <= steps; ++s) {
            const XY p = lerp(line[i], line[i + 1], double(s) / steps);
            if (inRiver(p, 14)) {
                run.push_back(p);
            } else if (!run.empty()) {
                if (run.size() > 1) out.push_back({run.front(), run.back()});
                run.clear();
            }
        }
    }
    if (run.size() > 1) out.push_back({run.front(), run.back()});
    return out;
}

}  // namespace

bool SampleCity::overRiver(std::pair<double, double> mapPoint) {
    return inRiver({mapPoint.first - X0, mapPoint.second - Y0});
}

int SampleCity::serviceLevel(int dataLevel) {
    return dataLevel <= 15 ? dataLevel : (dataLevel <= 17 ? 15 : 16);
}

void SampleCity::addPolygon(const std::string& code, const std::vector<XY>& ring, int minLevel,
                            const std::string& name) {
    CityFeature f;
    f.code = code;
    f.spec.uid = code + "_" + std::to_string(features_.size());
    f.spec.name = code;
    std::vector<XY> placed;
    for (const XY& p : ring) placed.push_back({X0 + p.first, Y0 + p.second});
    f.spec.geometry = fixtures::polygonGeometry(placed);
    if (!name.empty()) {
        f.spec.withText = true;
        f.spec.label = name;
    }
    setBound(placed, f);
    f.minDataLevel = minLevel;
    features_.push_back(std::move(f));
}

void SampleCity::addLine(const std::string& code, const std::vector<XY>& points,
                         const std::string& name, int minLevel) {
    CityFeature f;
    f.code = code;
    f.spec.uid = code + "_" + std::to_string(features_.size());
    f.spec.name = code;
    std::vector<XY> placed;
    for (const XY& p : points) placed.push_back({X0 + p.first, Y0 + p.second});
    f.spec.geometry = fixtures::lineGeometry(placed);
    if (!name.empty()) {
        f.spec.withText = true;
        f.spec.label = name;
        streets_.push_back({code, name, placed});
    }
    if (code == "ramp") ramps_.push_back(placed);
    setBound(placed, f);
    f.minDataLevel = minLevel;
    features_.push_back(std::move(f));
}

void SampleCity::addPoint(const std::string& code, XY at, const std::string& name, int minLevel,
                          float priority) {
    CityFeature f;
    f.code = code;
    f.spec.uid = code + "_" + std::to_string(features_.size());
    f.spec.name = code;
    VodizIva::GeoPoint point(float(X0 + at.first), float(Y0 + at.second));
    f.spec.geometry = fixtures::geometryBytes(point);
    f.spec.withText = true;
    f.spec.label = name;
    f.spec.float2 = priority;
    // A point of interest's name stands right of its icon whichever way the map is turned;
    // a place name is centred on its point.
    const bool place = code == "district" || code == "park_name" || code == "water_name";
    f.spec.withMarks = true;
    f.spec.marks[0] = f.spec.marks[1] = place ? 0x00 : 0x55;
    f.minx = f.maxx = point.x;
    f.miny = f.maxy = point.y;
    f.minDataLevel = minLevel;
    features_.push_back(std::move(f));
}

void SampleCity::addBuilding(const std::vector<XY>& ring, unsigned height) {
    CityFeature f;
    f.code = "_LB_";
    f.spec.uid = "building_" + std::to_string(features_.size());
    f.spec.building = true;
    f.spec.height = height;
    std::vector<XY> placed;
    for (const XY& p : ring) placed.push_back({X0 + p.first, Y0 + p.second});
    f.spec.geometry = fixtures::polygonGeometry(placed);
    setBound(placed, f);
    f.minDataLevel = 17;
    features_.push_back(std::move(f));
}

SampleCity::SampleCity() : style_(compiledStyle()) {
    generate();
}

void SampleCity::generate() {
    // Room for the city's 34,322 features: growing by doubling would move megabytes of them
    // into fresh memory several times over, most of the generation's time.
    features_.reserve(36000);
    CityRandom random(kSeed);
    CityNames names(random);
    const XY centre{S / 2, S / 2};

    // ---- land, water and green ----
    addPolygon("land", {{0, 0}, {S, 0}, {S, S}, {0, S}, {0, 0}});
    std::vector<XY> river;
    for (double x = -40; x <= S + 40; x += 80) river.push_back({x, riverY(x) - riverHalfWidth(x)});
    for (double x = S + 40; x >= -40; x -= 80) river.push_back({x, riverY(x) + riverHalfWidth(x)});
    addPolygon("water", closedRing(river));

    const XY lakeCentre{950, 5500};
    const double lakeParkRadius = 560;
    const std::vector<XY> lakePark = blob(lakeCentre, lakeParkRadius, 0.06, 0.7);
    const std::vector<XY> lake =
        blob({lakeCentre.first + 40, lakeCentre.second - 30}, 300, 0.12, 2.1);
    addPolygon("park", lakePark);
    addPolygon("water", lake);

    std::vector<GridLine> columns = gridLines(random, true), rows = gridLines(random, false);
    const auto nearestIndex = [](const std::vector<GridLine>& lines, double a) {
        size_t best = 0;
        for (size_t i = 0; i < lines.size(); ++i)
            if (std::abs(lines[i].a - a) < std::abs(lines[best].a - a)) best = i;
        return best;
    };
    // Every fourth street is a main road.
    const auto isMain = [](size_t i) { return i % 4 == 2; };

    // The people's park takes two blocks north-west of the centre; the station square one
    // block on the railway.
    // Its middle street is a minor one a little east of a service tile border (the columns
    // are moved to put it there), so that views of the park cross that border.
    const size_t pr = nearestIndex(rows, 3900);
    size_t middle = 3;
    for (size_t c = 3; c + 2 < columns.size(); ++c)
        if (!isMain(c) && std::abs(crossing(columns[c], rows[pr]).first - 3045) <
                              std::abs(crossing(columns[middle], rows[pr]).first - 3045))
            middle = c;
    const double shift = 3045 - crossing(columns[middle], rows[pr]).first;
    for (GridLine& column : columns) column.a += shift;
    // A street that ran along a tile border could carry its name in neither tile: keep the
    // grid's lines off the borders of the closest tiles where they cross them.
    for (std::vector<GridLine>* lines : {&columns, &rows})
        for (GridLine& line : *lines) {
            const double border = std::round(line.a / 125) * 125;
            if (std::abs(line.a - border) < 8) line.a = border + (line.a < border ? -8 : 8);
        }
    const size_t pc = middle - 1;
    const std::vector<XY> peoplesPark =
        closedRing({crossing(columns[pc], rows[pr]), crossing(columns[pc + 1], rows[pr]),
                    crossing(columns[pc + 2], rows[pr]), crossing(columns[pc + 2], rows[pr + 1]),
                    crossing(columns[pc + 1], rows[pr + 1]), crossing(columns[pc], rows[pr + 1])});
    std::vector<std::vector<XY>> parks = {peoplesPark};
    std::vector<std::string> parkNames = {"人民公园"};
    for (int i = 0; i < 10; ++i) {
        const size_t c = 1 + size_t(random.below(int(columns.size()) - 3));
        const size_t r = 1 + size_t(random.below(int(rows.size()) - 3));
        const XY mid =
            lerp(crossing(columns[c], rows[r]), crossing(columns[c + 1], rows[r + 1]), 0.5);
        if (inRiver(mid, 200) || distance(mid, lakeCentre) < 900 ||
            std::abs(double(c) - double(pc)) < 4)
            continue;
        parks.push_back(
            closedRing({crossing(columns[c], rows[r]), crossing(columns[c + 1], rows[r]),
                        crossing(columns[c + 1], rows[r + 1]), crossing(columns[c], rows[r + 1])}));
        parkNames.push_back(names.place("park"));
    }
    for (const std::vector<XY>& p : parks) addPolygon("park", p);

    // ---- the railway, its station, the ring road, avenues and the expressway ----
    const std::vector<XY> railway = {
        {-20, 2960}, {1600, 3080}, {3200, 3210}, {4800, 3330}, {S + 20, 3450}};
    const XY stationAt{3620, 3300};
    const std::vector<XY> stationSquare =
        closedRing({{3480, 3262}, {3780, 3286}, {3770, 3400}, {3470, 3376}});
    addPolygon("plaza", stationSquare, 15);

    std::vector<XY> ring;
    for (int i = 0; i <= 96; ++i) {
        const double a = 2 * kPi * i / 96;
        const double r = 2350 + 70 * std::sin(3 * a + 0.4);
        ring.push_back({centre.first + r * std::cos(a), centre.second + r * std::sin(a)});
    }
    const std::vector<XY> avenueA = {{0, 880}, {S, 5720}};
    const std::vector<XY> avenueB = {{1700, S}, {S, 1420}};
    const size_t elevatedRow = [&] {
        size_t best = 2;
        for (size_t j = 2; j < rows.size(); j += 4)
            if (std::abs(rows[j].a - 4650) < std::abs(rows[best].a - 4650)) best = j;
        return best;
    }();
    std::vector<XY> elevated;
    for (double x = 260; x <= S - 260; x += 160) elevated.push_back(rows[elevatedRow].at(x));

    // ---- streets: the grid cut by the river, the parks and the lake ----
    const auto blocked = [&](XY a, XY b, bool bridged) {
        for (int s = 0; s <= 8; ++s) {
            const XY p = lerp(a, b, s / 8.0);
            if (!bridged && inRiver(p, 30)) return true;
            if (distance(p, lakeCentre) < lakeParkRadius + 20) return true;
            if (insidePolygon(p, stationSquare)) return true;
        }
        // Streets inside the people's park end at its edge.
        return insidePolygon(lerp(a, b, 0.5), peoplesPark);
    };
    std::vector<std::vector<XY>> bridgedRoads;
    const auto layStreets = [&](std::vector<GridLine>& lines, std::vector<GridLine>& across) {
        for (size_t i = 0; i < lines.size(); ++i) {
            const GridLine& line = lines[i];
            if (line.a < 40 || line.a > S - 40) continue;
            const bool main = isMain(i);
            // Main roads and every third north-south street cross the river on a bridge.
            const bool bridged = line.vertical && (main || i % 3 == 0);
            std::vector<XY> stops = {line.at(0)};
            for (const GridLine& o : across)
                stops.push_back(line.vertical ? crossing(line, o) : crossing(o, line));
            stops.push_back(line.at(S));
            std::vector<std::vector<XY>> runs(1);
            for (size_t s = 0; s + 1 < stops.size(); ++s) {
                // A few minor segments are missing, as in any grown city.
                const bool skip = !main && random.chance(0.08) &&
                                  distance(lerp(stops[s], stops[s + 1], 0.5), peoplesPark[0]) > 600;
                if (skip || blocked(stops[s], stops[s + 1], bridged)) {
                    if (!runs.back().empty()) runs.emplace_back();
                    continue;
                }
                if (runs.back().empty()) runs.back().push_back(stops[s]);
                runs.back().push_back(stops[s + 1]);
            }
            const std::string word = names.word();
            const bool oneWay = !main && i % 5 == 1;
            const std::string code = main ? "road" : oneWay ? "road_oneway" : "road_minor";
            for (const std::vector<XY>& run : runs) {
                if (run.size() < 2 || hugsTileBorder(run)) continue;
                if (main && line.vertical && run.front().second < riverY(run.front().first) &&
                    run.back().second > riverY(run.back().first)) {
                    // One name north of the river, another south of it.
                    std::vector<XY> south, north;
                    for (const XY& p : run)
                        (p.second < riverY(p.first) ? south : north).push_back(p);
                    const XY mid = line.at(riverY(line.at(riverY(line.a)).first));
                    south.push_back(mid);
                    north.insert(north.begin(), mid);
                    addLine(code, south, word + "南路", 0);
                    addLine(code, north, word + "北路", 0);
                    bridgedRoads.push_back(run);
                    continue;
                }
                const std::string suffix =
                    main ? (line.vertical ? "路" : "大街") : (random.chance(0.5) ? "街" : "路");
                addLine(code, run, names.street(suffix), main ? 0 : 15);
                if (bridged) bridgedRoads.push_back(run);
            }
        }
    };
    layStreets(columns, rows);
    layStreets(rows, columns);

    // Riverside roads follow both banks.
    for (int side : {-1, 1}) {
        std::vector<XY> bank;
        for (double x = 0; x <= S; x += 80)
            bank.push_back({x, riverY(x) + side * (riverHalfWidth(x) + 26)});
        addLine("road", bank, side < 0 ? "滨江南路" : "滨江北路", 0);
    }

    addLine("highway", ring, "二环路", 0);
    bridgedRoads.push_back(ring);
    addLine("road", avenueA, "人民大道", 0);
    addLine("road", avenueB, "世纪大道", 0);
    bridgedRoads.push_back(avenueA);
    bridgedRoads.push_back(avenueB);
    for (const std::vector<XY>& road : bridgedRoads)
        for (const std::vector<XY>& span : riverCrossings(road)) addLine("bridge", span, "", 0);

    addLine("rail", railway, "京沪铁路", 0);
    addLine("elevated", elevated, "迎宾高架路", 0);
    // Ramps leave the expressway eastbound on its south side and join it westbound on its
    // north side.
    for (double x : {900.0, 2300.0, 3900.0, 5300.0}) {
        for (int side : {-1, 1}) {
            std::vector<XY> ramp;
            for (double t = 0; t <= 1.0001; t += 0.125) {
                const double dx = 300 * t, off = side * 34 * (1 - std::cos(kPi * t)) / 2;
                const XY p = rows[elevatedRow].at(x + side * dx);
                ramp.push_back({p.first, p.second + off});
            }
            if (side > 0) std::reverse(ramp.begin(), ramp.end());
            addLine("ramp", ramp, "", 16);
        }
    }
    addLine("metro", {{600, 700}, {2100, 2250}, {3200, 3210}, {4500, 4300}, {5700, 5900}},
            "地铁一号线", 13);

    // ---- buildings, block by block ----
    const auto clearOfWays = [&](XY p) {
        if (p.first < 10 || p.second < 10 || p.first > S - 10 || p.second > S - 10) return false;
        if (inRiver(p, 45) || distance(p, lakeCentre) < lakeParkRadius + 10) return false;
        if (nearLine(p, railway, 30) || nearLine(p, ring, 26) || nearLine(p, avenueA, 22) ||
            nearLine(p, avenueB, 22) || nearLine(p, elevated, 20))
            return false;
        if (insidePolygon(p, stationSquare)) return false;
        for (const std::vector<XY>& park : parks)
            if (insidePolygon(p, park)) return false;
        return true;
    };
    for (size_t c = 0; c + 1 < columns.size(); ++c)
        for (size_t r = 0; r + 1 < rows.size(); ++r) {
            const XY quad[4] = {crossing(columns[c], rows[r]), crossing(columns[c + 1], rows[r]),
                                crossing(columns[c + 1], rows[r + 1]),
                                crossing(columns[c], rows[r + 1])};
            const XY mid = inQuad(quad, 0.5, 0.5);
            const double d = distance(mid, centre);
            // The old town packs small courtyard houses; further out the plots grow and thin.
            const double cell = d < 750 ? 7.5 : d < 1300 ? 14 : d < 2400 ? 22 : 34;
            const double fill = d < 750 ? 0.92 : d < 1300 ? 0.78 : d < 2400 ? 0.62 : 0.45;
            const double width = distance(quad[0], quad[1]), depth = distance(quad[0], quad[3]);
            const double margin = 12;
            const int nu = int((width - 2 * margin) / cell), nv = int((depth - 2 * margin) / cell);
            if (nu < 1 || nv < 1) continue;
            // A lane runs through the middle of most blocks inside the ring.
            bool lane = d < 2300 && nu >= 6 && clearOfWays(mid) && random.chance(0.7);
            const int laneColumn = nu / 2;
            const double laneU = (margin + (laneColumn + 0.5) * cell) / width;
            const std::vector<XY> path = {inQuad(quad, laneU, 0), inQuad(quad, laneU, 1)};
            lane = lane && !hugsTileBorder(path);
            if (lane) {
                addLine("lane", path,
                        names.street(random.chance(0.5)   ? "胡同"
                                     : random.chance(0.5) ? "巷"
                                                          : "里"),
                        17);
            }
            for (int iu = 0; iu < nu; ++iu)
                for (int iv = 0; iv < nv; ++iv) {
                    if (lane && iu == laneColumn) continue;
                    const bool edge = iu == 0 || iv == 0 || iu == nu - 1 || iv == nv - 1;
                    if (!random.chance(edge ? fill : fill * 0.7)) continue;
                    const double gap =
                        cell < 10 ? random.uniform(1, 1.6) : random.uniform(2.5, 4.5);
                    const double u0 = (margin + iu * cell + gap) / width;
                    const double u1 = (margin + (iu + 1) * cell - gap) / width;
                    const double v0 = (margin + iv * cell + gap) / depth;
                    const double v1 = (margin + (iv + 1) * cell - gap) / depth;
                    if (!clearOfWays(inQuad(quad, (u0 + u1) / 2, (v0 + v1) / 2))) continue;
                    // Mostly low and mid-rise, with a few towers near the centre.
                    const bool tower = d >= 750 && random.chance(d < 1300 ? 0.08 : 0.03);
                    const double tall = tower      ? random.uniform(40, 90)
                                        : d < 750  ? random.uniform(3, 7)
                                        : d < 1300 ? random.uniform(9, 24)
                                        : d < 2400 ? random.uniform(6, 18)
                                                   : random.uniform(4, 12);
                    addBuilding(closedRing({inQuad(quad, u0, v0), inQuad(quad, u1, v0),
                                            inQuad(quad, u1, v1), inQuad(quad, u0, v1)}),
                                unsigned(tall));
                }
        }

    // ---- points of interest ----
    const auto clearSpot = [&](XY p) {
        if (p.first < 10 || p.second < 10 || p.first > S - 10 || p.second > S - 10) return false;
        if (inRiver(p, 20) || distance(p, lakeCentre) < lakeParkRadius || nearLine(p, ring, 20) ||
            nearLine(p, elevated, 20) || insidePolygon(p, stationSquare))
            return false;
        for (const std::vector<XY>& park : parks)
            if (insidePolygon(p, park)) return false;
        return true;
    };
    for (size_t c = 0; c + 1 < columns.size(); ++c)
        for (size_t r = 0; r + 1 < rows.size(); ++r) {
            const XY quad[4] = {crossing(columns[c], rows[r]), crossing(columns[c + 1], rows[r]),
                                crossing(columns[c + 1], rows[r + 1]),
                                crossing(columns[c], rows[r + 1])};
            const double d = distance(inQuad(quad, 0.5, 0.5), centre);
            const int wanted = d < 1300 ? 3 : d < 2400 ? 2 : 1;
            for (int n = 0; n < wanted; ++n) {
                // Shops face the street: near one of the block's four sides.
                const double along = random.uniform(0.15, 0.85);
                const int side = random.below(4);
                const double u = side == 0 ? along : side == 1 ? 0.93 : side == 2 ? along : 0.07;
                const double v = side == 0 ? 0.07 : side == 1 ? along : side == 2 ? 0.93 : along;
                const XY at = inQuad(quad, u, v);
                if (!clearSpot(at)) continue;
                const double roll = random.uniform(0, 1);
                const bool mainSide = (side == 0 && isMain(r)) || (side == 2 && isMain(r + 1)) ||
                                      (side == 1 && isMain(c + 1)) || (side == 3 && isMain(c));
                std::string kind;
                int level = 18;
                float priority = 1;
                if (mainSide && roll < 0.12) {
                    kind = "fuel", level = 17, priority = 3;
                } else if (roll < 0.40) {
                    kind = "shop";
                } else if (roll < 0.68) {
                    kind = "restaurant";
                } else if (roll < 0.78) {
                    kind = "hotel", level = 17, priority = 3;
                } else if (roll < 0.87) {
                    kind = "parking", level = 18, priority = 2;
                } else if (roll < 0.95) {
                    kind = "school", level = 17, priority = 4;
                } else {
                    kind = "hospital", level = 16, priority = 5;
                }
                addPoint(kind, at, names.place(kind), level, priority);
            }
        }
    // Bus stops along the main roads, one a block or so.
    for (size_t i = 2; i < rows.size(); i += 4)
        for (double x = 200; x < S - 200; x += random.uniform(380, 520)) {
            const XY p = rows[i].at(x);
            const XY at{p.first, p.second - 14};
            if (!clearSpot(at) || blocked(p, {p.first + 1, p.second}, false)) continue;
            addPoint("bus_stop", at, names.word() + "路口", 18, 2);
        }
    // Metro stations at the line's bends and between them.
    const std::vector<XY> metro = {
        {600, 700}, {2100, 2250}, {3200, 3210}, {4500, 4300}, {5700, 5900}};
    const XY onMetro = lerp(metro[1], metro[2], 0.3);
    metro_ = {X0 + onMetro.first, Y0 + onMetro.second};
    for (size_t i = 0; i + 1 < metro.size(); ++i)
        for (double t : {0.0, 0.5})
            addPoint("metro_station", lerp(metro[i], metro[i + 1], t), names.word() + "站", 15, 6);
    addPoint("railway_station", stationAt, "滨江站", 14, 8);
    const std::pair<XY, const char*> landmarks[] = {
        {{3050, 3420}, "钟楼"},     {{2870, 2980}, "市博物馆"}, {{4300, 3720}, "电视塔"},
        {{2020, 2600}, "体育中心"}, {{3460, 2320}, "大剧院"},   {{4700, 2650}, "会展中心"},
        {{1700, 4200}, "市政府"},   {{5200, 4900}, "科技馆"}};
    for (const auto& [at, name] : landmarks) addPoint("landmark", at, name, 15, 7);

    // ---- label points: districts, parks, water ----
    const std::pair<XY, const char*> districts[] = {
        {{1100, 4600}, "西山区"}, {{3200, 5300}, "北城区"}, {{5300, 5000}, "东湖区"},
        {{1000, 3250}, "西城区"}, {{3200, 4100}, "中心区"}, {{5300, 3100}, "东城区"},
        {{1200, 900}, "西江区"},  {{3200, 900}, "江南区"},  {{5200, 700}, "东江区"}};
    for (const auto& [at, name] : districts) addPoint("district", at, name, 0, 9);
    for (size_t i = 0; i < parks.size(); ++i) {
        XY sum{0, 0};
        for (size_t k = 0; k + 1 < parks[i].size(); ++k)
            sum.first += parks[i][k].first, sum.second += parks[i][k].second;
        const double n = double(parks[i].size() - 1);
        const XY mid{sum.first / n, sum.second / n};
        if (i == 0) park_ = {X0 + mid.first, Y0 + mid.second};
        addPoint("park_name", mid, parkNames[i], i == 0 ? 14 : 16, 6);
    }
    addPoint("park_name", {lakeCentre.first, lakeCentre.second + 380}, "明湖公园", 14, 6);
    addPoint("water_name", {lakeCentre.first + 40, lakeCentre.second - 30}, "明湖", 13, 6);
    for (double x : {700.0, 3000.0, 5600.0})
        addPoint("water_name", {x, riverY(x)}, "清水河", 12, 6);

    // Points the tests look at: a main road between two crossings and a minor street near the
    // people's park.
    size_t mainColumn = 2;
    for (size_t c = 2; c < columns.size(); c += 4)
        if (std::abs(columns[c].a - 2200) < std::abs(columns[mainColumn].a - 2200)) mainColumn = c;
    const size_t mainRow = nearestIndex(rows, 3500);
    const XY main = lerp(crossing(columns[mainColumn], rows[mainRow]),
                         crossing(columns[mainColumn], rows[mainRow + 1]), 0.3);
    const XY amongBuildings =
        crossing(columns[nearestIndex(columns, 4300)], rows[nearestIndex(rows, 4000)]);
    buildings_ = {X0 + amongBuildings.first, Y0 + amongBuildings.second};
    mainRoad_ = {X0 + main.first, Y0 + main.second};
    const XY parkSouth = crossing(columns[pc + 1], rows[pr]);
    const XY minor = columns[pc + 1].at(parkSouth.second - 50);
    minorRoad_ = {X0 + minor.first, Y0 + minor.second};
}

std::string SampleCity::tilePayload(int dataLevel, int netX, int netY) const {
    const double size = VodizIva::BoundUtil::tileSize(serviceLevel(dataLevel));
    const double minx = netX * size, miny = netY * size, maxx = minx + size, maxy = miny + size;
    std::map<std::string, fixtures::LayerSpec> layers;
    std::vector<std::string> order;
    for (const CityFeature& f : features_) {
        if (dataLevel < f.minDataLevel) continue;
        if (f.maxx < minx || f.minx > maxx || f.maxy < miny || f.miny > maxy) continue;
        const std::string layerCode = f.code == "_LB_" ? "building" : f.code;
        auto [it, added] = layers.try_emplace(layerCode);
        if (added) {
            it->second.code = layerCode;
            order.push_back(layerCode);
        }
        it->second.features.push_back(f.spec);
    }
    if (layers.empty()) return "";
    std::vector<fixtures::LayerSpec> list;
    for (const std::string& code : order) list.push_back(std::move(layers[code]));
    return fixtures::payload({fixtures::geometrySegment(list, 1)});
}

std::vector<std::pair<int, int>> SampleCity::tilesOfLevel(int dataLevel) const {
    const double size = VodizIva::BoundUtil::tileSize(serviceLevel(dataLevel));
    std::vector<std::pair<int, int>> out;
    for (int x = int(std::floor(X0 / size)); x <= int(std::floor((X0 + S) / size)); ++x)
        for (int y = int(std::floor(Y0 / size)); y <= int(std::floor((Y0 + S) / size)); ++y)
            out.emplace_back(x, y);
    return out;
}

uint32_t SampleCity::colourOf(const std::string& code) const {
    if (code == "metro") return 0xFF8040C0;
    return 0;
}

std::string SampleCity::styleEntry(const std::string& code) const {
    if (code != "metro") return "";
    return fixtures::lineStyleEntry("metro", 6, colourOf("metro"), 4);
}

int SampleCity::writeStorage(const std::filesystem::path& storage) const {
    std::filesystem::create_directories(storage);
    const std::vector<fixtures::CitySpec> cities = {
        {"samplecity", float(X0), float(X0 + S), float(Y0), float(Y0 + S), 10, 19}};
    const fixtures::Bytes container = fixtures::container({{"city.bnd", fixtures::cityList(cities)},
                                                           {"style_sh.sym", style_},
                                                           {"style_h.sym", style_},
                                                           {"style_m.sym", style_},
                                                           {"style_l.sym", style_}});
    return fixtures::writeFile((storage / "libDataPkg.so").string(), container) ? 1 : 0;
}

int SampleCity::writeTiles(const std::filesystem::path& tiles) const {
    int count = 0;
    for (int level = kMinDataLevel; level <= kMaxDataLevel; ++level) {
        std::filesystem::create_directories(tiles / std::to_string(level));
        for (auto [x, y] : tilesOfLevel(level)) {
            const std::string bytes = tilePayload(level, x, y);
            if (bytes.empty()) continue;
            const auto path = tiles / std::to_string(level) /
                              (std::to_string(x) + "_" + std::to_string(y) + ".dat");
            if (fixtures::writeFile(path.string(), bytes)) ++count;
        }
    }
    return count;
}

std::string SampleCity::offlinePackage() const {
    fixtures::OfflinePackageSpec spec;
    spec.uniqueName = "samplecity";
    spec.minx = X0, spec.miny = Y0, spec.maxx = X0 + S, spec.maxy = Y0 + S;
    spec.style = style_;
    std::map<std::string, size_t> layerOf;
    for (const CityFeature& f : features_) {
        VodizIva::VectorStream s;
        s.setData(f.spec.geometry);
        s.setPosition(0);
        std::unique_ptr<VodizIva::Geometry> g(VodizIva::GeoFactory::readGeometry(s));
        if (!g) continue;
        const std::string layerCode = f.code == "_LB_" ? "building" : f.code;
        auto [it, added] = layerOf.try_emplace(layerCode, spec.layers.size());
        if (added) spec.layers.push_back({layerCode, {}});
        fixtures::OfflineFeature o;
        o.geometry = fixtures::dpGeometry(*g);
        o.minx = f.minx, o.miny = f.miny, o.maxx = f.maxx, o.maxy = f.maxy;
        o.minLevel = std::max(f.minDataLevel, kMinDataLevel);
        o.maxLevel = kMaxDataLevel;
        o.name = f.code;
        o.label = f.spec.withText ? f.spec.label : "";
        o.height = f.spec.building ? float(f.spec.height) : 0;
        spec.layers[it->second].features.push_back(o);
    }
    return fixtures::offlinePackage(spec);
}

int SampleCity::writePackage(const std::filesystem::path& storage) const {
    std::filesystem::create_directories(storage);
    return fixtures::writeFile((storage / "samplecity.vec").string(), offlinePackage()) ? 1 : 0;
}

CityOutline SampleCity::outline() const {
    CityOutline o;
    o.streets = streets_;
    o.ramps = ramps_;
    for (const CityFeature& f : features_) {
        // Points carry a label and a zero-size bound.
        if (!f.spec.withText || f.spec.label.empty() || f.minx != f.maxx || f.miny != f.maxy)
            continue;
        o.points.push_back({f.spec.uid, f.spec.label, f.code, {f.minx, f.miny}});
    }
    o.anchors = {{"park", park_},           {"mainRoad", mainRoad_}, {"minorRoad", minorRoad_},
                 {"buildings", buildings_}, {"metro", metro_},       {"centre", centre()}};
    for (const char* code : {"metro"}) o.styleEntries[code] = styleEntry(code);
    return o;
}

int SampleCity::writeOutline(const std::filesystem::path& storage) const {
    std::filesystem::create_directories(storage);
    return fixtures::writeFile((storage / CityOutline::kFileName).string(), outline().serialise())
               ? 1
               : 0;
}

}  // namespace tools
