// The route screen's callouts: selection, the favourite star, routing to the place, the
// candidate pins' size, the confirmation of picking pins, and the end of the long-press wait.
#include "Common/Identity/DeviceIdentity.h"
#include "Common/Log/WebLogger.h"
#include "Common/Model/QMMarkedPlace.h"
#include "app/Favourites/Map/ZVFavoriteMap.h"
#include "app/Favourites/ZVCollectView.h"
#include "app/Favourites/ZVFavouriteConversions.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Kit/ZVToastView.h"
#include "app/Queries/PoiFeature.h"
#include "app/Route/NVMAnnotationViewExtentions.h"
#include "app/Route/ZVAnnotationView.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Search/ZVPoi.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapsdk/NVMAnnotationView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Timer.h"
#include "platform/ui/Animation.h"

namespace {

constexpr double kStarToastSeconds = 1.5;
constexpr ui::Size kCandidatePinSize = ZVRouteViewController::kMiddlePoiSize;
constexpr ui::Size kSelectedCandidatePinSize{32, 32};
constexpr ui::Point kCandidatePinOffset = ZVRouteViewController::kMiddlePoiCenterOffset;
constexpr ui::Point kSelectedCandidateShift{-3, -6};
constexpr double kCandidatePinSeconds = 0.3, kCandidatePinFrameSeconds = 1.0 / 60;

ZVRouteViewController::Place placeOf(QMAnnotationView& view) {
    if (const auto* p = std::any_cast<ZVRouteViewController::Place>(&view.data)) return *p;
    if (const auto* p = std::any_cast<std::shared_ptr<ZVPoi>>(&view.data)) return *p;
    return nullptr;
}

// A favourite pin of the map carries its row.
std::shared_ptr<ZVFavourite> pinFavourite(const QMAnnotationView& view) {
    if (const auto* f = std::any_cast<ZVFavourite>(&view.data))
        return std::make_shared<ZVFavourite>(*f);
    if (const auto* f = std::any_cast<std::shared_ptr<ZVFavourite>>(&view.data)) return *f;
    return nullptr;
}

bool sameRow(const std::shared_ptr<ZVFavourite>& a, const std::shared_ptr<ZVFavourite>& b) {
    return a && b && a->dataId == b->dataId;
}

ZVCollectView* starOf(QMAnnotationView& view) {
    return dynamic_cast<ZVCollectView*>(view.leftCalloutAccessoryView().get());
}

void favouriteLog(int action, int source) {
    WebLogger::ZuvoLogger().sendFavouriteLogWithEventSource(501, action, 0, source);
}

}  // namespace

std::shared_ptr<ZVFavourite> ZVRouteViewController::favouriteOf(const Place& place) {
    if (!place) return nullptr;
    // Search results and the choosing pins convert through the favourites' own conversions:
    // their own conversion is the default one, which makes nothing.
    if (auto* c = dynamic_cast<ZVFavouriteConvertible*>(place.get()))
        if (auto f = c->favourite()) return f;
    if (auto* f = dynamic_cast<PoiFeature*>(place.get())) return ZVFavouriteOf(*f);
    if (auto* d = dynamic_cast<QueryRecommendDetail*>(place.get())) return ZVFavouriteOf(*d);
    if (auto* m = dynamic_cast<QMMarkedPlace*>(place.get())) return ZVFavouriteOf(*m);
    return nullptr;
}

// The favourite form of a callout's place: the pin's own row, or the place converted.
std::shared_ptr<ZVFavourite> ZVRouteViewController::favouriteOfView(QMAnnotationView& view) {
    if (auto pin = pinFavourite(view)) return pin;
    return favouriteOf(placeOf(view));
}

