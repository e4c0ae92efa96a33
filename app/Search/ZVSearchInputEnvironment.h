#pragma once

// What the search input screen takes from the application shell: the user's position as the
// shared map knows it, the preferences' history and input choice, the visible map and the
// current city. The shell installs it at launch; tests install their own.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Model/Bound.h"
#include "geo/MapGeometry.h"

class ZVPoi;
class ZVHistoryPlace;

struct ZVSearchInputEnvironment {
    // The last fix of the shared map's user location.
    struct Fix {
        NVMMapPoint mapPoint{0, 0};
        double timestamp = 0;  // wall seconds
        double accuracy = 0;   // metres
    };
    std::function<std::optional<Fix>()> userFix;
    // The subtitle of the user-location annotation (the road the user is on).
    std::function<std::optional<std::string>()> userLocationSubtitle;
    std::function<bool()> canLocateUserPosition;
    std::function<bool()> locationServicesEnabled;
    // The shared record of the user's position.
    std::function<std::shared_ptr<ZVPoi>()> userPoiInfo;
    std::function<BoundPtr()> visibleBound;
    // The city of the visible map (nothing before the first answer) and the request for it.
    std::function<std::optional<std::string>()> currentCityName;
    std::function<void()> queryCurrentCity;
    // The search history, newest first, and adding a place at its head.
    std::function<std::vector<std::shared_ptr<ZVHistoryPlace>>()> historyKeywords;
    std::function<void(std::shared_ptr<ZVHistoryPlace>)> addKeywordToHistory;
    std::function<void(bool)> setPreferTypeInput;
    std::function<std::string()> displayName;

    static void install(ZVSearchInputEnvironment environment);
    static const ZVSearchInputEnvironment& current();
};
