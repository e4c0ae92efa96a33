#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mapsdk/NVMGeometry.h"

// Anything the map view marks at one position.
class NVMAnnotation {
  public:
    virtual ~NVMAnnotation() = default;
    virtual NVMCoordinate coordinate() const = 0;
    virtual std::optional<std::string> title() const { return std::nullopt; }
    virtual std::optional<std::string> subtitle() const { return std::nullopt; }
    virtual void setCoordinate(NVMCoordinate) {}
    // A model that knows its map point is placed by it instead of by its coordinate.
    virtual std::optional<NVMMapPoint> mapPoint() const { return std::nullopt; }
    // True only for the map's user location, which keeps its view wherever it is.
    virtual bool isUserLocation() const { return false; }

    // Views showing the model hear of a change of one of its keys ("coordinate", "title", ...)
    // after it happened.
    using Observer = std::function<void(NVMAnnotation&, const std::string& key)>;
    void addObserver(const void* owner, Observer observer) {
        observers_.emplace_back(owner, std::move(observer));
    }
    void removeObserver(const void* owner) {
        std::erase_if(observers_, [owner](const auto& o) { return o.first == owner; });
    }

  protected:
    void didChangeValueForKey(const std::string& key) {
        // An observer may stop observing while it is told.
        const auto observers = observers_;
        for (const auto& o : observers) o.second(*this, key);
    }

  private:
    std::vector<std::pair<const void*, Observer>> observers_;
};
