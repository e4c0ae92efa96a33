#include "mapengine/interface/ios/mapsdk/NVMOverlayInternal.h"

#include <cmath>

#include "mapengine/interface/ios/mapsdk/NVMOverlayView.h"

namespace {
constexpr int kBottomLevel = 18;
}

void NVMOverlayInternal::draw(gfx::Context& context, const NQEMapRect& rect, int level) {
    if (auto view = overlayView())
        view->drawMapRect({{rect.origin.x, rect.origin.y}, {rect.width, rect.height}},
                          std::exp2(static_cast<float>(level - kBottomLevel)), context);
}

NQEMapRect NVMOverlayInternal::bound() {
    auto view = overlayView();
    auto model = view ? view->overlay() : nullptr;
    if (!model) return {};
    const NVMMapRect r = model->boundingMapRect();
    return {{r.origin.x, r.origin.y}, r.size.width, r.size.height};
}

bool NVMOverlayInternal::checkAndTrigerClick(NQEMapPoint point) {
    auto view = overlayView();
    return view && view->mapPointInside({point.x, point.y});
}

std::shared_ptr<NVMOverlayView> NVMOverlayInternal::overlayView() const {
    std::lock_guard lock(mutex_);
    return view_.lock();
}

void NVMOverlayInternal::setOverlayView(std::weak_ptr<NVMOverlayView> view) {
    std::lock_guard lock(mutex_);
    view_ = std::move(view);
}
