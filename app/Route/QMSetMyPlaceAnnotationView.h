#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>

#include "Common/Query/QMGeoLocator.h"
#include "mapsdk/NVMPinAnnotationView.h"
#include "mapsdk/NVMSimpleAnnotation.h"

namespace gfx {
class Image;
}

// A place pin of the route screen's place-picking modes.
class QMSetMyPlaceAnnotation : public QMSimpleAnnotation {
  public:
    using QMSimpleAnnotation::QMSimpleAnnotation;

    // The place the pin stands for: a favourite or a favourite's payload.
    std::any data;
    std::shared_ptr<gfx::Image> image;
    int index = 0;
    // Dragging it leaves a faded copy at its old place.
    bool needDoppelganger = false;
};

// The draggable view of a place pin. Dropped, it names its new position by reverse geocoding
// and writes the name and position into the place it carries.
class QMSetMyPlaceAnnotationView : public NVMPopupAnnotationView, public QMGeoLocatorDelegate {
  public:
    static constexpr const char* kLocatingSubtitle = "正在获取位置";
    static constexpr const char* kFailedSubtitle = "获取地址失败";
    static constexpr const char* kMarkedCaption = "标记点";

    QMSetMyPlaceAnnotationView(std::shared_ptr<NVMAnnotation> annotation,
                               std::string reuseIdentifier);
    ~QMSetMyPlaceAnnotationView() override;

    // The place payload to update with the named position.
    std::any data;
    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& caption) { caption_ = caption; }
    bool alter() const { return alter_; }
    // On, the view names its position now and at every display of its callout.
    void setAlter(bool on);
    const std::shared_ptr<QMGeoLocator>& locator() const { return locator_; }

    // Starts over: a running look-up is dropped.
    void getPosition();
    // Writes the text and the pin's map point into `data`.
    void setAddress(const std::string& text);
    void didDisplayCalloutWithAnimation(bool animated) override;
    void geoLocator(QMGeoLocator& locator, const std::optional<QMGeoLocation>& location) override;

  private:
    NVMMapPoint pinMapPoint() const;
    void setAnnotationSubtitle(const std::string& text);

    std::string caption_;
    bool alter_ = false;
    std::shared_ptr<QMGeoLocator> locator_;
};
