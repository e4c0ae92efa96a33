// The map search screen's small points and its re-search after the map moved: the rules with
// their thresholds, the delayed re-search, the loader's callbacks (drawing and dropping points
// per tile, the retry one level further out, the empty area), and the merged callouts.
#include <algorithm>
#include <cmath>
#include <set>

#include "app/Home/QMSmallPointAnnotationView.h"
#include "app/Kit/ZVToastView.h"
#include "app/Queries/PoiFeature.h"
#include "app/Search/ZVSearchViewController.h"
#include "app/Shell/ZuvoAnnotationStyles.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "mapsdk/QMTile.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Error.h"
#include "platform/ns/Timer.h"
#include "platform/ui/Label.h"

namespace {

constexpr int kSmallPointLevel = 9;
constexpr int kLowestRetryLevel = 12;  // no retry one level out from below it
constexpr double kMinOverlap = 0.7;    // a drag leaving less of the old view searches again
constexpr int kMinMarkersInView = 7;
constexpr double kEmptyToastSeconds = 3.0;
constexpr int kKindDrag = 0, kKindZoomIn = 1, kKindZoomOut = 2;

bool isNothingFound(const std::optional<ns::Error>& e) {
    return e && e->domain == kSmallPointErrorDomain && e->code == kSmallPointNothingFound;
}

}  // namespace

// ---- map changes ----

// The map following the position moves at every fix: only a change the user makes (a drag or
// a pinch stops the following) holds the columns' hide timer up; the buttons restart it
// themselves.
void ZVSearchViewController::mapViewWillBeginChangeVisibleMapRect(NVMMapViewInternal& map) {
    if (map.userTrackingMode() == 0) {
        stopTimer();
        mapHoldsTimer_ = true;
    }
    const auto& user = map.userLocation();
    const NVMMapPoint c = map.centerCoordinate();
    if (!user || !user->location() || c.x != user->locationMapPoint().x ||
        c.y != user->locationMapPoint().y)
        slideInLocateView();
    preOperateLevel_ = map.level();
    preOperateBound_ = Bound(map.visiableMapRect());
}

void ZVSearchViewController::mapViewDidEndChangeVisibleMapRect(NVMMapViewInternal& map) {
    // A change that began before the map took to following the user (the locate button, or the
    // first fix after it) stopped the timer: its end starts it again, or the columns would stay.
    if (map.userTrackingMode() == 0 || mapHoldsTimer_) {
        mapHoldsTimer_ = false;
        startTimer();
    }
    const int level = map.level();
    if (level != preOperateLevel_ && scaleControl_ && scaleControl_->controls().size() > 1) {
        scaleControl_->controls()[0]->setEnabled(level != kMaxLevel);
        scaleControl_->controls()[1]->setEnabled(level != 0);
    }
    if (mapSearchType_ != 0 || !currentSearchCategory_) return;
    // The map following the position moves the viewport at every fix, mostly to where it
    // already was: what is in view then has been searched already.
    const Bound now(map.visiableMapRect());
    if (level == preOperateLevel_ && now.minX() == preOperateBound_.minX() &&
        now.minY() == preOperateBound_.minY() && now.width() == preOperateBound_.width() &&
        now.height() == preOperateBound_.height())
        return;
    if (level == preOperateLevel_)
        operateAfterDragMap(map);
    else
        operateAfterScaleMap(map);
}

void ZVSearchViewController::operateAfterScaleMap(NVMMapViewInternal& map) {
    const int level = map.level(), before = preOperateLevel_;
    if (level < before) {
        activateMoveSearchDelay(kKindZoomOut);
        recordOldPoints_ = false;
    } else if (before == kSmallPointLevel && level == kSmallPointLevel + 1) {
        activateMoveSearchDelay(kKindZoomIn);
        recordOldPoints_ = false;
    } else if (shouldSearchForResultNotInCurrentBound()) {
        activateMoveSearchDelay(kKindZoomIn);
        recordOldPoints_ = true;
    } else if (level > before && level >= kSmallPointLevel) {
        refreshAnnotationImage();
    }
    if (popedAnnotationView_)
        setStyleWithImageName(*popedAnnotationView_, pointImageNameForKeyWord(true).value_or(""));
}

