#include "tools/fakeapi/CityApi.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "Common/Util/QMDataExtensions.h"
#include "Common/Util/QMStringExtensions.h"
#include "platform/ns/Json.h"
#include "tools/citynet/CityPlaces.h"
#include "tools/samplecity/SampleCity.h"

namespace tools {

namespace {

constexpr double kCrossingMetres = 30;      // a point this near a crossing is at it
constexpr double kNearbyPlaceMetres = 150;  // a place this near names the spot
constexpr double kDefaultRadius = 2000;
constexpr int kMaxSuggestions = 10;

FakeApi::Reply json(const Json::Value& v, bool callback = false) {
    const std::string text = ns::json::compact(v);
    return {200, callback ? "_(" + text + ")" : text};
}

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> out;
    for (size_t start = 0;;) {
        const size_t at = text.find(sep, start);
        out.push_back(text.substr(start, at == std::string::npos ? at : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

std::optional<double> number(const std::string& text) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<NetPoint> pointOf(const std::string& x, const std::string& y) {
    const auto a = number(x), b = number(y);
    if (!a || !b) return std::nullopt;
    return NetPoint{*a, *b};
}

std::string fixed(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

const std::map<std::string, const char*>& categoryNames() {
    static const std::map<std::string, const char*> names = {{"fuel", "加油站"},
                                                             {"parking", "停车场"},
                                                             {"toilet", "公共厕所"},
                                                             {"atm", "ATM"},
                                                             {"camera", "电子眼"},
                                                             {"shop", "购物"},
                                                             {"restaurant", "餐饮"},
                                                             {"hotel", "宾馆酒店"},
                                                             {"school", "学校"},
                                                             {"hospital", "医院"},
                                                             {"bus_stop", "公交车站"},
                                                             {"metro_station", "地铁站"},
                                                             {"railway_station", "火车站"},
                                                             {"landmark", "地标"},
                                                             {"street", "道路"},
                                                             {"district", "行政区"},
                                                             {"park_name", "公园"},
                                                             {"water_name", "水系"}};
    return names;
}

const char* categoryOf(const std::string& kind) {
    const auto it = categoryNames().find(kind);
    return it == categoryNames().end() ? "地点" : it->second;
}

// The kind a category's name stands for; empty for a word that names none.
std::string kindNamed(const std::string& word) {
    for (const auto& [kind, name] : categoryNames())
        if (word == name) return kind;
    return {};
}

}  // namespace

// The layer panel's kinds and the words that ask for them.
std::optional<std::pair<std::string, std::string>> CityApi::kindOfKeyword(
    const std::string& keyword) {
    static const std::map<std::string, std::string> words = {
        {"加油站", "fuel"}, {"停车场", "parking"}, {"厕所", "toilet"},
        {"公厕", "toilet"}, {"卫生间", "toilet"},  {"ATM", "atm"},
        {"取款机", "atm"},  {"电子眼", "camera"},  {"摄像头", "camera"}};
    if (const auto it = words.find(keyword); it != words.end())
        return std::make_pair(it->second, std::string());
    for (const std::string& brand : CityPlaces::petrolBrands())
        if (keyword == brand) return std::make_pair(std::string("fuel"), brand);
    return std::nullopt;
}

CityApi::CityApi(const CityNet& net, const CityPlaces& places, std::string appKey)
    : net_(net), places_(places), appKey_(std::move(appKey)) {}

void CityApi::attach(FakeApi& api) {
    api.setAnswerer([this](const FakeApi::Seen& r) { return answer(r); });
}

std::string CityApi::expectedSign(const FakeApi::Seen& r) const {
    std::multimap<std::string, std::string> sorted;
    for (const auto& [k, v] : r.params)
        if (k != "sign") sorted.emplace(k, v);
    std::string text = r.path;
    for (const auto& [k, v] : sorted) text += k + v;
    text += appKey_;
    return stringByGeneratingMD5HashUsingUpperCase(text, true);
}

std::optional<FakeApi::Reply> CityApi::answer(const FakeApi::Seen& r) const {
    if (r.params.count("sign") != 0 && r.param("sign") != expectedSign(r)) {
        // As the service refuses a signature that covers other text.
        Json::Value v;
        v["code"] = -4;
        v["msg"] = "签名错误";
        return json(v);
    }
    // The drive search by name asks for its ends by "endname"; the other searches by "what".
    if (r.path == "/engine/api/navpoisearch/json" && r.params.count("endname") != 0)
        return nameSearch(r);
    if (r.path == "/engine/api/search/json" || r.path == "/engine/api/navpoisearch/json")
        return placeSearch(r);
    if (r.path == "/tips/tip") return suggestions(r);
    if (r.path == "/KeyWord/KeyWordClew") return keywordClues(r);
    if (r.path == "/engine/api/regeocoder/json") return reverseGeocode(r);
    if (r.path == "/enginev2/weather") return weather(r);
    if (r.path == "/EngineV5/CityInfo") return cityInfo(r);
    if (r.path == "/service/navtinyurlcreate/json") return routeShortLink(r);
    return std::nullopt;
}

FakeApi::Reply CityApi::routeShortLink(const FakeApi::Seen& r) {
    // A shared route is registered by a form post of its page and its reply; "JSONONLY" asks
    // for bare JSON, without the callback wrapper of the tiny links. The same route page gets
    // the same code.
    if (r.method != "POST" || r.param("request").empty() || r.param("response").empty() ||
        r.param("type") != "nav" || r.param("cb") != "JSONONLY") {
        Json::Value v;
        v["error"] = "参数错误";
        return json(v);
    }
    Json::Value v;
    v["tinyurl"] = stringByGeneratingMD5HashUsingUpperCase(r.param("request"), false).substr(0, 8);
    return json(v);
}

FakeApi::Reply CityApi::placeSearch(const FakeApi::Seen& r) const {
    // what=keyword:TEXT | id:DATAID; range=city:NAME | center:x,y:radius | bound:a,b,c,d:flag;
    // pageinfo=page,count (pages from 1).
    const std::string what = r.param("what"), range = r.param("range");
    const auto error = [](int id, const char* message) {
        Json::Value v;
        v["status"] = "error";
        v["error"]["id"] = id;
        v["error"]["msg"] = message;
        return json(v);
    };
    std::optional<NetPoint> centre;
    double radius = kDefaultRadius;
    if (range.rfind("center:", 0) == 0) {
        const auto parts = split(range.substr(7), ':');
        const auto xy = split(parts[0], ',');
        if (xy.size() != 2 || !(centre = pointOf(xy[0], xy[1]))) return error(1, "参数错误");
        if (parts.size() > 1)
            radius = std::clamp(number(parts[1]).value_or(kDefaultRadius), 1.0, 50000.0);
    }
    // A bound asks for the places inside it, nearest its middle first.
    std::optional<std::pair<NetPoint, NetPoint>> box;
    if (range.rfind("bound:", 0) == 0) {
        const auto parts = split(range.substr(6), ':');
        const auto v = split(parts[0], ',');
        const auto lo = v.size() == 4 ? pointOf(v[0], v[1]) : std::nullopt;
        const auto hi = v.size() == 4 ? pointOf(v[2], v[3]) : std::nullopt;
        if (!lo || !hi || lo->first > hi->first || lo->second > hi->second)
            return error(1, "参数错误");
        box = std::make_pair(*lo, *hi);
        centre = NetPoint{(lo->first + hi->first) / 2, (lo->second + hi->second) / 2};
        radius = std::hypot(hi->first - lo->first, hi->second - lo->second) / 2;
    }
    std::vector<std::pair<const CityPlace*, double>> found;
    if (what.rfind("id:", 0) == 0) {
        if (const CityPlace* p = places_.byUid(what.substr(3))) found.push_back({p, 0});
    } else if (what.rfind("keyword:", 0) == 0 && what.size() > 8) {
        // The place search sends its keyword in the servers' own escaping ("%uXXXX").
        const std::string keyword = stringByReplacingVodizIvaEscape(what.substr(8));
        const auto kind = kindOfKeyword(keyword);
        if (kind && centre) {
            found = places_.near(*centre, kind->first, radius, kind->second);
        } else {
            for (const CityPlace* p : places_.byName(keyword, centre))
                found.push_back({p, centre ? std::hypot(p->at.first - centre->first,
                                                        p->at.second - centre->second)
                                           : 0});
        }
    } else {
        return error(1, "参数错误");
    }
    if (box)
        std::erase_if(found, [&](const auto& f) {
            const NetPoint& at = f.first->at;
            return at.first < box->first.first || at.first > box->second.first ||
                   at.second < box->first.second || at.second > box->second.second;
        });
    const auto page = split(r.param("pageinfo"), ',');
    const int curpage = std::max(1, page.size() == 2 ? std::atoi(page[0].c_str()) : 1);
    const int perPage = std::clamp(page.size() == 2 ? std::atoi(page[1].c_str()) : 10, 1, 100);
    const int total = int(found.size());
    const int pages = std::max(1, (total + perPage - 1) / perPage);

    Json::Value v;
    v["status"] = "ok";
    Json::Value& resp = v["response"];
    if (centre) {
        resp["centerxy"]["x"] = fixed(centre->first);
        resp["centerxy"]["y"] = fixed(centre->second);
    }
    Json::Value& data = resp["data"];
    data["id"] = "1";
    data["chosen"] = "0";
    data["curpage"] = std::to_string(std::min(curpage, pages));
    data["pagecount"] = std::to_string(pages);
    data["resultcount"] = std::to_string(total);
    data["feature"] = Json::Value(Json::arrayValue);
    for (int i = (curpage - 1) * perPage; i < std::min(total, curpage * perPage); ++i) {
        const CityPlace& p = *found[size_t(i)].first;
        Json::Value f;
        f["id"] = std::to_string(i + 1);
        f["dataid"] = p.uid;
        f["cpid"] = CityPlaces::kContentProvider;
        f["type"] = p.kind == "street" ? "L" : "P";
        f["caption"] = p.name;
        f["level"] = p.kind == "district" ? 13 : 16;
        f["clustering"] = 0;
        f["bounds"]["minx"] = fixed(p.at.first);
        f["bounds"]["miny"] = fixed(p.at.second);
        f["bounds"]["maxx"] = fixed(p.at.first);
        f["bounds"]["maxy"] = fixed(p.at.second);
        f["detail"]["category"] = categoryOf(p.kind);
        f["detail"]["subcategory"] = p.brand.empty() ? categoryOf(p.kind) : p.brand;
        f["detail"]["address"] = places_.addressOf(p, net_);
        if (centre) f["distance"] = std::to_string(int(std::lround(found[size_t(i)].second)));
        data["feature"].append(f);
    }
    return json(v);
}

FakeApi::Reply CityApi::nameSearch(const FakeApi::Seen& r) const {
    Json::Value v;
    v["status"] = "OK";
    Json::Value& result = v["result"] = Json::Value(Json::objectValue);
    // The name comes in the servers' own escaping ("%uXXXX"). The only "where" the request
    // carries is the map the person looks at: its middle ranks the places, nearest first, as a
    // station across town is no answer to "加油站" typed in one part of it.
    std::optional<NetPoint> middle;
    if (const auto v = split(r.param("bound"), ','); v.size() == 4) {
        const auto lo = pointOf(v[0], v[1]), hi = pointOf(v[2], v[3]);
        // A bound of zeros is a request without one.
        if (lo && hi && lo->first < hi->first && lo->second < hi->second)
            middle = NetPoint{(lo->first + hi->first) / 2, (lo->second + hi->second) / 2};
    }
    const std::string name = stringByReplacingVodizIvaEscape(r.param("endname"));
    for (const CityPlace* p : places_.byName(name, middle)) {
        Json::Value item;
        item["caption"] = p->name;
        item["dataid"] = item["uid"] = CityPlaces::serviceId(*p);
        item["address"] = places_.addressOf(*p, net_);
        item["category"] = categoryOf(p->kind);
        item["province"] = kProvinceName;
        item["x"] = p->at.first;
        item["y"] = p->at.second;
        result["endPoiList"]["items"].append(item);
    }
    return json(v);
}

// As the suggestion service answers: first the categories whose name begins with the text
// (a "c" line, which the client searches by its caption), then the places whose name begins
// with it, those whose name holds it, and for a category's whole name its places, at most ten
// lines in all.
FakeApi::Reply CityApi::suggestions(const FakeApi::Seen& r) const {
    const std::string key = r.param("key");
    Json::Value v;
    v["code"] = 0;
    Json::Value& results = v["response"]["results"] = Json::Value(Json::arrayValue);
    if (key.empty()) return json(v);
    std::set<std::string> categories;
    for (const auto& [kind, name] : categoryNames())
        if (kind != "street" && kind != "district" && std::string(name).rfind(key, 0) == 0)
            categories.insert(name);
    for (const std::string& name : categories)
        if (results.size() < unsigned(kMaxSuggestions)) results.append("c," + name);
    std::vector<const CityPlace*> places = places_.byPrefix(key, kMaxSuggestions);
    for (const CityPlace* p : places_.byName(key))
        if (p->kind != "street" && p->kind != "district") places.push_back(p);
    if (const std::string kind = kindNamed(key); !kind.empty())
        for (const CityPlace& p : places_.all())
            if (p.kind == kind && p.kind != "camera") places.push_back(&p);
    std::set<const CityPlace*> listed;
    for (const CityPlace* p : places) {
        if (results.size() >= unsigned(kMaxSuggestions)) break;
        if (!listed.insert(p).second) continue;
        // The extension fields stand at their places: data id, city, county, x, y, uid, kind.
        const std::string id = CityPlaces::serviceId(*p);
        results.append("x," + p->name + "," + id + "," + kCityName + "," +
                       places_.districtOf(p->at) + "," + fixed(p->at.first) + "," +
                       fixed(p->at.second) + "," + id + "," + categoryOf(p->kind));
    }
    return json(v);
}

FakeApi::Reply CityApi::keywordClues(const FakeApi::Seen& r) const {
    Json::Value v;
    const std::string keyword = r.param("keyword");
    v["input"] = keyword;
    v["keyword"] = Json::Value(Json::arrayValue);
    for (const CityPlace* p : places_.byPrefix(keyword, kMaxSuggestions))
        v["keyword"].append(p->name + "," + kCityName + "," + places_.districtOf(p->at) + "," +
                            CityPlaces::serviceId(*p));
    return json(v, r.param("cb") == "_");
}

FakeApi::Reply CityApi::reverseGeocode(const FakeApi::Seen& r) const {
    const auto xy = split(r.param("points"), ',');
    const auto p = xy.size() >= 2 ? pointOf(xy[0], xy[1]) : std::nullopt;
    std::optional<NetSnap> on;
    if (p) on = net_.snap(*p);
    Json::Value v;
    if (!p || !on) {
        // Nowhere in the city: the service knows no address there.
        v["status"] = "error";
        v["response"]["data"] = Json::Value(Json::arrayValue);
        return json(v);
    }
    std::string address;
    // At a crossing: the two streets that meet there.
    const NetEdge& e = net_.edges()[size_t(on->edge)];
    for (int node : {e.from, e.to}) {
        const NetPoint n = net_.nodes()[size_t(node)];
        if (std::hypot(n.first - p->first, n.second - p->second) > kCrossingMetres) continue;
        const auto names = net_.namesAt(node);
        if (names.size() >= 2) address = names[0] + "与" + names[1] + "交叉口";
    }
    if (address.empty()) {
        address = net_.wayOf(on->edge).name;
        if (const CityPlace* near = places_.nearestPoi(*p, kNearbyPlaceMetres))
            address += near->name + "附近";
    }
    Json::Value d;
    d["address"] = address;
    d["province"] = kProvinceName;
    d["city"] = kCityName;
    d["district"] = places_.districtOf(*p);
    v["status"] = "ok";
    v["response"]["data"].append(d);
    return json(v);
}

FakeApi::Reply CityApi::weather(const FakeApi::Seen& r) const {
    // The same weather all day: chosen by the day's number.
    const std::time_t now = now_() + 8 * 3600;
    const long day = long(now / 86400);
    struct Kind {
        const char *word, *text;
        int low, high;
    };
    static const Kind kinds[] = {{"fine", "晴", 12, 24},
                                 {"cloudy", "多云", 10, 20},
                                 {"overcast", "阴", 8, 16},
                                 {"lightrain", "小雨", 9, 15},
                                 {"fine_cloudy", "晴转多云", 11, 22},
                                 {"foggy", "雾", 6, 14}};
    const Kind& k = kinds[size_t((day * 2654435761u) % std::size(kinds))];
    const bool inCity = pointOf(r.param("x"), r.param("y")).has_value();
    Json::Value v;
    if (!inCity) {
        v["ret"] = 1;
        v["msg"] = "参数错误";
        return json(v, true);
    }
    std::tm tm{};
    gmtime_r(&now, &tm);
    char date[40];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday);
    v["ret"] = 0;
    Json::Value& w = v["response"];
    w["weather"] = k.text;
    w["weatherClass"] = k.word;
    w["minTemperature"] = std::to_string(k.low + int(day % 3));
    w["maxTemperature"] = std::to_string(k.high + int(day % 3));
    w["wind"] = day % 2 ? "南风2级" : "北风3-4级";
    w["carWashIndex"] = std::string(k.word).find("rain") != std::string::npos ? "不宜" : "适宜";
    w["city"] = kCityName;
    w["date"] = date;
    return json(v, true);
}

FakeApi::Reply CityApi::cityInfo(const FakeApi::Seen& r) const {
    const auto b = split(r.param("bounds"), ',');
    Json::Value v;
    v["error"] = 0;
    if (b.size() != 4) {
        v["error"] = 1;
        return json(v, true);
    }
    const auto lo = pointOf(b[0], b[1]), hi = pointOf(b[2], b[3]);
    constexpr double x0 = SampleCity::kOriginX, y0 = SampleCity::kOriginY, s = SampleCity::kSide;
    if (!lo || !hi) {
        v["error"] = 1;
        return json(v, true);
    }
    if (hi->first < x0 || lo->first > x0 + s || hi->second < y0 || lo->second > y0 + s)
        return json(v, true);  // outside the city: the whole country
    v["prov"]["name"] = kProvinceName;
    v["prov"]["c"].append(x0 + s / 2);
    v["prov"]["c"].append(y0 + s / 2);
    v["prov"]["c"].append(9);
    v["city"]["name"] = kCityName;
    v["city"]["c"].append(x0 + s / 2);
    v["city"]["c"].append(y0 + s / 2);
    v["city"]["c"].append(12);
    return json(v, true);
}

}  // namespace tools
