#include "app/Home/ZVMapViewController.h"

#include <algorithm>
#include <any>
#include <cstdlib>
#include <stdexcept>

#include "Common/UI/SystemEvents.h"
#include "app/Home/QMSmallPointAnnotationView.h"
#include "app/Kit/UIButtonExtentions.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Kit/ZVToastView.h"
#include "app/Kit/ZVUsageLog.h"
#include "app/Route/ZVAnnotationView.h"
#include "app/Shell/ZuvoAnnotationStyles.h"
#include "app/Shell/ZuvoAppDelegate.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Bundle.h"
#include "platform/ns/Timer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

constexpr int kEventShowLayer = 201;
constexpr int kEventCloseLayer = 202;
constexpr int kEventStreetMap = 203;
constexpr int kEventSatellite = 204;
constexpr int kEventCameraOn = 1402;
constexpr int kEventCameraOff = 1403;
constexpr double kCameraToastSeconds = 1.5;
constexpr double kShortToastSeconds = 1.0;
constexpr const char* kPetrolCategory = "加油站";
constexpr const char* kOtherPetrol = "其他";
constexpr const char* kPlaceReuseIdentifier = "mapBrowsePlace";

const ui::Rect kOperateFrame{16, 104, 44, 159};
const ui::Rect kSelectorFrame{54, 68, 246, 200};
const ui::Rect kBackButtonFrame{8, 2, 50, 29};

// The gap between the floating column and the zoom pair, for a column of 1, 2 or 3 buttons.
double scalerGap(int count) {
    return count == 1 ? 153 : count == 2 ? 85 : 40;
}

double screenHeight() {
    return ui::Screen::main().bounds().height;
}

// A query value is a flag or number when handed in by a screen, and text when it came in the
// URL's own "?key=value".
std::optional<long> numberOf(const ui::URLQuery& query, const char* key) {
    const auto it = query.find(key);
    if (it == query.end()) return std::nullopt;
    const std::any& v = it->second;
    if (const auto* b = std::any_cast<bool>(&v)) return *b ? 1 : 0;
    if (const auto* i = std::any_cast<int>(&v)) return *i;
    if (const auto* l = std::any_cast<long>(&v)) return *l;
    if (const auto* d = std::any_cast<double>(&v)) return static_cast<long>(*d);
    if (const auto* s = std::any_cast<std::string>(&v)) {
        if (*s == "true" || *s == "YES" || *s == "yes") return 1;
        return std::strtol(s->c_str(), nullptr, 10);
    }
    return std::nullopt;
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

void toast(const std::string& text, double seconds) {
    ZVToastView::showToast(text, seconds, {0, 0});
}

}  // namespace

ZVMapViewController::ZVMapViewController(const ui::URLQuery& query) {
    if (const auto full = numberOf(query, kQueryFullScreen)) fullScreen_ = *full != 0;
    if (const auto state = numberOf(query, kQueryMapState)) mapState_ = static_cast<int>(*state);
}

ZVMapViewController::~ZVMapViewController() {
    stopTimer();
    if (gasQuery_) gasQuery_->cancel();
    if (poiSearcher_) poiSearcher_->cancel();
    // The markers name this screen as their delegate: none may outlive it on the shared map.
    if (smallPoiLoader_) smallPoiLoader_->setDelegate({});
    smallPoiLoader_.reset();
    // Removing a marker closes its own callout; another screen's stays as it is.
    removeMarkers();
}

void ZVMapViewController::setFullScreen(bool on) {
    fullScreen_ = on;
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(on, false);
    if (isViewLoaded()) layOut();
}

void ZVMapViewController::layOut() {
    if (mapView_ && mapView_->superview() == view().get()) mapView_->setFrame(view()->bounds());
    // Under the bar its own back arrow leaves the screen: one arrow is enough.
    if (btnHome_) btnHome_->setHidden(!fullScreen_);
}

