#include "app/CityPack/Screen/ZVCityViewController.h"

#include <algorithm>

#include "app/CityPack/NVMCityPackService.h"
#include "app/CityPack/RevertCityPackTask.h"
#include "app/CityPack/ZVCityCenter.h"
#include "app/Kit/ZVStyleSheet.h"
#include "app/Kit/ZVToastView.h"
#include "app/Kit/ZVUsageLog.h"
#include "app/Shell/ZuvoAppDelegate.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "platform/gfx/Image.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Notification.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Navigator.h"

namespace {

constexpr const char* kProvinceCellId = "city.province";
constexpr const char* kCityCellId = "city.city";
constexpr const char* kProvinceCityCellId = "city.province.city";
constexpr const char* kDownloadCellId = "city.download";
constexpr const char* kWiFiTitle = "WIFI无连接";
constexpr const char* kWiFiMessage = "当前使用的不是WIFI网络，继续下载可能导致网络费用的增加。";
constexpr const char* kEmptyText =
    "下载城市离线地图包，浏览地图无需连接网络，可为你节省90%以上的流量。";
// The maker's page for downloading packs on a computer.
constexpr const char* kHintText =
    "你还可以PC访问map.zuvo.cn/citypack，打包下载，通过iTunes添加到手机。";

void logEvent(int event) {
    ZVUsageLog::sendEvenLogWithParam(event);
}

bool onWiFi() {
    return net::Reachability::internet().status() == net::kReachableViaWiFi;
}

NVMCityPackService& service() {
    return NVMCityPackService::sharedInstance();
}

NVMCityPackPtr userCityPack() {
    auto app = ZuvoAppDelegate::shared();
    return app ? app->currentCityPack() : nullptr;
}

ui::Color grey(int level) {
    const double v = level / 255.0;
    return {v, v, v, 1};
}

}  // namespace

ZVCityViewController::ZVCityViewController(bool updateAvailable)
    : updateAvailable_(updateAvailable) {
    loadCatalogue();
    switchButton_ = std::make_shared<ZVSwitchButton>(ui::Rect{81, 8, 159, 28});
    switchButton_->setOnName("城市列表");
    switchButton_->setOffName("下载管理");
}

ZVCityViewController::~ZVCityViewController() {
    stopObserving();
    cancelUpdateAvailableRequest();
    if (cityPack_) cityPack_->setDelegate({});
    for (const auto& p : service().downloadingCityPacks()) p->setDelegate({});
    for (const auto& p : service().downloadedCityPacks()) p->setDelegate({});
    switchButton_->removeFromSuperview();
}

template <class T>
std::shared_ptr<T> ZVCityViewController::self() {
    return std::dynamic_pointer_cast<ZVCityViewController>(shared_from_this());
}

void ZVCityViewController::loadCatalogue() {
    if (!provincesLoaded_) {
        provinces_ = service().provinces();
        provincesLoaded_ = true;
    }
    if (!hotCitiesLoaded_) {
        hotCities_ = service().hotCities();
        hotCitiesLoaded_ = true;
    }
}

void ZVCityViewController::stopObserving() {
    for (auto token : observers_) ns::NotificationCenter::defaultCenter().remove(token);
    observers_.clear();
}

void ZVCityViewController::viewDidLoad() {
    ZVBaseViewController::viewDidLoad();
    setCaption("离线地图");
    view()->setBackgroundColor(ui::Color::white(1));
    switchButton_->setDelegate(self<ZVSwitchButtonDelegate>());
    std::weak_ptr<ZVCityViewController> weak = self<ZVCityViewController>();
    auto& center = ns::NotificationCenter::defaultCenter();
    for (const char* name :
         {kNVMCityPackFinishDownloadingNotification, kNVMCityPackImportedNotification}) {
        const std::string n = name;
        observers_.push_back(center.addObserver(n, nullptr, [weak, n](const ns::Notification& e) {
            auto screen = weak.lock();
            if (screen && e.object)
                screen->didReceiveCityPackNotification(n,
                                                       *static_cast<const NVMCityPack*>(e.object));
        }));
    }
    observers_.push_back(
        center.addObserver(kNotifyPositionUpdate, nullptr, [weak](const ns::Notification&) {
            if (auto screen = weak.lock()) screen->didUpdatePoistionNotification();
        }));
}

