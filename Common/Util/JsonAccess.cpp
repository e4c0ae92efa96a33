#include "Common/Util/JsonAccess.h"

#include "platform/ns/Json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

std::optional<std::string> QMJsonText(const Json::Value& v) {
    if (v.isString()) return v.asString();
    if (v.isBool()) return std::string(v.asBool() ? "1" : "0");
    if (const auto whole = ns::json::integer(v, INT64_MIN, INT64_MAX))
        return std::to_string(*whole);
    // Above int64's range only an unsigned integer prints exact: as the document spells it.
    if (v.type() == Json::uintValue) return ns::json::compact(v);
    if (v.isDouble()) {
        // The shortest form that reads back as the same number, as a number object prints.
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", v.asDouble());
        if (std::strtod(buf, nullptr) != v.asDouble())
            std::snprintf(buf, sizeof buf, "%.17g", v.asDouble());
        return std::string(buf);
    }
    return std::nullopt;
}

int64_t QMJsonInt(const Json::Value& v) {
    if (v.isString()) return std::strtoll(v.asCString(), nullptr, 10);
    if (v.isBool()) return v.asBool() ? 1 : 0;
    if (const auto whole = ns::json::integer(v, INT64_MIN, INT64_MAX)) return *whole;
    if (v.isDouble()) {
        // A fraction is dropped; a number beyond 64 bits is not one this reader can give.
        const double d = v.asDouble();
        return std::isfinite(d) && std::fabs(d) < 9.2e18 ? int64_t(d) : 0;
    }
    return 0;
}

double QMJsonDouble(const Json::Value& v) {
    if (v.isString()) return std::strtod(v.asCString(), nullptr);
    if (v.isNumeric()) return v.asDouble();
    return 0;
}

bool QMJsonBool(const Json::Value& v) {
    if (v.isBool()) return v.asBool();
    if (v.isString()) {
        const std::string s = v.asString();
        return !s.empty() && (s[0] == 'Y' || s[0] == 'y' || s[0] == 'T' || s[0] == 't' ||
                              (s[0] >= '1' && s[0] <= '9'));
    }
    return QMJsonInt(v) != 0;
}

const Json::Value& QMJsonMember(const Json::Value& object, const char* key) {
    return ns::json::member(object, key);
}
