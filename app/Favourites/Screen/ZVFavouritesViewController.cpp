// The favourites screen: its views, the two lists and their rows, edit mode, deleting and
// renaming, the category selector, the history side, and what the synchronisation shows.
#include "app/Favourites/Screen/ZVFavouritesViewController.h"

#include <algorithm>

#include "Common/Identity/DeviceIdentity.h"
#include "Common/UI/UIKitExtensions.h"
#include "app/Favourites/Map/ZVFavoriteMap.h"
#include "app/Favourites/ZVAccountCenter.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Kit/ZVStyleSheet.h"
#include "app/Kit/ZVToastView.h"
#include "app/Kit/ZVUsageLog.h"
#include "app/Search/ZVPoi.h"
#include "app/Shell/ZuvoPreference.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Notification.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace {

constexpr const char* kCellIdentifier = "favourites.poi";
constexpr const char* kHistoryIdentifier = "favourites.history";
constexpr const char* kSetHomeURL = "Zuvo://searchInput/1/1/1";
constexpr const char* kSetCompanyURL = "Zuvo://searchInput/2/1/1";
constexpr const char* kAddFavouriteURL = "Zuvo://searchInput/3/1/1";
constexpr ui::Color kEmptyTextColor = ui::Color::hex(0x9ABE70);
constexpr double kNavBarHeight = ui::NavigationBar::kHeight;

std::shared_ptr<gfx::Image> image(const char* name) {
    return UIImageCommonExtension::imageWithName(name);
}

void sendEvent(int event) {
    ZVUsageLog::sendEvenLogWithParam(event);
}

void open(const char* url) {
    openURL(url, std::nullopt);
}

ZVStyleSheet& sheet() {
    static auto held = ZVStyleSheet::globalSheet();
    return *held;
}

}  // namespace

ZVFavouritesViewController::ZVFavouritesViewController(const std::string&, const ui::URLQuery&) {
    setCaption("收藏夹");
}

ZVFavouritesViewController::~ZVFavouritesViewController() {
    for (auto token : observers_) ns::NotificationCenter::defaultCenter().remove(token);
    if (searcher_) searcher_->setDelegate({});
    if (sync_) sync_->cancelRequests();
    if (switchButton_) switchButton_->removeFromSuperview();
}

void ZVFavouritesViewController::observeAccount() {
    auto& centre = ns::NotificationCenter::defaultCenter();
    auto login = [this](const auto&) {
        sync().setLoginInitiative(true);
        sendEvent(408);
    };
    observers_ = {
        centre.addObserver(kNotifyLogin, nullptr, login, this),
        centre.addObserver(
            kNotifyUserEnroll, nullptr, [this](const auto&) { sync().setLoginInitiative(true); },
            this),
        centre.addObserver(
            kNotifyLogout, nullptr, [this](const auto&) { sync().setLoginInitiative(false); },
            this),
    };
}

// ---- 1. Building the view ----