void ZVCityViewController::viewDidUnload() {
    stopObserving();
    ZVBaseViewController::viewDidUnload();
}

void ZVCityViewController::viewWillAppear(bool animated) {
    ZVBaseViewController::viewWillAppear(animated);
    if (auto* nav = navigationController()) nav->navigationBar().addSubview(switchButton_);
    if (auto app = ZuvoAppDelegate::shared(); app && app->refreshCities()) {
        app->setRefreshCities(false);
        ZVToastView::showToast("列表已刷新", kRefreshedToastSeconds, {0, 0});
    }
    if (updateAvailable_ && switchButton_->isOn()) {
        switchButton_->setOffAnimate(false);  // tells switchButtonSwitchOn
    } else if (switchButton_->isOn()) {
        showCityListViewElements();
    } else {
        showDownloadViewElements();
    }
    if (!checkedUpgrade_) {
        checkedUpgrade_ = true;
        checkCityPacksUpdateAvailable(service().downloadedCityPacks());
    }
}

// The navigation bar is shared by the stack: the switch leaves it with the screen.
void ZVCityViewController::viewWillDisappear(bool animated) {
    switchButton_->removeFromSuperview();
    ZVBaseViewController::viewWillDisappear(animated);
}

void ZVCityViewController::navigationBack() {
    if (auto* nav = navigationController()) nav->popViewController(true);
    logEvent(2201);
}

// ---- views ----

ui::TableView* ZVCityViewController::table(int tag) {
    return dynamic_cast<ui::TableView*>(view()->viewWithTag(tag));
}

std::shared_ptr<ui::TableView> ZVCityViewController::makeTable(int tag, const ui::Rect& frame) {
    auto t = std::make_shared<ui::TableView>(frame);
    t->setTag(tag);
    t->separatorColor = ui::Color::clear();
    t->rowHeight = kZVCityRowHeight;
    t->setAutoresizingMask(ui::autoresizing::kFlexibleWidth | ui::autoresizing::kFlexibleHeight);
    t->setBackgroundColor(ui::Color::clear());
    t->setDataSource(self<ui::TableViewDataSource>());
    t->setDelegate(self<ui::TableViewDelegate>());
    auto footer = std::make_shared<ui::View>(ui::Rect{0, 0, frame.width, kZVCityRowHeight});
    footer->setBackgroundColor(ui::Color::clear());
    t->setTableFooterView(footer);
    view()->addSubview(t);
    return t;
}

ui::TableView& ZVCityViewController::provinceTableView() {
    if (auto* t = table(kProvinceTableTag)) return *t;
    const auto b = view()->bounds();
    auto t = makeTable(kProvinceTableTag, {0, 59, 97, b.height - 59});
    t->setBackgroundColor(ZVStyleSheet().faceTinColor());
    return *t;
}

ui::TableView& ZVCityViewController::cityTableView() {
    if (auto* t = table(kCityTableTag)) return *t;
    const auto b = view()->bounds();
    return *makeTable(kCityTableTag, {97, 59, 223, b.height - 59});
}

ui::TableView& ZVCityViewController::downloadTableView() {
    if (auto* t = table(kDownloadTableTag)) return *t;
    const auto b = view()->bounds();
    return *makeTable(kDownloadTableTag, {0, 0, b.width, b.height - 46});
}

