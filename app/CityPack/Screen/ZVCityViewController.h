#pragma once

#include <memory>
#include <vector>

#include "app/CityPack/NVMCityPack.h"
#include "app/CityPack/NVMCityPackQuery.h"
#include "app/CityPack/Screen/ZVCityPackCells.h"
#include "app/Kit/ZVAlertView.h"
#include "app/Kit/ZVBaseViewController.h"
#include "app/Kit/ZVSwitchButton.h"
#include "app/Kit/ZVTabBar.h"
#include "platform/ui/TableView.h"

class RevertCityPackTask;

// The offline city pack screen ("Zuvo://city/(initWithUpdateAvailable:)"), with two faces
// chosen by the switch in the navigation bar: the city list (a current-city row over a
// province column and a city column) and the download manager (the queued and downloaded
// packs, with an edit mode for deleting). Main thread only.
class ZVCityViewController : public ZVBaseViewController,
                             public ui::TableViewDataSource,
                             public ui::TableViewDelegate,
                             public ZVSwitchButtonDelegate,
                             public ZVTabBarDelegate,
                             public ZVCityOperDelegate,
                             public ZVCityDownloadTableViewCellDelegate,
                             public ZVProvincePackDownloadDelegate,
                             public NVMUpgradableCityPackQueryDelegate,
                             public ZVAlertViewDelegate {
  public:
    // How long "列表已刷新" stays after a new catalogue was stored.
    static constexpr double kRefreshedToastSeconds = 3.0;
    static constexpr int kProvinceTableTag = 90001;
    static constexpr int kCityTableTag = 90002;
    static constexpr int kDownloadTableTag = 90003;
    static constexpr int kTabBarTag = 90004;
    static constexpr int kCurrentCityTag = 90010;
    static constexpr int kEmptyViewTag = 100;
    static constexpr int kDownloadWiFiAlertTag = 90006;
    static constexpr int kContinueWiFiAlertTag = 90007;
    static constexpr int kDeleteAlertTag = 90009;

    explicit ZVCityViewController(bool updateAvailable);  // initWithUpdateAvailable:
    ~ZVCityViewController() override;
    bool updateAvailable() const { return updateAvailable_; }

    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void navigationBack() override;

    // The views, made on first use.
    ui::TableView& provinceTableView();
    ui::TableView& cityTableView();
    ui::TableView& downloadTableView();
    ZVTabBar& tabbar();
    ZVCurrentCityCell& currentCityCell();
    ui::View& emptyView();
    ZVSwitchButton& switchButton() { return *switchButton_; }
    bool downloadManagerShowing() const { return !switchButton_->isOn(); }

    const std::vector<NVMCityPackPtr>& downloadCities() const { return downloadCities_; }
    const NVMCityPackPtr& cityPack() const { return cityPack_; }
    const std::shared_ptr<ZVAlertView>& alert() const { return alert_; }
    void updateDownloadCities();
    void reloadDownloadTableView();
    void showCityListViewElements();
    void showDownloadViewElements();
    void setEdit(bool editing);

    void changeToCity(const NVMCityPackPtr& pack);
    void changeToProvince(const NVMProvincePackPtr& province);
    void downloadCityPack(const NVMCityPackPtr& pack);
    void pauseDownloadCityPack(const NVMCityPackPtr& pack);
    void continueDownloadCityPack(const NVMCityPackPtr& pack);
    void updateCityPack(const NVMCityPackPtr& pack);
    void checkCityPacksUpdateAvailable(const std::vector<NVMCityPackPtr>& packs);
    void cancelUpdateAvailableRequest();
    void didReceiveCityPackNotification(const std::string& name, const NVMCityPack& pack);
    void didUpdatePoistionNotification();
    // The revert task's finishing message; the task's owner lets it go.
    void didFinishRevertCityPack(RevertCityPackTask& task);
    void cityDownloadTableViewCellUpgradeAvailable(ZVCityDownloadTableViewCell& cell,
                                                   bool upgradeAvailable,
                                                   const NVMCityPackPtr& pack);

    // Tables.
    int numberOfRows(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table,
                                                  const ui::IndexPath& path) override;
    bool canEditRow(ui::TableView& table, const ui::IndexPath& path) override;
    void commitEditingStyle(ui::TableView& table, ui::EditingStyle style,
                            const ui::IndexPath& path) override;
    std::optional<double> heightForRow(ui::TableView&, const ui::IndexPath&) override {
        return kZVCityRowHeight;
    }
    void didSelectRow(ui::TableView& table, const ui::IndexPath& path) override;
    ui::EditingStyle editingStyleForRow(ui::TableView& table, const ui::IndexPath& path) override;
    std::optional<std::string> titleForDeleteConfirmationButton(ui::TableView&,
                                                                const ui::IndexPath&) override {
        return std::string("删除");
    }

    // The controls, rows and queries that report here.
    void switchButtonSwitchOn(ZVSwitchButton& button, bool on) override;
    void tabBarButtonTouched(ZVTabBar& bar, ui::Button& button, int type) override;
    void download(const NVMCityPackPtr& pack) override;
    void select(const NVMCityPackPtr& pack) override;
    void actionForContinueDownloadCityPack(const NVMCityPackPtr& pack) override;
    void actionForPauseDownloadCityPack(const NVMCityPackPtr& pack) override;
    void actionForUpdateCityPack(const NVMCityPackPtr& pack) override;
    void actionForFinishDownloadCityPack(const NVMCityPackPtr& pack) override;
    void startDownloadProvince(const NVMProvincePackPtr& province) override;
    void upgradableCityPackQuery(NVMUpgradableCityPackQuery& query, bool upgradeAvailable,
                                 const std::vector<NVMCityPackPtr>& packs) override;
    void alertViewClickedButtonAtIndex(ZVAlertView& alert, int index) override;

  private:
    template <class T>
    std::shared_ptr<T> self();
    std::shared_ptr<ui::TableView> makeTable(int tag, const ui::Rect& frame);
    ui::TableView* table(int tag);
    void loadCatalogue();
    void showAlert(int tag, const std::string& title, const std::string& message,
                   const std::string& cancel, const std::string& other);
    void centreSearchMap(double x, double y, int level);
    void deleteCityPack();
    void stopObserving();

    bool updateAvailable_;
    std::vector<NVMProvincePackPtr> provinces_;
    bool provincesLoaded_ = false;
    std::vector<NVMCityPackPtr> hotCities_;
    bool hotCitiesLoaded_ = false;
    std::vector<NVMCityPackPtr> downloadCities_;
    bool checkedUpgrade_ = false;
    std::shared_ptr<NVMUpgradableCityPackQuery> checkUpgradQuery_;
    std::shared_ptr<ZVSwitchButton> switchButton_;
    std::shared_ptr<ZVTabBar> tabbar_;
    NVMCityPackPtr cityPack_;
    std::weak_ptr<ZVCityDownloadTableViewCell> downloadCell_;
    std::shared_ptr<ZVAlertView> alert_;
    std::vector<uint64_t> observers_;
};
