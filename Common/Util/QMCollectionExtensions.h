#pragma once

#include <json/value.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/ns/Error.h"

// Dictionaries here are JSON objects, as replies and archives give them.

// The value, or nothing when it is missing or the JSON null.
std::optional<Json::Value> objectForKeyWithNilForNull(const Json::Value& dict,
                                                      const std::string& key);
// Stores the pair only when both are present.
void setObjectIfNotNil(Json::Value& dict, const std::optional<Json::Value>& value,
                       const std::optional<std::string>& key);
// Nothing without a value, the value when it is a list, else a list of just the value: a
// single object and a list of one read alike.
std::optional<Json::Value> arrayForKey(const Json::Value& dict, const std::string& key);

// The items' texts joined by the delimiter; nothing for an empty list.
std::optional<std::string> stringByJoinWithDelimiter(const std::vector<std::string>& items,
                                                     const std::string& delimiter);

// Items whose dynamic class is exactly T (subclasses do not count).
template <typename T, typename Base>
size_t countForClass(const std::vector<std::shared_ptr<Base>>& items) {
    size_t n = 0;
    for (const auto& item : items)
        if (item && typeid(*item) == typeid(T)) ++n;
    return n;
}

// The n-th item (from 0) among those whose class is exactly T.
template <typename T, typename Base>
std::shared_ptr<T> objectAtIndexOfClass(const std::vector<std::shared_ptr<Base>>& items, size_t n) {
    for (const auto& item : items) {
        if (item && typeid(*item) == typeid(T)) {
            if (n == 0) return std::static_pointer_cast<T>(item);
            --n;
        }
    }
    return nullptr;
}

inline constexpr size_t kNotFound = size_t(-1);

// Binary search of a sorted range; the comparator answers -1, 0 or 1 for (item, object).
template <typename T, typename U>
size_t binarySearchObject(const std::vector<T>& items, const U& object, size_t location,
                          size_t length, const std::function<int(const T&, const U&)>& compare) {
    if (!compare)
        throw ns::Exception("NSInternalInconsistencyException", "comparator cannot be nil");
    size_t lo = location, hi = std::min(items.size(), location + length);
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        const int r = compare(items[mid], object);
        if (r == 0) return mid;
        if (r == -1) {
            lo = mid + 1;
        } else if (r == 1) {
            hi = mid;
        } else {
            throw ns::Exception("NSInvalidArgumentException", "invalid return value");
        }
    }
    return kNotFound;
}

template <typename T, typename U>
size_t binarySearchObject(const std::vector<T>& items, const U& object,
                          const std::function<int(const T&, const U&)>& compare) {
    return binarySearchObject(items, object, 0, items.size(), compare);
}

// Moves one item so that it ends at `to`.
template <typename T>
void moveObjectFromIndex(std::vector<T>& items, size_t from, size_t to) {
    if (from == to || from >= items.size() || to >= items.size()) return;
    T item = std::move(items[from]);
    items.erase(items.begin() + std::ptrdiff_t(from));
    items.insert(items.begin() + std::ptrdiff_t(to), std::move(item));
}
