#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Favourites/ZVFavouriteRenameView.h"
#include "app/Queries/DriveNavigationInfo.h"
#include "app/Route/ZVInfoTableViewController.h"
#include "app/Route/ZVRouteSearcher.h"
#include "app/Route/ZVRouteSummaryTabs.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class ZVCollectView;

// A step's place in the route: the segment index less one, and the sub-segment index less one
// (-1 for a step without sub-steps); as positions sent to the route screen, the segment's
// position in the route and the sub-segment's position in it (-1 for a whole segment).
struct ZVStepIndexPath {
    int row = 0;
    int section = -1;
    bool operator==(const ZVStepIndexPath&) const = default;
};

// What the route details panel tells the route screen.
class ZVRouteDetailInfoDelegate {
  public:
    virtual ~ZVRouteDetailInfoDelegate() = default;
    virtual void startNaviClicked() = 0;  // declared by the screen's protocol; never sent
    virtual void startNaviClicked(int routeIndex) = 0;
    virtual void startPointClicked() = 0;
    virtual void endPointClicked() = 0;
    virtual void routeOverviewClicked() = 0;
    virtual void shareButtonClicked() = 0;
    // False when the screen takes single segment positions instead (segmentClickedWithIndex).
    virtual bool segmentsOfIndexPathsDidSelected(const std::vector<ZVStepIndexPath>&) {
        return false;
    }
    virtual void dragEndedWithHeightDelta(double delta) = 0;
    // Optional messages: an absent handler is a no-op.
    virtual void heightChangedTo(double) {}
    virtual void schemeDidChangeToTimeShort(const DriveNavigationInfoPtr&,
                                            const DriveNavigationTrafficSegments&) {}
    virtual void schemeDidChangeToDistanceShort(const DriveNavigationInfoPtr&,
                                                const DriveNavigationTrafficSegments&) {}
    virtual void schemeDidChangeToAvoidHighway(const DriveNavigationInfoPtr&,
                                               const DriveNavigationTrafficSegments&) {}
    virtual void completeSaveFavourite(const std::shared_ptr<ZVFavourite>&) {}
    virtual void operationDidHappen() {}
    virtual void segmentClickedWithIndex(int) {}
    virtual void routeClickedWithIndex(int) {}
    virtual void onSwipUp() {}
    virtual void onSwipDown() {}
};

