#pragma once

#include <json/value.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace ns::json {

// One line, no spaces, UTF-8 left as it is (servers and golden files compare these bytes).
std::string compact(const Json::Value& value);
// Indented, for files people read and we read back: NaN and Infinity are written as parse()
// takes them (jsoncpp's default writes 1e+9999, which no strict reader takes, and NaN as null).
std::string pretty(const Json::Value& value);
// One line as compact(), the non-finite numbers as pretty() writes them: for archives that
// parse() reads back.
std::string stored(const Json::Value& value);
// Strict parse of a whole document; nothing on any error.
std::optional<Json::Value> parse(std::string_view text);
// The same, refusing a document of more than `maxValues` values before building any: each
// value costs the tree some hundred bytes however few it takes in the text, so a reader of
// large replies bounds its memory by their count as well as by their bytes.
std::optional<Json::Value> parse(std::string_view text, size_t maxValues);
// How many values a document holds at most (each container, member and element), counted
// without parsing it.
size_t valueCount(std::string_view text);

// The one reader of integers that came from outside (replies, and files written from them).
// jsoncpp's own conversions throw on a value they cannot hold, so nothing else may read one.
// A value reads when it is an integer, or a number with no fraction, within [lo, hi]; with
// kNumberOrText also a text of decimal digits (an optional leading "-"). Anything else, out of
// range included, is nothing: the value is malformed, and so is the reply that holds it.
enum class IntegerForm { kNumber, kNumberOrText };
std::optional<int64_t> integer(const Json::Value& value, int64_t lo, int64_t hi,
                               IntegerForm form = IntegerForm::kNumber);
std::optional<int64_t> textInteger(std::string_view text, int64_t lo, int64_t hi);

// A decimal from outside: a finite number (not a text, not a boolean) within [lo, hi];
// anything else is nothing, as for integers. jsoncpp's asFloat makes "inf" of 1e300.
std::optional<double> number(const Json::Value& value, double lo, double hi);

// The one reader of objects, arrays and texts from outside, for the same reason as the readers
// of numbers: jsoncpp's operator[], find, get and isMember throw on a value that is not an
// object, and asString on one that is not a text, so a reply whose "response" is a text would
// end the process. Here a value of the wrong type is absent, as a missing one is, and the
// caller handles it as the bad or empty reply it is.
//
// `value`'s member `key` of any type; null when `value` is not an object or lacks the key. A
// chain of these never throws: member(member(reply, "response"), "notifies").
const Json::Value& member(const Json::Value& value, std::string_view key);
// The member when it is an object, an array or a text; nothing otherwise.
const Json::Value* object(const Json::Value& value, std::string_view key);
const Json::Value* array(const Json::Value& value, std::string_view key);
std::optional<std::string> string(const Json::Value& value, std::string_view key);
// The object at the end of a path of keys; nothing when any step is not an object.
const Json::Value* object(const Json::Value& value, std::initializer_list<std::string_view> path);
// The value itself when it is a text.
std::optional<std::string> string(const Json::Value& value);

template <class T>
std::optional<T> integerOf(const Json::Value& value, IntegerForm form = IntegerForm::kNumber) {
    const auto v = integer(value, int64_t(std::numeric_limits<T>::min()),
                           int64_t(std::numeric_limits<T>::max()), form);
    return v ? std::optional<T>(T(*v)) : std::nullopt;
}
template <class T>
std::optional<T> textIntegerOf(std::string_view text) {
    const auto v = textInteger(text, int64_t(std::numeric_limits<T>::min()),
                               int64_t(std::numeric_limits<T>::max()));
    return v ? std::optional<T>(T(*v)) : std::nullopt;
}

}  // namespace ns::json