ZVTabBar& ZVCityViewController::tabbar() {
    if (tabbar_) return *tabbar_;
    const auto b = view()->bounds();
    tabbar_ = std::make_shared<ZVTabBar>(ui::Rect{0, b.height - 46, 320, 46});
    tabbar_->setTag(kTabBarTag);
    tabbar_->setAutoresizingMask(ui::autoresizing::kFlexibleTopMargin |
                                 ui::autoresizing::kFlexibleWidth);
    tabbar_->setBackgroundImage(gfx::Image::named("tabbar.png"));
    tabbar_->setRightImage(gfx::Image::named("edit.png"));
    tabbar_->setDelegate(self<ZVTabBarDelegate>());
    view()->addSubview(tabbar_);
    return *tabbar_;
}

ZVCurrentCityCell& ZVCityViewController::currentCityCell() {
    if (auto* c = dynamic_cast<ZVCurrentCityCell*>(view()->viewWithTag(kCurrentCityTag))) return *c;
    auto c = std::make_shared<ZVCurrentCityCell>(ui::Rect{0, 0, view()->bounds().width, 59});
    c->setTag(kCurrentCityTag);
    c->setImage(gfx::Image::named("current_city.png"));
    c->setDelegate(self<ZVCityOperDelegate>());
    view()->addSubview(c);
    return *c;
}

ui::View& ZVCityViewController::emptyView() {
    if (auto* v = view()->viewWithTag(kEmptyViewTag)) return *v;
    const auto b = view()->bounds();
    auto empty = std::make_shared<ui::View>(b);
    empty->setTag(kEmptyViewTag);
    empty->setAutoresizingMask(ui::autoresizing::kFlexibleWidth |
                               ui::autoresizing::kFlexibleHeight);
    empty->setBackgroundColor(grey(242));
    empty->setOpaque(true);
    auto text = [](const std::string& s) {
        auto l = std::make_shared<ui::Label>();
        l->setFont(gfx::Font::system(15));
        l->setTextColor(ui::Color::hex(0x555555));
        l->setBackgroundColor(ui::Color::clear());
        l->setShadowColor(ui::Color::white(1));
        l->setShadowOffset({0, 1});
        l->setText(s);
        return l;
    };
    auto upper = text(kEmptyText);
    upper->setNumberOfLines(4);
    const double h = upper->font().measure(kEmptyText, {280, 0}).height;
    upper->setFrame({20, 43 - h / 2, 280, h});
    empty->addSubview(upper);
    auto panel = std::make_shared<ui::View>(ui::Rect{0, 86, 320, b.height - 86});
    panel->setBackgroundColor(grey(224));
    auto line = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 1});
    line->setBackgroundColor(grey(197));
    panel->addSubview(line);
    auto picture = std::make_shared<ui::ImageView>(gfx::Image::named("import_pack_hint"));
    const auto p = picture->image() ? picture->image()->size() : ns::Size{};
    const double top = double(int((panel->bounds().height - (p.height + 20 + 38)) / 2 + 0.5));
    picture->setFrame({double(int((320 - p.width) / 2 + 0.5)), top, p.width, p.height});
    panel->addSubview(picture);
    auto hint = text(kHintText);
    hint->setNumberOfLines(10);
    hint->setFrame({30, top + p.height + 20, 290, 38});
    panel->addSubview(hint);
    empty->addSubview(panel);
    view()->addSubview(empty);
    return *empty;
}

// ---- faces ----

void ZVCityViewController::showCityListViewElements() {
    loadCatalogue();
    currentCityCell().setCityPack(userCityPack());
    provinceTableView().setHidden(false);
    cityTableView().setHidden(false);
    currentCityCell().setHidden(false);
    downloadTableView().setHidden(true);
    tabbar().setHidden(true);
    view()->setBackgroundColor(ui::Color::white(1));
    provinceTableView().reloadData();
    if (!provinces_.empty()) provinceTableView().selectRow({0, 0}, true, ui::ScrollPosition::kNone);
    cityTableView().reloadData();
}

void ZVCityViewController::showDownloadViewElements() {
    provinceTableView().setHidden(true);
    cityTableView().setHidden(true);
    currentCityCell().setHidden(true);
    downloadTableView().setHidden(false);
    tabbar().setHidden(false);
    reloadDownloadTableView();
}

