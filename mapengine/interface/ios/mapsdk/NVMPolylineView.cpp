#include "mapengine/interface/ios/mapsdk/NVMPolylineView.h"

#include <cstdio>

#include "mapengine/interface/ios/mapsdk/NVMCircle.h"
#include "mapengine/interface/ios/mapsdk/NVMErrors.h"
#include "mapengine/interface/ios/mapsdk/NVMPolygon.h"

std::string NVMOverlayDescription(const NVMOverlay* overlay) {
    if (!overlay) return "(null)";
    const char* name = dynamic_cast<const NVMPolyline*>(overlay)  ? "NVMPolyline"
                       : dynamic_cast<const NVMPolygon*>(overlay) ? "NVMPolygon"
                       : dynamic_cast<const NVMCircle*>(overlay)  ? "NVMCircle"
                                                                  : "NVMOverlay";
    char buf[96];
    std::snprintf(buf, sizeof buf, "<%s: %p>", name, static_cast<const void*>(overlay));
    return buf;
}

std::shared_ptr<NVMPolylineView> NVMPolylineView::initWithOverlay(
    std::shared_ptr<NVMOverlay> overlay) {
    auto polyline = std::dynamic_pointer_cast<NVMPolyline>(overlay);
    if (!polyline)
        NVMAssertionFailure("overlay(" + NVMOverlayDescription(overlay.get()) +
                            ") should be a NVMPolyline");
    return initWithPolyline(std::move(polyline));
}

std::shared_ptr<NVMPolylineView> NVMPolylineView::initWithPolyline(
    std::shared_ptr<NVMPolyline> polyline) {
    return finish(std::shared_ptr<NVMPolylineView>(new NVMPolylineView(std::move(polyline))));
}

std::shared_ptr<NVMPolyline> NVMPolylineView::polyline() const {
    return std::dynamic_pointer_cast<NVMPolyline>(overlay());
}

void NVMPolylineView::createPath() {
    auto line = polyline();
    if (!line || line->pointCount() == 0) return;
    auto path = std::make_shared<gfx::Path>();
    for (size_t i = 0; i < line->pointCount(); ++i) {
        const ns::Point p = pointForMapPoint(line->points()[i]);
        const float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
        if (i == 0)
            path->moveTo(x, y);
        else
            path->lineTo(x, y);
    }
    setPath(std::move(path));
}

void NVMPolylineView::drawMapRect(const NVMMapRect&, float zoomScale, gfx::Context& context) {
    // The engine draws while the main thread may drop the path; take the lock like the others.
    std::lock_guard lock(pathLock());
    applyStrokePropertiesToContext(context, zoomScale);
    strokePath(path(), context);
}