bool ZVSearchViewController::shouldSearchForResultNotInCurrentBound() {
    if (drawnPoints_.empty() || !mapView_) return true;
    const NVMMapRect visible = mapView_->visiableMapRect();
    int inView = 0;
    for (const auto& m : drawnPoints_)
        if (auto p = m->mapPoint(); p && NVMMapRectContainsPoint(visible, *p)) ++inView;
    return inView < kMinMarkersInView;
}

void ZVSearchViewController::operateAfterDragMap(NVMMapViewInternal& map) {
    const Bound now(map.visiableMapRect());
    const Bound& old = preOperateBound_;
    const float dx = std::fabs(float(old.minX() - now.minX()));
    const float dy = std::fabs(float(old.minY() - now.minY()));
    const double w = now.width(), h = now.height();
    const bool leftView = dx > 0 && dy > 0 && (w - dx) * (h - dy) < kMinOverlap * w * h;
    if (leftView || shouldSearchForResultNotInCurrentBound()) {
        activateMoveSearchDelay(kKindDrag);
        recordOldPoints_ = true;
    }
}

// A newer request of a kind replaces one of the same kind that has not run yet.
void ZVSearchViewController::activateMoveSearchDelay(int kind) {
    moveSearch_ = true;
    if (auto& pending = moveSearchTimers_[kind]) pending->invalidate();
    std::weak_ptr<ZVSearchViewController> weak = as<ZVSearchViewController>();
    moveSearchTimers_[kind] = ns::Timer::scheduled(kMoveSearchDelaySeconds, false, [weak, kind] {
        if (auto s = weak.lock()) {
            s->moveSearchTimers_.erase(kind);
            s->activateMoveSearch(kind);
        }
    });
}

void ZVSearchViewController::activateMoveSearch(int kind) {
    if (!mapView_) return;
    const std::string keyword = searchKeyWordsFromCategory(currentSearchCategory_.value_or(""));
    if (mapView_->level() > kSmallPointLevel) {
        poiSearch_->cancel();
        otherGasSearch_->cancel();
        if (kind == kKindZoomIn) {
            const NVMMapRect visible = mapView_->visiableMapRect();
            SmallPointList keep;
            for (const auto& [tile, views] : smallPointDictionary_)
                for (const auto& v : views) {
                    const auto& point = v->point();
                    if (!point || !point->coordinate) continue;
                    const auto* t = point->tileMetaData.get();
                    if (t && !NVMMapRectIntersectsRect(t->mapRect(), visible)) continue;
                    if (NVMMapRectContainsPoint(visible,
                                                {point->coordinate->x(), point->coordinate->y()}))
                        keep.push_back(point);
                }
            smallPoiLoader_->setSavedPois(std::move(keep));
        }
        return smallPointsQueryWithCategory(keyword, visibleTiles(), mapView_->level());
    }
    smallPoiLoader_->removeAllSmallPoints();
    startQuery(keyword, mapView_->level(), false);
}

// ---- the small-point query ----

std::vector<std::shared_ptr<QMTileMetaData>> ZVSearchViewController::tilesIn(const NVMMapRect& rect,
                                                                             int level) {
    std::vector<std::shared_ptr<QMTileMetaData>> out;
    if (!mapView_) return out;
    if (auto set = mapView_->tileMetaDatasInMapRect(rect, level))
        for (const auto& t : *set) out.push_back(std::make_shared<QMTileMetaData>(t));
    return out;
}

std::vector<std::shared_ptr<QMTileMetaData>> ZVSearchViewController::visibleTiles() {
    std::vector<std::shared_ptr<QMTileMetaData>> out;
    if (!mapView_) return out;
    if (auto set = mapView_->tileMetaDatas())
        for (const auto& t : *set) out.push_back(std::make_shared<QMTileMetaData>(t));
    return out;
}

void ZVSearchViewController::smallPointsQueryWithCategory(
    const std::string& keyword, const std::vector<std::shared_ptr<QMTileMetaData>>& tiles,
    int level) {
    if (!smallPoiLoader_) smallPoiLoader_ = std::make_shared<QMSmallPointLoader>();
    smallPoiLoader_->setDelegate(as<QMSmallPointLoaderDelegate>());
    smallPoiLoader_->setLevel(level);
    std::optional<std::string> city, qid;
    if (const auto it = categoryBigPoints_.find(keyword);
        it != categoryBigPoints_.end() && it->second && it->second->isCategoryOpt) {
        city = it->second->cityalias;
        qid = it->second->cityqid;
    }
    smallPoiLoader_->loadSmallPointsForTiles(tiles, keyword, city, qid);
}

