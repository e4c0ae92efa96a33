#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "mapsdk/NVMAnnotationView.h"

// A coloured pin the user can drag with a long press: it rises 50 points while dragged, so it
// stays visible above the finger, and drops back onto its model when released. It may also
// fall from the top of the map when first added.
class NVMPinAnnotationView : public NVMAnnotationView {
  public:
    static constexpr double kLiftPoints = 50;
    static constexpr double kLiftSeconds = 0.2;

    NVMPinAnnotationView(std::shared_ptr<NVMAnnotation> annotation, std::string reuseIdentifier);

    uint32_t pinColor() const { return pinColor_; }
    // The image "pin_<colour>" from the application's own resources.
    void setPinColor(uint32_t color);
    // Read by the annotation container when the view is first placed.
    bool animatesDrop = false;

    void setCenter(ui::Point p) override;
    using NVMAnnotationView::setDragState;
    void setDragState(uint32_t state, bool animated) override;
    void draw(gfx::Context& ctx) override;

  private:
    uint32_t pinColor_ = 0;
    // While set, the pin goes exactly where it is placed.
    bool landing_ = false;
};

// A pin carrying a view for the application; the SDK neither shows nor reads it.
class QMHintAnnotationView : public NVMPinAnnotationView {
  public:
    QMHintAnnotationView(std::shared_ptr<NVMAnnotation> annotation, std::string reuseIdentifier)
        : NVMPinAnnotationView(std::move(annotation), std::move(reuseIdentifier)) {
        draggable = true;
    }
    std::shared_ptr<ui::View> hintView;
};

// A view that pops up by `popup` points while dragged and lands where its drop hint, shown
// 20 points below it, points.
class NVMPopupAnnotationView : public NVMAnnotationView {
  public:
    static constexpr double kHintGapPoints = 20;

    NVMPopupAnnotationView(std::shared_ptr<NVMAnnotation> annotation, std::string reuseIdentifier);

    double popup = 50.0;
    double popupAnimationDuration = 0.2;
    std::shared_ptr<ui::View> dropHintView;

    void setCenter(ui::Point p) override;
    void layoutSubviews() override;
    using NVMAnnotationView::setDragState;
    void setDragState(uint32_t state, bool animated) override;

  private:
    void land();
};
