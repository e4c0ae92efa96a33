#include "mapengine/interface/ios/mapsdk/NVMCircleView.h"

#include "mapengine/interface/ios/mapsdk/NVMErrors.h"
#include "mapengine/interface/ios/mapsdk/NVMPolylineView.h"

std::shared_ptr<NVMCircleView> NVMCircleView::initWithOverlay(std::shared_ptr<NVMOverlay> overlay) {
    auto circle = std::dynamic_pointer_cast<NVMCircle>(overlay);
    if (!circle)
        NVMAssertionFailure("overlay(" + NVMOverlayDescription(overlay.get()) +
                            ") is not a NVMCircle.");
    return initWithCircle(std::move(circle));
}

std::shared_ptr<NVMCircleView> NVMCircleView::initWithCircle(std::shared_ptr<NVMCircle> circle) {
    return finish(std::shared_ptr<NVMCircleView>(new NVMCircleView(std::move(circle))));
}

std::shared_ptr<NVMCircle> NVMCircleView::circle() const {
    return std::dynamic_pointer_cast<NVMCircle>(overlay());
}

void NVMCircleView::createPath() {
    auto shape = circle();
    if (!shape) return;
    auto path = std::make_shared<gfx::Path>();
    NVMAddEllipseInRect(*path, rectForMapRect(shape->boundingMapRect()));
    setPath(std::move(path));
}
