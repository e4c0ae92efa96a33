#include "app/Shell/ZVMapOperaterView.h"

#include "Common/UI/UIKitExtensions.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layer.h"

using UIColorExtenstion::colorWithHexValue;
using UIImageCommonExtension::imageWithName;
using UIImageCommonExtension::stretchableImageWithName;

namespace {

std::shared_ptr<ui::Button> zoomButton(const ui::Rect& frame, const char* normal,
                                       const char* highlighted) {
    auto b = std::make_shared<ui::Button>(frame);
    b->setImage(imageWithName(normal), ui::control::kNormal);
    b->setImage(imageWithName(highlighted), ui::control::kHighlighted);
    return b;
}

}  // namespace

ZVMapOperaterView::ZVMapOperaterView(std::shared_ptr<NVMMapViewInternal> mapView)
    : ui::View({0, 0, 44, 90}), mapView_(std::move(mapView)) {
    setBackgroundColor(colorWithHexValue(0xFFFFFF, 1));
    setOpaque(true);
    layer().setCornerRadius(10);
    scaleUpButton_ = zoomButton({6, 8, 32, 32}, "scaleupbuttonnormal", "scaleupbuttonhighlight");
    scaleDownButton_ =
        zoomButton({6, 50, 32, 32}, "scaledownbuttonnormal", "scaledownbuttonhighlight");
    scaleUpButton_->addTarget(ui::control::kTouchUpInside,
                              [this](ui::Control&) { scaleUpMapView(); });
    scaleDownButton_->addTarget(ui::control::kTouchUpInside,
                                [this](ui::Control&) { scaleDownMapView(); });
    addSubview(scaleUpButton_);
    addSubview(scaleDownButton_);
}

void ZVMapOperaterView::scaleUpMapView() {
    if (mapView_) mapView_->zoomIn();
    scaleDownButton_->setEnabled(true);
    if (mapView_ && mapView_->level() == kMaxLevel) scaleUpButton_->setEnabled(false);
    if (auto d = delegate_.lock()) d->ZVMapOperaterViewOnButtonTouched(*this, *scaleUpButton_);
}

void ZVMapOperaterView::scaleDownMapView() {
    if (mapView_) mapView_->zoomOut();
    scaleUpButton_->setEnabled(true);
    if (mapView_ && mapView_->level() == kMinLevel) scaleDownButton_->setEnabled(false);
    if (auto d = delegate_.lock()) d->ZVMapOperaterViewOnButtonTouched(*this, *scaleDownButton_);
}