// Queued packs first, then the downloaded ones whose newer version is not already queued.
void ZVCityViewController::updateDownloadCities() {
    downloadCities_ = service().downloadingCityPacksOrdered(true);
    for (const auto& p : service().downloadedCityPacksOrdered(true))
        if (!p->isUpdating()) downloadCities_.push_back(p);
}

void ZVCityViewController::reloadDownloadTableView() {
    updateDownloadCities();
    if (downloadCities_.empty()) {
        // Emptied before it hides: a hidden table is still asked for its rows, when its
        // editing ends, and must not answer with rows that have gone.
        downloadTableView().reloadData();
        emptyView().setHidden(false);
        view()->bringSubviewToFront(&emptyView());
        tabbar().setHidden(false);
        view()->bringSubviewToFront(&tabbar());
        downloadTableView().setHidden(true);
        return;
    }
    if (auto* empty = view()->viewWithTag(kEmptyViewTag)) empty->setHidden(true);
    downloadTableView().setHidden(false);
    downloadTableView().reloadData();
}

void ZVCityViewController::switchButtonSwitchOn(ZVSwitchButton&, bool on) {
    if (on) {
        if (auto* empty = view()->viewWithTag(kEmptyViewTag)) empty->setHidden(true);
        if (!provinces_.empty() && !hotCities_.empty()) {
            setEdit(false);
            showCityListViewElements();
        }
        logEvent(2202);
        return;
    }
    showDownloadViewElements();
    tabbar().rightButton().setEnabled(!downloadCities_.empty());
    logEvent(2203);
}

void ZVCityViewController::setEdit(bool editing) {
    downloadTableView().setEditing(editing, true);
    tabbar().setRightImage(gfx::Image::named(editing ? "done.png" : "edit.png"));
    ns::NotificationCenter::defaultCenter().post(editing ? kZVCityPackEditStartNotification
                                                         : kZVCityPackEditEndNotification);
}

void ZVCityViewController::tabBarButtonTouched(ZVTabBar&, ui::Button&, int) {
    setEdit(!downloadTableView().isEditing());
}

// ---- tables ----

int ZVCityViewController::numberOfRows(ui::TableView& t, int) {
    switch (t.tag()) {
        case kProvinceTableTag:
            return int(provinces_.size()) + 1;
        case kCityTableTag: {
            const auto selected = provinceTableView().indexPathForSelectedRow();
            if (!selected || selected->row == 0 || selected->row > int(provinces_.size()))
                return int(hotCities_.size());
            return int(provinces_[selected->row - 1]->cities.size()) + 1;
        }
        case kDownloadTableTag:
            return int(downloadCities_.size());
        default:
            return 0;
    }
}

std::shared_ptr<ui::TableViewCell> ZVCityViewController::cellForRow(ui::TableView& t,
                                                                    const ui::IndexPath& path) {
    auto reuse = [&t]<class C>(const char* id) {
        auto c = std::dynamic_pointer_cast<C>(t.dequeueReusableCell(id));
        return c ? c : std::make_shared<C>(id);
    };
    const int r = path.row;
    if (t.tag() == kProvinceTableTag) {
        auto cell = reuse.template operator()<ZVProvinceTableViewCell>(kProvinceCellId);
        cell->setName(r == 0 ? "热门" : provinces_[r - 1]->name);
        return cell;
    }
    if (t.tag() == kCityTableTag) {
        const auto selected = provinceTableView().indexPathForSelectedRow();
        NVMCityPackPtr pack;
        if (!selected || selected->row == 0 || selected->row > int(provinces_.size())) {
            pack = hotCities_[r];
        } else if (r == 0) {
            auto cell = reuse.template operator()<ZVProvincePackTableViewCell>(kProvinceCityCellId);
            cell->setDelegate(self<ZVProvincePackDownloadDelegate>());
            cell->setProvincePack(provinces_[selected->row - 1]);
            cell->updateStatus();
            return cell;
        } else {
            pack = provinces_[selected->row - 1]->cities[r - 1];
        }
        auto cell = reuse.template operator()<ZVCityTableViewCell>(kCityCellId);
        cell->setDelegate(self<ZVCityOperDelegate>());
        cell->setCityPack(pack);
        return cell;
    }
    auto cell = reuse.template operator()<ZVCityDownloadTableViewCell>(kDownloadCellId);
    const auto& pack = downloadCities_[r];
    cell->setDelegate(self<ZVCityDownloadTableViewCellDelegate>());
    cell->setCityPack(pack);
    pack->setDelegate(cell);
    cell->fillData();
    if (pack->status() == kNVMCityPackStatusDownloading)
        cell->startProgressGradualChange();
    else
        cell->stopProgressGradualChange();
    cell->setNeedsDisplay();
    cell->setNeedsLayout();
    return cell;
}

