// The map search screen's category search: the selector and the gas brand bar, the choice of
// query by map level, the result pages and their errors, the result markers and the loading
// box.
#include <algorithm>
#include <cmath>

#include "Common/Log/WebLogger.h"
#include "app/Home/QMSmallPointAnnotationView.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Kit/ZVToastView.h"
#include "app/Queries/PoiFeature.h"
#include "app/Route/ZVAnnotationView.h"
#include "app/Search/ZVSearchViewController.h"
#include "app/Shell/ZuvoAnnotationStyles.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Error.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"

namespace {

constexpr double kErrorToastSeconds = 1.0;
constexpr int kSmallPointLevel = 9;  // above it a category shows as small points
constexpr const char* kGasCategory = "加油站";
constexpr const char* kOtherGas = "其他";

// A reply whose place had no readable position leaves it at the plane's origin: no place.
std::optional<NVMMapPoint> pointOf(const PoiFeature& f) {
    const auto c = f.coordinate();
    if (!c || (c->x() == 0 && c->y() == 0)) return std::nullopt;
    return NVMMapPoint{c->x(), c->y()};
}

}  // namespace

// ---- the category selector ----

void ZVSearchViewController::onSearchButtonTouched(ui::Button& sender) {
    auto& logger = WebLogger::ZuvoLogger();
    if (!showCategorySearchView_) {
        restartTimer();
        logger.sendLogWithEvent(201);
        stopTimer();
        sender.setSelected(true);
        std::weak_ptr<ZVSearchViewController> weak = as<ZVSearchViewController>();
        const double height = ui::Screen::main().bounds().height - 20;
        backButton_ = std::make_shared<ui::Button>(ui::Rect{0, 0, 320, height});
        backButton_->setBackgroundColor(gfx::Color{0, 0, 0, 0.3});
        backButton_->addTarget(ui::control::kTouchUpInside, [weak](ui::Control&) {
            if (auto s = weak.lock()) s->onBackButtonTouched();
        });
        view()->addSubview(backButton_);
        searchButton_ = std::make_shared<ui::Button>();
        searchButton_->setImage(gfx::Image::named("searchbuttonnormal"), ui::control::kNormal);
        searchButton_->setImage(gfx::Image::named("searchbuttonselect"), ui::control::kSelected);
        searchButton_->setSelected(sender.isSelected());
        searchButton_->addTarget(ui::control::kTouchUpInside, [weak](ui::Control&) {
            auto s = weak.lock();
            if (s && s->searchButton_) s->onSearchButtonTouched(*s->searchButton_);
        });
        if (sender.superview())
            searchButton_->setFrame(
                sender.superview()->convertRectTo(sender.frame(), view().get()));
        view()->addSubview(searchButton_);
        sender.setHidden(true);
        if (auto* old = view()->viewWithTag(kSelectorTag)) old->removeFromSuperview();
        auto selector =
            CategoryAndSatelliteSelectView::initWithFrame({54, 68, 246, 200}, mapView_.get());
        selector->setDelegate(as<CategoryAndSatelliteSelectViewDelegate>());
        selector->setTag(kSelectorTag);
        selector->updateCategoryButtonsWithSelectedCategory(currentSearchCategory_.value_or(""));
        selector->popUpInView(*view(), sender.superview() ? &sender : nullptr);
        showCategorySearchView_ = true;
        return;
    }
    stopTimer();
    if (backButton_) backButton_->removeFromSuperview();
    backButton_.reset();
    sender.setSelected(false);
    sender.setHidden(true);
    logger.sendLogWithEvent(202);
    // The column's search button that opened the selector was hidden under the overlay: that of
    // the traffic-and-search column as much as the comprehensive column's.
    for (const auto& [column, index] : {std::pair{comprehensiveControl_.get(), size_t(2)},
                                        std::pair{trafficCategoryControl_.get(), size_t(1)}}) {
        if (!column || column->controls().size() <= index) continue;
        column->controls()[index]->setSelected(false);
        column->controls()[index]->setHidden(false);
    }
    if (auto* selector =
            dynamic_cast<CategoryAndSatelliteSelectView*>(view()->viewWithTag(kSelectorTag)))
        selector->popDown();
    showCategorySearchView_ = false;
    startTimer();
}