void ZVMapViewController::loadView() {
    ZVBaseViewController::loadView();
    ui::View& root = *view();
    if (auto app = ZuvoAppDelegate::shared()) mapView_ = app->mapView();
    if (mapView_) {
        mapView_->setFrame(root.bounds());
        mapView_->setAutoresizingMask(ui::autoresizing::kFlexibleWidth |
                                      ui::autoresizing::kFlexibleHeight);
        root.addSubview(mapView_);
    }

    operateView_ = std::make_shared<ZVMap3OperateView>(kOperateFrame);
    operateView_->setDelegate(self<ZVMap3OperateViewDelegate>());
    operateView_->setCount(3);
    operateView_->setType(0);
    if (mapView_) {
        operateView_->setTraffic(mapView_->showsTraffic());
        operateView_->setMode(mapView_->userTrackingMode());
    }
    operateView_->setCammera(ZuvoPreference::sharedInstance().showCamera());
    root.addSubview(operateView_);

    if (mapView_) {
        mapScaler_ = std::make_shared<ZVMapOperaterView>(mapView_);
        mapScaler_->setDelegate(self<ZVMapOperaterViewDelegate>());
        const ui::Rect column = operateView_->frame();
        ui::Rect f = mapScaler_->frame();
        f.x = 16;
        f.y = column.y + column.height + scalerGap(operateView_->count());
        mapScaler_->setFrame(f);
        root.addSubview(mapScaler_);
    }

    gasSelectView_ = std::make_shared<GasTypeSelectView>(
        screenHeight() == 568 ? ui::Rect{22, 470, 276, 32} : ui::Rect{22, 382, 276, 32});
    gasSelectView_->setDelegate(self<GasTypeSelectViewDelegate>());
    gasSelectView_->setHidden(true);
    root.addSubview(gasSelectView_);

    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    btnHome_ = UIButtonExtentions::brownButtonWithImage("navi_back_brown.png",
                                                        "navi_back_brown.png", [this, weak] {
                                                            if (weak.lock()) goHome();
                                                        });
    btnHome_->setFrame(kBackButtonFrame);
    root.addSubview(btnHome_);
    layOut();

    // The faded controls come back at the next touch anywhere on the screen, and stay until
    // the panel or a search is used again, as on a screen just opened: a touch that only
    // brings them back is no use of them, and fading them again five seconds later left a
    // person who came back to the layer button a little later with nothing to touch.
    root.addGestureRecognizer(std::make_shared<ui::TouchRecognizer>(
        [this, weak](ui::TouchPhase phase, const ui::Touches&, size_t) {
            if (!weak.lock() || phase != ui::TouchPhase::kBegan || !operateView_) return;
            if (!operateView_->isHidden() && operateView_->alpha() >= 1) return;
            showOperateViews(true);
        }));
}

void ZVMapViewController::viewWillAppear(bool animated) {
    ZVBaseViewController::viewWillAppear(animated);
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(fullScreen_, false);
    // Another screen may have borrowed the shared map meanwhile.
    if (mapView_ && mapView_->superview() != view().get()) view()->insertSubview(mapView_, 0);
    layOut();
}

void ZVMapViewController::navigationBack() {
    goHome();
}

void ZVMapViewController::goHome() {
    if (auto* nav = navigationController()) nav->popViewController(true);
}

CategoryAndSatelliteSelectView* ZVMapViewController::categorySelector() const {
    if (!isViewLoaded()) return nullptr;
    return dynamic_cast<CategoryAndSatelliteSelectView*>(
        const_cast<ZVMapViewController*>(this)->view()->viewWithTag(kCategorySelectorTag));
}

bool ZVMapViewController::isTimerRunning() const {
    return mapOperTimer_ && mapOperTimer_->isValid();
}

size_t ZVMapViewController::drawnPointCount() const {
    size_t n = placeMarkers_.size();
    for (const auto& [tile, markers] : tileMarkers_) n += markers.size();
    return n;
}

// ---- the floating controls ----

void ZVMapViewController::startTimer() {
    stopTimer();
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    mapOperTimer_ = ns::Timer::scheduled(kHideControlsSeconds, false, [this, weak] {
        if (!weak.lock()) return;
        stopTimer();
        hideOperateViews(true);
    });
}

void ZVMapViewController::stopTimer() {
    if (mapOperTimer_) mapOperTimer_->invalidate();
    mapOperTimer_.reset();
}

