#pragma once

#include <json/value.h>

#include <string>
#include <vector>

#include "Common/Model/Poi.h"
#include "app/Kit/ZVPlaceholderViewController.h"
#include "app/Queries/DriveNavigationInfo.h"
#include "app/Route/ZVRouteSearcher.h"
#include "platform/ui/Navigator.h"

inline constexpr const char* kNavMapRouteParamStartName = "navmaproutestartname";
inline constexpr const char* kNavMapRouteParamEndName = "navmaprouteendname";
inline constexpr const char* kNavMapRouteParamStartPoi = "navmaproutestartpoi";
inline constexpr const char* kNavMapRouteParamEndPoi = "navmaprouteendpoi";
inline constexpr const char* kNavTrafficInfo = "navtrafficInfo";

// The route screen ("Zuvo://NavMap"). The full screen comes with route planning; this one
// keeps what it was opened and handed with, so that callers can be checked against it.
class ZVRouteViewController : public ZVPlaceholderViewController {
  public:
    ZVRouteViewController(const std::string& url, const ui::URLQuery& query);

    void setFirstRoute(const DriveNavigationInfoPtr& route, const ZVRouteSummaries& summaries,
                       const ui::URLQuery& routeParams);
    // Plans from the current position to one of the candidate places.
    void ShowRouteFromCurrentPostoDest(const std::vector<std::shared_ptr<Poi>>& candidates,
                                       const std::string& destName,
                                       const std::vector<std::string>& fuzzyWords);
    void setSelectFuzzyWord(bool chosen) { selectFuzzyWord_ = chosen; }
    void setEndFuzzyWords(std::vector<std::string> words) { endFuzzyWords_ = std::move(words); }
    const std::vector<std::string>& endFuzzyWords() const { return endFuzzyWords_; }
    void showRoutes(bool show) { routesShown_ = show; }
    bool routesShown() const { return routesShown_; }

    const std::string& url() const { return url_; }
    const ui::URLQuery& query() const { return query_; }
    const DriveNavigationInfoPtr& firstRoute() const { return firstRoute_; }
    const ui::URLQuery& routeParams() const { return routeParams_; }
    const std::string& destinationName() const { return destName_; }
    const std::vector<std::shared_ptr<Poi>>& candidates() const { return candidates_; }
    bool selectFuzzyWord() const { return selectFuzzyWord_; }

  private:
    std::string url_;
    ui::URLQuery query_;
    DriveNavigationInfoPtr firstRoute_;
    ZVRouteSummaries summaries_;
    ui::URLQuery routeParams_;
    std::vector<std::shared_ptr<Poi>> candidates_;
    std::string destName_;
    std::vector<std::string> fuzzyWords_;
    bool selectFuzzyWord_ = false;
    std::vector<std::string> endFuzzyWords_;
    bool routesShown_ = false;
};
