#include "app/Home/QMSmallPointAnnotationView.h"

#include "app/Favourites/ZVCollectView.h"
#include "app/Favourites/ZVFavouritesManager.h"

// Holds the view by a raw pointer: the view owns it and cancels the query before it goes.
struct QMSmallPointAnnotationView::SearchListener : PoiSearchDelegate {
    explicit SearchListener(QMSmallPointAnnotationView* v) : view(v) {}
    void poiSearchWithResult(PoiSearch&, std::shared_ptr<PoiQueryResult> result) override {
        if (view) view->detailSearchDidFinish(result);
    }
    void poiSearchWithError(PoiSearch&, const ns::Error&,
                            std::shared_ptr<PoiQueryResult>) override {
        if (view) view->detailSearchDidFail();
    }
    QMSmallPointAnnotationView* view;
};

QMSmallPointAnnotationView::QMSmallPointAnnotationView(const SmallPointPtr& point)
    : ZVAnnotationView(
          nullptr, point && point->coordinate ? point->coordinate->mapPoint() : NVMMapPoint{}, ""),
      listener_(std::make_shared<SearchListener>(this)) {
    setPoint(point);
    enabled = true;
}

QMSmallPointAnnotationView::~QMSmallPointAnnotationView() {
    listener_->view = nullptr;
    if (search_) search_->cancel();
}

void QMSmallPointAnnotationView::setPoint(const SmallPointPtr& point) {
    point_ = point;
    if (!point_) return;
    if (point_->coordinate) {
        const NVMMapPoint p = point_->coordinate->mapPoint();
        setMapPoint({p.x, p.y});
    }
    if (point_->feature) {
        showFeature(point_->feature);
    } else {
        resetLoadingTitle();
        data = point_;
    }
}

void QMSmallPointAnnotationView::setCalloutLeftAccessory(std::shared_ptr<ZVCollectView> v) {
    leftAccessory_ = std::move(v);
}

void QMSmallPointAnnotationView::setCalloutRightAccessory(std::shared_ptr<ui::View> v) {
    rightAccessory_ = std::move(v);
}

void QMSmallPointAnnotationView::resetLoadingTitle() {
    setTitle(std::string(kSmallPointLoadingTitle));
    setSubtitle(std::string());
}

void QMSmallPointAnnotationView::showFeature(const PoiFeaturePtr& feature) {
    setTitle(feature->caption);
    setSubtitle(feature->address);
    data = feature;
    point_->name = feature->caption;
    point_->address = feature->address;
    showFavouriteState();
}

void QMSmallPointAnnotationView::showFavouriteState() {
    if (!leftAccessory_ || !point_) return;
    // The point's own row when the favourites code gives one; otherwise its data id is what a
    // saved row of the same place would carry.
    std::shared_ptr<ZVFavourite> row = point_->favourite();
    if (!row) {
        row = std::make_shared<ZVFavourite>();
        row->dataId = point_->dataId;
        row->caption = point_->name;
        row->address = point_->address;
    }
    if (ZVFavouritesManager::sharedInstance().isFavourite(*row))
        leftAccessory_->changeToYellowAnimate(false, nullptr);
}

void QMSmallPointAnnotationView::startDetailSearchIfNeeded() {
    if (!point_ || point_->feature) return;
    if (search_) search_->cancel();
    search_ = std::make_shared<PoiSearch>(2);
    search_->delegate = listener_;
    search_->dataId = point_->fullDataId();
    search_->startQuery();
}

void QMSmallPointAnnotationView::detailSearchDidFinish(const std::shared_ptr<PoiQueryResult>& r) {
    if (!point_ || !r || r->features.size() != 1 || !r->features.front()) return;
    point_->feature = r->features.front();
    showFeature(point_->feature);
}

void QMSmallPointAnnotationView::detailSearchDidFail() {
    setTitle(std::string(kSmallPointLoadFailedTitle));
    showFavouriteState();
}

void QMSmallPointAnnotationView::didDisplayCalloutWithAnimation(bool animated) {
    ZVAnnotationView::didDisplayCalloutWithAnimation(animated);
    startDetailSearchIfNeeded();
}

void QMSmallPointAnnotationView::didShowMergedCalloutWithAnimation(bool animated) {
    ZVAnnotationView::didShowMergedCalloutWithAnimation(animated);
    startDetailSearchIfNeeded();
}

void QMSmallPointAnnotationView::didDismissCalloutWithAnimation(bool animated) {
    ZVAnnotationView::didDismissCalloutWithAnimation(animated);
    if (point_ && !point_->feature) resetLoadingTitle();
}

void QMSmallPointAnnotationView::didDismissMergedCallout() {
    ZVAnnotationView::didDismissMergedCallout();
    if (point_ && !point_->feature) resetLoadingTitle();
}
