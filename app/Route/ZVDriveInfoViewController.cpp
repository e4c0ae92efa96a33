#include "app/Route/ZVDriveInfoViewController.h"

#include <cmath>

#include "Common/Log/WebLogger.h"
#include "app/Favourites/ZVCollectView.h"
#include "app/Favourites/ZVFavouriteConversions.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Kit/ZVToastView.h"
#include "app/Kit/ZVUsageLog.h"
#include "app/Route/ZVChargeViews.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"

namespace {

constexpr const char* kRouteCaption = "路线名称";
constexpr double kFavouriteToastSeconds = 1.5;
constexpr double kReplanToastSeconds = 5;  // the toast kit's longest standard duration

const std::string* lookup(const ZVDriveInfoViewController::Params* params, const char* key) {
    if (!params) return nullptr;
    for (const auto& [k, v] : *params)
        if (k == key) return &v;
    return nullptr;
}

}  // namespace

ZVDriveInfoViewController::ZVDriveInfoViewController() {
    tabs_.setDelegate(this);
}

ZVDriveInfoViewController::~ZVDriveInfoViewController() {
    if (ui::View* parent = containerSuperview()) ZVActivityLoadingView::hideFromView(parent);
    if (searcher_) searcher_->setDelegate({});
    if (infoTableViewController_) {
        infoTableViewController_->setDelegate({});
        infoTableViewController_->setDatasource({});
        infoTableViewController_->setStyleDelegate(nullptr);
        if (auto* panel = infoTableViewController_->expandableView())
            if (panel->delegate() == this) panel->setDelegate(nullptr);
    }
}

std::shared_ptr<ZVDriveInfoViewController> ZVDriveInfoViewController::self() {
    return std::static_pointer_cast<ZVDriveInfoViewController>(shared_from_this());
}

ui::View* ZVDriveInfoViewController::containerSuperview() const {
    if (!infoTableViewController_ || !infoTableViewController_->isViewLoaded()) return nullptr;
    return infoTableViewController_->expandableView()->superview();
}

bool ZVDriveInfoViewController::isShown() const {
    return containerSuperview() != nullptr;
}

void ZVDriveInfoViewController::notifyOperation() {
    if (delegate_) delegate_->operationDidHappen();
}

void ZVDriveInfoViewController::sendEventLog(int code) {
    ZVUsageLog::sendEvenLogWithParam(code);
}

// Showing and removing.

void ZVDriveInfoViewController::showRouteSummaryInfo(const ZVRouteSummaries& summaries,
                                                     const DriveNavigationInfoPtr& route,
                                                     const Params* params, ui::View* parent,
                                                     bool animated, bool) {
    tabs_.setRouteSummaryArray(summaries);
    showSummaryViewWithRoute(route, params, parent, animated);
}

void ZVDriveInfoViewController::showRouteSummaryViewInParentView(ui::View* parent) {
    const Params none;
    showSummaryViewWithRoute(routeInfo_, &none, parent, false);
}

void ZVDriveInfoViewController::showSummaryViewWithRoute(const DriveNavigationInfoPtr& route,
                                                         const Params* params, ui::View* parent,
                                                         bool animated, bool scrollToTop,
                                                         bool shrink) {
    ++removal_;  // a slide-out under way no longer removes the panel
    setRouteInfo(route);
    favour_ = routeInfo_
                  ? ZVFavouritesManager::sharedInstance().favouriteWithDataId(routeInfo_->routeId)
                  : nullptr;
    // A showing starts without a selection: no row of the route shown before stays lit.
    cancelSelection();
    selectedRow_ = -1;
    scrollSelectedRow_ = -1;
    isOverviewing_ = true;
    if (routeInfo_ && parent) {
        startName_.reset();
        endName_.reset();
        if (const std::string* s = lookup(params, kStartNameKey)) startName_ = *s;
        if (const std::string* e = lookup(params, kEndNameKey)) endName_ = *e;
        if (!startName_) startName_ = routeInfo_->start;
        if (!endName_) endName_ = routeInfo_->end;
        const double minHeight =
            routeSummaryArray().size() == 1 ? kMinHeightOneRoute : kMinHeightRoutes;
        if (infoTableViewController_) {
            infoTableViewController_->setMinHeight(minHeight);
            infoTableViewController_->reloadData();
            changeSchemeToNavType(routeInfo_->tactic);
            if (scrollToTop) infoTableViewController_->tableView()->setContentOffset({0, 0});
            if (shrink)
                infoTableViewController_->expandableView()->shrinkToMinHeightAnimated(animated);
            selectFavoriteBtn(false, false);
        } else {
            const double screenHeight = ui::Screen::main().bounds().height;
            auto container = ZVInfoTableViewController::initWithWidth(
                kWidth, screenHeight - 20, minHeight, parent->bounds().height);
            auto me = self();
            container->setDelegate(std::weak_ptr<ui::TableViewDelegate>(me));
            container->setDatasource(std::weak_ptr<ui::TableViewDataSource>(me));
            container->setStyleDelegate(this);
            infoTableViewController_ = container;
            parent->addSubview(container->view());
            container->tableView()->separatorColor = ui::Color::clear();
            container->expandableView()->setDelegate(this);
            if (animated) {
                const double h = container->view()->frame().height;
                auto rise = ui::KeyframeAnimation::make("transform");
                rise->keyValues = {ui::Transform3D::translation(0, h, 0),
                                   ui::Transform3D::identity()};
                rise->keyTimes = {0, 1};
                rise->fillMode = ui::FillMode::kBoth;
                rise->removedOnCompletion = false;
                rise->duration = kRiseUpSeconds;
                container->view()->layer().add(rise, "");
            }
        }
    }
    if (infoTableViewController_) {
        infoTableViewController_->showTopShader();
        infoTableViewController_->showBottomShader();
    }
    tableContentRawHeight_ = 0;
}

