#pragma once

#include <memory>

#include "mapsdk/NVMAnnotationView.h"
#include "platform/ui/Geometry.h"

namespace ns {
class Timer;
}
class NVMMapViewInternal;
class QMImageView;

// The translucent circle of the fix's accuracy; its radius is half its width.
class QMAccuracyView : public ui::View {
  public:
    QMAccuracyView();
    double accuracy() const { return accuracy_; }
    void setAccuracy(double radius);
    // 0 at once, 1 over 0.75 s; other values change nothing.
    void setAccuracy(double radius, int animation);
    void draw(gfx::Context& ctx) override;

  private:
    double accuracy_ = 0;
};

// The user's position as a view over the map: an arrow turning with the heading and blinking
// once a second, over the accuracy circle. Follows the tracking mode and e-city map of the map
// view that holds it.
class NVMUserLocationView : public NVMAnnotationView {
  public:
    static constexpr double kMinAccuracySize = 20;
    static constexpr double kMinAccuracySizeWithHeading = 36;
    static constexpr double kFlashSeconds = 1.0;

    NVMUserLocationView(std::shared_ptr<NVMAnnotation> annotation, std::string reuseIdentifier);
    ~NVMUserLocationView() override;

    void setAnnotation(std::shared_ptr<NVMAnnotation> annotation) override;
    double minAccuracyViewSize() const { return minAccuracyViewSize_; }
    const std::shared_ptr<QMAccuracyView>& accuracyView() const { return accuracyView_; }
    const std::shared_ptr<QMImageView>& arrowView() const { return arrowView_; }
    bool showsAccuracyView = true;
    void setFlashEnabled(bool on);
    void flashArrow();

    void invalidateAccuracyWithAnimation(bool animated);
    void applyHeading();
    ui::Transform3D headingTransform();
    void userTrackingModeDidChange();
    void layoutSubviews() override;
    void didMoveToSuperview() override;

  private:
    // The map view above this view, if any.
    NVMMapViewInternal* hostMapView() const;
    void watchMapView();
    void modelChanged(const std::string& key);

    double minAccuracyViewSize_ = kMinAccuracySize;
    std::shared_ptr<gfx::Image> normalImage_, flashImage_;
    std::shared_ptr<QMImageView> arrowView_;
    std::shared_ptr<QMAccuracyView> accuracyView_;
    std::shared_ptr<ns::Timer> flashTimer_;
    std::weak_ptr<NVMMapViewInternal> watched_;
    uint64_t modeToken_ = 0, coordinateToken_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