void ZVRouteViewController::didSelectAnnotationView(QMAnnotationView& view) {
    restartTimers();
    auto& logger = WebLogger::ZuvoLogger();
    const auto pin = pinFavourite(view);
    if (pin) logger.sendLogWithEvent(257);
    if (auto* star = starOf(view); star && (pin || placeOf(view))) {
        auto f = favouriteOfView(view);
        if (f && ZVFavouritesManager::sharedInstance().isFavourite(*f))
            star->changeToYellowAnimate(false, {});
        else
            star->changeToWhiteAnimate(false, {});
    }
    if (&view == destPointView_.get())
        logger.sendLogWithParamsAndKeys({"5", "action", "5", "for", "301", "event"});
    const Place place = placeOf(view);
    if (mapNavType_ == kModeChoosing && std::dynamic_pointer_cast<QueryRecommendDetail>(place)) {
        logger.sendLogWithEvent(1005);
        if (poiMoveView_ && poiMoveView_->superview() == this->view().get())
            poiMoveView_->scrollToQueryDetail();
        growCandidatePin(view, true, true);
    }
}

// Picking pins are confirmed by their own views (confirmPlacePin); a row of a merged callout
// opens its own callout; any other place's callout body opens its share panel.
void ZVRouteViewController::didSelectAnnotationCallout(QMAnnotationView& view) {
    restartTimers();
    if (NVMAnnotationViewExtentions::reselectFromMergedCallout(
            mapView_, std::static_pointer_cast<QMAnnotationView>(view.shared_from_this())))
        return;
    auto& logger = WebLogger::ZuvoLogger();
    const bool longPress = longPressCallout_ && &view == longPressCallout_.get();
    if (longPress && mapNavType_ == kModeChoosing) {
        logger.setPage("6");
        logger.sendShareLogWithEvent(2401, 0, 0, 0);
        logger.setPage(std::nullopt);
    } else {
        logger.addParam("1", "state");
        logger.addParam("0", "type");
        logger.addParam("0", "by");
        auto f = favouriteOfView(view);
        auto& manager = ZVFavouritesManager::sharedInstance();
        for (const auto& [applies, detail] : {std::pair{sameRow(f, manager.homeFavourite()), 0},
                                              std::pair{sameRow(f, manager.companyFavourite()), 1},
                                              std::pair{&view == origPointView_.get(), 2},
                                              std::pair{&view == destPointView_.get(), 3}})
            if (applies) logger.sendShareLogWithEventDetail(2401, 0, 0, 0, detail);
    }
    if (auto* bubble = dynamic_cast<ZVAnnotationView*>(&view))
        bubble->topAccessoryView()->setHighlighted(false);
    showShareViewForCallout(view);
}

void ZVRouteViewController::didDismissAnnotationCallout(QMAnnotationView& view) {
    ZVFavoriteMap::sharedInstance().calloutDidClose(view);
    const Place place = placeOf(view);
    // A favourite's pin goes back among the engine-drawn pins while it is still saved.
    if (auto pin = pinFavourite(view);
        pin && mapView_ && ZVFavouritesManager::sharedInstance().isFavourite(*pin))
        mapView_->insertAnnotationView(
            std::static_pointer_cast<QMAnnotationView>(view.shared_from_this()));
    if (mapNavType_ == kModeChoosing && std::dynamic_pointer_cast<QueryRecommendDetail>(place))
        growCandidatePin(view, false, true);
    if (longPressCallout_ && &view == longPressCallout_.get()) {
        // The pin goes before its name came: whoever waits for it must not wait on.
        if (needWaitForLongPressName()) endLongPressWait(std::nullopt);
        longPressCallout_.reset();
    }
}

