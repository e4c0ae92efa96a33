#pragma once

#include <map>
#include <memory>
#include <string>

#include "app/Route/ZVRouteSearcher.h"
#include "platform/ui/BarItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/StyledTextLabel.h"
#include "platform/ui/View.h"

// What the route summary header asks of the details panel that shows it.
class ZVRouteSummaryTabsDelegate {
  public:
    virtual ~ZVRouteSummaryTabsDelegate() = default;
    virtual void routeClickedWithIndex(int index) = 0;
    virtual void startNav() = 0;
    virtual void chargeInfoButtonClicked() = 0;
    virtual void overViewButtonClicked() = 0;
    virtual void swipUp() = 0;
    virtual void swipDown() = 0;
};

// The header of the route details panel: one route with its overview area and start button,
// or a tab per route (two or three) of which the selected one carries the start button.
// A new header is built at every call; selection and loading marks live here between builds.
// Main thread only.
class ZVRouteSummaryTabs {
  public:
    static constexpr int kTabButtonTag = 100000;
    static constexpr int kStartLabelTag = 100010;
    static constexpr uint32_t kTextColor = 0x685740;

    struct TabMetrics {
        double firstX = 0, width = 0, gap = 0, inset = 0;
    };
    static TabMetrics metricsForCount(size_t n);

    // Marked-up texts whose numbers name the style sheet's text style of size `valueSize`.
    static std::string timeFromIntValue(long long seconds, int valueSize);
    static std::string distanceFromIntValue(long long metres, int valueSize);
    static std::shared_ptr<ui::StyledTextLabel> timeLabel(long long seconds, int valueSize,
                                                          int unitSize);
    static std::shared_ptr<ui::StyledTextLabel> distanceLabel(long long metres, int valueSize,
                                                              int unitSize);
    static int timeLabelSizeTime(long long seconds, double valueFont, double unitFont);
    static bool isTimeLabelCenter(long long seconds);
    static bool isDistanceLabelCenter(long long metres);
    static bool showsCharge(int charge);

    void setDelegate(ZVRouteSummaryTabsDelegate* delegate) { delegate_ = delegate; }
    void setRouteSummaryArray(ZVRouteSummaries summaries) {
        routeSummaryArray_ = std::move(summaries);
    }
    const ZVRouteSummaries& routeSummaryArray() const { return routeSummaryArray_; }
    int clickRouteIndex() const { return clickRouteIndex_; }
    void setClickRouteIndex(int index) { clickRouteIndex_ = index; }

    std::shared_ptr<ui::View> headerViewForInfoTable();
    std::shared_ptr<ui::View> headerViewWithOneRoute(const ZVRouteSummaryInfo& route);
    std::shared_ptr<ui::View> headerViewWithRoutes(const ZVRouteSummaries& routes);
    std::shared_ptr<ui::Button> chargeView(int charge, int fontSize);
    std::shared_ptr<ui::Button> naviButton();
    static void changeStartNavTextColor(ui::Button& button);

    void switchRoute(const ui::Button& sender);
    void switchToRoute(const std::string* routeId);

    void initLoadingViewWithRoutesSummary(const ZVRouteSummaries& summaries);
    void gotOneOptionRoute(const std::string& routeId);
    void removeLoadingForRoute(const std::string& routeId);
    void showLoadingViewForRoute(const std::string& routeId);

    const std::map<std::string, std::shared_ptr<ui::Button>>& tapButtonArray() const {
        return tapButtonArray_;
    }
    const std::map<std::string, std::shared_ptr<ui::ActivityIndicatorView>>& routeLoadingView()
        const {
        return routeLoadingView_;
    }

  private:
    void selectRoute(int index);

    ZVRouteSummaryTabsDelegate* delegate_ = nullptr;
    ZVRouteSummaries routeSummaryArray_;
    int clickRouteIndex_ = 0;
    std::map<std::string, std::shared_ptr<ui::Button>> tapButtonArray_;
    std::map<std::string, std::shared_ptr<ui::ActivityIndicatorView>> routeLoadingView_;
};