void ZVMapViewController::hideOperateViews(bool animated) {
    std::vector<ui::View*> views;
    if (operateView_) views.push_back(operateView_.get());
    if (mapScaler_) views.push_back(mapScaler_.get());
    if (!animated) {
        for (auto* v : views) v->setHidden(true);
        return;
    }
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    // Touches go through while they fade: a button still drawn is still there for the finger
    // that reaches it, and the touch brings the controls back.
    ui::View::animate(
        kFadeSeconds, 0, ui::animation::kAllowUserInteraction,
        [views] {
            for (auto* v : views) v->setAlpha(0);
        },
        [weak, views](bool) {
            if (!weak.lock()) return;
            // A touch during the fade brings them back: they stay.
            for (auto* v : views)
                if (v->alpha() == 0) v->setHidden(true);
        });
}

void ZVMapViewController::showOperateViews(bool animated) {
    std::vector<ui::View*> views;
    if (operateView_) views.push_back(operateView_.get());
    if (mapScaler_) views.push_back(mapScaler_.get());
    for (auto* v : views) v->setHidden(false);
    if (!animated) {
        for (auto* v : views) v->setAlpha(1);
        return;
    }
    ui::View::animate(kFadeSeconds, [views] {
        for (auto* v : views) v->setAlpha(1);
    });
}

// ---- the operate column ----

void ZVMapViewController::map3OperateViewOnLocateButton(ZVMap3OperateView&, ui::Button&) {
    if (!mapView_) return;
    if (!locationServicesEnabledForApplication()) {
        const std::string name = ns::Bundle::main().displayName();
        auto alert = std::make_shared<ui::AlertView>(
            "定位服务不可用", "请在系统设置-“定位服务”中，允许" + name + "确定你的位置。",
            std::weak_ptr<ui::AlertViewDelegate>(), "知道了", std::vector<std::string>{});
        alert->show();
        return;
    }
    const int mode = mapView_->userTrackingMode();
    if (mode == 0 || mode == 2)
        mapView_->setUserTrackingMode(1, true);
    else if (mode == 1)
        mapView_->setUserTrackingMode(2, true);
}

void ZVMapViewController::map3OperateViewOnTrafficButton(ZVMap3OperateView&, ui::Button& button) {
    if (mapView_) mapView_->setShowsTraffic(button.isSelected());
}

void ZVMapViewController::map3OperateViewOnCammeraButton(ZVMap3OperateView&, ui::Button& button) {
    const bool on = button.isSelected();
    ZVUsageLog::sendEvenLogWithParam(on ? kEventCameraOn : kEventCameraOff);
    toast(on ? kCameraOn : kCameraOff, kCameraToastSeconds);
    auto& preference = ZuvoPreference::sharedInstance();
    preference.setShowCamera(!preference.showCamera());
}

void ZVMapViewController::map3OperateViewOnLayerButton(ZVMap3OperateView&, ui::Button& button) {
    startTimer();
    if (button.isSelected())
        closeLayer();
    else
        showLayer();
}

// ---- the layer panel ----

void ZVMapViewController::showLayer() {
    ZVUsageLog::sendEvenLogWithParam(kEventShowLayer);
    stopTimer();
    ui::View& root = *view();
    if (auto* old = root.viewWithTag(kBackdropTag)) old->removeFromSuperview();
    auto backdrop = std::make_shared<ui::Button>(ui::Rect{0, 0, 320, screenHeight() - 20});
    backdrop->setTag(kBackdropTag);
    backdrop->setBackgroundColor(ui::Color::hex(0x000000, 0.3));
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    backdrop->addTarget(ui::control::kTouchUpInside, [this, weak](ui::Control&) {
        if (weak.lock()) takeDownPanel();
    });
    root.addSubview(backdrop);
    if (operateView_) root.bringSubviewToFront(operateView_.get());
    if (auto* old = root.viewWithTag(kCategorySelectorTag)) old->removeFromSuperview();
    selector_ = CategoryAndSatelliteSelectView::initWithFrame(kSelectorFrame, mapView_.get());
    selector_->setDelegate(self<CategoryAndSatelliteSelectViewDelegate>());
    selector_->setTag(kCategorySelectorTag);
    // The running category shows marked, so that touching it again can end it.
    selector_->updateCategoryButtonsWithSelectedCategory(originCategory_.value_or(""));
    selector_->popUpInView(root, operateView_ ? &operateView_->layerButton() : nullptr);
}

bool ZVMapViewController::takeDownPanel() {
    if (!view()->viewWithTag(kBackdropTag)) return false;
    // As a tap on the backdrop does.
    startTimer();
    closeLayer();
    if (operateView_) operateView_->setLayers(false);
    return true;
}