void ZVFavouritesViewController::buildViews() {
    const ui::Rect b = view()->bounds();
    const double w = b.width, h = b.height;
    switchButton_ = std::make_shared<ZVSwitchButton>(ui::Rect{(w - 159) / 2, 8, 159, 28});
    switchButton_->setOffName("历史");
    switchButton_->setOnName("收藏夹");
    switchButton_->setOnAnimate(false);
    switchButton_->setDelegate(me<ZVSwitchButtonDelegate>());

    favouriteTableView_ = std::make_shared<ui::TableView>(
        ui::Rect{0, kSelectorHeight, w, h - kSelectorHeight - kTabBarHeight});
    favouriteTableView_->setBackgroundColor(ui::Color::clear());
    favouriteTableView_->rowHeight = kRowHeight;
    favouriteTableView_->allowsSelectionDuringEditing = true;  // rows rename while editing
    favouriteTableView_->setClipsToBounds(false);
    favouriteTableView_->setAutoresizingMask(ui::autoresizing::kFlexibleHeight);
    favouriteTableView_->setDataSource(me<ui::TableViewDataSource>());
    favouriteTableView_->setDelegate(me<ui::TableViewDelegate>());
    view()->addSubview(favouriteTableView_);

    favouriteSelector_ = std::make_shared<ZVFavouriteCategorySelector>(
        ui::Rect{0, -kNavBarHeight, w, kNavBarHeight + kSelectorHeight});
    favouriteSelector_->setDelegate(me<ZVFavouriteCategorySelectorDelegate>());
    // The list's rows are not clipped to it: on the screen's own white, the rows scrolled up
    // pass under the selector instead of showing through between its titles.
    favouriteSelector_->setBackgroundColor(ui::Color::white(1));
    view()->addSubview(favouriteSelector_);

    favouriteTabBar_ = std::make_shared<ZVTabBar>(ui::Rect{0, h - kTabBarHeight, w, kTabBarHeight});
    favouriteTabBar_->setBackgroundImage(image("tabbar.png"));
    favouriteTabBar_->setLeftImage(image("synchronize.png"));
    favouriteTabBar_->setMiddleImage(image("add.png"));
    favouriteTabBar_->setRightImage(image("edit.png"));
    favouriteTabBar_->setDelegate(me<ZVTabBarDelegate>());
    favouriteTabBar_->setAutoresizingMask(ui::autoresizing::kFlexibleTopMargin);
    view()->addSubview(favouriteTabBar_);

    historyNavigationBackgroundView_ =
        std::make_shared<ui::View>(ui::Rect{0, -kNavBarHeight, w, kNavBarHeight});
    historyNavigationBackgroundView_->setBackgroundColor(ui::Color::white(1));
    view()->addSubview(historyNavigationBackgroundView_);

    historyTableView_ = std::make_shared<ui::TableView>(ui::Rect{0, 3, w, h - 49});
    historyTableView_->setBackgroundColor(ui::Color::white(1));
    historyTableView_->rowHeight = kRowHeight;
    historyTableView_->setAutoresizingMask(ui::autoresizing::kFlexibleHeight);
    historyTableView_->setDataSource(me<ui::TableViewDataSource>());
    historyTableView_->setDelegate(me<ui::TableViewDelegate>());
    view()->addSubview(historyTableView_);
    selectedRow_ = -1;

    histroyTabBar_ = std::make_shared<ZVTabBar>(ui::Rect{0, h - kTabBarHeight, w, kTabBarHeight});
    histroyTabBar_->setBackgroundImage(image("tabbar.png"));
    histroyTabBar_->setRightImage(image("clear.png"));
    histroyTabBar_->rightButton().setImage(image("clear_disabled"), ui::control::kDisabled);
    histroyTabBar_->setDelegate(me<ZVTabBarDelegate>());
    histroyTabBar_->setAutoresizingMask(ui::autoresizing::kFlexibleTopMargin);
    view()->addSubview(histroyTabBar_);
}

void ZVFavouritesViewController::viewDidLoad() {
    ZVBaseViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::white(1));
    buildViews();
    observeAccount();
    loadLists();
    const bool places = !favorPois_.empty() || myPlaces().homeSet || myPlaces().companySet;
    // The lines are read when they are the list shown.
    if (!places) favorLines_.reload();
    if (places) {
        favouriteSelector_->setSelect(0);
        favorType_ = 0;
        showFavouritesAndPrompted(false);
    } else if (!favorLines_.empty()) {
        favouriteSelector_->setSelect(1);
        favorType_ = 1;
        showFavouritesAndPrompted(false);
    } else if (!historyPois_.empty()) {
        switchButton_->setOffAnimate(false);
    } else {
        favouriteSelector_->setSelect(0);
        showFavouritesAndPrompted(false);
    }
    if (switchButton_->isOn()) checkUpdateAvailable();
}

void ZVFavouritesViewController::viewDidUnload() {
    for (auto token : observers_) ns::NotificationCenter::defaultCenter().remove(token);
    observers_.clear();
    ZVBaseViewController::viewDidUnload();
}

void ZVFavouritesViewController::loadLists() {
    historyPois_ = ZuvoPreference::sharedInstance().historyKeywords();
    // A long list opens on its first rows; the rest arrives a moment later.
    auto arrived = [this] {
        if (!favouriteTableView_) return;
        favouriteTableView_->reloadData();
        updateEmptyState();
        updateEditButton();
    };
    favorPois_.setChanged(arrived);
    favorLines_.setChanged(arrived);
    // Home and company first: a long list's first reading may give the table its index, and
    // holds the store while it does.
    myPlaces();
    favorPois_.reload();
}

