#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Common/Query/QMGeoLocator.h"
#include "app/Route/ZVAnnotationView.h"

class ZuvoPositionAlterAnnotationView;

class ZuvoPositionAlterAnnotationViewDelegate {
  public:
    virtual ~ZuvoPositionAlterAnnotationViewDelegate() = default;
    virtual void ZuvoPositionAlterAnnotationViewdidRetrievePosition(
        ZuvoPositionAlterAnnotationView&) {}
};

// A favourite place's pin on the route screen that can name its position by reverse
// geocoding and write the name and position into the favourite it carries.
class ZuvoPositionAlterAnnotationView : public ZVAnnotationView, public QMGeoLocatorDelegate {
  public:
    static constexpr const char* kLocatingSubtitle = "正在获取位置";
    static constexpr const char* kNotFoundSubtitle = "没有取得位置";

    using ZVAnnotationView::ZVAnnotationView;
    ~ZuvoPositionAlterAnnotationView() override;

    bool alter() const { return alter_; }
    // On, the view names its position now and at every display of its callout.
    void setAlter(bool on);
    void setAlterDelegate(std::weak_ptr<ZuvoPositionAlterAnnotationViewDelegate> d) {
        alterDelegate_ = std::move(d);
    }
    const std::string& imageName() const { return imageName_; }
    // The bundle picture of that name becomes the pin.
    void setImageName(const std::string& name);
    const std::shared_ptr<QMGeoLocator>& locator() const { return locator_; }

    // Starts over: a running look-up is dropped.
    void getPosition();
    void didDisplayCalloutWithAnimation(bool animated) override;
    void geoLocator(QMGeoLocator& locator, const std::optional<QMGeoLocation>& location) override;

  private:
    bool alter_ = false;
    std::weak_ptr<ZuvoPositionAlterAnnotationViewDelegate> alterDelegate_;
    std::string imageName_;
    std::shared_ptr<QMGeoLocator> locator_;
};