bool ZVSearchViewController::takeDownPanel() {
    if (showCategorySearchView_) {
        onBackButtonTouched();
        return true;
    }
    // A panel slid down out of sight (for WeChat's friends, and left so once the share went
    // through) is no longer there to take down.
    if (!sharePanel_ || !sharePanel_->isOnScreen()) return false;
    dropSharePanel({});
    return true;
}

void ZVSearchViewController::onBackButtonTouched() {
    restartTimer();
    closeCategorySelector();
}

// Closes the open selector as its overlay search button does, with or without that button.
void ZVSearchViewController::closeCategorySelector() {
    if (!showCategorySearchView_) return;
    if (searchButton_) return onSearchButtonTouched(*searchButton_);
    auto stray = std::make_shared<ui::Button>();
    onSearchButtonTouched(*stray);
}

void ZVSearchViewController::CategoryAndSatelliteSelectViewTopButtonTouched(
    CategoryAndSatelliteSelectView& selector, ui::Button& button) {
    if (!mapView_) return;
    if (&button == &selector.mapButton()) {
        mapView_->setMapType(0);
        WebLogger::ZuvoLogger().sendLogWithEvent(203);
    } else if (&button == &selector.satelliteButton()) {
        mapView_->setMapType(2);
        WebLogger::ZuvoLogger().sendLogWithEvent(204);
    }
}

void ZVSearchViewController::CategoryAndSatelliteSelectViewCategoryButtonTouched(
    CategoryAndSatelliteSelectView&, ui::Button& button) {
    auto self = as<ZVSearchViewController>();
    restartTimer();
    closeCategorySelector();
    removeAllDrawnPoints();
    cancelAllSearchRequest();
    if (button.isSelected()) return configButtonsAndStateToNormal();
    recordOldPoints_ = moveSearch_ = false;
    showLoadingView();
    currentSearchCategory_ = button.title(ui::control::kNormal);
    const std::string keyword = searchKeyWordsFromCategory(*currentSearchCategory_);
    if (*currentSearchCategory_ == kGasCategory)
        view()->addSubview(gasSelectView_ ? gasSelectView_ : (gasSelectView(), gasSelectView_));
    else if (gasSelectView_)
        gasSelectView_->removeFromSuperview();
    startSearchWithKeyword(keyword);
}

GasTypeSelectView& ZVSearchViewController::gasSelectView() {
    if (!gasSelectView_) {
        const bool tall = ui::Screen::main().bounds().height >= 568;
        gasSelectView_ =
            std::make_shared<GasTypeSelectView>(ui::Rect{22, tall ? 470.0 : 382.0, 276, 32});
        gasSelectView_->setDelegate(as<GasTypeSelectViewDelegate>());
    }
    return *gasSelectView_;
}

void ZVSearchViewController::GasTypeSelectViewTouchedButton(GasTypeSelectView& bar,
                                                            ui::Button& button) {
    cancelAllSearchRequest();
    removeAllDrawnPoints();
    moveSearch_ = recordOldPoints_ = false;
    const std::string keyword = GasTypeSelectView::gasTypeFromTitle(button.title(0));
    showLoadingView();
    if (bar.superview()) bar.superview()->bringSubviewToFront(&bar);
    startGasSearchWithKeyword(keyword);
}

std::string ZVSearchViewController::searchKeyWordsFromCategory(const std::string& category) {
    if (category == kGasCategory) return ZuvoPreference::sharedInstance().categoryGasType();
    return category;
}

// ---- queries ----

void ZVSearchViewController::startSearchWithKeyword(const std::string& keyword) {
    cancelAllSearchRequest();
    if (mapView_ && mapView_->level() > kSmallPointLevel) {
        const std::string category =
            searchKeyWordsFromCategory(currentSearchCategory_.value_or(""));
        return smallPointsQueryWithCategory(category, visibleTiles(), mapView_->level());
    }
    startQuery(keyword, mapView_ ? mapView_->level() : 0, false);
}

void ZVSearchViewController::startGasSearchWithKeyword(const std::string& keyword) {
    cancelAllSearchRequest();
    if (mapView_ && mapView_->level() > kSmallPointLevel)
        return smallPointsQueryWithCategory(keyword, visibleTiles(), mapView_->level());
    startQuery(keyword, mapView_ ? mapView_->level() : 0, false);
}

// The POI search (or the other-brands gas search) over the screen's map area.
void ZVSearchViewController::startQuery(const std::string& keyword, int, bool) {
    auto bound = std::make_shared<Bound>(screenMapRect());
    if (keyword == kOtherGas) {
        otherGasSearch_->cancel();
        otherGasSearch_->setBound(bound);
        otherGasSearch_->query();
        return;
    }
    poiSearch_->cancel();
    poiSearch_->bound = bound;
    poiSearch_->keyword = keyword;
    poiSearch_->startQuery();
}

