#include "mapengine/map/camera/Camera.h"

#include <GLES/gl.h>

#include <cmath>

#include "mapengine/utility/core/Math.h"

namespace mapengine {

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;
using zedor::core::Math;
}  // namespace

Camera::Camera() = default;

Camera::Camera(CameraHost* host) : mapView(host) {}

Camera::Camera(const Camera& other) {
    copyFrom(other);
}

Camera& Camera::operator=(const Camera& other) {
    if (this != &other) {
        // Lock in address order so that two cameras assigned both ways cannot deadlock.
        std::scoped_lock both(lock_, other.lock_);
        copyFrom(other);
    }
    return *this;
}

void Camera::copyFrom(const Camera& other) {
    Guard g(other.lock_);
    mapView = other.mapView;
    location = other.location;
    zoomMax = other.zoomMax;
    zoomMin = other.zoomMin;
    rotateX = other.rotateX;
    rotateXMax = other.rotateXMax;
    rotateZ = other.rotateZ;
    rect = other.rect;
    projectionMatrix = other.projectionMatrix;
    widthByPixel = other.widthByPixel;
    heightByPixel = other.heightByPixel;
    scaleX = other.scaleX;
    scaleY = other.scaleY;
    zNear = other.zNear;
    zFar = other.zFar;
    unitExtent = other.unitExtent;
    frustumRight = other.frustumRight;
    frustumLeft = other.frustumLeft;
    frustumTop = other.frustumTop;
    frustumBottom = other.frustumBottom;
    mode = other.mode;
    currentLayer = other.currentLayer;
    matricesDirty = true;
}

bool Camera::isLive() const {
    return mapView != nullptr && mapView->getCamera() == this;
}

void Camera::notify(Change change, double a, double b) {
    if (!isLive()) return;
    mapView->notifyViewportChanged();
    if (listener.isNull()) return;
    switch (change) {
        case LOCATION_XY:
            listener->onLocationXYChanged(a, b);
            break;
        case LOCATION_Z:
            listener->onLocationZChanged(a);
            break;
        case ROTATE_Z:
            listener->onRotateZChanged(a);
            break;
        case ROTATE_X:
            listener->onRotateXChanged(a);
            break;
    }
}

int Camera::getLevel() const {
    Guard g(lock_);
    return currentLayer == nullptr ? 18 : currentLayer->getLayerIndex();
}

double Camera::distance18() const {
    const vodiziva::engine::model::Pyramid* p =
        mapView != nullptr ? mapView->getPyramid() : nullptr;
    const double pixels = p != nullptr ? p->getTilePixelWidth(0) : 512.0;
    const double width = p != nullptr ? p->getBottomLayer()->getTileGeoWidth(0) : 125.0;
    return getShorterByPixel() / pixels * width * zNear / unitExtent;
}

double Camera::getSuitableHeight(double level) const {
    Guard g(lock_);
    return distance18() * std::pow(2.0, 18 - level);
}

double Camera::getSuitableLayerValue(double distance) const {
    Guard g(lock_);
    return 18 - std::log2(distance / distance18());
}

const Camera::Layer* Camera::getSuitableLayer(double distance) const {
    const vodiziva::engine::model::Pyramid* p =
        mapView != nullptr ? mapView->getPyramid() : nullptr;
    if (p == nullptr) return nullptr;
    const double v = getSuitableLayerValue(distance);
    double f = std::trunc(v);
    if (v - f > 0.8) f += 1;
    if (f >= 0 && f <= 18) return p->getLayer(static_cast<int>(f));
    if (f <= -1) return p->getTopLayer();
    if (f > 18) return p->getBottomLayer();
    return p->getTopLayer();
}

const Camera::Layer* Camera::getSuitableLayer() const {
    Guard g(lock_);
    return getSuitableLayer(
        location.distanceTo(rayGroundInternal(widthByPixel / 2, heightByPixel / 2)));
}

double Camera::getCurrentLayer() const {
    Guard g(lock_);
    return getSuitableLayerValue(
        location.distanceTo(rayGroundInternal(widthByPixel / 2, heightByPixel / 2)));
}

double Camera::getDistanceToScreenCenter() const {
    Guard g(lock_);
    return location.z / std::cos(Math::radian(rotateX));
}

