#pragma once

// The engine's one reader of integers that came from outside (the route service's replies and
// the files written from them). jsoncpp's own conversions throw on a value they cannot hold and
// strtol wraps or stops at garbage, so no other engine code converts such a number. A value
// reads when it is an integer, or a number with no fraction, within the type's range (a text:
// decimal digits with an optional leading "-", nothing else); anything else is nothing, and the
// caller treats it as missing.
#include <json/value.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace norvi::map::naviengine {

template <class T>
std::optional<T> TextIntegerOf(std::string_view text) {
    static_assert(std::is_integral_v<T> && sizeof(T) <= sizeof(int64_t));
    const size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.size() == sign) return std::nullopt;
    for (size_t i = sign; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    T v{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

template <class T>
std::optional<T> JsonIntegerOf(const Json::Value& value) {
    static_assert(std::is_integral_v<T> && std::is_signed_v<T> && sizeof(T) <= sizeof(int64_t));
    int64_t v = 0;
    if (value.isInt64()) {
        v = value.asInt64();
    } else if (value.isDouble()) {
        // Whole doubles below 2^63 only: the cast of anything beyond is undefined.
        const double d = value.asDouble();
        if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 ||
            d >= 9223372036854775808.0)
            return std::nullopt;
        v = int64_t(d);
    } else {
        // A uint64 above int64's range is beyond every type read here; texts are not numbers.
        return std::nullopt;
    }
    if (v < int64_t(std::numeric_limits<T>::min()) || v > int64_t(std::numeric_limits<T>::max()))
        return std::nullopt;
    return T(v);
}

// The engine's one reader of members from outside, for the same reason: jsoncpp's
// operator[], get and isMember throw on a value that is not an object, so a reply whose
// "response" is a text would end the process. `value`'s member `key`, of any type; null when
// `value` is not an object or lacks it, so that a chain of these never throws.
inline const Json::Value& JsonMember(const Json::Value& value, const char* key) {
    static const Json::Value none;
    if (!value.isObject()) return none;
    const Json::Value* found = value.find(key, key + std::char_traits<char>::length(key));
    return found ? *found : none;
}

}  // namespace norvi::map::naviengine
