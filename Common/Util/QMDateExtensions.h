#pragma once

#include <json/value.h>

#include <optional>
#include <string>

#include "platform/ns/Date.h"

// Dates as wall seconds since 1970, in the process's time zone.

// "yyyy-MM-dd HH:mm:ss".
std::string dateToString(double seconds);
std::string dateToStringWithFormat(double seconds, const std::string& format);
// Components of the current date.
int dateYear();
int dateMonth();
int dateDay();
// Nothing when the text does not follow the format.
std::optional<double> toDateWithFormat(const std::string& text, const std::string& format);
// "yyyyy-MM-dd'T'HH:mm:ss'Z'".
std::optional<double> toDate(const std::string& text);

// "MM/dd" of the components.
std::string zuvoStyleDate(const ns::DateComponents& c);
// The Chinese week-day name; Monday's for anything outside 1 (Sunday) to 7.
std::string zuvoStypeWeek(const ns::DateComponents& c);

// JSON text of a string, list or dictionary, escaping every control character, the backslash
// and the quote; nothing for any other value.
std::optional<std::string> jsonStringWithObject(const Json::Value& v);
std::string jsonStringWithString(const std::string& s);
std::string jsonStringWithArray(const Json::Value& list);
std::string jsonStringWithDictionary(const Json::Value& dict);
