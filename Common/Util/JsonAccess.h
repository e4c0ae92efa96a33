#pragma once

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>

// Reading reply values the way the servers send them: numbers and texts stand for each other,
// and a missing key or a null reads as nothing (texts) or 0 (numbers).

// The text of a string, or of a number written plainly; nothing for null, objects and lists.
std::optional<std::string> QMJsonText(const Json::Value& v);
// A string's leading integer, a number's integer part, a boolean as 0/1; otherwise 0.
int64_t QMJsonInt(const Json::Value& v);
double QMJsonDouble(const Json::Value& v);
bool QMJsonBool(const Json::Value& v);
// A member of an object; null for anything that is not an object or lacks the key.
const Json::Value& QMJsonMember(const Json::Value& object, const char* key);
