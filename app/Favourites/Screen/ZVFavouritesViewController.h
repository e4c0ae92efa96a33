#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Favourites/Screen/ZVFavouriteRows.h"
#include "app/Favourites/ZVFavouriteCategorySelector.h"
#include "app/Favourites/ZVFavouriteRenameView.h"
#include "app/Favourites/ZVFavouriteTableViewCell.h"
#include "app/Favourites/ZVFavouritesSync.h"
#include "app/Kit/ZVAlertView.h"
#include "app/Kit/ZVBaseViewController.h"
#include "app/Kit/ZVSwitchButton.h"
#include "app/Kit/ZVTabBar.h"
#include "app/Route/ZVRouteSearcher.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/TableView.h"

class ZVHistoryPlace;
class ZVPoi;
struct ZVFavourite;

// Adopted by the map search screen: shows a saved place there, centred and selected.
class ZVFavouriteMapShowing {
  public:
    virtual ~ZVFavouriteMapShowing() = default;
    virtual void setMapSearchType(int type) = 0;
    virtual void showFavourite(const std::shared_ptr<ZVFavourite>& favourite, bool selected) = 0;
};

// Adopted by the route screen: shows a saved route and asks for its traffic.
class ZVFavouriteRouteShowing {
  public:
    virtual ~ZVFavouriteRouteShowing() = default;
    virtual void setWillShowFavoriteRoute(const std::shared_ptr<ZVFavourite>& favourite) = 0;
    virtual void setIsFavRoute(bool on) = 0;
    virtual void queryTrafficFromFavStart(const CoordPtr& start, const CoordPtr& end,
                                          const std::string& routeId, bool isSavedInServer,
                                          const std::optional<std::string>& cloudId,
                                          int tactic) = 0;
};

