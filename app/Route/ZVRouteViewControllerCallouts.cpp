// The route screen's callouts: selection, the favourite star, routing to the place, the
// candidate pins' size, the confirmation of picking pins, and the end of the long-press wait.
#include "Common/Log/WebLogger.h"
#include "Common/Model/QMMarkedPlace.h"
#include "app/Favourites/ZVCollectView.h"
#include "app/Favourites/ZVFavouriteConversions.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Kit/ZVToastView.h"
#include "app/Queries/PoiFeature.h"
#include "app/Route/ZVAnnotationView.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Search/ZVPoi.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "platform/dispatch/Queue.h"

namespace {

constexpr double kStarToastSeconds = 1.5;

ZVRouteViewController::Place placeOf(QMAnnotationView& view) {
    if (const auto* p = std::any_cast<ZVRouteViewController::Place>(&view.data)) return *p;
    if (const auto* p = std::any_cast<std::shared_ptr<ZVPoi>>(&view.data)) return *p;
    return nullptr;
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

void ZVRouteViewController::didSelectAnnotationView(QMAnnotationView& view) {
    restartTimers();
    const Place place = placeOf(view);
    auto* star = dynamic_cast<ZVCollectView*>(view.leftCalloutAccessoryView().get());
    if (place && star) {
        auto f = favouriteOf(place);
        const bool favoured = f && ZVFavouritesManager::sharedInstance().isFavourite(*f);
        if (favoured)
            star->changeToYellowAnimate(false, {});
        else
            star->changeToWhiteAnimate(false, {});
    }
    if (&view == destPointView_.get())
        WebLogger::ZuvoLogger().sendLogWithParamsAndKeys(
            {"5", "action", "5", "for", "301", "event"});
    if (mapNavType_ == kModeChoosing && std::dynamic_pointer_cast<QueryRecommendDetail>(place)) {
        WebLogger::ZuvoLogger().sendLogWithEvent(1005);
        view.setSize({32, 32});
    }
}

// Picking pins are confirmed by their own views (confirmPlacePin); any other place's callout
// body opens its share panel.
void ZVRouteViewController::didSelectAnnotationCallout(QMAnnotationView& view) {
    restartTimers();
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
        auto f = favouriteOf(placeOf(view));
        auto& manager = ZVFavouritesManager::sharedInstance();
        const auto home = manager.homeFavourite(), company = manager.companyFavourite();
        for (const auto& [applies, detail] :
             {std::pair{f && home && f->dataId == home->dataId, 0},
              std::pair{f && company && f->dataId == company->dataId, 1},
              std::pair{&view == origPointView_.get(), 2},
              std::pair{&view == destPointView_.get(), 3}})
            if (applies) logger.sendShareLogWithEventDetail(2401, 0, 0, 0, detail);
    }
    if (auto* bubble = dynamic_cast<ZVAnnotationView*>(&view))
        bubble->topAccessoryView()->setHighlighted(false);
    showShareViewForCallout(view);
}

void ZVRouteViewController::didDismissAnnotationCallout(QMAnnotationView& view) {
    const Place place = placeOf(view);
    if (mapNavType_ == kModeChoosing && std::dynamic_pointer_cast<QueryRecommendDetail>(place))
        view.setSize({26, 26});
    if (longPressCallout_ && &view == longPressCallout_.get()) {
        // The pin goes before its name came: whoever waits for it must not wait on.
        if (needWaitForLongPressName()) endLongPressWait(std::nullopt);
        longPressCallout_.reset();
    }
}

void ZVRouteViewController::annotationViewLeftAccessoryControllTapped(QMAnnotationView& view,
                                                                      ui::View& accessory) {
    restartTimers();
    auto f = favouriteOf(placeOf(view));
    if (!f) return;
    auto* star = dynamic_cast<ZVCollectView*>(&accessory);
    auto& manager = ZVFavouritesManager::sharedInstance();
    const int source = &view == origPointView_.get()      ? 2
                       : &view == destPointView_.get()    ? 3
                       : &view == longPressCallout_.get() ? 1
                                                          : 0;
    if (manager.isFavourite(*f)) {
        if (!manager.cancelFavourite(*f)) return;
        if (star) star->changeToWhiteAnimate(true, {});
        ZVToastView::showToast("取消收藏", kStarToastSeconds, {0, 0});
        WebLogger::ZuvoLogger().sendFavouriteLogWithEventSource(501, 1, 0, source);
        return;
    }
    WebLogger::ZuvoLogger().sendFavouriteLogWithEventSource(501, 0, 0, source);
    // A marked point is named by the user before it is stored.
    if (source == 1) return openRenameView(f, view);
    // The star turns yellow only once the favourite is stored.
    if (!manager.addFavourite(*f)) return;
    if (star) star->changeToYellowAnimate(true, {});
    ZVToastView::showToast("收藏成功", kStarToastSeconds, {0, 0});
}

void ZVRouteViewController::annotationViewRightAccessoryControllTapped(QMAnnotationView& view,
                                                                       ui::View&) {
    restartTimers();
    isRoutingOriginCurrentLocation_ = true;
    logWithPage(pageForMode(), {{"action", "19"}}, 301);
    const auto& env = ZVRouteScreenEnvironment::current();
    if (env.locationServicesEnabled && !env.locationServicesEnabled())
        return showLocationServicesAlert();
    if (!fixForRouting()) return;
    const bool isLongPressPin = longPressCallout_ && &view == longPressCallout_.get();
    if (!isLongPressPin) endLongPressWait(std::nullopt);
    const Place place = placeOf(view);
    auto poi = place ? ZVPoi::initWithPoi(std::static_pointer_cast<const ns::Archivable>(place), 2)
                     : nullptr;
    if (!poi) {
        poi = std::make_shared<ZVPoi>();
        poi->setName(view.title().value_or(""));
        poi->setAddress(view.subtitle().value_or(""));
        poi->setDataID(ZVPoi::createNewDataId());
        if (auto p = view.mapPoint()) poi->setCoordinate(std::make_shared<Coord>(p->x, p->y));
    }
    destName_ = poi->name().empty() ? view.title().value_or("") : poi->name();
    destPoi_ = place ? place : std::static_pointer_cast<ns::Archivable>(poi);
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
