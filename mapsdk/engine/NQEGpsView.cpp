#include "mapsdk/engine/NQEGpsView.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "mapengine/map/view/MapView.h"
#include "mapsdk/engine/NQEBitmapUtil.h"
#include "mapsdk/engine/NQECamera.h"
#include "mapsdk/engine/NQEMapView.h"
#include "platform/ui/Window.h"

namespace {

double screenScale() {
    return ui::Screen::main().scale();
}

vodiziva::engine::core::GpsView& gps(const NQEGpsView* v) {
    return *v->rizozuVovView()->getGpsView();
}

long long millis(double seconds) {
    return (long long)(seconds * 1000);
}

}  // namespace

mapengine::MapView* NQEGpsView::rizozuVovView() const {
    return mapView->rizozuVovView();
}

void NQEGpsView::setPointView(std::shared_ptr<gfx::Image> image) {
    if (image == pointView_) return;
    pointView_ = std::move(image);
    gps(this).setPointView(NQEBitmapUtil::toSkBitmap(pointView_.get()));
}

void NQEGpsView::setDirectionView(std::shared_ptr<gfx::Image> image) {
    if (image == directionView_) return;
    directionView_ = std::move(image);
    gps(this).setDirectionView(NQEBitmapUtil::toSkBitmap(directionView_.get()));
}

void NQEGpsView::setPointViewVisable(bool v) {
    gps(this).setPointViewVisable(v);
}
void NQEGpsView::setDirectionViewVisable(bool v) {
    gps(this).setDirectionViewVisable(v);
}
bool NQEGpsView::pointViewVisable() const {
    return gps(this).isPointViewVisable();
}
bool NQEGpsView::directionViewVisable() const {
    return gps(this).isDirectionViewVisable();
}

void NQEGpsView::setMapPoint(NQEMapPoint p) {
    gps(this).setLocation(framework::Point3D<double>(p.x, p.y, 0));
}

NQEMapPoint NQEGpsView::mapPoint() const {
    const auto p = gps(this).getLocation();
    return {p.x, p.y};
}

void NQEGpsView::setDirection(double degrees) {
    gps(this).setDirection(degrees);
}
double NQEGpsView::direction() const {
    return gps(this).getDirection();
}
void NQEGpsView::setCircleRediosGeo(double r) {
    gps(this).setCircleRediosGeo(r);
}
double NQEGpsView::circleRediosGeo() const {
    return gps(this).getCircleRediosGeo();
}

namespace {

// Pixels as the engine's int. Screens ask for "no circle" with the largest float: beyond the
// int it is the largest int (NaN too), below 0 it is 0, never a conversion out of range.
int enginePixels(double pixels) {
    if (!(pixels < double(INT_MAX))) return INT_MAX;
    return pixels > 0 ? int(pixels) : 0;
}

// A channel outside [0, 1] (NaN too) is clamped: a negative one would wrap into the others.
uint32_t channel(double v) {
    return v > 0 ? uint32_t(std::min(v, 1.0) * 255) : 0;
}

}  // namespace

void NQEGpsView::setCircleRediosPixelMin(double points) {
    gps(this).setCircleRediosPixelMin(enginePixels(screenScale() * points));
}

double NQEGpsView::circleRediosPixelMin() const {
    return double(float(gps(this).getCircleRediosPixelMin()) / float(screenScale()));
}

int NQEGpsView::packColor(const ui::Color& c) {
    const uint32_t a = channel(c.a), r = channel(c.r), g = channel(c.g), b = channel(c.b);
    return int((a << 24) | (r << 16) | (g << 8) | b);
}

ui::Color NQEGpsView::unpackColor(int argb) {
    const uint32_t v = uint32_t(argb);
    return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0,
            ((v >> 24) & 0xFF) / 255.0};
}

void NQEGpsView::setCircleFillColor(std::optional<ui::Color> c) {
    if (c) gps(this).setCircleFillColor(packColor(*c));
}

void NQEGpsView::setCircleEdgeColor(std::optional<ui::Color> c) {
    if (c) gps(this).setCircleEdgeColor(packColor(*c));
}

ui::Color NQEGpsView::circleFillColor() const {
    return unpackColor(gps(this).getCircleFillColor());
}

ui::Color NQEGpsView::circleEdgeColor() const {
    return unpackColor(gps(this).getCircleEdgeColor());
}

void NQEGpsView::setCircleEdgePixelWidth(int points) {
    gps(this).setCircleEdgePixelWidth(enginePixels(screenScale() * points));
}

int NQEGpsView::circleEdgePixelWidth() const {
    return int(gps(this).getCircleEdgePixelWidth() / screenScale());
}

bool NQEGpsView::moveTo(NQEMapPoint p, bool smooth, double seconds) {
    gps(this).moveTo(framework::Point3D<double>(p.x, p.y, 0), smooth, millis(seconds));
    return true;
}

bool NQEGpsView::rotateTo(double degrees, bool smooth, bool neast, double seconds) {
    gps(this).rotateTo(degrees, smooth, neast, millis(seconds));
    return true;
}

bool NQEGpsView::intersets(NQEMapPoint p) const {
    if (mapView == nullptr) return false;
    const double r = float(20 * mapView->camera()->ratio());
    const NQEMapPoint c = mapPoint();
    return c.x - r < p.x && p.x < c.x + r && c.y - r < p.y && p.y < c.y + r;
}
