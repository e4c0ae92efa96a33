#pragma once

#include <json/value.h>

#include <optional>
#include <string>
#include <string_view>

namespace ns::json {

// One line, no spaces, UTF-8 left as it is (servers and golden files compare these bytes).
std::string compact(const Json::Value& value);
// Indented, for files people read.
std::string pretty(const Json::Value& value);
// Strict parse of a whole document; nothing on any error.
std::optional<Json::Value> parse(std::string_view text);

}  // namespace ns::json