const ZVFavouritesViewController::MyPlaces& ZVFavouritesViewController::myPlaces() {
    auto& manager = ZVFavouritesManager::sharedInstance();
    const uint64_t generation = manager.generation();
    const std::string table = ZVFavouritesDataBase::currentOperateTableName();
    if (generation == myPlaces_.generation && table == myPlaces_.table) return myPlaces_;
    MyPlaces& p = myPlaces_;
    p.homeSet = manager.isHomeSet();
    p.home = p.homeSet ? manager.homeFavourite() : nullptr;
    p.companySet = manager.isCompanySet();
    p.company = p.companySet ? manager.companyFavourite() : nullptr;
    p.generation = generation;
    p.table = table;
    return p;
}

// ---- 2. Appearing and disappearing ----

void ZVFavouritesViewController::viewWillAppear(bool animated) {
    ZVBaseViewController::viewWillAppear(animated);
    if (auto* nav = navigationController()) {
        nav->navigationBar().addSubview(switchButton_);
        nav->navigationBar().setTintColor(switchButton_->isOn() ? sheet().faceTinColor()
                                                                : ui::Color::white(1));
    }
    switchButton_->setHidden(false);
    if (switchButton_->isOn())
        showFavouritesAndPrompted(true);
    else
        showHistories();
    setEdit(false);
}

void ZVFavouritesViewController::viewWillDisappear(bool animated) {
    ZVBaseViewController::viewWillDisappear(animated);
    if (switchButton_) switchButton_->setHidden(true);
    closeSyncPopView();
}

void ZVFavouritesViewController::navigationBack() {
    auto self = shared_from_this();
    sendEvent(405);
    if (searcher_) searcher_->setDelegate({});
    ZVActivityLoadingView::hideFromView(view().get());
    if (switchButton_) switchButton_->removeFromSuperview();
    if (auto* nav = navigationController()) nav->popViewController(true);
}

// ---- 3. Showing favourites ----

void ZVFavouritesViewController::showFavouritesAndPrompted(bool prompted) {
    favouriteSelector_->setHidden(false);
    favouriteTableView_->setHidden(false);
    favouriteTabBar_->setHidden(false);
    historyTableView_->setHidden(true);
    histroyTabBar_->setHidden(true);
    historyNavigationBackgroundView_->setHidden(true);
    reloadChosenList();
    favouriteTableView_->reloadData();
    updateEmptyState();
    sync().showPendingChanges(prompted);
    updateEditButton();
}

void ZVFavouritesViewController::reloadChosenList() {
    if (favouriteSelector_->select() == 1)
        favorLines_.reload();
    else
        favorPois_.reload();
}

void ZVFavouritesViewController::updateEditButton() {
    const bool editable = favorType_ == 1
                              ? !favorLines_.empty()
                              : !favorPois_.empty() || myPlaces().homeSet || myPlaces().companySet;
    favouriteTabBar_->rightButton().setEnabled(editable);
}

// ---- 9. The empty state ----

void ZVFavouritesViewController::updateEmptyState() {
    const bool empty = favorType_ == 1 ? favorLines_.empty() : favorPois_.empty();
    const bool history = !switchButton_->isOn();
    const bool show = empty && !history && showsEmptyState(UIApplicationExtension::versionCode());
    if (!show) {
        if (emptyTitle_) emptyTitle_->setHidden(true);
        if (emptyDetail_) emptyDetail_->setHidden(true);
        return;
    }
    auto label = [&](std::shared_ptr<ui::Label>& held, int tag, double size) -> ui::Label& {
        if (!held) {
            held = std::make_shared<ui::Label>();
            held->setTag(tag);
            held->setBackgroundColor(ui::Color::clear());
            held->setTextAlignment(gfx::TextAlign::kCenter);
            held->setTextColor(kEmptyTextColor);
            held->setFont(gfx::Font::system(static_cast<float>(size)));
            favouriteTableView_->addSubview(held);
        }
        held->setHidden(false);
        return *held;
    };
    ui::Label& title = label(emptyTitle_, kEmptyTitleTag, 15);
    ui::Label& detail = label(emptyDetail_, kEmptyDetailTag, 12);
    title.setText(favorType_ == 1 ? "你还没有收藏过路线呢" : "你还没有收藏过地点呢");
    detail.setText(favorType_ == 1 ? "收藏的路线在没有网络时也可以随时查看呦"
                                   : "收藏常用地点，方便随时使用");
    const double w = favouriteTableView_->bounds().width;
    const double th = title.sizeThatFits({w, 1000}).height;
    const double y = favouriteTableView_->bounds().height - 87;
    title.setFrame({0, y, w, th});
    detail.setFrame({0, y + th + 7, w, detail.sizeThatFits({w, 1000}).height});
}