bool ZVCityViewController::canEditRow(ui::TableView& t, const ui::IndexPath&) {
    return t.tag() == kDownloadTableTag;
}

ui::EditingStyle ZVCityViewController::editingStyleForRow(ui::TableView& t, const ui::IndexPath&) {
    return t.tag() == kDownloadTableTag ? ui::EditingStyle::kDelete : ui::EditingStyle::kNone;
}

void ZVCityViewController::commitEditingStyle(ui::TableView& t, ui::EditingStyle style,
                                              const ui::IndexPath& path) {
    if (t.tag() != kDownloadTableTag || style != ui::EditingStyle::kDelete) return;
    if (path.row >= int(downloadCities_.size())) return;
    cityPack_ = downloadCities_[path.row];
    showAlert(kDeleteAlertTag, "确认删除？",
              "删除地图包后，浏览" + cityPack_->name() + "地图需连接网络。", "取消", "删除");
}

void ZVCityViewController::didSelectRow(ui::TableView& t, const ui::IndexPath& path) {
    const int r = path.row;
    if (t.tag() == kProvinceTableTag) {
        if (r > 0 && r <= int(provinces_.size()) && provinces_[r - 1]->cities.empty())
            provinces_[r - 1]->cities = service().citiesInProvince(provinces_[r - 1]->name);
        cityTableView().reloadData();
        return;
    }
    if (t.tag() == kCityTableTag) {
        const auto selected = provinceTableView().indexPathForSelectedRow();
        if (selected && selected->row > 0 && r == 0) {
            if (auto* cell = dynamic_cast<ZVProvincePackTableViewCell*>(t.cellForRow(path)))
                changeToProvince(cell->provincePack());
        } else if (auto* cell = dynamic_cast<ZVCityTableViewCell*>(t.cellForRow(path))) {
            changeToCity(cell->cityPack());
        }
        return;
    }
    auto* cell = dynamic_cast<ZVCityDownloadTableViewCell*>(t.cellForRow(path));
    if (!cell || !cell->cityPack()) return;
    downloadCell_ =
        std::dynamic_pointer_cast<ZVCityDownloadTableViewCell>(cell->shared_from_this());
    const auto pack = cell->cityPack();
    switch (pack->status()) {
        case kNVMCityPackStatusWaiting:
        case kNVMCityPackStatusStarting:
        case kNVMCityPackStatusDownloading:
        case kNVMCityPackStatusFailed:
            pauseDownloadCityPack(pack);
            break;
        case kNVMCityPackStatusPaused:
            continueDownloadCityPack(pack);
            break;
        case kNVMCityPackStatusDownloaded:
            if (pack->isUpdateAvailable()) {
                pack->startUpgrade();
                updateCityPack(pack);
            } else {
                changeToCity(pack);
            }
            break;
        default:
            break;
    }
}

// ---- going to the map ----

void ZVCityViewController::centreSearchMap(double x, double y, int level) {
    ui::URLAction action;
    action.path = "Zuvo://search";
    action.animated = true;
    action.transition = ui::animation::kTransitionCurlUp;
    ui::Navigator::shared().open(action);
    if (auto app = ZuvoAppDelegate::shared())
        app->mapView()->setCenterCoordinateLevel(NVMMapPoint{x, y}, level, true);
}

