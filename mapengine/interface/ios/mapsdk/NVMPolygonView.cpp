#include "mapengine/interface/ios/mapsdk/NVMPolygonView.h"

#include "mapengine/interface/ios/mapsdk/NVMErrors.h"
#include "mapengine/interface/ios/mapsdk/NVMPolylineView.h"

std::shared_ptr<NVMPolygonView> NVMPolygonView::initWithOverlay(
    std::shared_ptr<NVMOverlay> overlay) {
    auto polygon = std::dynamic_pointer_cast<NVMPolygon>(overlay);
    if (!polygon)
        NVMAssertionFailure("overlay(" + NVMOverlayDescription(overlay.get()) +
                            ") should be a NVMPolygn");
    return initWithPolygon(std::move(polygon));
}

std::shared_ptr<NVMPolygonView> NVMPolygonView::initWithPolygon(
    std::shared_ptr<NVMPolygon> polygon) {
    return finish(std::shared_ptr<NVMPolygonView>(new NVMPolygonView(std::move(polygon))));
}

std::shared_ptr<NVMPolygon> NVMPolygonView::polygon() const {
    return std::dynamic_pointer_cast<NVMPolygon>(overlay());
}

void NVMPolygonView::createPath() {
    auto shape = polygon();
    if (!shape) return;
    auto path = std::make_shared<gfx::Path>();
    auto addRing = [&](const NVMMultiPoint& ring) {
        for (size_t i = 0; i < ring.pointCount(); ++i) {
            const ns::Point p = pointForMapPoint(ring.points()[i]);
            if (i == 0)
                path->moveTo(static_cast<float>(p.x), static_cast<float>(p.y));
            else
                path->lineTo(static_cast<float>(p.x), static_cast<float>(p.y));
        }
        if (ring.pointCount() > 0) path->close();
    };
    addRing(*shape);
    for (const auto& hole : shape->interiorPolygons())
        if (hole) addRing(*hole);
    setPath(std::move(path));
}
