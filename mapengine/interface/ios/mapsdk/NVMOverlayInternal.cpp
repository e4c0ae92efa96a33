#include "mapengine/interface/ios/mapsdk/NVMOverlayInternal.h"

#include <cmath>

#include "mapengine/interface/ios/mapsdk/NVMOverlayView.h"

namespace {
constexpr int kBottomLevel = 18;
}

void NVMOverlayInternal::draw(gfx::Context& context, const NVMMapRect& rect, int level) {
    if (auto view = overlayView())
        view->drawMapRect(rect, std::exp2(static_cast<float>(level - kBottomLevel)), context);
}

NVMMapRect NVMOverlayInternal::bound() const {
    auto view = overlayView();
    auto model = view ? view->overlay() : nullptr;
    return model ? model->boundingMapRect() : NVMMapRect{};
}

bool NVMOverlayInternal::checkAndTrigerClick(NVMMapPoint point) {
    auto view = overlayView();
    return view && view->mapPointInside(point);
}

std::shared_ptr<NVMOverlayView> NVMOverlayInternal::overlayView() const {
    std::lock_guard lock(mutex_);
    return view_.lock();
}

void NVMOverlayInternal::setOverlayView(std::weak_ptr<NVMOverlayView> view) {
    std::lock_guard lock(mutex_);
    view_ = std::move(view);
}