void Camera::setDistanceToScreenCenter(double d) {
    setLocationZ(std::cos(Math::radian(rotateX)) * d);
}

double Camera::getPixelGeoLength() const {
    Guard g(lock_);
    return getDistanceToScreenCenter() * (unitExtent / zNear) / getShorterByPixel();
}

void Camera::setup(int width, int height) {
    {
        Guard g(lock_);
        widthByPixel = width;
        heightByPixel = height;
        const double m = width < height ? width : height;
        unitExtent = 1.0;
        frustumRight = width / (2 * m);
        frustumLeft = -frustumRight;
        frustumTop = height / (2 * m);
        frustumBottom = -frustumTop;
        zNear = 10.0;
        zFar = 200960000.0;
        projectionMatrix.setFrustum(frustumLeft, frustumRight, frustumBottom, frustumTop, zNear,
                                    zFar);
        matricesDirty = true;
    }
    updateCameraHeightBaseOnDIP();
}

void Camera::updateCameraHeightBaseOnDIP() {
    const Layer* layer;
    {
        Guard g(lock_);
        layer = currentLayer;
    }
    if (layer != nullptr) setDistanceToScreenCenter(getSuitableHeight(layer->getLayerIndex()));
}

void Camera::updateMatrixs() const {
    Guard g(lock_);
    if (!matricesDirty) return;
    matricesDirty = false;
    worldToCameraMatrix.normalize();
    worldToCameraMatrix.preRotateX(-rotateX);
    worldToCameraMatrix.preRotateZ(-rotateZ);
    worldToCameraMatrix.preTranslate(-location.x, -location.y, -location.z);
    worldToClipMatrix = projectionMatrix * worldToCameraMatrix;
    cameraToWorldMatrix.normalize();
    cameraToWorldMatrix.preTranslate(location.x, location.y, location.z);
    cameraToWorldMatrix.preRotateZ(rotateZ);
    cameraToWorldMatrix.preRotateX(rotateX);
    const int px[4] = {0, widthByPixel, widthByPixel, 0};
    const int py[4] = {0, 0, heightByPixel, heightByPixel};
    for (int i = 0; i < 4; ++i) {
        const Point p = rayGroundInternal(cameraToWorldMatrix, location, px[i], py[i]);
        groundBound.setPointXY(i, p.x, p.y);
    }
}

Camera::Matrix Camera::getMatrixWorldToCameraInternal() const {
    Guard g(lock_);
    updateMatrixs();
    return worldToCameraMatrix;
}

Camera::Matrix Camera::getMatrixCameraToWorldInternal() const {
    Guard g(lock_);
    updateMatrixs();
    return cameraToWorldMatrix;
}

Point Camera::rayGroundInternal(const Matrix& m, const Point& eye, int px, int py) const {
    const double w = widthByPixel, h = heightByPixel, s = w < h ? w : h;
    if (s <= 0) return Point(eye.x, eye.y, 0);
    const Point c((px - w / 2) * unitExtent / s, (h / 2 - py) * unitExtent / s, -zNear);
    const Point p = m * c;
    const double t = eye.z / (eye.z - p.z);
    return Point(eye.x + t * (p.x - eye.x), eye.y + t * (p.y - eye.y), eye.z + t * (p.z - eye.z));
}

Point Camera::rayGroundInternal(int x, int y) const {
    Guard g(lock_);
    updateMatrixs();
    return rayGroundInternal(cameraToWorldMatrix, location, x, y);
}

Point Camera::rayGroundCenterInternal() const {
    Guard g(lock_);
    return rayGroundInternal(widthByPixel / 2, heightByPixel / 2);
}

Point Camera::rayGround(int x, int y) const {
    Point p = rayGroundInternal(x, y);
    if (mapView != nullptr) mapView->engineToMercator(p);
    return p;
}

Point Camera::rayGroundCenter() const {
    Point p = rayGroundCenterInternal();
    if (mapView != nullptr) mapView->engineToMercator(p);
    return p;
}

const VodizIva::GeoQuad& Camera::rayGroundBoundInternal() {
    Guard g(lock_);
    updateMatrixs();
    return groundBound;
}