void ZVDriveInfoViewController::cleanUp() {
    if (infoTableViewController_ && infoTableViewController_->isViewLoaded())
        infoTableViewController_->view()->removeFromSuperview();
    infoTableViewController_.reset();
    routeInfo_.reset();
    timeShortButton_.reset();
    distanceShortButton_.reset();
    avoidHighWayButton_.reset();
    favoriteButton_.reset();
    startName_.reset();
    endName_.reset();
    favour_.reset();
}

void ZVDriveInfoViewController::removeSummaryViewAnimated(bool animated,
                                                          std::function<void()> completion) {
    ui::View* parent = containerSuperview();
    if (parent) ZVActivityLoadingView::hideFromView(parent);
    if (infoTableViewController_) {
        infoTableViewController_->hideTopShader();
        infoTableViewController_->hideBottomShader();
    }
    const uint64_t removal = ++removal_;
    if (!animated || !parent) {
        cleanUp();
        if (completion) completion();
        return;
    }
    ui::View& view = *infoTableViewController_->view();
    std::weak_ptr<ZVDriveInfoViewController> weak = self();
    ui::View::animate(
        kRemoveSeconds,
        [&view, parent] {
            ui::Rect f = view.frame();
            f.y = parent->frame().height;
            view.setFrame(f);
        },
        [weak, removal, completion = std::move(completion)](bool finished) {
            auto me = weak.lock();
            // An interrupted slide, or a showing since, keeps the panel as it is.
            if (!me || !finished || removal != me->removal_) return;
            me->cleanUp();
            if (completion) completion();
        });
}

// Heights.

void ZVDriveInfoViewController::shrinkToMinHeightAnimated(bool animated) {
    auto* panel = infoTableViewController_ ? infoTableViewController_->expandableView() : nullptr;
    if (!panel || panel->bottom()) return;
    infoTableViewController_->shrinkToMinHeightAnimated(animated);
    if (delegate_) delegate_->onSwipDown();
}

void ZVDriveInfoViewController::swipUp() {
    auto* panel = infoTableViewController_ ? infoTableViewController_->expandableView() : nullptr;
    if (!panel || panel->top()) return;
    dragStartHeight_ = 0;
    infoTableViewController_->expendsToMaxHeightAnimated(true);
    if (delegate_) delegate_->onSwipUp();
}

void ZVDriveInfoViewController::swipDown() {
    shrinkToMinHeightAnimated(true);
}

void ZVDriveInfoViewController::expandableViewWillStartDraging(ZVExpandableView&, double h) {
    dragStartHeight_ = h;
}

void ZVDriveInfoViewController::expandableViewEndedDrag(ZVExpandableView&, double h) {
    if (delegate_) delegate_->dragEndedWithHeightDelta(h - dragStartHeight_);
    sendEventLog(1206);
    notifyOperation();
}