void ZVRouteViewController::annotationViewLeftAccessoryControllTapped(QMAnnotationView& view,
                                                                      ui::View& accessory) {
    restartTimers();
    auto* star = dynamic_cast<ZVCollectView*>(&accessory);
    auto& manager = ZVFavouritesManager::sharedInstance();
    auto& logger = WebLogger::ZuvoLogger();
    const bool start = &view == origPointView_.get(), dest = &view == destPointView_.get();
    const bool longPress = longPressCallout_ && &view == longPressCallout_.get();
    const Place place = placeOf(view);
    const bool candidate =
        mapNavType_ == kModeChoosing && std::dynamic_pointer_cast<QueryRecommendDetail>(place);
    const auto candidateLog = [&](const char* action) {
        logger.setPage("6");
        logger.sendLogWithParamsAndKeys(
            {action, "action", "0", "type", "2", "detail", "501", "event"});
        logger.setPage(std::nullopt);
    };
    // A favourite's own pin: saved or taken away as it is.
    if (auto pin = pinFavourite(view)) {
        if (manager.isFavourite(*pin)) {
            if (!manager.cancelFavourite(*pin)) return;
            ZVToastView::showToast("取消收藏", kStarToastSeconds, {0, 0});
            favouriteLog(1, 5);
        } else {
            ZVToastView::showToast(manager.addFavourite(*pin) ? "收藏成功" : kFavouriteNotSavedText,
                                   kStarToastSeconds, {0, 0});
        }
        return;
    }
    auto f = favouriteOf(place);
    if (!f) return;
    if (manager.isFavourite(*f)) {
        if (candidate) candidateLog("1");
        if (!manager.cancelFavourite(*f)) return;
        if (star) {
            star->setSelected(false);
            star->changeToWhiteAnimate(true, {});
        }
        ZVToastView::showToast("取消收藏", kStarToastSeconds, {0, 0});
        if (start) favouriteLog(1, 2);
        if (dest) favouriteLog(1, 3);
        if (longPress) favouriteLog(1, 1);
        return;
    }
    // A marked point is named by the user before it is stored.
    if (longPress) {
        favouriteLog(0, 1);
        return openRenameView(f, view);
    }
    if (start) favouriteLog(0, 2);
    if (dest) favouriteLog(0, 3);
    if (candidate) candidateLog("0");
    // Home or company starred: a place of its own at the same spot, not the home itself.
    if (f->type == ZVFavourite::kHomeOrCompany) {
        auto poi = std::make_shared<ZVFavouritePoi>();
        poi->dataId = QMGenerateUUID();
        poi->caption = f->caption;
        poi->address = f->address;
        if (const auto at = favourite::coordinate(*f)) {
            poi->longitude = at->x();
            poi->latitude = at->y();
        }
        if (auto separate = poi->favourite()) f = separate;
        view.setSubtitle(f->address);
    }
    // The star turns yellow only once the favourite is stored.
    if (!manager.addFavourite(*f)) {
        ZVToastView::showToast(kFavouriteNotSavedText, kStarToastSeconds, {0, 0});
        return;
    }
    if (star) {
        star->setSelected(true);
        star->changeToYellowAnimate(true, {});
    }
    ZVToastView::showToast("收藏成功", kStarToastSeconds, {0, 0});
}

void ZVRouteViewController::annotationViewRightAccessoryControllTapped(QMAnnotationView& view,
                                                                       ui::View&) {
    restartTimers();
    isRoutingOriginCurrentLocation_ = true;
    auto& manager = ZVFavouritesManager::sharedInstance();
    const auto f = favouriteOfView(view);
    const bool longPress = longPressCallout_ && &view == longPressCallout_.get();
    const Place place = placeOf(view);
    logRouteTo(sameRow(f, manager.homeFavourite()), sameRow(f, manager.companyFavourite()),
               longPress, &view == origPointView_.get(), &view == destPointView_.get(),
               mapNavType_ == kModeChoosing &&
                   std::dynamic_pointer_cast<QueryRecommendDetail>(place) != nullptr);
    if (!routingAllowed()) return;
    if (!longPress) endLongPressWait(std::nullopt);
    auto poi = place ? ZVPoi::initWithPoi(std::static_pointer_cast<const ns::Archivable>(place), 2)
                     : nullptr;
    if (!poi) {
        poi = std::make_shared<ZVPoi>();
        poi->setName(f ? f->caption : view.title().value_or(""));
        poi->setAddress(f ? f->address : view.subtitle().value_or(""));
        poi->setDataID(f ? f->dataId : ZVPoi::createNewDataId());
        poi->setType(2);
        const auto at = f ? favourite::coordinate(*f) : nullptr;
        if (at)
            poi->setCoordinate(std::make_shared<Coord>(at->x(), at->y()));
        else if (auto p = view.mapPoint())
            poi->setCoordinate(std::make_shared<Coord>(p->x, p->y));
    }
    if (sameRow(f, manager.homeFavourite())) poi->setType(0);
    if (sameRow(f, manager.companyFavourite())) poi->setType(1);
    destName_ = poi->name().empty() ? view.title().value_or("") : poi->name();
    destPoi_ = place ? place : std::static_pointer_cast<ns::Archivable>(poi);
    routeToPlace(poi);
}