bool ZVFavouritesViewController::emptyStateShown() const {
    return emptyTitle_ && !emptyTitle_->isHidden();
}

// ---- 4. Rows ----

int ZVFavouritesViewController::numberOfRows(ui::TableView& table, int) {
    if (&table == historyTableView_.get()) return static_cast<int>(historyPois_.size());
    return favorType_ == 1 ? static_cast<int>(favorLines_.size())
                           : static_cast<int>(favorPois_.size()) + 2;
}

std::shared_ptr<ui::TableViewCell> ZVFavouritesViewController::cellForRow(ui::TableView& table,
                                                                          const ui::IndexPath& p) {
    if (&table == historyTableView_.get()) return historyCell(table, p.row);
    return favouriteCell(table, p.row);
}

std::shared_ptr<ui::TableViewCell> ZVFavouritesViewController::favouriteCell(ui::TableView& table,
                                                                             int row) {
    auto cell = std::dynamic_pointer_cast<ZVFavouriteTableViewCell>(
        table.dequeueReusableCell(kCellIdentifier));
    if (!cell)
        cell = std::make_shared<ZVFavouriteTableViewCell>(ui::TableViewCell::Style::kSubtitle,
                                                          kCellIdentifier);
    cell->setDelegate(me<ZVFavouriteTableViewCellDelegate>());
    cell->setEditing(table.isEditing());
    ui::Label* detail = cell->detailTextLabel();
    auto setTexts = [&](const std::string& title, const std::string& sub) {
        cell->textLabel().setText(title);
        if (detail) detail->setText(sub);
    };
    if (favorType_ == 1) {
        if (row < 0 || row >= static_cast<int>(favorLines_.size())) return cell;
        const auto f = favorLines_[static_cast<size_t>(row)];
        if (!f) return cell;
        setTexts(f->caption, "");
        cell->imageView().setImage(nullptr);
        cell->setFavourite(f);
        cell->setNaviEnable(false);
        cell->setTextColor(sheet().blackTextColor());
        return cell;
    }
    if (row < 2) {
        const bool home = row == 0;
        const MyPlaces& places = myPlaces();
        // A row's own copy, as a row read from the store would be.
        const auto& kept = home ? places.home : places.company;
        auto f = kept ? std::make_shared<ZVFavourite>(*kept) : nullptr;
        const bool set = home ? places.homeSet : places.companySet;
        const char* on = home ? "home.png" : "company.png";
        const char* off = home ? "home_gray.png" : "company_gray.png";
        cell->imageView().setImage(image(set ? on : off));
        const std::string address = !f                   ? ""
                                    : f->address.empty() ? favourite::address(*f)
                                                         : f->address;
        setTexts(home ? "我的家" : "我的公司", set ? address : "点击添加位置");
        cell->setFavourite(set ? f : nullptr);
        cell->setNaviEnable(set);
        return cell;
    }
    cell->imageView().setImage(nullptr);
    const size_t i = static_cast<size_t>(row - 2);
    if (i >= favorPois_.size()) return cell;
    const auto f = favorPois_[i];
    cell->setFavourite(f);
    if (!f) {
        setTexts("", "");
        cell->setNaviEnable(false);
        return cell;
    }
    if (f->type == ZVFavourite::kPlace)
        setTexts(f->caption, f->address.empty() ? favourite::address(*f) : f->address);
    else if (f->type == ZVFavourite::kMarker)
        setTexts(f->caption, "");
    else
        setTexts("", "");
    cell->setNaviEnable(true);
    return cell;
}