// ---- the loader's callbacks ----

void ZVSearchViewController::smallPointLoaderDidLoadSmallPoints(QMSmallPointLoader& loader,
                                                                const SmallPointList& points,
                                                                const QMTileMetaData& tile) {
    hideLoadingView();
    removeDrawnPointsExceptPopedAndObjectInBound(std::nullopt);
    if (!mapView_) return;
    // The points were found one level further out: the map follows them there.
    if (loader.level() < mapView_->level() && !moveSearch_)
        mapView_->setLevel(loader.level(), true);
    if (isTopScreen()) addPointsOfTile(points, tile);
}

void ZVSearchViewController::addPointsOfTile(const SmallPointList& points,
                                             const QMTileMetaData& tile) {
    const auto poped = popViewDataId();
    const std::string image = pointImageNameForKeyWord(false).value_or("");
    PointViews views;
    std::set<std::string> seen;
    for (const auto& point : points) {
        if (!point || !point->coordinate) continue;
        const NVMMapPoint p{point->coordinate->x(), point->coordinate->y()};
        if (!isOnTheMap(p)) continue;
        if ((poped && *poped == point->dataId) || !seen.insert(point->dataId).second) continue;
        auto v = std::make_shared<QMSmallPointAnnotationView>(point);
        v->tag = kSmallPointTag;
        v->setMapPoint({p.x, p.y});
        v->setDelegate(this);
        v->data = Place(point);
        v->canMergeCallout = true;
        // Its callout stars the place and routes to it, as a result marker's does.
        addCollectionAndNavButtons(*v);
        v->calloutTitleLabel()->setTextColor(gfx::Color::hex(0x363533));
        v->calloutTitleLabel()->setFont(gfx::Font::system(16));
        v->calloutSubtitleLabel()->setTextColor(gfx::Color::hex(0x363533));
        v->calloutSubtitleLabel()->setFont(gfx::Font::system(12));
        setStyleWithImageName(*v, image);
        mapView_->addAnnotationView(v);
        views.push_back(v);
    }
    auto& entry = smallPointDictionary_[tile.description()];
    entry.insert(entry.end(), views.begin(), views.end());
}

void ZVSearchViewController::smallPointLoaderDidRemoveSmallPoints(
    QMSmallPointLoader&, const std::optional<SmallPointList>&, const QMTileMetaData& tile) {
    removeSmallPointsForTileExceptPoped(tile);
}

void ZVSearchViewController::removeSmallPointsForTileExceptPoped(const QMTileMetaData& tile) {
    const auto it = smallPointDictionary_.find(tile.description());
    if (it == smallPointDictionary_.end()) return;
    const auto poped = popViewDataId();
    for (const auto& v : it->second) {
        if (poped && v->point() && v->point()->dataId == *poped) continue;
        if (mapView_) mapView_->removeAnnotationView(v);
    }
    smallPointDictionary_.erase(it);
}

void ZVSearchViewController::removeAllSmallPointsWithOutPopedView() {
    const auto poped = popViewDataId();
    for (const auto& [tile, views] : smallPointDictionary_)
        for (const auto& v : views) {
            if (poped && v->point() && v->point()->dataId == *poped) continue;
            if (mapView_) mapView_->removeAnnotationView(v);
        }
    smallPointDictionary_.clear();
}

void ZVSearchViewController::smallPointLoaderDidFailedLoad(QMSmallPointLoader& loader,
                                                           const std::optional<ns::Error>& error) {
    if (!isNothingFound(error)) {
        hideLoadingView();
        if (!moveSearch_) {
            configButtonsAndStateToNormal();
            removeAllDrawnPoints();
        }
        if (error) ZVToastView::makeZuvoToast(*error);
        return;
    }
    if (!mapView_) return;
    const ui::Size size = pointImageSize();
    const ui::EdgeInsets padding{0, -size.width / 2, -size.height, -size.width / 2};
    if (loader.level() >= kLowestRetryLevel && !moveSearch_) {
        const int level = loader.level() - 1;
        const NVMMapRect rect = mapView_->mapRectWithCenter(mapView_->centerCoordinate(), level);
        return smallPointsQueryWithCategory(loader.keyword(), tilesIn(rect, level), level);
    }
    const NVMMapRect visible = mapView_->visiableMapRect();
    if (poisInMapRect(visible, padding)) return;
    if (loader.level() >= kLowestRetryLevel && smallPointsInRect(visible, padding)) return;
    hideLoadingView();
    toast(kNothingInViewText, kEmptyToastSeconds);
}

