#pragma once

#include <json/value.h>

#include <optional>
#include <string>

#include "platform/ns/Date.h"

// Date texts, a small JSON writer, single-or-list reading and week-day names.
namespace ZuvoExtensions {

// "yyyy-MM-dd HH:mm:ss" and other patterns, in the process's time zone.
std::string toString(double date);
std::string toStringWithFormat(double date, const std::string& format);
// Parsed with the pattern; none when the text does not follow it.
std::optional<double> toDateWithFormat(const std::string& text, const std::string& format);
std::optional<double> toDate(const std::string& text);
int year();
int month();
int day();

// JSON text of strings, lists and objects; numbers and null alone give none, and entries
// whose value gives none are left out. Texts are escaped so the result always parses.
std::optional<std::string> jsonStringWithString(const std::string& text);
std::optional<std::string> jsonStringWithObject(const Json::Value& value);

// A list as it is, a single value as a list of one, none for a missing key.
std::optional<Json::Value> arrayForKey(const Json::Value& dictionary, const std::string& key);

// "03/03"; "星期日" for weekday 1 through "星期六" for 7, "星期一" otherwise.
std::string zuvoStyleDate(const ns::DateComponents& c);
std::string zuvoStypeWeek(const ns::DateComponents& c);

}  // namespace ZuvoExtensions