// ---- 5. Tapping a favourites row ----

void ZVFavouritesViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& p) {
    if (&table == historyTableView_.get()) return selectHistoryRow(p.row);
    if (syncInProgress()) return;
    const bool editing = table.isEditing();
    if (favorType_ == 1) {
        if (p.row < 0 || p.row >= static_cast<int>(favorLines_.size())) return;
        const auto f = favorLines_[static_cast<size_t>(p.row)];
        if (!f) return;
        if (editing) return openRename(f, "线路命名", 430);
        return showFavouriteOnMap(f);
    }
    auto& manager = ZVFavouritesManager::sharedInstance();
    if (p.row == 0) {
        if (!editing && manager.isHomeSet()) return showFavouriteOnMap(manager.homeFavourite());
        return open(kSetHomeURL);
    }
    if (p.row == 1) {
        if (!editing && manager.isCompanySet())
            return showFavouriteOnMap(manager.companyFavourite());
        return open(kSetCompanyURL);
    }
    const size_t i = static_cast<size_t>(p.row - 2);
    const auto f = favorPois_[i];
    if (!f) return;
    if (editing) return openRename(f, "地点命名", 425);
    showFavouriteOnMap(f);
}

void ZVFavouritesViewController::openRename(const std::shared_ptr<ZVFavourite>& f,
                                            const char* caption, int event) {
    sendEvent(event);
    auto rename = std::make_shared<ZVFavouriteRenameView>(f, caption);
    rename->setDelegate(me<ZVFavouriteRenameViewDelegate>());
    rename->show();
}

void ZVFavouritesViewController::completeRenameFavourite(const std::shared_ptr<ZVFavourite>& f) {
    if (!f) return;
    ZVFavouritesManager::sharedInstance().updateFavourite(*f);
    // The rows read before hold the old name.
    reloadChosenList();
    favouriteTableView_->reloadData();
    sync().localChangeMade();
    if (f->type == ZVFavourite::kPlace || f->type == ZVFavourite::kMarker) sendEvent(424);
    if (f->type == ZVFavourite::kDriveRoute || f->type == ZVFavourite::kTravelBook) sendEvent(429);
}

// ---- 6. Edit mode ----

void ZVFavouritesViewController::toggleEdit() {
    const bool editing = !favouriteTableView_->isEditing();
    favouriteTableView_->setEditing(editing, true);
    favouriteTabBar_->setRightImage(image(editing ? "done.png" : "edit.png"));
    ns::NotificationCenter::defaultCenter().post(editing ? kNotificationMoveRight
                                                         : kNotificationMoveLeft);
    sendEvent(favorType_ == 1 ? 427 : 423);
}

void ZVFavouritesViewController::setEdit(bool editing) {
    if (!favouriteTableView_) return;
    const bool was = favouriteTableView_->isEditing();
    favouriteTableView_->setEditing(editing, true);
    favouriteTabBar_->setRightImage(image(editing ? "done.png" : "edit.png"));
    if (was != editing)
        ns::NotificationCenter::defaultCenter().post(editing ? kNotificationMoveRight
                                                             : kNotificationMoveLeft);
    if (!editing) favouriteTableView_->setEditing(false, false);
    updateEditButton();
}

bool ZVFavouritesViewController::canEditRow(ui::TableView& table, const ui::IndexPath& p) {
    if (&table != favouriteTableView_.get()) return false;
    if (favorType_ == 1) return true;
    if (p.row == 0) return myPlaces().homeSet;
    if (p.row == 1) return myPlaces().companySet;
    return true;
}

ui::EditingStyle ZVFavouritesViewController::editingStyleForRow(ui::TableView& table,
                                                                const ui::IndexPath& p) {
    return canEditRow(table, p) ? ui::EditingStyle::kDelete : ui::EditingStyle::kNone;
}

// ---- 7. Deleting ----

void ZVFavouritesViewController::commitEditingStyle(ui::TableView& table, ui::EditingStyle style,
                                                    const ui::IndexPath& p) {
    if (&table != favouriteTableView_.get() || style != ui::EditingStyle::kDelete) return;
    deleteFavouriteRow(p.row);
}

