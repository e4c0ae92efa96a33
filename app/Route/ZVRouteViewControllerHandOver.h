#pragma once

// What the screens that plan or search for the route screen hand it: a planned set of routes,
// or candidate places to plan to. The search input screen sits below the route screen in the
// build and reaches it through this face only.

#include <memory>
#include <string>
#include <vector>

#include "app/Queries/DriveNavigationInfo.h"
#include "app/Route/ZVRouteSearcher.h"
#include "platform/ui/Navigator.h"

class Poi;

inline constexpr const char* kNavMapRouteParamStartName = "navmaproutestartname";
inline constexpr const char* kNavMapRouteParamEndName = "navmaprouteendname";
inline constexpr const char* kNavMapRouteParamStartPoi = "navmaproutestartpoi";
inline constexpr const char* kNavMapRouteParamEndPoi = "navmaprouteendpoi";
inline constexpr const char* kNavTrafficInfo = "navtrafficInfo";

class ZVRouteScreenHandOver {
  public:
    virtual ~ZVRouteScreenHandOver() = default;
    // Installs a planned set: the route shown first, the summaries of all, and the parameter
    // dictionary (start and end names and places, the first route's traffic).
    virtual void setFirstRoute(const DriveNavigationInfoPtr& route,
                               const ZVRouteSummaries& summaries,
                               const ui::URLQuery& routeParams) = 0;
    virtual void showRoutes(bool zoom) = 0;
    // Plans from the current position to the one place, or lists several.
    virtual void ShowRouteFromCurrentPostoDest(const std::vector<std::shared_ptr<Poi>>& places,
                                               const std::string& destName,
                                               const std::vector<std::string>& fuzzyWords) = 0;
    virtual void setSelectFuzzyWord(bool chosen) = 0;
    virtual void setEndFuzzyWords(std::vector<std::string> words) = 0;
    virtual const std::vector<std::string>& endFuzzyWords() const = 0;
};