// Event 301 with "action" 19 once for every role the place has.
void ZVRouteViewController::logRouteTo(bool home, bool company, bool longPress, bool start,
                                       bool dest, bool candidate) {
    const auto forWhat = [this](const char* what) {
        logWithPage(nullptr, {{"action", "19"}, {"by", "0"}, {"for", what}}, 301);
    };
    if (home) forWhat("1");
    if (company) forWhat("2");
    if (longPress) forWhat("6");
    if (start) forWhat("4");
    if (dest) forWhat("5");
    if (candidate) logWithPage("6", {{"action", "19"}, {"by", "0"}}, 301);
    if (mapNavType_ == kModeChoosing) logWithPage("6", {{"action", "19"}}, 301);
    if (mapNavType_ == kModeRoutes)
        logWithPage("11", {{"action", "19"}, {"by", "0"}, {"for", "6"}}, 301);
}

// Location services off, no fix or a stale one: the user is told and nothing is planned.
bool ZVRouteViewController::routingAllowed() {
    const auto& env = ZVRouteScreenEnvironment::current();
    if (env.locationServicesEnabled && !env.locationServicesEnabled()) {
        showLocationServicesAlert();
        return false;
    }
    return fixForRouting();
}

void ZVRouteViewController::routeToPlace(const std::shared_ptr<ZVPoi>& poi) {
    ZuvoPreference::sharedInstance().addKeywordToHistory(poi);
    mapNavType_ = kModeRoutes;
    endFuzzyWords_.clear();
    if (navFav_) navFav_->cancelRequest();
    for (const auto& s : routesSummaryArray_)
        if (!routesArray_.count(s->routeId) && driveInfoViewController_)
            driveInfoViewController_->removeLoadingForRoute(s->routeId);
    planTo(destPoi_, poi->coordinate(), 1, false);
}

// No fix yet, or one that cannot be used: the user is told, with the text for each.
bool ZVRouteViewController::fixForRouting() {
    const auto& env = ZVRouteScreenEnvironment::current();
    if (!env.userFix || !env.userFix()) {
        toast(kNoPositionYet, 1.0);
        return false;
    }
    if (!usableFix()) {
        toast(kNoPosition, 3.0);
        return false;
    }
    return true;
}

// ---- candidate pins ----

// A selected candidate grows to 32 points and stands 3 points left and 6 up of its place, so
// that its tip stays on the place; deselected it goes back. The shift is the picture's offset,
// not the pin's place: a place moved by screen points at one level would be off at the next.
bool ZVRouteViewController::candidatePinGrown(const QMAnnotationView& pin) const {
    if (auto running = candidatePinAnimations_.find(&pin); running != candidatePinAnimations_.end())
        return running->second.grown;
    return pin.size().width > 30 && pin.size().height > 30;
}