VodizIva::GeoQuad Camera::rayGroundBound() {
    VodizIva::GeoQuad quad;
    {
        Guard g(lock_);
        quad = rayGroundBoundInternal();
    }
    for (int i = 0; i < 4; ++i) {
        Point p(quad.getPointX(i), quad.getPointY(i), 0);
        if (mapView != nullptr) mapView->engineToMercator(p);
        quad.setPointXY(i, p.x, p.y);
    }
    return quad;
}

Point Camera::rayScreenInternal(const Point& p) const {
    Guard g(lock_);
    updateMatrixs();
    const Point q = worldToClipMatrix * p;
    return Point(widthByPixel / 2.0 + q.x * widthByPixel / 2.0,
                 heightByPixel / 2.0 - q.y * heightByPixel / 2.0, 0);
}

Point Camera::rayScreen(const Point& mapPoint) const {
    Point p = mapPoint;
    if (mapView != nullptr) mapView->mercatorToEngine(p);
    return rayScreenInternal(p);
}

Point Camera::rayScreen2DInternal(const Point& p) const {
    const double m = getShorterByPixel();
    return Point(widthByPixel / 2.0 + p.x * m, heightByPixel / 2.0 - p.y * m, 0);
}

bool Camera::intersetsInternal(const Point& p) const {
    const Point s = rayScreenInternal(p);
    return s.x >= 0 && s.x <= widthByPixel && s.y >= 0 && s.y <= heightByPixel;
}

bool Camera::intersets2DInternal(const Point& p) const {
    const Point s = rayScreen2DInternal(p);
    return s.x >= 0 && s.x <= widthByPixel && s.y >= 0 && s.y <= heightByPixel;
}

bool Camera::intersetsInternal(const VodizIva::Bound& bound) {
    Guard g(lock_);
    updateMatrixs();
    return groundBound.intersect(bound, rect);
}

bool Camera::intersetsInternal(const Tile& tile) {
    return intersetsInternal(tile.getGeoBound());
}

Point Camera::getLocationInternal() const {
    Guard g(lock_);
    return location;
}

Point Camera::getLocation() const {
    Point p = getLocationInternal();
    if (mapView != nullptr) mapView->engineToMercator(p);
    return p;
}

double Camera::engineToGlScale() const {
    Guard g(lock_);
    if (currentLayer != nullptr && currentLayer->getLayerIndex() > 14) return 1.0;
    return 20000.0 / location.z;
}

void Camera::engineToGl(Point& p) const {
    Guard g(lock_);
    const double s = engineToGlScale();
    p.x = (p.x - location.x) * s;
    p.y = (p.y - location.y) * s;
    p.z = p.z * s;
}

void Camera::glToEngine(Point& p) const {
    Guard g(lock_);
    const double s = engineToGlScale();
    p.x = p.x / s + location.x;
    p.y = p.y / s + location.y;
    p.z = p.z / s;
}

void Camera::nightOn() {
    Point from(0, 0, 20224000.0);
    engineToGl(from);
    // w 0: a direction, towards the light, lighting every block alike wherever it stands.
    const GLfloat direction[] = {GLfloat(from.x), GLfloat(from.y), GLfloat(from.z), 0.0f};
    const GLfloat colour[] = {0.9f, 0.9f, 0.9f, 1.0f};
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glLightfv(GL_LIGHT0, GL_AMBIENT, colour);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, colour);
    glLightfv(GL_LIGHT0, GL_SPECULAR, colour);
}

void Camera::nightOff() {
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
}

bool Camera::isNightOn() const {
    return glIsEnabled(GL_LIGHTING) && glIsEnabled(GL_LIGHT0);
}

void Camera::switchMode(int m) {
    if (m == 0 || m == 1) mode = m;
}

void Camera::getGLProjection(float out[16]) const {
    Guard g(lock_);
    const double s = engineToGlScale();
    Matrix m;
    m.setFrustum(frustumLeft * s, frustumRight * s, frustumBottom * s, frustumTop * s, zNear * s,
                 zFar * s);
    m.toGLMatrixf(out);
}

void Camera::getGLModelView(float out[16]) const {
    Guard g(lock_);
    Point e = location;
    engineToGl(e);
    Matrix m;
    m.preRotateX(-rotateX);
    m.preRotateZ(-rotateZ);
    m.preTranslate(-e.x, -e.y, -e.z);
    m.toGLMatrixf(out);
}