void ZVFavouritesViewController::deleteFavouriteRow(int row) {
    auto& manager = ZVFavouritesManager::sharedInstance();
    std::shared_ptr<ZVFavourite> deleted;
    if (favorType_ == 1) {
        if (row >= 0 && row < static_cast<int>(favorLines_.size())) {
            deleted = favorLines_[static_cast<size_t>(row)];
            favorLines_.erase(static_cast<size_t>(row));
            if (deleted) manager.cancelFavourite(*deleted);
        }
        sendEvent(431);
    } else {
        if (row == 0 && manager.isHomeSet()) {
            deleted = manager.homeFavourite();
            sync().setFavorHome(deleted);
            if (deleted) manager.cancelFavourite(*deleted);
            manager.setHome(nullptr);
        } else if (row == 1 && manager.isCompanySet()) {
            deleted = manager.companyFavourite();
            sync().setFavorWork(deleted);
            if (deleted) manager.cancelFavourite(*deleted);
            manager.setCompany(nullptr);
        } else if (row >= 2 && row - 2 < static_cast<int>(favorPois_.size())) {
            deleted = favorPois_[static_cast<size_t>(row - 2)];
            favorPois_.erase(static_cast<size_t>(row - 2));
            if (deleted) manager.cancelFavourite(*deleted);
        }
        sendEvent(426);
    }
    updateEmptyState();
    updateEditButton();
    if (deleted) afterCloudChange(*deleted);
    favouriteTableView_->reloadData();
}

void ZVFavouritesViewController::afterCloudChange(const ZVFavourite& f) {
    if (f.cloudId) sync().localChangeMade();
}

// ---- Synchronisation ----

ZVFavouritesSync& ZVFavouritesViewController::sync() {
    if (!sync_) sync_ = std::make_shared<ZVFavouritesSync>(me<ZVFavouritesSyncHost>());
    return *sync_;
}

void ZVFavouritesViewController::synchronize() {
    sync().synchronizeFavourites();
}

void ZVFavouritesViewController::checkUpdateAvailable() {
    sync().checkUpdateAvailable();
}

void ZVFavouritesViewController::cancelUpdateCheck() {
    sync().switchedToHistory();
}

void ZVFavouritesViewController::closeSyncPopView() {
    if (sync_) sync_->hideUpdatePrompteAnnimated(true);
}

void ZVFavouritesViewController::showUpdatePrompt() {
    sync().showUpdatePrompt();
}

bool ZVFavouritesViewController::syncInProgress() const {
    return sync_ && sync_->progressView();
}

void ZVFavouritesViewController::syncShowBadge(bool shown) {
    if (shown)
        addSyncBadge();
    else
        removeSyncBadge();
}

void ZVFavouritesViewController::syncRefreshFavourites() {
    // What a run brought down was written past the manager's observers: the map's pins are
    // taken again from the store, as at a login, so the map shows it without a restart.
    auto& pins = ZVFavoriteMap::sharedInstance();
    pins.removeAllFavirtes();
    pins.showFavourites();
    if (!favouriteTableView_) return;
    if (favorType_ == 1)
        favorLines_.reload();
    else
        favorPois_.reload();
    favouriteTableView_->reloadData();
    updateEmptyState();
    updateEditButton();
}

void ZVFavouritesViewController::addSyncBadge() {
    if (!updateImageView_) {
        updateImageView_ = std::make_shared<ui::ImageView>(image("red_circle.png"));
        updateImageView_->setTag(kSyncBadgeTag);
        updateImageView_->setUserInteractionEnabled(true);
        updateImageView_->setBackgroundColor(ui::Color::clear());
        const auto& img = updateImageView_->image();
        const ui::Size s = img ? img->size() : ui::Size{0, 0};
        updateImageView_->setFrame({42, 0, s.width, s.height});
    }
    if (!updateImageView_->superview()) favouriteTabBar_->leftButton().addSubview(updateImageView_);
}

void ZVFavouritesViewController::removeSyncBadge() {
    if (updateImageView_) updateImageView_->removeFromSuperview();
    updateImageView_.reset();
}

ui::View* ZVFavouritesViewController::syncBadge() const {
    return updateImageView_ && updateImageView_->superview() ? updateImageView_.get() : nullptr;
}

// ---- 8. The category ----