void ZVSearchViewController::cancelAllSearchRequest() {
    otherGasSearch_->cancel();
    poiSearch_->cancel();
    smallPoiLoader_->removeAllSmallPoints();
}

// ---- results ----

void ZVSearchViewController::poiSearchWithResult(PoiSearch& search,
                                                 std::shared_ptr<PoiQueryResult> page) {
    hideLoadingView();
    removeAllSmallPointsWithOutPopedView();
    if (page) drawPoiSearchResult(*page);
    if (page && !search.keyword.empty()) categoryBigPoints_[search.keyword] = page;
}

void ZVSearchViewController::ZVOtherGasSearchWithResult(ZVOtherGasSearch&,
                                                        std::shared_ptr<PoiQueryResult> page) {
    hideLoadingView();
    removeAllSmallPointsWithOutPopedView();
    if (page) drawPoiSearchResult(*page);
}

void ZVSearchViewController::ZVOtherGasSearchWithError(ZVOtherGasSearch& gas,
                                                       const ns::Error& error) {
    if (gas.poiSearch()) poiSearchWithError(*gas.poiSearch(), error, nullptr);
}

void ZVSearchViewController::poiSearchWithError(PoiSearch&, const ns::Error& error,
                                                std::shared_ptr<PoiQueryResult> page) {
    hideLoadingView();
    removeDrawnPointsExceptPopedAndObjectInBound(std::nullopt);
    if (page) {
        if (page->pointInfo && page->pointInfo->category) {
            toast(page->pointInfo->count != 0 ? kNothingInViewText : "抱歉，全市均无相关结果。",
                  kErrorToastSeconds);
            return;
        }
        configButtonsAndStateToNormal();
        ZVToastView::makeZuvoToast(error);
        return;
    }
    if (!moveSearch_) {
        configButtonsAndStateToNormal();
        removeAllDrawnPoints();
    }
    ZVToastView::makeZuvoToast(error);
}

void ZVSearchViewController::drawPoiSearchResult(const PoiQueryResult& page) {
    DrawPoiSearchWithArray(page.features, recordOldPoints_);
}

void ZVSearchViewController::DrawPoiSearchWithArray(const std::vector<PoiFeaturePtr>& features,
                                                    bool saveOld) {
    if (saveOld && mapView_)
        removeDrawnPointsExceptPopedAndObjectInBound(mapView_->visiableMapRect());
    else
        removeDrawnPointsExceptPopedAndObjectInBound(std::nullopt);
    if (!isTopScreen() || !mapView_) return;
    const auto image = pointImageNameForKeyWord(false);
    for (auto& m : drawnPoints_) setStyleWithImageName(*m, image.value_or(""));
    int free = kMaxResultMarkers - int(drawnPoints_.size());
    const auto poped = popViewDataId();
    for (const auto& f : features) {
        if (free <= 0) break;
        // A reply may name places the map cannot show, or one place twice.
        if (!f || f->dataId.empty() || !pointOf(*f)) continue;
        const NVMMapPoint p = *pointOf(*f);
        if (!isOnTheMap(p)) continue;
        if (poped && *poped == f->dataId) continue;
        const bool drawn = std::any_of(drawnPoints_.begin(), drawnPoints_.end(), [&](auto& m) {
            const auto* d = std::any_cast<Place>(&m->data);
            auto* feature = d ? dynamic_cast<PoiFeature*>(d->get()) : nullptr;
            return feature && feature->dataId == f->dataId;
        });
        if (drawn) continue;
        auto marker = annotationViewForPoi(f, kResultMarkerId);
        setStyleWithImageName(*marker, image.value_or(""));
        mapView_->addAnnotationView(marker);
        drawnPoints_.push_back(marker);
        --free;
    }
}

std::shared_ptr<QMAnnotationView> ZVSearchViewController::annotationViewForPoi(
    const PoiFeaturePtr& feature, const std::string& identifier) {
    const NVMMapPoint p = pointOf(*feature).value_or(NVMMapPoint{0, 0});
    auto marker = std::make_shared<ZVAnnotationView>(p, identifier);
    marker->setTopImage(gfx::Image::named("route_share.png"));
    marker->setTopImageHighlighted(gfx::Image::named("route_share_h.png"));
    marker->tag = kResultMarkerTag;
    ZuvoNormalStyle(*marker);
    marker->setTitle(feature->caption);
    marker->setSubtitle(feature->address);
    marker->data = Place(feature);
    marker->setDelegate(this);
    return marker;
}

