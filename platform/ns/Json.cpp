#include "platform/ns/Json.h"

#include <json/reader.h>
#include <json/writer.h>

#include <charconv>
#include <cmath>
#include <exception>
#include <memory>

namespace ns::json {
namespace {

std::string write(const Json::Value& value, const char* indent, bool specialFloats = false) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = indent;
    builder["emitUTF8"] = true;
    builder["commentStyle"] = "None";
    builder["enableYAMLCompatibility"] = false;
    builder["dropNullPlaceholders"] = false;
    builder["precision"] = 17;
    builder["precisionType"] = "significant";
    builder["useSpecialFloats"] = specialFloats;
    return Json::writeString(builder, value);
}

}  // namespace

std::string compact(const Json::Value& value) {
    return write(value, "");
}

std::string pretty(const Json::Value& value) {
    return write(value, "  ", true);
}

std::string stored(const Json::Value& value) {
    return write(value, "", true);
}

std::optional<Json::Value> parse(std::string_view text) {
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    builder["allowSpecialFloats"] = true;
    builder["failIfExtra"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    // The reader throws, rather than failing, when nesting passes its stack limit.
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) {
            return std::nullopt;
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return value;
}

size_t valueCount(std::string_view text) {
    // Every value but the first of a container follows a comma; every container opens once.
    size_t count = 1;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == ',' || c == '[' || c == '{') {
            ++count;
        }
    }
    return count;
}

std::optional<Json::Value> parse(std::string_view text, size_t maxValues) {
    if (valueCount(text) > maxValues) return std::nullopt;
    return parse(text);
}

std::optional<int64_t> integer(const Json::Value& value, int64_t lo, int64_t hi, IntegerForm form) {
    std::optional<int64_t> v;
    if (value.isInt64()) {
        v = value.asInt64();
    } else if (value.isDouble()) {
        // Whole doubles up to 2^63 only: the cast of anything beyond is undefined.
        const double d = value.asDouble();
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 &&
            d < 9223372036854775808.0)
            v = int64_t(d);
    } else if (value.isString() && form == IntegerForm::kNumberOrText) {
        const char* begin = nullptr;
        const char* end = nullptr;
        if (value.getString(&begin, &end))
            return textInteger(std::string_view(begin, end - begin), lo, hi);
    }
    // A uint64 above int64's range is beyond every range asked for.
    if (!v || *v < lo || *v > hi) return std::nullopt;
    return v;
}

std::optional<double> number(const Json::Value& value, double lo, double hi) {
    if (!value.isNumeric()) return std::nullopt;
    const double d = value.asDouble();
    if (!std::isfinite(d) || d < lo || d > hi) return std::nullopt;
    return d;
}

const Json::Value& member(const Json::Value& value, std::string_view key) {
    static const Json::Value none;
    if (!value.isObject()) return none;
    const Json::Value* found = value.find(key.data(), key.data() + key.size());
    return found ? *found : none;
}

const Json::Value* object(const Json::Value& value, std::string_view key) {
    const Json::Value& v = member(value, key);
    return v.isObject() ? &v : nullptr;
}

const Json::Value* array(const Json::Value& value, std::string_view key) {
    const Json::Value& v = member(value, key);
    return v.isArray() ? &v : nullptr;
}

std::optional<std::string> string(const Json::Value& value, std::string_view key) {
    return string(member(value, key));
}

const Json::Value* object(const Json::Value& value, std::initializer_list<std::string_view> path) {
    const Json::Value* node = &value;
    for (const auto key : path)
        if (!(node = object(*node, key))) return nullptr;
    return node->isObject() ? node : nullptr;
}

std::optional<std::string> string(const Json::Value& value) {
    if (!value.isString()) return std::nullopt;
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!value.getString(&begin, &end)) return std::string();
    return std::string(begin, end - begin);
}

std::optional<int64_t> textInteger(std::string_view text, int64_t lo, int64_t hi) {
    const size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.size() == digits) return std::nullopt;
    for (size_t i = digits; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    int64_t v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc() || end != text.data() + text.size() || v < lo || v > hi)
        return std::nullopt;
    return v;
}

}  // namespace ns::json
