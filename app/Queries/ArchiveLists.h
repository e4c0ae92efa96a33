#pragma once

#include <json/value.h>

#include <memory>
#include <vector>

#include "platform/ns/KeyedArchive.h"

// Lists of archivable records as keyed archives hold them: one archived object per element.
template <typename T>
Json::Value archivedList(const std::vector<std::shared_ptr<T>>& list) {
    Json::Value out(Json::arrayValue);
    for (const auto& e : list)
        if (e) out.append(ns::KeyedArchiver::value(*e));
    return out;
}

// Elements of another class than T (or unreadable ones) are skipped, not turned into holes.
template <typename T>
std::vector<std::shared_ptr<T>> unarchivedList(const Json::Value& array) {
    std::vector<std::shared_ptr<T>> out;
    if (!array.isArray()) return out;
    for (const auto& v : array)
        if (auto e = std::dynamic_pointer_cast<T>(ns::KeyedUnarchiver::object(v)))
            out.push_back(std::move(e));
    return out;
}