void ZVCityViewController::changeToCity(const NVMCityPackPtr& pack) {
    if (!pack) return;
    cityPack_ = pack;
    ZVCityCenter::sharedInstance().setCityInfo(ZVCityCenter::cityInfo(*pack));
    centreSearchMap(pack->centerX(), pack->centerY(),
                    pack->level() > 0 ? pack->level() - 1 : pack->level());
    logEvent(2204);
}

void ZVCityViewController::select(const NVMCityPackPtr& pack) {
    if (!pack) return;
    centreSearchMap(pack->centerX(), pack->centerY(),
                    pack->level() > 0 ? pack->level() - 1 : pack->level());
}

void ZVCityViewController::changeToProvince(const NVMProvincePackPtr& province) {
    if (!province) return;
    centreSearchMap(province->x, province->y, province->level);
}

// ---- downloads ----

void ZVCityViewController::showAlert(int tag, const std::string& title, const std::string& message,
                                     const std::string& cancel, const std::string& other) {
    alert_ =
        ZVAlertView::alertViewWithTitle(title, message, self<ZVAlertViewDelegate>(), cancel, other);
    alert_->setTag(tag);
    alert_->show();
}

void ZVCityViewController::download(const NVMCityPackPtr& pack) {
    cityPack_ = pack;
    if (onWiFi())
        downloadCityPack(pack);
    else
        showAlert(kDownloadWiFiAlertTag, kWiFiTitle, kWiFiMessage, "取消下载", "继续下载");
    logEvent(2205);
}

void ZVCityViewController::downloadCityPack(const NVMCityPackPtr& pack) {
    if (!pack) return;
    for (const auto& p : downloadCities_)
        if (p->isEqualToCityPack(*pack)) return;
    service().downloadCityPack(pack);
    if (downloadManagerShowing()) reloadDownloadTableView();
    if (auto user = userCityPack(); user && cityPack_ && cityPack_->isEqualToCityPack(*user))
        currentCityCell().setCityPack(pack);
    ZVToastView::showToast("已加入下载列表", kQMToastDurationShort, {0, 0});
}

void ZVCityViewController::pauseDownloadCityPack(const NVMCityPackPtr& pack) {
    cityPack_ = pack;
    service().pauseDownloadCityPack(*pack, kNVMCityPackPausedByUser);
    reloadDownloadTableView();
    if (auto cell = downloadCell_.lock()) cell->stopProgressGradualChange();
    logEvent(2209);
}

void ZVCityViewController::continueDownloadCityPack(const NVMCityPackPtr& pack) {
    cityPack_ = pack;
    if (onWiFi())
        service().downloadCityPack(pack);
    else
        showAlert(kContinueWiFiAlertTag, kWiFiTitle, kWiFiMessage, "取消下载", "继续下载");
    logEvent(2210);
}

void ZVCityViewController::updateCityPack(const NVMCityPackPtr& pack) {
    cityPack_ = pack;
    if (downloadManagerShowing()) reloadDownloadTableView();
    logEvent(2208);
}

void ZVCityViewController::actionForContinueDownloadCityPack(const NVMCityPackPtr& pack) {
    cityPack_ = pack;
}

void ZVCityViewController::actionForPauseDownloadCityPack(const NVMCityPackPtr& pack) {
    cityPack_ = pack;
}

void ZVCityViewController::actionForUpdateCityPack(const NVMCityPackPtr& pack) {
    cityPack_ = pack;
    reloadDownloadTableView();
}

void ZVCityViewController::actionForFinishDownloadCityPack(const NVMCityPackPtr& pack) {
    if (!downloadManagerShowing())
        cityTableView().reloadData();
    else
        reloadDownloadTableView();
    const auto s = pack->status();
    if (s == kNVMCityPackStatusDownloaded || s == kNVMCityPackStatusNone) logEvent(2206);
}

