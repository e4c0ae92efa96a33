#include "app/Kit/ZuvoExtensions.h"

#include <cstdio>

#include "platform/ns/Clock.h"

namespace ZuvoExtensions {

std::string toString(double date) {
    return toStringWithFormat(date, "yyyy-MM-dd HH:mm:ss");
}

std::string toStringWithFormat(double date, const std::string& format) {
    return ns::DateFormatter(format).format(date);
}

std::optional<double> toDateWithFormat(const std::string& text, const std::string& format) {
    return ns::DateFormatter(format).parse(text);
}

std::optional<double> toDate(const std::string& text) {
    return toDateWithFormat(text, "yyyyy-MM-dd'T'HH:mm:ss'Z'");
}

int year() {
    return ns::Calendar::components(ns::Clock::now()).year;
}
int month() {
    return ns::Calendar::components(ns::Clock::now()).month;
}
int day() {
    return ns::Calendar::components(ns::Clock::now()).day;
}

std::optional<std::string> jsonStringWithString(const std::string& text) {
    // Every character JSON requires escaped is, so a text with a backslash or a control
    // character still gives a document that parses to the same text.
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::optional<std::string> jsonStringWithObject(const Json::Value& value) {
    if (value.isString()) return jsonStringWithString(value.asString());
    if (value.isArray()) {
        std::string out = "[";
        bool first = true;
        for (const auto& element : value) {
            auto text = jsonStringWithObject(element);
            if (!text) continue;
            if (!first) out += ",";
            out += *text;
            first = false;
        }
        return out + "]";
    }
    if (value.isObject()) {
        std::string out = "{";
        bool first = true;
        for (const auto& key : value.getMemberNames()) {
            auto text = jsonStringWithObject(value[key]);
            if (!text) continue;
            if (!first) out += ",";
            out += *jsonStringWithString(key) + ":" + *text;
            first = false;
        }
        return out + "}";
    }
    return std::nullopt;
}

std::optional<Json::Value> arrayForKey(const Json::Value& dictionary, const std::string& key) {
    if (!dictionary.isObject() || !dictionary.isMember(key) || dictionary[key].isNull()) {
        return std::nullopt;
    }
    const Json::Value& v = dictionary[key];
    if (v.isArray()) return v;
    Json::Value list(Json::arrayValue);
    list.append(v);
    return list;
}

std::string zuvoStyleDate(const ns::DateComponents& c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d", c.month, c.day);
    return buf;
}

std::string zuvoStypeWeek(const ns::DateComponents& c) {
    static const char* const kNames[] = {"星期日", "星期一", "星期二", "星期三",
                                         "星期四", "星期五", "星期六"};
    if (c.weekday < 1 || c.weekday > 7) return "星期一";
    return kNames[c.weekday - 1];
}

}  // namespace ZuvoExtensions