void ZVSearchViewController::smallPointLoaderDidEndLoadSmallPoints(QMSmallPointLoader&) {
    if (!mapView_) return;
    const ui::Size size = pointImageSize();
    const ui::EdgeInsets padding{0, -size.width / 2, -size.height, -size.width / 2};
    const NVMMapRect visible = mapView_->visiableMapRect();
    if (smallPointsInRect(visible, padding) || poisInMapRect(visible, padding)) return;
    if (moveSearch_) return toast(kNothingInViewText, kEmptyToastSeconds);
    mapView_->setLevel(std::max(0, mapView_->level() - 1), false);
}

ns::Rect ZVSearchViewController::pointsize(QMSmallPointLoader& loader, const SmallPoint& point) {
    if (!mapView_ || !point.coordinate) return {};
    const ui::Point p = mapView_->convertMapPointToPoint(
        {point.coordinate->x(), point.coordinate->y()}, view().get());
    if (loader.level() >= 11) return {p.x - 16, p.y - 16, 32, 32};
    return {p.x - 13, p.y - 13, 25, 25};
}

// ---- geometry ----

namespace {

NVMMapRect padded(NVMMapViewInternal& map, const ui::View* view, const NVMMapRect& rect,
                  ui::EdgeInsets insets) {
    ui::Rect r = map.convertMapRectToRect(rect, view);
    r.x += insets.left;
    r.y += insets.top;
    r.width -= insets.left + insets.right;
    r.height -= insets.top + insets.bottom;
    return map.convertRectToMapRect(r, view);
}

}  // namespace

bool ZVSearchViewController::poisInMapRect(const NVMMapRect& rect, ui::EdgeInsets padding) {
    if (!mapView_) return false;
    const NVMMapRect area = padded(*mapView_, view().get(), rect, padding);
    auto inside = [&](const std::shared_ptr<QMAnnotationView>& v) {
        const auto p = v ? v->mapPoint() : std::nullopt;
        return p && NVMMapRectContainsPoint(area, *p);
    };
    return inside(popedAnnotationView_) ||
           std::any_of(drawnPoints_.begin(), drawnPoints_.end(), inside);
}

std::optional<SmallPointList> ZVSearchViewController::smallPointsInRect(const NVMMapRect& rect,
                                                                        ui::EdgeInsets padding) {
    if (!mapView_) return std::nullopt;
    const NVMMapRect area = padded(*mapView_, view().get(), rect, padding);
    SmallPointList out;
    for (const auto& [tile, views] : smallPointDictionary_)
        for (const auto& v : views) {
            const auto& point = v->point();
            if (point && point->coordinate &&
                NVMMapRectContainsPoint(area, {point->coordinate->x(), point->coordinate->y()}))
                out.push_back(point);
        }
    if (out.empty()) return std::nullopt;
    return out;
}

bool ZVSearchViewController::DrawnFeatureContainView(const QMAnnotationView& view) const {
    for (const auto& m : drawnPoints_)
        if (m.get() == &view) return true;
    for (const auto& [tile, views] : smallPointDictionary_)
        for (const auto& v : views)
            if (v.get() == &view) return true;
    return false;
}

std::optional<std::vector<std::shared_ptr<QMAnnotationView>>>
ZVSearchViewController::mapViewWillShowMergedCalloutWithAnnotations(
    NVMMapViewInternal&, const std::vector<std::shared_ptr<QMAnnotationView>>& list) {
    if (list.empty() || !dynamic_cast<QMSmallPointAnnotationView*>(list.back().get())) return list;
    std::vector<std::shared_ptr<QMAnnotationView>> out;
    std::set<std::string> seen;
    for (const auto& v : list) {
        auto* small = dynamic_cast<QMSmallPointAnnotationView*>(v.get());
        if (small && small->point() && !seen.insert(small->point()->dataId).second) continue;
        out.push_back(v);
    }
    return out;
}