// The favourites screen ("Zuvo://favourites"): the saved places with home and company on top,
// the saved routes, and behind the switch in the bar the search history. From here the user
// edits, renames and deletes favourites, shows one on the map and plans a route to a saved
// place or a history entry, and synchronises the favourites with the user centre.
class ZVFavouritesViewController : public ZVBaseViewController,
                                   public ZVFavouritesSyncHost,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate,
                                   public ZVTabBarDelegate,
                                   public ZVAlertViewDelegate,
                                   public ZVSwitchButtonDelegate,
                                   public ZVFavouriteCategorySelectorDelegate,
                                   public ZVFavouriteTableViewCellDelegate,
                                   public ZVFavouriteRenameViewDelegate,
                                   public ZVRouteSearcherDelegate {
  public:
    static constexpr double kRowHeight = 59;
    static constexpr double kSelectorHeight = 41;
    static constexpr double kTabBarHeight = 46;
    static constexpr int kClearHistoryAlertTag = 98002;
    static constexpr int kEmptyTitleTag = 98011;
    static constexpr int kEmptyDetailTag = 98012;
    static constexpr int kSyncBadgeTag = 98005;
    static constexpr double kFixMaxAgeSeconds = 3600;
    static constexpr double kToastSeconds = 3;
    static constexpr double kRouteErrorToastSeconds = 5;
    // The release line whose empty lists explain themselves; other builds show an empty list.
    static constexpr uint32_t kEmptyStateFirstVersion = 21000;
    static constexpr uint32_t kEmptyStateLastVersion = 219999;
    static bool showsEmptyState(uint32_t versionCode) {
        return versionCode >= kEmptyStateFirstVersion && versionCode <= kEmptyStateLastVersion;
    }

    static constexpr const char* kLocateFailedText = "无法定位你的当前位置，请稍后重试。";
    static constexpr const char* kNoMapText = "地图未初始化";
    static constexpr const char* kNoPositionText = "选中的记录没有位置信息";
    static constexpr const char* kLoadingText = "正在查询，请稍候";
    static constexpr const char* kHistoryClearedText = "历史记录已清空";

    ZVFavouritesViewController(const std::string& url, const ui::URLQuery& query);
    ~ZVFavouritesViewController() override;

    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void navigationBack() override;

    // ---- lists ----
    int favorType() const { return favorType_; }
    // Read as they are shown: the ids of all rows, the records of the rows on show.
    const ZVFavouriteRows& favorPois() const { return favorPois_; }
    const ZVFavouriteRows& favorLines() const { return favorLines_; }
    const std::vector<std::shared_ptr<ZVHistoryPlace>>& historyPois() const { return historyPois_; }
    // A deleted home or company, held by the synchronisation until the next upload.
    const std::shared_ptr<ZVFavourite>& favorHome() { return sync().favorHome(); }
    const std::shared_ptr<ZVFavourite>& favorWork() { return sync().favorWork(); }
    bool loginInitiative() { return sync().loginInitiative(); }
    int selectedRow() const { return selectedRow_; }
    void showFavouritesAndPrompted(bool prompted);
    void showHistories();
    void setEdit(bool editing);
    bool emptyStateShown() const;

    // ---- synchronisation: the sync button, the update check, the pop-up and the badge ----
    ZVFavouritesSync& sync();
    void synchronize();
    void checkUpdateAvailable();
    void cancelUpdateCheck();
    void closeSyncPopView();
    void showUpdatePrompt();
    void addSyncBadge();
    void removeSyncBadge();
    ui::View* syncBadge() const;
    // While the progress dialog is up the favourites rows do not react.
    bool syncInProgress() const;

    // ---- what the synchronisation asks of the screen ----
    ui::View* syncHostView() override { return view().get(); }
    void syncShowBadge(bool shown) override;
    void syncRefreshFavourites() override;
    void syncLeaveEditMode() override { setEdit(false); }

    // ---- views ----
    ZVSwitchButton& switchButton() { return *switchButton_; }
    ZVFavouriteCategorySelector& favouriteSelector() { return *favouriteSelector_; }
    ui::TableView& favouriteTableView() { return *favouriteTableView_; }
    ui::TableView& historyTableView() { return *historyTableView_; }
    ZVTabBar& favouriteTabBar() { return *favouriteTabBar_; }
    ZVTabBar& historyTabBar() { return *histroyTabBar_; }

    // ---- routes and map views ----
    void searchRouteToPoi(const std::shared_ptr<ZVPoi>& poi);
    void searchRouteToFavourite(const std::shared_ptr<ZVFavourite>& favourite);
    void showFavouriteOnMap(const std::shared_ptr<ZVFavourite>& favourite);
    const std::shared_ptr<ZVRouteSearcher>& searcher() const { return searcher_; }

    // ---- table data source and delegate ----
    int numberOfRows(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table,
                                                  const ui::IndexPath& p) override;
    bool canEditRow(ui::TableView& table, const ui::IndexPath& p) override;
    void commitEditingStyle(ui::TableView& table, ui::EditingStyle style,
                            const ui::IndexPath& p) override;
    std::optional<double> heightForRow(ui::TableView&, const ui::IndexPath&) override {
        return kRowHeight;
    }
    void didSelectRow(ui::TableView& table, const ui::IndexPath& p) override;
    void didDeselectRow(ui::TableView& table, const ui::IndexPath& p) override;
    ui::EditingStyle editingStyleForRow(ui::TableView& table, const ui::IndexPath& p) override;
    std::optional<std::string> titleForDeleteConfirmationButton(ui::TableView&,
                                                                const ui::IndexPath&) override {
        return std::string("删除");
    }
    double heightForFooter(ui::TableView& table, int section) override;
    std::shared_ptr<ui::View> viewForFooter(ui::TableView& table, int section) override;
    void scrollViewWillBeginDragging(ui::ScrollView&) override { closeSyncPopView(); }

    // ---- the controls' delegates ----
    void tabBarButtonTouched(ZVTabBar& bar, ui::Button& button, int type) override;
    void alertViewClickedButtonAtIndex(ZVAlertView& alert, int index) override;
    void switchButtonSwitchOn(ZVSwitchButton& button, bool on) override;
    void favouriteCategorySelectorAddressButtonTouched(ZVFavouriteCategorySelector&,
                                                       ui::Button&) override;
    void favouriteCategorySelectorLineButtonTouched(ZVFavouriteCategorySelector&,
                                                    ui::Button&) override;
    void favouriteTableViewCellNavigation(ZVFavouriteTableViewCell& cell,
                                          const std::shared_ptr<ZVFavourite>& f) override;
    void completeRenameFavourite(const std::shared_ptr<ZVFavourite>& f) override;
    void successWithRouteSearcher(ZVRouteSearcher& searcher, const DriveNavigationInfoPtr& route,
                                  const DriveNavigationTrafficSegments& traffic,
                                  const ZVRouteSummaries& summaries) override;
    void failWithRouteSearcher(ZVRouteSearcher& searcher) override;

  private:
    template <typename T>
    std::weak_ptr<T> me() {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }
    void buildViews();
    void loadLists();
    void reloadChosenList();
    void updateEmptyState();
    void updateEditButton();
    void toggleEdit();
    void changeCategory(int type);
    void openRename(const std::shared_ptr<ZVFavourite>& f, const char* caption, int event);
    void deleteFavouriteRow(int row);
    void afterCloudChange(const ZVFavourite& f);
    void selectHistoryRow(int row);
    void clearHistory();
    std::shared_ptr<ui::TableViewCell> favouriteCell(ui::TableView& table, int row);
    std::shared_ptr<ui::TableViewCell> historyCell(ui::TableView& table, int row);
    void showAddressFavoriteOnMap(const std::shared_ptr<ZVFavourite>& favourite);
    void showNavigationFavouriteOnMap(const std::shared_ptr<ZVFavourite>& favourite);
    bool routeChecksPass(const CoordPtr& target);
    void startRouteSearch(const CoordPtr& target);
    std::string endNameOfSelection() const;
    std::shared_ptr<ns::Archivable> endPlaceOfSelection() const;
    void observeAccount();
    // Home and company as the rows show them, read again only once the store changed: a query
    // for them looks through every row of the table.
    struct MyPlaces {
        bool homeSet = false, companySet = false;
        std::shared_ptr<ZVFavourite> home, company;
        uint64_t generation = 0;
        std::string table;
    };
    const MyPlaces& myPlaces();

    std::shared_ptr<ZVSwitchButton> switchButton_;
    std::shared_ptr<ZVFavouriteCategorySelector> favouriteSelector_;
    std::shared_ptr<ui::TableView> favouriteTableView_, historyTableView_;
    std::shared_ptr<ZVTabBar> favouriteTabBar_, histroyTabBar_;
    std::shared_ptr<ui::View> historyNavigationBackgroundView_;
    std::shared_ptr<ui::Label> emptyTitle_, emptyDetail_;
    std::shared_ptr<ui::ImageView> updateImageView_;

    int favorType_ = 0;
    ZVFavouriteRows favorPois_{ZVFavouriteRows::List::kPlaces};
    ZVFavouriteRows favorLines_{ZVFavouriteRows::List::kLines};
    std::vector<std::shared_ptr<ZVHistoryPlace>> historyPois_;
    int selectedRow_ = -1;
    MyPlaces myPlaces_;
    std::shared_ptr<ZVFavouritesSync> sync_;

    std::shared_ptr<ZVRouteSearcher> searcher_;
    std::shared_ptr<ZVPoi> endPoi_;
    std::vector<uint64_t> observers_;
};