void ZVDriveInfoViewController::expandableViewDidChangeToHeight(ZVExpandableView& panel, double h) {
    if (static_cast<long long>(h - dragStartHeight_) >= 1 &&
        static_cast<long long>(dragStartHeight_) != 0) {
        if (delegate_) delegate_->onSwipUp();
    } else if (static_cast<long long>(h) - static_cast<long long>(panel.maxHeight() * 0.5) <= 40) {
        if (delegate_) delegate_->onSwipDown();
    }
    if (ui::TableView* table =
            infoTableViewController_ ? infoTableViewController_->tableView() : nullptr) {
        if (tableContentRawHeight_ < 0.000001) tableContentRawHeight_ = table->contentSize().height;
        // The rows can always be scrolled further than their own height.
        table->setContentSize(
            {table->contentSize().width, tableContentRawHeight_ + panel.maxHeight() + 20});
    }
    if (delegate_) delegate_->heightChangedTo(h);
}

// Header.

std::shared_ptr<ui::View> ZVDriveInfoViewController::headerViewForInfoTable() {
    return tabs_.headerViewForInfoTable();
}

// Actions.

void ZVDriveInfoViewController::startNav() {
    if (delegate_) delegate_->startNaviClicked(clickRouteIndex());
    sendEventLog(1212);
}

void ZVDriveInfoViewController::routeClickedWithIndex(int index) {
    if (delegate_) delegate_->routeClickedWithIndex(index);
}

void ZVDriveInfoViewController::overViewButtonClicked() {
    if (delegate_) delegate_->routeOverviewClicked();
    isOverviewing_ = true;
    cancelSelection();
    if (infoTableViewController_) infoTableViewController_->shrinkToMinHeightAnimated(true);
    sendEventLog(1207);
    notifyOperation();
}

void ZVDriveInfoViewController::chargeInfoButtonClicked() {
    if (routeInfo_) {
        auto popup = std::make_shared<ZVNewChargeView>(
            ZVNewChargeView::kTitle, routeInfo_->steps,
            static_cast<size_t>(std::max(0, routeInfo_->chargeCount)));
        popup->show();
    }
    sendEventLog(1210);
    notifyOperation();
}

void ZVDriveInfoViewController::favoriteClicked() {
    WebLogger& logger = WebLogger::ZuvoLogger();
    logger.setPage(std::string("11"));
    logger.addParam("0", "action");
    sendEventLog(501);
    logger.setPage(std::nullopt);
    auto& favourites = ZVFavouritesManager::sharedInstance();
    if (favoriteButton_ && favoriteButton_->isSelected()) {
        if (favour_ && favourites.cancelFavourite(*favour_)) {
            ZVToastView::showToast("已取消收藏", kFavouriteToastSeconds, ui::Point{0, 0});
            selectFavoriteBtn(false, true);
            favour_.reset();
        }
    } else if (routeInfo_) {
        favour_ = ZVFavouriteOf(routeInfo_, kRouteCaption, routeInfo_->requestURL);
        renameEdited_ = false;
        if (favour_) {
            if (renameView_) renameView_->hide();
            renameView_ = std::make_shared<ZVFavouriteRenameView>(
                favour_, kRouteCaption, "自驾：" + routeInfo_->start + "到" + routeInfo_->end);
            renameView_->setDelegate(
                std::static_pointer_cast<ZVFavouriteRenameViewDelegate>(self()));
            renameView_->show();
        }
    }
    notifyOperation();
}

void ZVDriveInfoViewController::completeRenameFavourite(
    const std::shared_ptr<ZVFavourite>& favourite) {
    renameView_.reset();
    if (!favourite) return;
    if (!ZVFavouritesManager::sharedInstance().addFavourite(*favourite)) {
        ZVToastView::showToast(kFavouriteNotSavedText, kFavouriteToastSeconds, ui::Point{0, 0});
        return;
    }
    favour_ = favourite;
    selectFavoriteBtn(true, true);
    ZVToastView::showToast("路线已收藏", kFavouriteToastSeconds, ui::Point{0, 0});
    sendEventLog(1213);
    if (delegate_) delegate_->completeSaveFavourite(favourite);
}

void ZVDriveInfoViewController::cancelRenameFavourite(const std::shared_ptr<ZVFavourite>&) {
    renameView_.reset();
    sendEventLog(1216);
}

void ZVDriveInfoViewController::inputTextShouldClear() {
    renameEdited_ = true;
    sendEventLog(1214);
}

void ZVDriveInfoViewController::inputTextShouldChangeCharacters() {
    renameEdited_ = true;
}

void ZVDriveInfoViewController::selectFavoriteBtn(bool favoured, bool animated) {
    if (favoriteButton_) {
        if (favoured)
            favoriteButton_->changeToYellowAnimate(animated, {});
        else
            favoriteButton_->changeToWhiteAnimate(animated, {});
        favoriteButton_->setSelected(favoured);
    }
    notifyOperation();
}