// The route screen's bottom sheet once routes are planned: the route tabs (or the one-route
// header), then the selected route's steps with the favourite star, the share button and the
// tactic buttons, in a panel dragged between its minimum and maximum height. Its own view is
// never shown: the step table container's panel goes into the parent view the screen gives.
// Main thread only.
class ZVDriveInfoViewController : public ui::ViewController,
                                  public ZVExpandableViewDelegate,
                                  public ui::TableViewDelegate,
                                  public ui::TableViewDataSource,
                                  public ZVInfoTableStyleDelegate,
                                  public ZVRouteSummaryTabsDelegate,
                                  public ZVRouteSearcherDelegate,
                                  public ZVFavouriteRenameViewDelegate {
  public:
    static constexpr double kWidth = 320;
    static constexpr double kMinHeightOneRoute = 103;
    static constexpr double kMinHeightRoutes = 146;
    static constexpr double kRiseUpSeconds = 0.1;
    static constexpr double kRemoveSeconds = 0.5;
    static constexpr const char* kStepCellIdentifier = "navi.routedetail";
    static constexpr const char* kStartNameKey = "navmaproutestartname";
    static constexpr const char* kEndNameKey = "navmaprouteendname";
    static constexpr int kTacticDistanceShort = 0, kTacticAvoidHighway = 2, kTacticTimeShort = 4;

    using Params = std::vector<std::pair<std::string, std::string>>;

    ZVDriveInfoViewController();
    ~ZVDriveInfoViewController() override;

    // Route screen.
    ZVRouteDetailInfoDelegate* delegate() const { return delegate_; }
    void setDelegate(ZVRouteDetailInfoDelegate* d) { delegate_ = d; }
    void showRouteSummaryInfo(const ZVRouteSummaries& summaries,
                              const DriveNavigationInfoPtr& route, const Params* params,
                              ui::View* parent, bool animated, bool isFirstShow);
    void showSummaryViewWithRoute(const DriveNavigationInfoPtr& route, const Params* params,
                                  ui::View* parent, bool animated, bool scrollToTop = true,
                                  bool shrink = true);
    void showRouteSummaryViewInParentView(ui::View* parent);
    void removeSummaryViewAnimated(bool animated, std::function<void()> completion = {});
    void removeRouteSummaryView() { removeSummaryViewAnimated(false); }
    bool isShown() const;
    void shrinkToMinHeightAnimated(bool animated);
    void swipUp() override;
    void swipDown() override;
    void switchToRoute(const std::string* routeId) { tabs_.switchToRoute(routeId); }
    void initLoadingViewWithRoutesSummary(const ZVRouteSummaries& s) {
        tabs_.initLoadingViewWithRoutesSummary(s);
    }
    void gotOneOptionRoute(const std::string& id) { tabs_.gotOneOptionRoute(id); }
    void removeLoadingForRoute(const std::string& id) { tabs_.removeLoadingForRoute(id); }
    void showLoadingViewForRoute(const std::string& id) { tabs_.showLoadingViewForRoute(id); }
    static bool hasWayPointsOrDragPoints(const DriveNavigationInfo* route);
    static bool isEmptyStep(const std::string* text);

    const std::shared_ptr<ZVInfoTableViewController>& infoTableViewController() const {
        return infoTableViewController_;
    }
    const DriveNavigationInfoPtr& routeInfo() const { return routeInfo_; }
    void setRouteInfo(const DriveNavigationInfoPtr& route);
    const ZVRouteSummaries& routeSummaryArray() const { return tabs_.routeSummaryArray(); }
    ZVRouteSummaryTabs& summaryTabs() { return tabs_; }
    int clickRouteIndex() const { return tabs_.clickRouteIndex(); }
    void setClickRouteIndex(int i) { tabs_.setClickRouteIndex(i); }
    bool gotAllRoutes() const { return gotAllRoutes_; }
    void setGotAllRoutes(bool v) { gotAllRoutes_ = v; }
    bool isOverviewing() const { return isOverviewing_; }
    bool isOriginCurrentLocation() const { return isOriginCurrentLocation_; }
    void setIsOriginCurrentLocation(bool v) { isOriginCurrentLocation_ = v; }
    const std::optional<std::string>& startName() const { return startName_; }
    const std::optional<std::string>& endName() const { return endName_; }
    const std::vector<std::string>& rawSegmentTexts() const { return rawSegmentTexts_; }
    const std::vector<std::string>& segmentTexts() const { return segmentTexts_; }
    const std::vector<ZVStepIndexPath>& stepIndexPaths() const { return stepIndexPaths_; }
    int selectedRow() const { return selectedRow_; }
    int scrollSelectedRow() const { return scrollSelectedRow_; }
    const std::shared_ptr<ZVFavourite>& favour() const { return favour_; }
    ZVCollectView* favoriteButton() const { return favoriteButton_.get(); }
    ui::Button* shareButton() const { return shareButton_.get(); }
    ui::Button* timeShortButton() const { return timeShortButton_.get(); }
    ui::Button* distanceShortButton() const { return distanceShortButton_.get(); }
    ui::Button* avoidHighWayButton() const { return avoidHighWayButton_.get(); }
    // The searcher of the latest re-planning (none before the first) and the summaries of the
    // routes it planned, the re-planned route first, while the delegate is told of it.
    const std::shared_ptr<ZVRouteSearcher>& searcher() const { return searcher_; }
    const ZVRouteSummaries& replannedSummaries() const { return replannedSummaries_; }
    double dragStartHeight() const { return dragStartHeight_; }
    double tableContentRawHeight() const { return tableContentRawHeight_; }

    // Rows of the step table.
    int rowCount() const { return static_cast<int>(segmentTexts_.size()) + 4; }
    int endRowIndex() const { return rowCount() - 3; }
    int schemeButtonsRowIndex() const { return rowCount() - 2; }
    int dummyRowIndex() const { return rowCount() - 1; }
    std::string originName() const { return startName_.value_or(""); }
    std::string destName() const { return endName_.value_or(""); }

    // Actions.
    void startNav() override;
    void overViewButtonClicked() override;
    void chargeInfoButtonClicked() override;
    void routeClickedWithIndex(int index) override;
    void favoriteClicked();
    void selectFavoriteBtn(bool favoured, bool animated);
    void shareButtonClicked();
    void changeSchemeButtonClicked(ui::Button& sender);
    void changeSchemeToNavType(int tactic);
    // The naming pop-up the star opened, while it is up.
    const std::shared_ptr<ZVFavouriteRenameView>& renameView() const { return renameView_; }
    void completeRenameFavourite(const std::shared_ptr<ZVFavourite>& favourite) override;
    void cancelRenameFavourite(const std::shared_ptr<ZVFavourite>& favourite) override;
    void inputTextShouldClear() override;
    void inputTextShouldChangeCharacters() override;
    bool renameEdited() const { return renameEdited_; }

    // Selection of the step rows.
    void selectCellAtRow(int row);
    void cancelSelection();
    bool selectCellAtOffset(double offset);
    void didStopScrollWithOffset(double offset, bool isScrollStop = false);
    void fireCallback();
    void refreshScrollSelection() { fireCallback(); }
    std::vector<ZVStepIndexPath> indexPathsForStepIndex(int index,
                                                        const DriveNavigationInfo* route) const;
    void repairScrollContentSize();
    void scrollToCellIndex(int row, bool heightAnimate, bool scrollAnimated);
    void scrollToCellIndex(int row, bool animated) { scrollToCellIndex(row, animated, true); }

    // Table.
    int numberOfRows(ui::TableView&, int) override { return rowCount(); }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, const ui::IndexPath&) override;
    std::optional<double> heightForRow(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRow(ui::TableView&, const ui::IndexPath&) override;
    void scrollViewDidScroll(ui::ScrollView&) override;
    void scrollViewWillBeginDragging(ui::ScrollView&) override;
    void scrollViewDidEndDragging(ui::ScrollView&, bool decelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView&) override;
    void scrollViewDidEndScrollingAnimation(ui::ScrollView&) override;

    // Header and panel.
    std::shared_ptr<ui::View> headerViewForInfoTable() override;
    void expandableViewWillStartDraging(ZVExpandableView&, double h) override;
    void expandableViewDidChangeToHeight(ZVExpandableView&, double h) override;
    void expandableViewWillAnimateToHeight(ZVExpandableView&, double) override {}
    void expandableViewEndedDrag(ZVExpandableView&, double h) override;

    // Re-planning.
    void successWithRouteSearcher(ZVRouteSearcher&, const DriveNavigationInfoPtr& route,
                                  const DriveNavigationTrafficSegments& traffic,
                                  const ZVRouteSummaries&) override;
    void failWithRouteSearcher(ZVRouteSearcher&) override;

  private:
    std::shared_ptr<ZVDriveInfoViewController> self();
    void setSegmentTextsFromRouteInfo(const DriveNavigationInfo* route);
    void reportEmptyStep(const char* where) const;
    std::shared_ptr<ui::TableViewCell> stepCell(ui::TableView& table, int row);
    std::shared_ptr<ui::TableViewCell> buttonsCell();
    void buildTacticButtons();
    std::optional<int> rowAtOffset(double offset) const;
    bool isStepRow(int row) const;
    bool isReportedRow(int row) const;
    double rowTop(int row);
    ui::View* containerSuperview() const;
    void notifyOperation();
    void sendEventLog(int code);
    void cleanUp();

    ZVRouteDetailInfoDelegate* delegate_ = nullptr;
    ZVRouteSummaryTabs tabs_;
    DriveNavigationInfoPtr routeInfo_;
    std::shared_ptr<ZVInfoTableViewController> infoTableViewController_;
    std::optional<std::string> startName_, endName_;
    std::vector<std::string> rawSegmentTexts_, segmentTexts_;
    std::vector<ZVStepIndexPath> stepIndexPaths_;
    int selectedRow_ = 0;
    int scrollSelectedRow_ = 0;
    bool isOverviewing_ = false;
    bool isOriginCurrentLocation_ = false;
    std::atomic<bool> gotAllRoutes_{false};
    bool renameEdited_ = false;
    std::shared_ptr<ZVFavourite> favour_;
    std::shared_ptr<ZVFavouriteRenameView> renameView_;
    std::shared_ptr<ZVCollectView> favoriteButton_;
    std::shared_ptr<ui::Button> shareButton_;
    std::shared_ptr<ui::Button> timeShortButton_, distanceShortButton_, avoidHighWayButton_;
    std::shared_ptr<ZVRouteSearcher> searcher_;
    ZVRouteSummaries replannedSummaries_;
    double dragStartHeight_ = 0;
    double tableContentRawHeight_ = 0;
    double contentOffsetY_ = 0;
    uint64_t removal_ = 0;  // which removal a finishing animation belongs to
};
