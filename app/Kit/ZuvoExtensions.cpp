#include "app/Kit/ZuvoExtensions.h"

#include "Common/Util/QMCollectionExtensions.h"
#include "Common/Util/QMDateExtensions.h"

// The kit's names for the common layer's date, JSON and list helpers: one implementation serves
// the queries and the screens.
namespace ZuvoExtensions {

std::string toString(double date) {
    return dateToString(date);
}

std::string toStringWithFormat(double date, const std::string& format) {
    return dateToStringWithFormat(date, format);
}

std::optional<double> toDateWithFormat(const std::string& text, const std::string& format) {
    return ::toDateWithFormat(text, format);
}

std::optional<double> toDate(const std::string& text) {
    return ::toDate(text);
}

int year() {
    return dateYear();
}
int month() {
    return dateMonth();
}
int day() {
    return dateDay();
}

std::optional<std::string> jsonStringWithString(const std::string& text) {
    return ::jsonStringWithString(text);
}

std::optional<std::string> jsonStringWithObject(const Json::Value& value) {
    return ::jsonStringWithObject(value);
}

std::optional<Json::Value> arrayForKey(const Json::Value& dictionary, const std::string& key) {
    return ::arrayForKey(dictionary, key);
}

std::string zuvoStyleDate(const ns::DateComponents& c) {
    return ::zuvoStyleDate(c);
}

std::string zuvoStypeWeek(const ns::DateComponents& c) {
    return ::zuvoStypeWeek(c);
}

}  // namespace ZuvoExtensions
