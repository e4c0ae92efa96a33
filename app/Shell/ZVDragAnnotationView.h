#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Common/Query/QMGeoLocator.h"
#include "mapsdk/NVMAnnotationView.h"
#include "mapsdk/NVMSimpleAnnotation.h"

namespace gfx {
class Image;
}
namespace ui {
class ImageView;
}

// A pin model for the pin manager: a favourite or data pin, or a faded copy left behind.
class ZVDragAnnotation : public QMSimpleAnnotation {
  public:
    using QMSimpleAnnotation::QMSimpleAnnotation;

    bool doppelganger = false;
    int type = 0;
    std::any data;
    std::shared_ptr<gfx::Image> image;
};

class ZVDragAnnotationView;

// The drag messages of a pin's delegate; both optional.
class ZVDragAnnotationViewDelegate : public NVMAnnotationViewDelegate {
  public:
    virtual void startDragAnnotationView(ZVDragAnnotationView&) {}
    virtual void endDragAnnotationView(ZVDragAnnotationView&) {}
};

// A pin the user drags with a long press. It dips while lifted, shows a hint under itself
// while dragged, and once dropped names its new place by reverse geocoding into its model's
// subtitle.
class ZVDragAnnotationView : public NVMAnnotationView, public QMGeoLocatorDelegate {
  public:
    static constexpr double kDipSeconds = 0.15;
    static constexpr double kDipPoints = 20;
    static constexpr double kOffsetShift = 10;
    static constexpr double kHintGap = 4;
    static constexpr const char* kLocatingSubtitle = "正在获取位置";
    static constexpr const char* kNotFoundSubtitle = "没有取得位置";

    ZVDragAnnotationView(std::shared_ptr<NVMAnnotation> annotation, std::string reuseIdentifier);
    ~ZVDragAnnotationView() override;

    std::any data;
    const std::shared_ptr<gfx::Image>& draggingLocationHintImage() const { return hintImage_; }
    void setDraggingLocationHintImage(std::shared_ptr<gfx::Image> image);
    // Made on first use.
    const std::shared_ptr<ui::ImageView>& hintView();
    const std::shared_ptr<QMGeoLocator>& locator() const { return locator_; }

    using NVMAnnotationView::setDragState;
    void setDragState(uint32_t state, bool animated) override;

    void startGeoLocate();
    void cancelGeoLocate();
    void geoLocator(QMGeoLocator& locator, const std::optional<QMGeoLocation>& location) override;

  private:
    ZVDragAnnotationViewDelegate* dragDelegate() const;
    void showHint();
    void setModelSubtitle(const std::string& text);

    std::shared_ptr<gfx::Image> hintImage_;
    std::shared_ptr<ui::ImageView> hintView_;
    std::shared_ptr<QMGeoLocator> locator_;
};
