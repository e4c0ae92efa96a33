#include "app/Route/ZVRouteViewController.h"

ZVRouteViewController::ZVRouteViewController(const std::string& url, const ui::URLQuery& query)
    : ZVPlaceholderViewController("ZVRouteViewController", "路线"), url_(url), query_(query) {}

void ZVRouteViewController::setFirstRoute(const DriveNavigationInfoPtr& route,
                                          const ZVRouteSummaries& summaries,
                                          const ui::URLQuery& routeParams) {
    firstRoute_ = route;
    summaries_ = summaries;
    routeParams_ = routeParams;
}

void ZVRouteViewController::ShowRouteFromCurrentPostoDest(
    const std::vector<std::shared_ptr<Poi>>& candidates, const std::string& destName,
    const std::vector<std::string>& fuzzyWords) {
    candidates_ = candidates;
    destName_ = destName;
    fuzzyWords_ = fuzzyWords;
}
