#include "mapengine/map/view/MapController.h"

#include <cmath>

namespace mapengine {

void MapController::moveTo(const Point& center, const Point& pixel, bool, int64_t) {
    // The ground under the pixel moves with the eye, so two steps settle it even when tilted.
    for (int i = 0; i < 2; ++i) {
        const Point under = camera_->rayGround(pixel);
        if (std::isnan(under.x) || std::isnan(under.y)) return;
        const Point eye = camera_->getLocation();
        camera_->setLocationXY(eye.x + center.x - under.x, eye.y + center.y - under.y);
    }
}

void MapController::rotateXTo(double tilt, bool, int64_t) {
    const double distance = camera_->getDistanceToScreenCenter();
    const Point center = camera_->rayGroundCenter();
    camera_->setRotateX(tilt);
    camera_->setDistanceToScreenCenter(distance);
    moveTo(center, camera_->getScreenCenterPixel(), false, 0);
}

void MapController::zoomTo(double zoom, bool, int64_t) {
    const CameraHost* host = camera_->getMapView();
    if (host == nullptr || host->getPyramid() == nullptr) return;
    const auto* layer = host->getPyramid()->getLayer(int(zoom));
    if (layer == nullptr) return;
    camera_->setCurrentLayer(layer);
    camera_->updateCameraHeightBaseOnDIP();
}

}  // namespace mapengine
