#include "platform/ns/Json.h"

#include <json/reader.h>
#include <json/writer.h>

#include <exception>
#include <memory>

namespace ns::json {
namespace {

std::string write(const Json::Value& value, const char* indent) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = indent;
    builder["emitUTF8"] = true;
    builder["commentStyle"] = "None";
    builder["enableYAMLCompatibility"] = false;
    builder["dropNullPlaceholders"] = false;
    builder["precision"] = 17;
    builder["precisionType"] = "significant";
    return Json::writeString(builder, value);
}

}  // namespace

std::string compact(const Json::Value& value) {
    return write(value, "");
}

std::string pretty(const Json::Value& value) {
    return write(value, "  ");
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

}  // namespace ns::json