void ZVMapViewController::closeLayer() {
    auto* backdrop = isViewLoaded() ? view()->viewWithTag(kBackdropTag) : nullptr;
    if (!backdrop) return;
    backdrop->removeFromSuperview();
    ZVUsageLog::sendEvenLogWithParam(kEventCloseLayer);
    if (selector_) selector_->popDown();
    startTimer();
}

void ZVMapViewController::CategoryAndSatelliteSelectViewTopButtonTouched(
    CategoryAndSatelliteSelectView& panel, ui::Button& button) {
    if (!mapView_) return;
    if (&button == &panel.mapButton()) {
        mapView_->setMapType(0);
        panel.setShowSatellite(false);
        ZVUsageLog::sendEvenLogWithParam(kEventStreetMap);
    } else if (&button == &panel.satelliteButton()) {
        mapView_->setMapType(2);
        panel.setShowSatellite(true);
        ZVUsageLog::sendEvenLogWithParam(kEventSatellite);
    }
}

void ZVMapViewController::CategoryAndSatelliteSelectViewCategoryButtonTouched(
    CategoryAndSatelliteSelectView&, ui::Button& button) {
    // The panel marks the button only after this message: its state is still the old one.
    const bool wasSelected = button.isSelected();
    startTimer();
    closeLayer();
    if (operateView_) operateView_->setLayers(false);
    removeAllDrawnPoints();
    cancelAllSearches();
    if (wasSelected) return clearSelection();

    recordOldPoints_ = moveSearch_ = false;
    showLoadingView();
    const std::string title = button.title(ui::control::kNormal);
    originCategory_ = title;
    std::string keyword = title;
    if (title == kPetrolCategory) {
        keyword = ZuvoPreference::sharedInstance().categoryGasType();
        if (trimmed(keyword).empty()) keyword = kPetrolCategory;
    }
    if (gasSelectView_) {
        gasSelectView_->setHidden(title != kPetrolCategory);
        if (title == kPetrolCategory) {
            gasSelectView_->configWithTitle(GasTypeSelectView::titleFromGasType(keyword));
            view()->bringSubviewToFront(gasSelectView_.get());
        }
    }
    queryWithCategory(keyword);
    closeLayer();
    if (operateView_) operateView_->setLayers(false);
}

void ZVMapViewController::GasTypeSelectViewTouchedButton(GasTypeSelectView& panel,
                                                         ui::Button& button) {
    cancelAllSearches();
    removeAllDrawnPoints();
    recordOldPoints_ = moveSearch_ = false;
    const std::string keyword = panel.gasTypeFromTitle(button.title(ui::control::kNormal));
    showLoadingView();
    if (gasSelectView_) view()->bringSubviewToFront(gasSelectView_.get());
    startSearchWithKeyword(keyword);
}

// ---- searching ----

void ZVMapViewController::clearSelection() {
    if (selector_) selector_->updateCategoryButtonsWithSelectedButton(nullptr);
    if (gasSelectView_) gasSelectView_->setHidden(true);
    originCategory_.reset();
    recordOldPoints_ = moveSearch_ = false;
}

void ZVMapViewController::cancelAllSearches() {
    if (gasQuery_) gasQuery_->cancel();
    if (poiSearcher_) poiSearcher_->cancel();
    if (smallPoiLoader_) smallPoiLoader_->removeAllSmallPoints();
}

// A brand switch searches the way the category search does, at the same levels, and makes
// its search when the screen has none yet (the category may have started as small points):
// a brand switch that searched nothing would leave the loading box up for good.
void ZVMapViewController::startSearchWithKeyword(const std::string& keyword) {
    queryWithCategory(keyword);
}

void ZVMapViewController::queryWithCategory(const std::string& keyword) {
    cancelAllSearches();
    if (!mapView_) return searchFailed(nullptr, nullptr);
    if (mapView_->level() >= kSmallPointLevel)
        querySmallPointsOfCategory(keyword);
    else if (keyword == kOtherPetrol)
        gasQuery();
    else
        poiQuery(keyword);
}

