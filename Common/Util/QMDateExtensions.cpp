#include "Common/Util/QMDateExtensions.h"

#include <cstdio>

#include "platform/ns/Clock.h"

std::string dateToString(double seconds) {
    return dateToStringWithFormat(seconds, "yyyy-MM-dd HH:mm:ss");
}

std::string dateToStringWithFormat(double seconds, const std::string& format) {
    return ns::DateFormatter(format).format(seconds);
}

int dateYear() {
    return ns::Calendar::components(ns::Clock::now()).year;
}
int dateMonth() {
    return ns::Calendar::components(ns::Clock::now()).month;
}
int dateDay() {
    return ns::Calendar::components(ns::Clock::now()).day;
}

std::optional<double> toDateWithFormat(const std::string& text, const std::string& format) {
    return ns::DateFormatter(format).parse(text);
}

std::optional<double> toDate(const std::string& text) {
    return toDateWithFormat(text, "yyyyy-MM-dd'T'HH:mm:ss'Z'");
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

std::string jsonStringWithString(const std::string& s) {
    std::string out = "\"";
    out.reserve(s.size() + 2);
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (ch) {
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
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
    return out;
}

std::string jsonStringWithArray(const Json::Value& list) {
    std::string out = "[";
    bool first = true;
    for (const auto& item : list) {
        auto text = jsonStringWithObject(item);
        if (!text) continue;
        if (!first) out.push_back(',');
        out += *text;
        first = false;
    }
    return out + "]";
}

std::string jsonStringWithDictionary(const Json::Value& dict) {
    std::string out = "{";
    bool first = true;
    for (const auto& key : dict.getMemberNames()) {
        auto text = jsonStringWithObject(dict[key]);
        if (!text) continue;
        if (!first) out.push_back(',');
        out += jsonStringWithString(key) + ":" + *text;
        first = false;
    }
    return out + "}";
}

std::optional<std::string> jsonStringWithObject(const Json::Value& v) {
    if (v.isString()) return jsonStringWithString(v.asString());
    if (v.isObject()) return jsonStringWithDictionary(v);
    if (v.isArray()) return jsonStringWithArray(v);
    return std::nullopt;
}