void ZVFavouritesViewController::favouriteCategorySelectorAddressButtonTouched(
    ZVFavouriteCategorySelector&, ui::Button&) {
    if (favorType_ != 0) changeCategory(0);
}

void ZVFavouritesViewController::favouriteCategorySelectorLineButtonTouched(
    ZVFavouriteCategorySelector&, ui::Button&) {
    if (favorType_ != 1) changeCategory(1);
}

void ZVFavouritesViewController::changeCategory(int type) {
    ui::TableView& table = *favouriteTableView_;
    const ui::Rect at = table.frame();
    auto snapshot = std::make_shared<ui::ImageView>(table.snapshot());
    snapshot->setFrame(at);
    view()->addSubview(snapshot);
    const double width = at.width;
    table.setFrame({type == 0 ? width : -width, kSelectorHeight, width, at.height});

    favorType_ = type;
    reloadChosenList();
    table.setHidden(false);
    table.reloadData();
    setEdit(false);
    updateEmptyState();
    favouriteTabBar_->setMiddleImage(type == 0 ? image("add.png") : nullptr);
    sendEvent(type == 0 ? 401 : 402);

    ui::View::animate(
        0.3,
        [&] {
            table.setFrame({0, kSelectorHeight, width, at.height});
            snapshot->setFrame({type == 0 ? -width : width, at.y, width, at.height});
        },
        [snapshot](bool) { snapshot->removeFromSuperview(); });
}

// ---- 10. The history side ----

void ZVFavouritesViewController::showHistories() {
    historyPois_ = ZuvoPreference::sharedInstance().historyKeywords();
    histroyTabBar_->rightButton().setEnabled(!historyPois_.empty());
    historyTableView_->setHidden(false);
    histroyTabBar_->setHidden(false);
    historyNavigationBackgroundView_->setHidden(false);
    favouriteSelector_->setHidden(true);
    favouriteTableView_->setHidden(true);
    favouriteTabBar_->setHidden(true);
    closeSyncPopView();
    if (emptyTitle_) emptyTitle_->setHidden(true);
    if (emptyDetail_) emptyDetail_->setHidden(true);
    historyTableView_->reloadData();
}

std::shared_ptr<ui::TableViewCell> ZVFavouritesViewController::historyCell(ui::TableView& table,
                                                                           int row) {
    auto cell = table.dequeueReusableCell(kHistoryIdentifier);
    if (!cell)
        cell = std::make_shared<ZVTableViewCell>(ui::TableViewCell::Style::kDefault,
                                                 kHistoryIdentifier);
    auto& content = cell->contentView();
    for (const auto& v : std::vector<std::shared_ptr<ui::View>>(content.subviews()))
        if (v.get() != &cell->textLabel() && v.get() != &cell->imageView())
            v->removeFromSuperview();
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::kNone);
    cell->setSelectedBackgroundView(std::make_shared<ui::ImageView>(image("cell_select.png")));
    if (row < 0 || row >= static_cast<int>(historyPois_.size())) return cell;
    const auto& entry = historyPois_[static_cast<size_t>(row)];
    const double w = view()->bounds().width;
    auto name = std::make_shared<ui::Label>();
    name->setFont(gfx::Font::system(15));
    name->setTextColor(ui::Color::hex(0x363533));
    name->setBackgroundColor(ui::Color::clear());
    name->setText(entry->name());
    const auto* poi = dynamic_cast<const ZVPoi*>(entry.get());
    const int type = poi ? poi->type() : ZVPoi::kOther;
    const bool withAddress = !entry->address().empty() && type != ZVPoi::kHome &&
                             type != ZVPoi::kCompany && type != ZVPoi::kMapPoint;
    if (withAddress) {
        const double y = (kRowHeight - 32) / 2;
        name->setFrame({25, y, w - 25, 15});
        auto address = std::make_shared<ui::Label>(ui::Rect{25, y + 15 + 5, w - 25, 12});
        address->setFont(gfx::Font::system(12));
        address->setTextColor(ui::Color::hex(0xA4A4A4));
        address->setBackgroundColor(ui::Color::clear());
        address->setText(entry->address());
        content.addSubview(address);
    } else {
        name->setFrame({25, 0, w - 25, kRowHeight});
    }
    content.addSubview(name);
    if (row == selectedRow_)
        cell->setBackgroundView(std::make_shared<ui::ImageView>(image("cell_select.png")));
    else
        cell->setBackgroundView(nullptr);
    return cell;
}

