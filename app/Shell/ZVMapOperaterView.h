#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace ui {
class Button;
}
class NVMMapViewInternal;
class ZVMapOperaterView;

class ZVMapOperaterViewDelegate {
  public:
    virtual ~ZVMapOperaterViewDelegate() = default;
    // After every zoom, with the touched button.
    virtual void ZVMapOperaterViewOnButtonTouched(ZVMapOperaterView&, ui::Button&) = 0;
};

// The zoom-in and zoom-out pair of the map browse screen. It keeps the map view alive while it
// lives; a button is disabled when the map reads the last level in its direction.
class ZVMapOperaterView : public ui::View {
  public:
    static constexpr int kMaxLevel = 18;
    static constexpr int kMinLevel = 1;

    // The only way to make one: the control is nothing without its map.
    explicit ZVMapOperaterView(std::shared_ptr<NVMMapViewInternal> mapView);

    ui::Button& scaleUpButton() { return *scaleUpButton_; }
    ui::Button& scaleDownButton() { return *scaleDownButton_; }
    void setDelegate(std::weak_ptr<ZVMapOperaterViewDelegate> d) { delegate_ = std::move(d); }

    void scaleUpMapView();
    void scaleDownMapView();

  private:
    std::shared_ptr<NVMMapViewInternal> mapView_;
    std::shared_ptr<ui::Button> scaleUpButton_;
    std::shared_ptr<ui::Button> scaleDownButton_;
    std::weak_ptr<ZVMapOperaterViewDelegate> delegate_;
};
