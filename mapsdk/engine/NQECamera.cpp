#include "mapsdk/engine/NQECamera.h"

#include "mapengine/map/core/CoordSysConvertor.h"
#include "mapengine/map/view/MapView.h"
#include "mapsdk/engine/EngineBridges.h"
#include "mapsdk/engine/NQEMapView.h"
#include "platform/ui/Window.h"

namespace {

constexpr int kECityLayer = 5;

mapengine::Camera& cam(NQEMapView* host) {
    return *host->rizozuVovView()->getCamera();
}

long long millis(double seconds) {
    return (long long)(seconds * 1000);
}

}  // namespace

double NQECamera::zoom() const {
    return cam(mapView).getZoom();
}
int NQECamera::level() const {
    return cam(mapView).getLevel();
}
double NQECamera::zoomMax() const {
    return cam(mapView).getZoomMax();
}
double NQECamera::zoomMin() const {
    return cam(mapView).getZoomMin();
}
void NQECamera::setZoomMax(double z) {
    cam(mapView).setZoomMax(z);
}
void NQECamera::setZoomMin(double z) {
    cam(mapView).setZoomMin(z);
}
double NQECamera::rotateX() const {
    return cam(mapView).getRotateX();
}
double NQECamera::rotateZ() const {
    return cam(mapView).getRotateZ();
}
double NQECamera::rotateXMax() const {
    return cam(mapView).getRotateXMax();
}
void NQECamera::setRotateXMax(double degrees) {
    cam(mapView).setRotateXMax(degrees);
}

NQEMapPoint NQECamera::location() const {
    const auto p = cam(mapView).getLocation();
    return {p.x, p.y};
}

ui::Size NQECamera::size() const {
    const double s = mapView->scale();
    return {double(float(cam(mapView).getWidthByPixel() / s)),
            double(float(cam(mapView).getHeightByPixel() / s))};
}

ui::Point NQECamera::rayScreen(NQEMapPoint p) const {
    const auto px = cam(mapView).rayScreen(framework::Point3D<double>(p.x, p.y, 0));
    return {px.x / mapView->scale(), px.y / mapView->scale()};
}

NQEMapPoint NQECamera::rayGround(ui::Point p) const {
    const double s = mapView->scale();
    const auto g = cam(mapView).rayGround(framework::Point3D<double>(p.x * s, p.y * s, 0));
    return {g.x, g.y};
}

double NQECamera::ratio() const {
    const auto at = cam(mapView).getLocation();
    const double pixel = cam(mapView).getPixelGeoLength();
    const double d =
        vodiziva::engine::core::CoordSysConvertor::distanceMer(at.x, at.y, at.x, at.y + pixel);
    const double r = d * mapView->scale();
    return mapView->isLayerVisable(kECityLayer) ? r * 0.5 : r;
}

void NQECamera::setCameraListener(std::weak_ptr<NQECameraListener> listener) {
    cameraListener_ = listener;
    cam(mapView).setListener(zedor::core::AutoPtr<vodiziva::engine::core::CameraListener>(
        new EngineCameraListener(std::move(listener))));
}

bool NQEMapController::moveTo(NQEMapPoint target, ui::Point anchor, bool smooth, double seconds) {
    const double s = mapView->scale();
    return mapView->rizozuVovView()->getController()->moveTo(
        framework::Point3D<double>(target.x, target.y, 0),
        framework::Point3D<double>(anchor.x * s, anchor.y * s, 0), smooth, millis(seconds));
}

bool NQEMapController::zoomTo(double zoom, bool smooth, double seconds) {
    return mapView->rizozuVovView()->getController()->zoomTo(zoom, smooth, millis(seconds));
}

bool NQEMapController::rotateXTo(double degrees, bool smooth, double seconds) {
    return mapView->rizozuVovView()->getController()->rotateXTo(degrees, smooth, millis(seconds));
}

bool NQEMapController::rotateZTo(double degrees, bool smooth, bool neast, double seconds) {
    return mapView->rizozuVovView()->getController()->rotateZTo(degrees, smooth, neast,
                                                                millis(seconds));
}

bool NQEMapController::isAnimating() const {
    return mapView->rizozuVovView()->getController()->isAnimating();
}

int NQEPyramid::kind() const {
    return mapView->isLayerVisable(kECityLayer) ? 5 : 0;
}

double NQEPyramid::pixelGeoWidthInLevel(int level) const {
    return mapView->rizozuVovView()->getPyramid()->getPixelGeoWidth(level, kind());
}
double NQEPyramid::pixelGeoHeightInLevel(int level) const {
    return mapView->rizozuVovView()->getPyramid()->getPixelGeoHeight(level, kind());
}
double NQEPyramid::pointGeoWidthInLevel(int level) const {
    return pixelGeoWidthInLevel(level) * ui::Screen::main().scale();
}
double NQEPyramid::pointGeoHeightInLevel(int level) const {
    return pixelGeoHeightInLevel(level) * ui::Screen::main().scale();
}
double NQEPyramid::tileGeoWidthInLevel(int level) const {
    return mapView->rizozuVovView()->getPyramid()->getTileGeoWidth(level, 0);
}
double NQEPyramid::tileGeoHeightInLevel(int level) const {
    return mapView->rizozuVovView()->getPyramid()->getTileGeoHeight(level, 0);
}
NQERange NQEPyramid::levelRange() const {
    return {0, mapView->rizozuVovView()->getPyramid()->getLayerCount()};
}