void ZVCityViewController::startDownloadProvince(const NVMProvincePackPtr& province) {
    ZuvoPreference::sharedInstance().setDwonloadProvince(province->name, false);
    cityTableView().reloadData();
}

// A deletion inside a province downloaded as a whole marks the province, so that its row
// offers the download again instead of reading "下载中" for good.
void ZVCityViewController::deleteCityPack() {
    if (!cityPack_) return;
    auto& preference = ZuvoPreference::sharedInstance();
    bool marked = false;
    for (const auto& province : service().provinces()) {
        if (!preference.isDownloadingProvince(province->name)) continue;
        for (const auto& c : service().citiesInProvince(province->name))
            if (c->isEqualToCityPack(*cityPack_)) marked = true;
        if (marked) {
            preference.setDwonloadProvince(province->name, true);
            break;
        }
    }
    service().deleteCityPack(*cityPack_);
    if (downloadManagerShowing()) reloadDownloadTableView();
    tabbar().rightButton().setEnabled(!downloadCities_.empty());
    logEvent(2207);
}

void ZVCityViewController::alertViewClickedButtonAtIndex(ZVAlertView& alert, int index) {
    if (index == 0 || !cityPack_) return;
    switch (alert.tag()) {
        case kDownloadWiFiAlertTag:
            downloadCityPack(cityPack_);
            break;
        case kContinueWiFiAlertTag:
            service().downloadCityPack(cityPack_);
            if (auto cell = downloadCell_.lock()) cell->startProgressGradualChange();
            downloadTableView().reloadData();
            break;
        case kDeleteAlertTag:
            deleteCityPack();
            break;
        default:
            break;
    }
}

// ---- update check and notifications ----

void ZVCityViewController::cancelUpdateAvailableRequest() {
    if (!checkUpgradQuery_) return;
    checkUpgradQuery_->setUpgradableDelegate({});
    checkUpgradQuery_->cancel();
    checkUpgradQuery_.reset();
}

void ZVCityViewController::checkCityPacksUpdateAvailable(const std::vector<NVMCityPackPtr>& packs) {
    cancelUpdateAvailableRequest();
    if (packs.empty()) return;
    checkUpgradQuery_ = std::make_shared<NVMUpgradableCityPackQuery>(service(), packs);
    checkUpgradQuery_->setUpgradableDelegate(self<NVMUpgradableCityPackQueryDelegate>());
    checkUpgradQuery_->start();
}

void ZVCityViewController::upgradableCityPackQuery(NVMUpgradableCityPackQuery&,
                                                   bool upgradeAvailable,
                                                   const std::vector<NVMCityPackPtr>&) {
    if (upgradeAvailable && downloadManagerShowing()) reloadDownloadTableView();
}

void ZVCityViewController::didReceiveCityPackNotification(const std::string& name,
                                                          const NVMCityPack& pack) {
    const auto s = pack.status();
    if (s != kNVMCityPackStatusNone && s != kNVMCityPackStatusDownloaded) return;
    if (downloadManagerShowing()) reloadDownloadTableView();
    if (name == kNVMCityPackImportedNotification && !pack.isUpdateAvailable())
        checkCityPacksUpdateAvailable(
            {std::const_pointer_cast<NVMCityPack>(pack.shared_from_this())});
}

void ZVCityViewController::didUpdatePoistionNotification() {
    currentCityCell().setCityPack(userCityPack());
}

void ZVCityViewController::didFinishRevertCityPack(RevertCityPackTask&) {
    if (downloadManagerShowing()) reloadDownloadTableView();
}

void ZVCityViewController::cityDownloadTableViewCellUpgradeAvailable(ZVCityDownloadTableViewCell&,
                                                                     bool upgradeAvailable,
                                                                     const NVMCityPackPtr&) {
    if (downloadManagerShowing() && upgradeAvailable) reloadDownloadTableView();
}