void ZVMapViewController::querySmallPointsOfCategory(const std::string& keyword) {
    if (smallPoiLoader_) {
        smallPoiLoader_->removeAllSmallPoints();
        smallPoiLoader_->setDelegate({});
    }
    smallPoiLoader_ = std::make_unique<QMSmallPointLoader>();
    smallPoiLoader_->setDelegate(self<QMSmallPointLoaderDelegate>());
    smallPoiLoader_->setLevel(mapView_->level());
    std::vector<std::shared_ptr<QMTileMetaData>> tiles;
    if (const auto visible = mapView_->tileMetaDatas())
        for (const auto& t : *visible) tiles.push_back(std::make_shared<QMTileMetaData>(t));
    // No tile in view would leave the batch without an end.
    if (tiles.empty()) {
        hideLoadingView();
        return toast(kNoneInView, kShortToastSeconds);
    }
    smallPoiLoader_->loadSmallPointsForTiles(tiles, keyword);
}

BoundPtr ZVMapViewController::screenBound() const {
    const ui::Rect screen{0, 0, ui::Screen::main().bounds().width, screenHeight() - 20};
    auto* self = const_cast<ZVMapViewController*>(this);
    return std::make_shared<Bound>(mapView_->convertRectToMapRect(screen, self->view().get()));
}

void ZVMapViewController::poiQuery(const std::string& keyword) {
    const std::string word = trimmed(keyword);
    if (word.empty()) throw std::invalid_argument("查询关键字不能为空值！");
    if (poiSearcher_) poiSearcher_->cancel();
    poiSearcher_ = std::make_shared<PoiSearch>(0);
    poiSearcher_->delegate = self<PoiSearchDelegate>();
    poiSearcher_->bound = screenBound();
    poiSearcher_->keyword = word;
    poiSearcher_->startQuery();
}

void ZVMapViewController::gasQuery() {
    if (gasQuery_) gasQuery_->cancel();
    gasQuery_ = std::make_shared<ZVOtherGasSearch>();
    gasQuery_->setDelegate(self<ZVOtherGasSearchDelegate>());
    gasQuery_->setBound(screenBound());
    gasQuery_->query();
}

void ZVMapViewController::showLoadingView() {
    ZVActivityLoadingView::hideFromView(view().get());
    if (auto loading = ZVActivityLoadingView::showInView(view().get(), kLoadingText))
        loading->setTag(kLoadingViewTag);
    if (btnHome_) view()->bringSubviewToFront(btnHome_.get());
    stopTimer();
}

void ZVMapViewController::hideLoadingView() {
    if (isViewLoaded()) ZVActivityLoadingView::hideFromView(view().get());
    startTimer();
}

void ZVMapViewController::searchFailed(const ns::Error* error,
                                       const std::shared_ptr<PoiQueryResult>& page) {
    hideLoadingView();
    if (page) {
        if (page->pointInfo && page->pointInfo->category)
            return toast(page->pointInfo->count == 0 ? kNoneInCity : kNoneInView,
                         kShortToastSeconds);
        clearSelection();
        if (error) ZVToastView::makeZuvoToast(*error);
        return;
    }
    if (!moveSearch_) {
        clearSelection();
        removeAllDrawnPoints();
    }
    if (error)
        ZVToastView::makeZuvoToast(*error);
    else
        toast(kUnknownError, kShortToastSeconds);
}

void ZVMapViewController::poiSearchWithResult(PoiSearch&, std::shared_ptr<PoiQueryResult> result) {
    hideLoadingView();
    drawPlaces(result);
}

void ZVMapViewController::poiSearchWithError(PoiSearch&, const ns::Error& error,
                                             std::shared_ptr<PoiQueryResult> page) {
    searchFailed(&error, page);
}

void ZVMapViewController::ZVOtherGasSearchWithResult(ZVOtherGasSearch&,
                                                     std::shared_ptr<PoiQueryResult> result) {
    hideLoadingView();
    drawPlaces(result);
}

void ZVMapViewController::ZVOtherGasSearchWithError(ZVOtherGasSearch&, const ns::Error& error) {
    searchFailed(&error, nullptr);
}

// ---- drawing ----

void ZVMapViewController::removeMarker(const std::shared_ptr<QMAnnotationView>& marker) {
    marker->setDelegate(nullptr);
    if (mapView_) mapView_->removeAnnotationView(marker);
}

