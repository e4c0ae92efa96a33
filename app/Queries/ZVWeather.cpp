#include "app/Queries/ZVWeather.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "Common/Query/ServerHosts.h"
#include "Common/Util/JsonAccess.h"
#include "Common/Util/QMDateExtensions.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Date.h"
#include "platform/ns/Json.h"

namespace {

[[maybe_unused]] const bool kRegistered = (ns::ArchiveClasses::add<ZVWeather>("ZVWeather"), true);

std::string text(const Json::Value& dict, const char* key) {
    return QMJsonText(QMJsonMember(dict, key)).value_or("");
}

}  // namespace

ZVWeather::ZVWeather() {
    const ns::DateComponents now = ns::Calendar::components(ns::Clock::now());
    calender = zuvoStyleDate(now);
    week = zuvoStypeWeek(now);
}

int32_t ZVWeather::weatherTypeForWord(const std::optional<std::string>& word) {
    static const char* const kWords[] = {
        "fine",     "cloudy",   "fine_cloudy", "rain", "lightrain", "heavyrain", "fine_rain",
        "thundery", "overcast", "foggy",       "sand", "dust",      "snow"};
    if (!word) return 0;
    for (int32_t i = 0; i < int32_t(std::size(kWords)); ++i)
        if (*word == kWords[i]) return i;
    return 0;
}

void ZVWeather::encode(ns::KeyedArchiver& coder) const {
    coder.encodeInt32("weathertype", weatherType);
    coder.encodeString("weatherdescription", weatherDescription);
    coder.encodeFloat("highesttemperature", highestTemperature);
    coder.encodeFloat("lowesttemperature", lowestTemperature);
    coder.encodeString("windpower", windPower);
    coder.encodeString("washindicator", washIndicator);
    coder.encodeString("calender", calender);
    coder.encodeString("week", week);
    coder.encodeString("city", city);
    coder.encodeDate("date", date);
}

bool ZVWeather::init(ns::KeyedUnarchiver& decoder) {
    weatherType = decoder.decodeInt32("weathertype");
    weatherDescription = decoder.decodeString("weatherdescription");
    highestTemperature = decoder.decodeFloat("highesttemperature");
    lowestTemperature = decoder.decodeFloat("lowesttemperature");
    windPower = decoder.decodeString("windpower");
    washIndicator = decoder.decodeString("washindicator");
    calender = decoder.decodeString("calender");
    week = decoder.decodeString("week");
    city = decoder.decodeString("city");
    date = decoder.decodeDate("date").value_or(0);
    return true;
}

namespace {

bool wellShaped(const Json::Value& response) {
    for (const char* key : {"weather", "weatherClass", "minTemperature", "maxTemperature", "wind",
                            "carWashIndex", "city", "date"}) {
        const Json::Value* v = response.find(key, key + std::strlen(key));
        if (v != nullptr && !v->isString() && !v->isNumeric()) return false;
    }
    return true;
}

// A temperature given as a number or as a text that is one, within what a float holds; an
// absent or empty one is 0.
std::optional<float> temperature(const Json::Value& response, const char* key) {
    const Json::Value& v = QMJsonMember(response, key);
    if (v.isNull()) return 0.0f;
    double t = 0;
    if (v.isString()) {
        const char* begin = v.asCString();
        if (begin[std::strspn(begin, " \t")] == '\0') return 0.0f;
        char* end = nullptr;
        t = std::strtod(begin, &end);
        if (end == begin) return std::nullopt;
    } else {
        t = v.asDouble();
    }
    if (!std::isfinite(t) || std::fabs(t) > double(std::numeric_limits<float>::max()))
        return std::nullopt;
    return float(t);
}

}  // namespace

std::string ZVWeatherQuery::url() const {
    char buf[128];
    std::snprintf(buf, sizeof buf, "/enginev2/weather?format=json&x=%f&y=%f",
                  coordinate ? coordinate->x() : 0.0, coordinate ? coordinate->y() : 0.0);
    return ServerHosts::apiEngineHost() + buf;
}

ZVWeatherQuery::Parsed ZVWeatherQuery::parseReply(const std::optional<Json::Value>& json) {
    Parsed out;
    if (!json || !json->isObject()) {
        // A body that is no JSON is a failure, not a blank record of fine weather.
        out.error = ns::Error(kCMQueryErrorDomain, kCMQueryErrorUnreadableReply);
        return out;
    }
    if (const int64_t ret = QMJsonInt(QMJsonMember(*json, "ret")); ret != 0) {
        out.error = QMEngineError(int32_t(ret), QMJsonText(QMJsonMember(*json, "msg"))).error();
        return out;
    }
    const Json::Value& r = QMJsonMember(*json, "response");
    // A record made of nulls, lists or objects, or a temperature no float holds, is a broken
    // reply, not fine weather at 0°; an absent member is only unknown.
    std::optional<float> low, high;
    if (!r.isObject() || !wellShaped(r) || !(low = temperature(r, "minTemperature")) ||
        !(high = temperature(r, "maxTemperature"))) {
        out.error = ns::Error(kCMQueryErrorDomain, kCMQueryErrorUnreadableReply);
        return out;
    }
    auto w = std::make_shared<ZVWeather>();
    w->weatherDescription = text(r, "weather");
    w->weatherType = ZVWeather::weatherTypeForWord(QMJsonText(QMJsonMember(r, "weatherClass")));
    w->lowestTemperature = *low;
    w->highestTemperature = *high;
    w->windPower = text(r, "wind");
    w->washIndicator = text(r, "carWashIndex");
    w->city = text(r, "city");
    w->date = ns::Clock::now();
    const std::string day = text(r, "date");
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        const size_t at = day.find('-', start);
        parts.push_back(day.substr(start, at == std::string::npos ? at : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    if (parts.size() == 3) {
        ns::DateComponents c;
        c.year = ns::json::textIntegerOf<int>(parts[0]).value_or(0);
        c.month = ns::json::textIntegerOf<int>(parts[1]).value_or(0);
        c.day = ns::json::textIntegerOf<int>(parts[2]).value_or(0);
        w->date = ns::Calendar::date(c);
    }
    out.weather = std::move(w);
    return out;
}

void ZVWeatherQuery::engineJsonQueryResponseWithJson(CMEngineJsonQuery&,
                                                     const std::optional<Json::Value>& json) {
    Parsed parsed = parseReply(json);
    if (parsed.error) {
        engineJsonQueryResponseWithError(*this, *parsed.error);
        return;
    }
    if (auto d = delegate.lock()) d->weatherQueryDidFinishWithWeather(*this, parsed.weather);
}

void ZVWeatherQuery::engineJsonQueryResponseWithError(CMEngineJsonQuery&, const ns::Error& error) {
    if (auto d = delegate.lock()) d->weatherQueryDidFinishWithError(*this, error);
}
