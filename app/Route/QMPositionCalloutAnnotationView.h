#pragma once

#include <memory>
#include <optional>

#include "Common/Query/QMGeoLocator.h"
#include "app/Route/ZVAnnotationView.h"

class QMPositionCalloutAnnotationView;

class QMPositionCalloutAnnotationViewDelegate {
  public:
    virtual ~QMPositionCalloutAnnotationViewDelegate() = default;
    virtual void QMPositionCalloutAnnotationViewdidRetrievePosition(
        QMPositionCalloutAnnotationView&) {}
    virtual void QMPositionCalloutAnnotationViewFailedRetrievePosition(
        QMPositionCalloutAnnotationView&) {}
};

// A callout for any point of the map (a long press, a point picked for a route): it shows
// "正在获取位置..." and then the point's address, looked up again at every display.
class QMPositionCalloutAnnotationView : public ZVAnnotationView, public QMGeoLocatorDelegate {
  public:
    static constexpr const char* kLocatingTitle = "正在获取位置...";
    static constexpr const char* kFailedTitle = "标记点";
    static constexpr const char* kFailedSubtitle = "获取地址失败";

    QMPositionCalloutAnnotationView(NVMMapViewInternal* mapView, NVMMapPoint mapPoint);
    // Going away ends the look-up. A screen may be waiting for the name (a route result waits
    // for it), so a view freed before its name came tells its retrieve delegate that naming
    // failed, from inside the destructor: the delegate may read the view but not keep it.
    ~QMPositionCalloutAnnotationView() override;

    void setRetriveDelegate(std::weak_ptr<QMPositionCalloutAnnotationViewDelegate> d) {
        retriveDelegate_ = std::move(d);
    }
    std::shared_ptr<QMPositionCalloutAnnotationViewDelegate> retriveDelegate() const {
        return retriveDelegate_.lock();
    }
    bool displayWithAnimation() const { return displayWithAnimation_; }
    void setDisplayWithAnimation(bool on) { displayWithAnimation_ = on; }
    const std::shared_ptr<QMGeoLocator>& locator() const { return locator_; }

    void didDisplayCalloutWithAnimation(bool animated) override;
    void geoLocator(QMGeoLocator& locator, const std::optional<QMGeoLocation>& location) override;

  private:
    std::shared_ptr<QMGeoLocator> locator_;
    std::weak_ptr<QMPositionCalloutAnnotationViewDelegate> retriveDelegate_;
    bool displayWithAnimation_ = false;
    // No answer since the view was made or its last look-up started.
    bool nameOutstanding_ = true;
};