void ZVRouteViewController::growCandidatePin(QMAnnotationView& pin, bool grow, bool animated) {
    if (grow == candidatePinGrown(pin)) return;
    if (auto running = candidatePinAnimations_.find(&pin);
        running != candidatePinAnimations_.end()) {
        running->second.timer->invalidate();
        candidatePinAnimations_.erase(running);
    }
    const ui::Size fromSize = pin.size(),
                   toSize = grow ? kSelectedCandidatePinSize : kCandidatePinSize;
    const ui::Point fromOffset = pin.centerOffset();
    const ui::Point toOffset = grow ? ui::Point{kCandidatePinOffset.x + kSelectedCandidateShift.x,
                                                kCandidatePinOffset.y + kSelectedCandidateShift.y}
                                    : kCandidatePinOffset;
    if (!animated) {
        pin.setSize(toSize);
        pin.setCenterOffset(toOffset);
        return;
    }
    const double start = ns::Clock::monotonic();
    std::weak_ptr<QMAnnotationView> weakPin =
        std::static_pointer_cast<QMAnnotationView>(pin.shared_from_this());
    std::weak_ptr<ZVRouteViewController> weak = self();
    const QMAnnotationView* key = &pin;
    auto timer = std::make_shared<std::weak_ptr<ns::Timer>>();
    auto step = [=] {
        auto s = weak.lock();
        auto p = weakPin.lock();
        const double t = std::min(1.0, (ns::Clock::monotonic() - start) / kCandidatePinSeconds);
        const double k = ui::TimingFunction::easeInEaseOut()(t);
        if (p) {
            p->setSize({fromSize.width + (toSize.width - fromSize.width) * k,
                        fromSize.height + (toSize.height - fromSize.height) * k});
            p->setCenterOffset({fromOffset.x + (toOffset.x - fromOffset.x) * k,
                                fromOffset.y + (toOffset.y - fromOffset.y) * k});
        }
        if (t < 1 && p && s) return;
        if (auto running = timer->lock()) running->invalidate();
        if (s) s->candidatePinAnimations_.erase(key);
    };
    auto running = ns::Timer::scheduled(kCandidatePinFrameSeconds, true, step);
    *timer = running;
    candidatePinAnimations_[key] = {running, grow};
}

void ZVRouteViewController::showSelectedMiddlePoi(const QueryRecommendDetailPtr& place) {
    if (!place) return;
    for (const auto& pin : drawnMiddlePois_) {
        const auto* data = std::any_cast<Place>(&pin->data);
        auto detail = data ? std::dynamic_pointer_cast<QueryRecommendDetail>(*data) : nullptr;
        if (detail &&
            (detail == place || (!place->dataid.empty() && detail->dataid == place->dataid))) {
            growCandidatePin(*pin, true, true);
        } else if (candidatePinGrown(*pin)) {
            growCandidatePin(*pin, false, false);
        }
    }
}

// ---- the long-press pin's name ----

void ZVRouteViewController::QMPositionCalloutAnnotationViewdidRetrievePosition(
    QMPositionCalloutAnnotationView& view) {
    std::optional<std::string> caption;
    if (const auto* p = std::any_cast<Place>(&view.data))
        if (auto marked = std::dynamic_pointer_cast<QMMarkedPlace>(*p)) {
            caption = marked->caption();
            auto& history = ZuvoPreference::sharedInstance().historyKeywords();
            for (const auto& entry : history) {
                auto poi = std::dynamic_pointer_cast<ZVPoi>(entry);
                if (poi && marked->dataId && poi->dataID() == *marked->dataId && caption) {
                    poi->setName(*caption);
                    break;
                }
            }
        }
    if (!caption) caption = view.title();
    endLongPressWait(caption);
}

void ZVRouteViewController::QMPositionCalloutAnnotationViewFailedRetrievePosition(
    QMPositionCalloutAnnotationView& view) {
    QMPositionCalloutAnnotationViewdidRetrievePosition(view);
}

void ZVRouteViewController::endLongPressWait(const std::optional<std::string>& name) {
    if (name) {
        destName_ = *name;
        routeParams_[kNavMapRouteParamEndName] = *name;
    }
    getLongPressNameCondition()->setNeedWaitForLongPressName(false);
}