void ZVDriveInfoViewController::shareButtonClicked() {
    WebLogger& logger = WebLogger::ZuvoLogger();
    logger.setPage(std::string("11"));
    sendEventLog(2401);
    logger.setPage(std::nullopt);
    std::weak_ptr<ZVDriveInfoViewController> weak = self();
    removeSummaryViewAnimated(true, [weak] {
        if (auto me = weak.lock(); me && me->delegate_) me->delegate_->shareButtonClicked();
    });
    notifyOperation();
}

// Re-planning.

void ZVDriveInfoViewController::changeSchemeToNavType(int tactic) {
    ui::Button* buttons[] = {timeShortButton_.get(), distanceShortButton_.get(),
                             avoidHighWayButton_.get()};
    for (ui::Button* b : buttons)
        if (b) b->setEnabled(true);
    ui::Button* current = tactic == kTacticDistanceShort  ? distanceShortButton_.get()
                          : tactic == kTacticAvoidHighway ? avoidHighWayButton_.get()
                          : tactic == kTacticTimeShort    ? timeShortButton_.get()
                                                          : nullptr;
    if (current) current->setEnabled(false);
}

void ZVDriveInfoViewController::changeSchemeButtonClicked(ui::Button& sender) {
    if (!routeInfo_) return;
    if (!searcher_) searcher_ = std::make_shared<ZVRouteSearcher>();
    searcher_->setDelegate(std::weak_ptr<ZVRouteSearcherDelegate>(self()));
    const bool favourite =
        ZVFavouritesManager::sharedInstance().isFavouriteWithDataId(routeInfo_->routeId);
    searcher_->setIsOriginCurrentLocation(favourite ? false : isOriginCurrentLocation_);
    if (ui::View* parent = containerSuperview())
        ZVActivityLoadingView::showInView(parent, "正在查询，请稍候");
    int tactic = kTacticDistanceShort;
    const char* logged = "0";
    if (&sender == avoidHighWayButton_.get()) {
        tactic = kTacticAvoidHighway;
        logged = "2";
    } else if (&sender == timeShortButton_.get()) {
        tactic = kTacticTimeShort;
        logged = "1";
    }
    WebLogger::ZuvoLogger().sendLogWithParamsAndKeys({logged, "tactic", "1211", "event"});
    searcher_->searchRouteFromOrigin(routeInfo_->startCoord, routeInfo_->endCoord, tactic, 100.0);
    notifyOperation();
}

void ZVDriveInfoViewController::successWithRouteSearcher(
    ZVRouteSearcher&, const DriveNavigationInfoPtr& route,
    const DriveNavigationTrafficSegments& traffic, const ZVRouteSummaries& summaries) {
    if (!route) return;
    replannedSummaries_ = summaries;
    if (routeInfo_ &&
        ZVFavouritesManager::sharedInstance().isFavouriteWithDataId(routeInfo_->routeId))
        isOriginCurrentLocation_ = false;
    setRouteInfo(route);
    if (startName_) route->start = *startName_;
    if (endName_) route->end = *endName_;
    switch (route->tactic) {
        case kTacticTimeShort:
            changeSchemeToNavType(kTacticTimeShort);
            if (delegate_) delegate_->schemeDidChangeToTimeShort(route, traffic);
            break;
        case kTacticDistanceShort:
            changeSchemeToNavType(kTacticDistanceShort);
            if (delegate_) delegate_->schemeDidChangeToDistanceShort(route, traffic);
            break;
        case kTacticAvoidHighway:
            changeSchemeToNavType(kTacticAvoidHighway);
            if (delegate_) delegate_->schemeDidChangeToAvoidHighway(route, traffic);
            break;
        default:
            break;
    }
    replannedSummaries_.clear();
    Params params;
    if (startName_) params.emplace_back(kStartNameKey, *startName_);
    if (endName_) params.emplace_back(kEndNameKey, *endName_);
    ui::View* parent = containerSuperview();
    showSummaryViewWithRoute(routeInfo_, &params, parent, false, false, false);
    scrollToCellIndex(schemeButtonsRowIndex(), true, false);
    if (parent) ZVActivityLoadingView::hideFromView(parent);
}

void ZVDriveInfoViewController::failWithRouteSearcher(ZVRouteSearcher&) {
    if (ui::View* parent = containerSuperview()) ZVActivityLoadingView::hideFromView(parent);
    ZVToastView::showToast("网络不给力哦", kReplanToastSeconds, ui::Point{0, 0});
}
