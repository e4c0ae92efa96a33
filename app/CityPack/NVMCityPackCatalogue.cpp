// The catalogue side of the city pack service: the once-a-day fetch, the cache files it is
// split into, and the look-ups the screens make from them.
#include <json/reader.h>
#include <json/writer.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "app/CityPack/NVMCityPackService.h"
#include "platform/dispatch/Queue.h"
#include "platform/net/Request.h"
#include "platform/ns/Bundle.h"
#include "platform/ns/Clock.h"
#include "platform/ns/FileNames.h"
#include "platform/ns/Files.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Text.h"
#include "platform/ns/UserDefaults.h"

namespace {
constexpr const char* kVersionKey = "cp.version";
constexpr const char* kLastUpdateKey = "cp.lastUpdate";
constexpr double kFetchTimeoutSeconds = 180;

std::optional<Json::Value> parseJSON(const std::string& data) {
    if (data.empty()) return std::nullopt;
    Json::CharReaderBuilder builder;
    Json::Value root;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // The reader throws, rather than failing, when nesting passes its stack limit.
    try {
        if (!reader->parse(data.data(), data.data() + data.size(), &root, &errors))
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return root;
}

std::string JSONData(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

std::string upper(std::string s) {
    for (auto& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// A number of the catalogue: a missing one reads as 0, one that is not a number or is out of
// range as nothing, which makes its reply or entry malformed.
std::optional<int> intValue(const Json::Value& v) {
    if (v.isNull()) return 0;
    if (v.isBool()) return v.asBool() ? 1 : 0;
    return ns::json::integerOf<int>(v, ns::json::IntegerForm::kNumberOrText);
}

// A coordinate of the catalogue: a number, or a text that is a number and nothing else, within
// a float's range (the pack keeps it as one); anything else reads as none.
double doubleValue(const Json::Value& v) {
    double d = 0;
    if (v.isNumeric()) {
        d = v.asDouble();
    } else if (v.isString()) {
        const char* text = v.asCString();
        char* end = nullptr;
        d = std::strtod(text, &end);
        if (end == text || *end != '\0') return 0;
    }
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return 0;
    return d;
}

std::string text(const Json::Value& v) {
    if (v.isString()) return v.asString();
    if (const auto whole = ns::json::integer(v, INT64_MIN, INT64_MAX))
        return std::to_string(*whole);
    if (v.isNumeric()) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g", v.asDouble());
        return buf;
    }
    return {};
}

// A city whose numbers are out of range is malformed, and is never written to the cache.
bool numbersReadable(const Json::Value& city) {
    for (const char* key : {"size", "level", "bus", "hot"})
        if (!intValue(city[key])) return false;
    return true;
}

// Only the web: the network layer would refuse any other address anyway, and a catalogue that
// names one ("file:///etc/passwd", "ftp://") is not to be listed.
bool isWebAddress(const std::string& url) {
    auto startsWith = [&](std::string_view scheme) {
        return url.size() > scheme.size() &&
               std::equal(scheme.begin(), scheme.end(), url.begin(),
                          [](char a, char b) { return a == std::tolower(uint8_t(b)); });
    };
    return startsWith("http://") || startsWith("https://");
}

// A city the packs can be downloaded for: it must say where (on the web) and how big (a size
// above 0 bounds its download), under names that stay file names.
bool downloadable(const Json::Value& city) {
    if (!city.isObject() || !city.isMember("url") || text(city["url"]).empty() ||
        !city.isMember("size") || !city.isMember("name") || !numbersReadable(city))
        return false;
    if (intValue(city["size"]).value_or(0) <= 0) {
        ns::Log::warning("city pack refused: " + text(city["name"]) + " has no size above 0");
        return false;
    }
    if (!isWebAddress(text(city["url"]))) {
        ns::Log::warning("city pack refused: " + text(city["name"]) +
                         " is not at an http or https address");
        return false;
    }
    if (NVMCityPack::namesArePlain(text(city["name"]), text(city["version"]), text(city["url"])))
        return true;
    ns::Log::warning("city pack refused: its name, version or address is no plain file name");
    return false;
}
}  // namespace

Json::Value NVMCityPackService::JSONForCity(const Json::Value& city) {
    static const std::pair<const char*, const char*> keys[] = {
        {"name", "Name"}, {"size", "Size"},   {"version", "Version"}, {"url", "Url"}, {"x", "X"},
        {"y", "Y"},       {"level", "Level"}, {"e", "Emap"},          {"bus", "Bus"}};
    Json::Value out(Json::objectValue);
    for (const auto& [from, to] : keys)
        if (city.isMember(from)) out[to] = city[from];
    if (city.isMember("oi")) out["FirstLetter"] = upper(text(city["oi"]));
    return out;
}

std::string NVMCityPackService::cacheFilePathWithName(const std::string& name) const {
    return citiesCacheFolder_ + "/" + name;
}

std::string NVMCityPackService::bundleFilePathWithName(const std::string& name) {
    return ns::Bundle::main().root() + "/CityPack.bundle/" + name;
}

std::string NVMCityPackService::resourceWithName(const std::string& name) const {
    const std::string cache = cacheFilePathWithName(name);
    return ns::files::exists(cache) ? cache : bundleFilePathWithName(name);
}

bool NVMCityPackService::writeData(const std::string& data, const std::string& name) {
    const std::string path = cacheFilePathWithName(name);
    if (!ns::files::writeAtomically(path, data)) return false;
    disableMobileBackupForFileAtPath(path);
    return true;
}

void NVMCityPackService::updateCitiesContent() {
    auto& defaults = ns::UserDefaults::standard();
    if (ns::files::exists(cacheFilePathWithName("hotcities"))) {
        // A store stamped after now (the clock was set back) is of unknown age: stale.
        const double age = ns::Clock::sinceReferenceDate() - defaults.doubleValue(kLastUpdateKey);
        if (age >= 0 && age <= kCatalogueRefreshSeconds) {
            ns::Log::debug("won't refresh cities");
            return;
        }
    } else {
        defaults.remove(kVersionKey);
    }
    ns::Log::debug("will refresh cities");
    loadAndSaveLatestCityPackContentInBackground();
}

namespace {

// The name a piece waits under until the whole catalogue is on disk: no piece's name starts
// with a dot, so it never meets one.
std::string stagedPath(const NVMCityPackService& service, const std::string& name) {
    return service.cacheFilePathWithName("." + name + ".staged");
}

// The cached catalogue is one state in several files: each piece is written beside its file
// first, and only when every one is on disk do they replace the old ones (renames, which need
// no room), so that a disk that fills up midway leaves the old catalogue whole rather than
// old and new pieces side by side.
bool writeCatalogue(NVMCityPackService& service,
                    const std::vector<std::pair<std::string, std::string>>& pieces) {
    std::vector<std::string> staged;
    bool ok = true;
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Plain references, not a structured binding: the lambda below takes `name`, which clang
        // refuses for a binding.
        const std::string& name = pieces[i].first;
        const std::string& data = pieces[i].second;
        // A file named twice holds what was named last, as when each was written in turn.
        if (std::any_of(pieces.begin() + long(i) + 1, pieces.end(),
                        [&](const auto& later) { return later.first == name; }))
            continue;
        const std::string path = service.cacheFilePathWithName(name);
        struct stat st;
        // As a save does: only a regular file is replaced.
        if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            ns::Log::error("not replaced (not a regular file): " + path);
            ok = false;
            break;
        }
        if (!ns::files::writeAtomically(stagedPath(service, name), data)) {
            ok = false;
            break;
        }
        staged.push_back(name);
    }
    if (!ok) {
        for (const auto& name : staged) ns::files::removeAll(stagedPath(service, name));
        ns::Log::error("the city catalogue in " + service.cacheFilePathWithName("") +
                       " is kept as it was: the new one could not be written whole");
        return false;
    }
    for (const auto& name : staged) {
        const std::string path = service.cacheFilePathWithName(name);
        if (!ns::files::move(stagedPath(service, name), path)) {
            ns::Log::error("cannot put the city catalogue piece " + path + " in place");
            ok = false;
            continue;
        }
        NVMCityPackService::disableMobileBackupForFileAtPath(path);
    }
    return ok;
}

}  // namespace

void NVMCityPackService::loadAndSaveLatestCityPackContentInBackground() {
    {
        std::lock_guard lock(fetchMutex_);
        ++fetching_;
    }
    dispatch::globalQueue().async([this] {
        loadAndSaveLatestCityPackContent();
        std::lock_guard lock(fetchMutex_);
        --fetching_;
        fetchDone_.notify_all();
    });
}

void NVMCityPackService::loadAndSaveLatestCityPackContent() {
    char query[96];
    std::snprintf(query, sizeof query, "/CityPack/allcitypack?mapversion=%d&d=%.0f", mapVersion_,
                  ns::Clock::sinceReferenceDate());
    std::string url = cityListServerHost() + query;
    const std::string version = ns::UserDefaults::standard().string(kVersionKey);
    // The version is the server's own text: escaped, so that a blank or "&" in it neither
    // breaks the address nor stops every later refresh.
    if (!version.empty()) url += "&dversion=" + ns::text::percentEscape(version, "UTF-8").bytes;
    auto request = net::Request::create(url);
    request->setTimeout(kFetchTimeoutSeconds);
    request->addRequestHeader("Accept-Encoding", "gzip");
    ns::Log::debug("update cities: " + url);
    if (!request->startSynchronous([this] { return stopFetching_.load(); }) ||
        request->status() != 200) {
        ns::Log::warning(
            "failed to update cities(" + std::to_string(request->status()) +
            "), error: " + (request->error() ? request->error()->localizedDescription() : ""));
        return;
    }
    const double arrived = ns::Clock::monotonic();
    const auto& body = request->responseData();
    auto root = parseJSON(std::string(body.begin(), body.end()));
    // A cut or garbled reply leaves the cache as it was.
    if (!root || !root->isObject() || !(*root)["response"].isObject()) {
        ns::Log::warning("error with resp: unreadable catalogue");
        return;
    }
    const Json::Value& resp = (*root)["response"];
    if (intValue(resp["error"]) != 0) {
        ns::Log::warning("error with resp: " + JSONData(resp));
        return;
    }
    std::map<std::string, Json::Value> hot;
    Json::Value directs(Json::arrayValue), provinces(Json::arrayValue);
    Json::Value cities(Json::objectValue);
    auto take = [&](const Json::Value& city, const std::string& file, Json::Value& list) {
        if (!downloadable(city)) return;
        Json::Value cached = JSONForCity(city);
        list.append(cached);
        cities[text(city["name"])] = file;
        if (intValue(city["hot"]) == 1) hot[text(city["name"])] = cached;
    };
    if (resp.isMember("all")) take(resp["all"], "directs", directs);
    std::vector<std::pair<std::string, std::string>> pieces;
    if (resp["province"].isArray()) {
        for (const auto& prov : resp["province"]) {
            if (!prov.isObject()) continue;
            // The province's cities are cached in a file named after it.
            if (!ns::files::isPlainFileName(text(prov["name"]))) {
                ns::Log::warning("province refused: its name is no plain file name");
                continue;
            }
            Json::Value cached(Json::objectValue);
            cached["Name"] = prov["name"];
            cached["FirstLetter"] = upper(text(prov["oi"]));
            cached["Level"] = prov["level"];
            cached["X"] = prov["x"];
            cached["Y"] = prov["y"];
            provinces.append(cached);
            const std::string file = "p-" + text(prov["name"]);
            Json::Value list(Json::arrayValue);
            if (prov["citys"].isArray())
                for (const auto& city : prov["citys"]) take(city, file, list);
            pieces.emplace_back(file, JSONData(list));
        }
    }
    if (resp["city"].isArray())
        for (const auto& city : resp["city"]) take(city, "directs", directs);
    Json::Value hotList(Json::arrayValue);
    if (resp["hot"].isArray())
        for (const auto& name : resp["hot"])
            if (auto it = hot.find(text(name)); it != hot.end()) hotList.append(it->second);
    pieces.emplace_back("hotcities", JSONData(hotList));
    pieces.emplace_back("directs", JSONData(directs));
    pieces.emplace_back("provinces", JSONData(provinces));
    pieces.emplace_back("cities", JSONData(cities));
    if (writeCatalogue(*this, pieces)) {
        ns::Log::debug("success to write city pack");
        const std::string dversion = text(resp["dversion"]);
        const double now = ns::Clock::sinceReferenceDate();
        dispatch::mainQueue().async([this, dversion, now] {
            auto& defaults = ns::UserDefaults::standard();
            defaults.setString(kVersionKey, dversion);
            defaults.setDouble(kLastUpdateKey, now);
            defaults.synchronize();
            ns::NotificationCenter::defaultCenter().post(kNVMCityPackListRefreshedNotification,
                                                         this);
        });
    }
    ns::Log::debug("searialize city packs takes " +
                   std::to_string(ns::Clock::monotonic() - arrived) + " secs");
}

namespace {
// A piece of the cached catalogue is one list of a country's provinces or of one province's
// cities: tens of kilobytes; a country's whole list stays under a megabyte.
constexpr uint64_t kCataloguePieceLimitBytes = 8u << 20;

std::optional<Json::Value> readJSONFile(const std::string& path) {
    auto data = ns::files::readAll(path, kCataloguePieceLimitBytes);
    if (!data) return std::nullopt;
    return parseJSON(*data);
}
}  // namespace

NVMCityPackPtr NVMCityPackService::cityPackForJSON(const Json::Value& city) {
    const std::string name = text(city["Name"]), version = text(city["Version"]);
    // Cache files written before names were checked, and the update query's list, are read
    // here too.
    if (!NVMCityPack::namesArePlain(name, version, text(city["Url"]))) return nullptr;
    NVMCityPackPtr pack;
    if (auto h = holderFor(name + "-" + version)) pack = h->pack();
    if (!pack) pack = std::make_shared<NVMCityPack>(this);
    // A record in the table may be downloading on another thread: only what really changed
    // is written.
    auto refresh = [](auto get, auto set, auto value) {
        if (get() != value) set(std::move(value));
    };
    NVMCityPack& p = *pack;
    refresh([&] { return p.name(); }, [&](std::string v) { p.setName(std::move(v)); }, name);
    refresh([&] { return p.firstLetter(); }, [&](std::string v) { p.setFirstLetter(std::move(v)); },
            text(city["FirstLetter"]));
    refresh([&] { return p.size(); }, [&](int32_t v) { p.setSize(v); },
            intValue(city["Size"]).value_or(0));
    refresh([&] { return p.version(); }, [&](std::string v) { p.setVersion(std::move(v)); },
            version);
    refresh([&] { return p.downloadUrl(); }, [&](std::string v) { p.setDownloadUrl(std::move(v)); },
            text(city["Url"]));
    const float x = float(doubleValue(city["X"])), y = float(doubleValue(city["Y"]));
    if (p.centerX() != x || p.centerY() != y) p.setCenter(x, y);
    refresh([&] { return p.level(); }, [&](int32_t v) { p.setLevel(v); },
            intValue(city["Level"]).value_or(0));
    refresh([&] { return p.emap(); }, [&](Json::Value v) { p.setEmap(std::move(v)); },
            city["Emap"]);
    refresh([&] { return p.busQuerySupported(); }, [&](bool v) { p.setBusQuerySupported(v); },
            intValue(city["Bus"]).value_or(0) != 0);
    return pack;
}

std::vector<NVMCityPackPtr> NVMCityPackService::parseCityPacksList(const Json::Value& list) {
    std::vector<NVMCityPackPtr> out;
    if (!list.isArray()) return out;
    for (const auto& city : list)
        if (city.isObject())
            if (auto pack = cityPackForJSON(city)) out.push_back(std::move(pack));
    return out;
}

std::vector<NVMProvincePackPtr> NVMCityPackService::parseProvincePacks(const Json::Value& list) {
    std::vector<NVMProvincePackPtr> out;
    if (!list.isArray()) return out;
    for (const auto& p : list) {
        if (!p.isObject()) continue;
        auto prov = std::make_shared<NVMProvincePack>();
        prov->firstLetter = text(p["FirstLetter"]);
        prov->name = text(p["Name"]);
        prov->level = intValue(p["Level"]).value_or(0);
        prov->x = doubleValue(p["X"]);
        prov->y = doubleValue(p["Y"]);
        out.push_back(prov);
    }
    return out;
}

std::vector<NVMCityPackPtr> NVMCityPackService::hotCities() {
    auto json = readJSONFile(resourceWithName("hotcities"));
    return json ? parseCityPacksList(*json) : std::vector<NVMCityPackPtr>{};
}

std::vector<NVMProvincePackPtr> NVMCityPackService::provinces() {
    auto json = readJSONFile(resourceWithName("provinces"));
    return json ? parseProvincePacks(*json) : std::vector<NVMProvincePackPtr>{};
}

std::vector<NVMCityPackPtr> NVMCityPackService::citiesInProvince(
    const std::optional<std::string>& province) {
    if (!province || !ns::files::isPlainFileName(*province)) return {};
    auto json = readJSONFile(resourceWithName("p-" + *province));
    return json ? parseCityPacksList(*json) : std::vector<NVMCityPackPtr>{};
}

NVMCityPackPtr NVMCityPackService::cityPackWithName(const std::optional<std::string>& name) {
    if (!name) return nullptr;
    auto map = readJSONFile(resourceWithName("cities"));
    if (!map || !map->isObject() || !(*map)[*name].isString() ||
        !ns::files::isPlainFileName((*map)[*name].asString()))
        return nullptr;
    auto list = readJSONFile(resourceWithName((*map)[*name].asString()));
    if (!list || !list->isArray()) return nullptr;
    for (const auto& city : *list)
        if (city.isObject() && text(city["Name"]) == *name) return cityPackForJSON(city);
    return nullptr;
}
