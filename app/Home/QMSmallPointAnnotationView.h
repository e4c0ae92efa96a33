#pragma once

#include <memory>

#include "app/Home/SmallPoint.h"
#include "app/Queries/PoiSearch.h"
#include "app/Route/ZVAnnotationView.h"

class ZVCollectView;

inline constexpr const char* kSmallPointLoadingTitle = "正在加载⋯";
inline constexpr const char* kSmallPointLoadFailedTitle = "加载失败，请稍候再试";

// The marker of one small point. Its place is fetched only when its callout opens, so a layer
// of hundreds of points costs no query until the user looks at one. It stays on the map when
// its callout closes: it has no bubble map view.
class QMSmallPointAnnotationView : public ZVAnnotationView {
  public:
    explicit QMSmallPointAnnotationView(const SmallPointPtr& point);
    ~QMSmallPointAnnotationView() override;

    const SmallPointPtr& point() const { return point_; }
    void setPoint(const SmallPointPtr& point);

    // Set by the screen; the left one is the favourite star.
    const std::shared_ptr<ZVCollectView>& calloutLeftAccessory() const { return leftAccessory_; }
    void setCalloutLeftAccessory(std::shared_ptr<ZVCollectView> v);
    const std::shared_ptr<ui::View>& calloutRightAccessory() const { return rightAccessory_; }
    void setCalloutRightAccessory(std::shared_ptr<ui::View> v);

    // The detail query in flight or last run; none before the first callout.
    const std::shared_ptr<PoiSearch>& detailSearch() const { return search_; }

    void didDisplayCalloutWithAnimation(bool animated) override;
    void didDismissCalloutWithAnimation(bool animated) override;
    void didShowMergedCalloutWithAnimation(bool animated) override;
    void didDismissMergedCallout() override;

    // The detail query's answers.
    void detailSearchDidFinish(const std::shared_ptr<PoiQueryResult>& result);
    void detailSearchDidFail();

  private:
    struct SearchListener;

    void startDetailSearchIfNeeded();
    void resetLoadingTitle();
    void showFeature(const PoiFeaturePtr& feature);
    void showFavouriteState();

    SmallPointPtr point_;
    std::shared_ptr<ZVCollectView> leftAccessory_;
    std::shared_ptr<ui::View> rightAccessory_;
    std::shared_ptr<PoiSearch> search_;
    std::shared_ptr<SearchListener> listener_;
};