void Camera::setRotateX(double x) {
    {
        Guard g(lock_);
        // Not a number passes every clamp: it would blank the view, so it is ignored like a
        // not-a-number location.
        if (std::isnan(x)) return;
        if (rotateXMax < x)
            x = rotateXMax;
        else if (x < 0)
            x = 0;
        if (x == rotateX) return;
        rotateX = x;
        matricesDirty = true;
    }
    notify(ROTATE_X, x);
}

void Camera::setRotateZ(double x) {
    {
        Guard g(lock_);
        // A heading that is no finite number turns nothing into a view; it is ignored.
        if (!std::isfinite(x) || x == rotateZ) return;
        rotateZ = x;
        // Remainder of the truncated heading taken in floating point: an integer conversion
        // has no answer for headings beyond the range of 64 bits.
        rect = std::fmod(std::trunc(x), 90.0) == 0;
        matricesDirty = true;
    }
    notify(ROTATE_Z, x);
}

void Camera::setLocationXYInternal(double x, double y) {
    bool changed;
    {
        Guard g(lock_);
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        changed = x != location.x || y != location.y;
        location.x = x;
        location.y = y;
        location.boundComputed = false;
        matricesDirty = true;
    }
    if (changed) notify(LOCATION_XY, x, y);
}

void Camera::setLocationXY(double x, double y) {
    Point p(x, y, 0);
    if (mapView != nullptr) mapView->mercatorToEngine(p);
    setLocationXYInternal(p.x, p.y);
}

void Camera::setLocation(const Point& mapPoint) {
    setLocationXY(mapPoint.x, mapPoint.y);
    setLocationZ(mapPoint.z);
}

void Camera::setLocationZ(double z) {
    {
        Guard g(lock_);
        const double lo = getSuitableHeight(zoomMax), hi = getSuitableHeight(zoomMin);
        if (std::isnan(z) || z < lo || z > hi) return;
        const double previous = location.z;
        location.z = z;
        location.boundComputed = false;
        matricesDirty = true;
        if (z == previous) return;
        if (widthByPixel != 0) {
            const Layer* layer = getSuitableLayer();
            if (layer != nullptr) currentLayer = layer;
        }
    }
    notify(LOCATION_Z, z);
}

void Camera::reset(bool smooth, int64_t time) {
    CameraAnimator* controller = mapView != nullptr ? mapView->getController() : nullptr;
    if (controller == nullptr) return;
    const Point c = getScreenCenterCoordinateInternal();
    controller->rotateXTo(0, smooth, time);
    controller->rotateZTo(0, smooth, true, time);
    controller->moveTo(c, getScreenCenterPixel(), smooth, time);
    const Camera* live = mapView->getCamera();
    const Camera& cam = live != nullptr ? *live : *this;
    controller->zoomTo(cam.getSuitableLayerValue(cam.getDistanceToScreenCenter()), smooth, time);
}

bool searchByTileInCameraInternal(Camera& camera, const vodiziva::engine::model::Tile& tile,
                                  std::map<vodiziva::engine::model::Tile, int>& visited,
                                  zedor::collection::Array<vodiziva::engine::model::Tile>& out) {
    if (!camera.intersetsInternal(tile)) return false;
    if (visited.count(tile) != 0) return false;
    const double d = camera.getLocationInternal().distanceTo(tile.getGeoCenter());
    const double h = camera.getSuitableHeight(tile.getLayer()->getLayerIndex());
    if (h <= 0.8 * d) return false;
    out.add(tile);
    visited[tile] = 1;
    for (const auto& next : tile.getNeighborTiles())
        searchByTileInCameraInternal(camera, next, visited, out);
    return true;
}

void searchByLayerInCameraInternal(Camera& camera, const vodiziva::engine::model::Layer* layer,
                                   zedor::collection::Array<vodiziva::engine::model::Tile>& out,
                                   int type) {
    if (layer == nullptr) return;
    const Point g =
        camera.rayGroundInternal(camera.getWidthByPixel() / 2, camera.getHeightByPixel() / 2);
    std::map<vodiziva::engine::model::Tile, int> visited;
    searchByTileInCameraInternal(camera, layer->getTile(g, type), visited, out);
}

}  // namespace mapengine