void ZVMapViewController::drawPlaces(const std::shared_ptr<PoiQueryResult>& result) {
    for (const auto& m : placeMarkers_) removeMarker(m);
    placeMarkers_.clear();
    if (!result || result->features.empty()) return toast(kNoneInView, kShortToastSeconds);
    for (const auto& feature : result->features) {
        const CoordPtr at = feature ? feature->coordinate() : nullptr;
        if (!at) continue;
        const NVMMapPoint p = at->mapPoint();
        auto pin = std::make_shared<ZVAnnotationView>(p, kPlaceReuseIdentifier);
        setStyleWithImageName(*pin, kResultPinImage);
        ZuvoNormalStyleWithoutButtons(*pin);
        pin->setTitle(feature->caption);
        pin->setSubtitle(feature->address);
        pin->data = feature;
        pin->setDelegate(this);
        if (mapView_) mapView_->addAnnotationView(pin);
        placeMarkers_.push_back(pin);
    }
}

void ZVMapViewController::removeAllDrawnPoints() {
    if (mapView_) mapView_->dismissCallout();
    removeMarkers();
}

void ZVMapViewController::removeMarkers() {
    if (popedAnnotationView_) removeMarker(popedAnnotationView_);
    popedAnnotationView_.reset();
    for (const auto& m : placeMarkers_) removeMarker(m);
    placeMarkers_.clear();
    for (const auto& [tile, markers] : tileMarkers_)
        for (const auto& m : markers) removeMarker(m);
    tileMarkers_.clear();
}

void ZVMapViewController::didDisplayAnnotationCallout(QMAnnotationView& view) {
    for (const auto& m : placeMarkers_)
        if (m.get() == &view) popedAnnotationView_ = m;
    for (const auto& [tile, markers] : tileMarkers_)
        for (const auto& m : markers)
            if (m.get() == &view) popedAnnotationView_ = m;
}

// ---- small points ----

void ZVMapViewController::smallPointLoaderDidRemoveSmallPoints(QMSmallPointLoader&,
                                                               const std::optional<SmallPointList>&,
                                                               const QMTileMetaData& tile) {
    const auto it = tileMarkers_.find(tile.path());
    if (it == tileMarkers_.end()) return;
    for (const auto& m : it->second) {
        if (m == popedAnnotationView_) popedAnnotationView_.reset();
        removeMarker(m);
    }
    tileMarkers_.erase(it);
}

bool ZVMapViewController::smallPointLoaderShouldAddSmallPointsForTile(QMSmallPointLoader&,
                                                                      const QMTileMetaData&) {
    return true;
}

void ZVMapViewController::smallPointLoaderDidFailedLoad(QMSmallPointLoader&,
                                                        const std::optional<ns::Error>& error) {
    // Every tile answered, none with a point: nothing of the category is in view.
    if (error && error->domain == kSmallPointErrorDomain &&
        error->code == kSmallPointNothingFound) {
        hideLoadingView();
        return toast(kNoneInView, kShortToastSeconds);
    }
    searchFailed(error ? &*error : nullptr, nullptr);
}

void ZVMapViewController::smallPointLoaderDidLoadSmallPoints(QMSmallPointLoader&,
                                                             const SmallPointList& points,
                                                             const QMTileMetaData& tile) {
    auto& markers = tileMarkers_[tile.path()];
    for (const auto& point : points) {
        if (!point || !point->coordinate) continue;
        auto pin = std::make_shared<QMSmallPointAnnotationView>(point);
        setStyleWithImageName(*pin, kResultPinImage);
        ZuvoNormalStyleWithoutButtons(*pin);
        pin->setDelegate(this);
        if (mapView_) mapView_->addAnnotationView(pin);
        markers.push_back(pin);
    }
}

ns::Rect ZVMapViewController::pointsize(QMSmallPointLoader&, const SmallPoint& point) {
    if (!mapView_ || !point.coordinate) return {};
    static const auto image = gfx::Image::named(kResultPinImage);
    const double w = image ? image->size().width : 20, h = image ? image->size().height : 20;
    const ui::Point p =
        mapView_->convertMapPointToPoint(point.coordinate->mapPoint(), view().get());
    return {p.x - w / 2, p.y - h, w, h};
}

void ZVMapViewController::smallPointLoaderDidEndLoadSmallPoints(QMSmallPointLoader&) {
    hideLoadingView();
}
