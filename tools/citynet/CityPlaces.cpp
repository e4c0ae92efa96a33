#include "tools/citynet/CityPlaces.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "tools/samplecity/SampleCity.h"

namespace tools {

namespace {

double dist(NetPoint a, NetPoint b) {
    return std::hypot(a.first - b.first, a.second - b.second);
}

bool isArea(const std::string& kind) {
    return kind == "district" || kind == "park_name" || kind == "water_name" || kind == "street";
}

}  // namespace

const std::vector<std::string>& CityPlaces::petrolBrands() {
    static const std::vector<std::string> brands = {"华能石油", "长城石化", "东方能源", "神州石油"};
    return brands;
}

CityPlaces::CityPlaces(const SampleCity& city, const CityNet& net)
    : CityPlaces(city.outline(), net) {}

CityPlaces::CityPlaces(const CityOutline& city, const CityNet& net) {
    int atms = 0, shops = 0;
    for (const CityLabelPoint& f : city.points) {
        CityPlace p{f.uid, f.name, f.code, f.at, ""};
        if (f.code == "fuel")
            for (const std::string& b : petrolBrands())
                if (p.name.rfind(b, 0) == 0) p.brand = b;
        places_.push_back(p);
        // The city draws no toilets or cash machines: parks, stations and hotels have toilets,
        // hotels and every third shop a bank's cash machine at the door.
        const bool toilet = f.code == "park_name" || f.code == "metro_station" ||
                            f.code == "railway_station" || f.code == "hotel";
        if (toilet)
            places_.push_back(
                {p.uid + "_wc", p.name + "公厕", "toilet", {p.at.first + 12, p.at.second + 6}, ""});
        if (f.code == "hotel" || (f.code == "shop" && shops++ % 3 == 0)) {
            static const char* const kBanks[] = {"工商银行", "建设银行", "农业银行", "中国银行"};
            places_.push_back({p.uid + "_atm",
                               std::string(kBanks[atms++ % 4]) + "ATM(" + p.name + ")",
                               "atm",
                               {p.at.first - 8, p.at.second + 4},
                               ""});
        }
    }
    // Streets by name, at the middle of their longest drawn part.
    std::map<std::string, std::pair<double, NetPoint>> streets;
    for (const CityStreet& s : city.streets) {
        if (s.code == "rail" || s.code == "metro" || s.points.size() < 2) continue;
        double len = 0;
        for (size_t i = 0; i + 1 < s.points.size(); ++i) len += dist(s.points[i], s.points[i + 1]);
        auto& best = streets[s.name];
        if (len > best.first) best = {len, s.points[s.points.size() / 2]};
    }
    int n = 0;
    for (const auto& [name, at] : streets)
        places_.push_back({"street_" + std::to_string(n++), name, "street", at.second, ""});
    n = 0;
    for (const NetPoint& c : net.cameras())
        places_.push_back({"camera_" + std::to_string(n++), "电子眼", "camera", c, ""});
}

std::string CityPlaces::serviceId(const CityPlace& p) {
    return std::to_string(kContentProvider) + "_" + p.uid;
}

const CityPlace* CityPlaces::byUid(const std::string& uid) const {
    const std::string provider = std::to_string(kContentProvider) + "_";
    const std::string own = uid.rfind(provider, 0) == 0 ? uid.substr(provider.size()) : uid;
    for (const CityPlace& p : places_)
        if (p.uid == own || p.uid == uid) return &p;
    return nullptr;
}

std::vector<const CityPlace*> CityPlaces::byName(const std::string& text,
                                                 std::optional<NetPoint> near) const {
    std::vector<const CityPlace*> exact, partial;
    if (text.empty()) return exact;
    for (const CityPlace& p : places_) {
        if (p.kind == "camera") continue;
        if (p.name == text)
            exact.push_back(&p);
        else if (p.name.find(text) != std::string::npos)
            partial.push_back(&p);
    }
    if (near) {
        const auto closer = [&](const CityPlace* a, const CityPlace* b) {
            return dist(a->at, *near) < dist(b->at, *near);
        };
        std::stable_sort(exact.begin(), exact.end(), closer);
        std::stable_sort(partial.begin(), partial.end(), closer);
    }
    exact.insert(exact.end(), partial.begin(), partial.end());
    return exact;
}

std::vector<const CityPlace*> CityPlaces::byPrefix(const std::string& prefix, size_t limit) const {
    std::vector<const CityPlace*> out;
    if (prefix.empty()) return out;
    for (const CityPlace& p : places_)
        if (p.kind != "camera" && p.name.rfind(prefix, 0) == 0) out.push_back(&p);
    std::stable_sort(out.begin(), out.end(), [](const CityPlace* a, const CityPlace* b) {
        return a->name.size() < b->name.size();
    });
    if (out.size() > limit) out.resize(limit);
    return out;
}

std::string CityPlaces::addressOf(const CityPlace& place, const CityNet& net) const {
    const auto on = net.snap(place.at);
    return districtOf(place.at) + (on ? net.wayOf(on->edge).name : std::string());
}

std::vector<std::pair<const CityPlace*, double>> CityPlaces::near(NetPoint p,
                                                                  const std::string& kind,
                                                                  double radius,
                                                                  const std::string& brand) const {
    std::vector<std::pair<const CityPlace*, double>> out;
    for (const CityPlace& c : places_) {
        if (c.kind != kind || (!brand.empty() && c.brand != brand)) continue;
        const double d = dist(c.at, p);
        if (d <= radius) out.push_back({&c, d});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    return out;
}

std::string CityPlaces::districtOf(NetPoint p) const {
    const CityPlace* best = nullptr;
    for (const CityPlace& c : places_)
        if (c.kind == "district" && (!best || dist(c.at, p) < dist(best->at, p))) best = &c;
    return best ? best->name : "";
}

const CityPlace* CityPlaces::nearestPoi(NetPoint p, double radius) const {
    const CityPlace* best = nullptr;
    double bestD = radius;
    for (const CityPlace& c : places_) {
        if (isArea(c.kind) || c.kind == "camera" || c.kind == "toilet" || c.kind == "atm") continue;
        const double d = dist(c.at, p);
        if (d <= bestD) best = &c, bestD = d;
    }
    return best;
}

}  // namespace tools