// ---- marker images ----

std::optional<std::string> ZVSearchViewController::pointImageNameForKeyWord(bool touched) const {
    std::optional<std::string> name;
    if (mapView_ && mapView_->level() < 9) {
        name = "marker_small";
    } else {
        static const std::map<std::string, std::string> images = {
            {"加油站", "gaspoint"},    {"中石油", "gaspoint"},  {"中石化", "gaspoint"},
            {"其他", "gaspoint"},      {"停车场", "parkpoint"}, {"厕所", "toiletpoint"},
            {"摄像头", "camerapoint"}, {"ATM", "atmpoint"}};
        const auto it =
            images.find(searchKeyWordsFromCategory(currentSearchCategory_.value_or("")));
        if (it != images.end()) name = it->second;
    }
    if (name && touched) *name += "touch";
    return name;
}

ui::Size ZVSearchViewController::pointImageSize() const {
    return mapView_ && mapView_->level() > 8 ? ui::Size{32, 32} : ui::Size{25, 25};
}

void ZVSearchViewController::refreshAnnotationImage() {
    const std::string image = pointImageNameForKeyWord(true).value_or("");
    if (popedAnnotationView_) setStyleWithImageName(*popedAnnotationView_, image);
    for (auto& m : drawnPoints_) setStyleWithImageName(*m, image);
}

// ---- removal ----

std::optional<std::string> ZVSearchViewController::popViewDataId() const {
    if (!popedAnnotationView_) return std::nullopt;
    if (auto* small = dynamic_cast<QMSmallPointAnnotationView*>(popedAnnotationView_.get()))
        return small->point() ? std::optional(small->point()->dataId) : std::nullopt;
    if (dynamic_cast<ZVAnnotationView*>(popedAnnotationView_.get())) return std::nullopt;
    if (const auto* d = std::any_cast<Place>(&popedAnnotationView_->data))
        if (auto* f = dynamic_cast<PoiFeature*>(d->get())) return f->dataId;
    return std::nullopt;
}

void ZVSearchViewController::removeDrawnPointsExceptPopedAndObjectInBound(
    const std::optional<NVMMapRect>& bound) {
    std::erase_if(drawnPoints_, [&](const std::shared_ptr<QMAnnotationView>& m) {
        if (m == popedAnnotationView_) return false;
        const auto p = m->mapPoint();
        if (bound && p && NVMMapRectContainsPoint(*bound, *p)) return false;
        if (mapView_) mapView_->removeAnnotationView(m);
        return true;
    });
}

void ZVSearchViewController::removeAllDrawnPoints() {
    if (mapView_) {
        if (popedAnnotationView_) popedAnnotationView_->setDelegate(nullptr);
        mapView_->dismissCallout();
        if (popedAnnotationView_) mapView_->removeAnnotationView(popedAnnotationView_);
    }
    popedAnnotationView_.reset();
    removeDrawnPointsExceptPopedAndObjectInBound(std::nullopt);
    removeAllSmallPointsWithOutPopedView();
}

void ZVSearchViewController::configButtonsAndStateToNormal() {
    if (auto* selector =
            dynamic_cast<CategoryAndSatelliteSelectView*>(view()->viewWithTag(kSelectorTag)))
        selector->updateCategoryButtonsWithSelectedButton(nullptr);
    if (gasSelectView_) gasSelectView_->removeFromSuperview();
    currentSearchCategory_.reset();
    recordOldPoints_ = moveSearch_ = false;
}

// ---- loading box ----

void ZVSearchViewController::showLoadingView() {
    if (!loadingView_) {
        loadingView_ = std::make_shared<ZVActivityLoadingView>(view().get(), "正在查询，请稍侯");
        loadingView_->setTag(kLoadingTag);
    }
    loadingView_->show();
    if (homeButton_) view()->bringSubviewToFront(homeButton_.get());
    stopTimer();
}

void ZVSearchViewController::hideLoadingView() {
    if (loadingView_) loadingView_->hide();
    startTimer();
}

bool ZVSearchViewController::loadingShown() const {
    return loadingView_ && loadingView_->superview();
}
