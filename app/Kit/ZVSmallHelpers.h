#pragma once

#include <json/value.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {
class TextField;
class TextView;
}  // namespace ui

// The four components of a colour, each 0..1; a null pointer skips its component.
void getColorComponentsWithRed(const ui::Color& color, float* red, float* green, float* blue,
                               float* alpha);

// Time stamps as 64-bit counts since 1970, dates as wall seconds since 1970. A stamp that is
// not a number gives no date.
std::optional<double> dateWithLongLongMicrosecondsSince1970(const Json::Value& stamp);
std::optional<double> dateWithLongLongMillisecondsSince1970(const Json::Value& stamp);
// Truncated toward zero.
int64_t longLongMicrosecondsSince1970(double date);
int64_t longLongMillisecondsSince1970(double date);
// For the current time.
int64_t longLongMicrosecondsSince1970();
int64_t longLongMillisecondsSince1970();

// Appends the object unless an equal one is held already.
template <typename T>
void addUniqueObject(std::vector<T>& list, const T& object) {
    if (std::find(list.begin(), list.end(), object) == list.end()) list.push_back(object);
}

// Kept for the text inputs that call it; it changes nothing.
inline void setNorviInput(ui::TextField&) {}
inline void setNorviInput(ui::TextView&) {}