void ZVFavouritesViewController::selectHistoryRow(int row) {
    if (row < 0 || row >= static_cast<int>(historyPois_.size())) return;
    sendEvent(432);
    if (selectedRow_ >= 0)
        if (auto* old = historyTableView_->cellForRow({0, selectedRow_}))
            old->setBackgroundView(nullptr);
    if (auto* cell = historyTableView_->cellForRow({0, row}))
        cell->setBackgroundView(std::make_shared<ui::ImageView>(image("cell_select.png")));
    selectedRow_ = row;
    auto entry = std::dynamic_pointer_cast<ZVPoi>(historyPois_[static_cast<size_t>(row)]);
    if (entry) searchRouteToPoi(entry);
}

void ZVFavouritesViewController::didDeselectRow(ui::TableView& table, const ui::IndexPath& p) {
    if (auto* cell = table.cellForRow(p)) {
        auto white = std::make_shared<ui::View>();
        white->setBackgroundColor(ui::Color::white(1));
        cell->setBackgroundView(white);
    }
}

void ZVFavouritesViewController::clearHistory() {
    if (historyPois_.empty()) return;
    auto alert = ZVAlertView::alertViewWithTitle(
        "", "确定清除历史记录？", me<ZVAlertViewDelegate>(), "取 消", std::string("清 除"));
    alert->setTag(kClearHistoryAlertTag);
    alert->show();
    sendEvent(433);
}

void ZVFavouritesViewController::alertViewClickedButtonAtIndex(ZVAlertView& alert, int index) {
    if (alert.tag() != kClearHistoryAlertTag) return;
    if (index != 1) return sendEvent(435);
    ZuvoPreference::sharedInstance().clearHistoryKeyword();
    historyPois_.clear();
    historyTableView_->reloadData();
    histroyTabBar_->rightButton().setEnabled(false);
    ZVToastView::showToast(kHistoryClearedText, kToastSeconds, {});
    sendEvent(434);
}

// ---- 11. The tab bars, 12. the switch ----

void ZVFavouritesViewController::tabBarButtonTouched(ZVTabBar& bar, ui::Button&, int type) {
    if (&bar == histroyTabBar_.get()) {
        if (type == 2) clearHistory();
        return;
    }
    closeSyncPopView();
    if (type == 0) return synchronize();
    if (type == 1) {
        sendEvent(414);
        return open(kAddFavouriteURL);
    }
    toggleEdit();
}

void ZVFavouritesViewController::switchButtonSwitchOn(ZVSwitchButton&, bool on) {
    auto* nav = navigationController();
    if (on) {
        ZVActivityLoadingView::hideFromView(view().get());
        if (searcher_) searcher_->setDelegate({});
        searcher_.reset();
        showFavouritesAndPrompted(true);
        sync().switchedToFavourites(syncBadge() != nullptr);
        setEdit(false);
        if (nav) nav->navigationBar().setTintColor(sheet().faceTinColor());
        return sendEvent(404);
    }
    cancelUpdateCheck();
    showHistories();
    setEdit(false);
    if (nav) nav->navigationBar().setTintColor(ui::Color::white(1));
    sendEvent(403);
}

// ---- 14. The table footer closes the sync pop-up ----

double ZVFavouritesViewController::heightForFooter(ui::TableView& table, int) {
    if (&table != favouriteTableView_.get()) return 0;
    const double rows = numberOfRows(table, 0);
    return std::max(0.0, table.bounds().height - rows * kRowHeight);
}

std::shared_ptr<ui::View> ZVFavouritesViewController::viewForFooter(ui::TableView& table, int) {
    if (&table != favouriteTableView_.get()) return nullptr;
    auto footer = std::make_shared<ui::Control>(ui::Rect{0, 0, 320, kRowHeight});
    footer->setBackgroundColor(ui::Color::clear());
    footer->addTarget(
        ui::control::kTouchDown, [this](ui::Control&) { closeSyncPopView(); }, this);
    return footer;
}
