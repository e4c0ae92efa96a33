#include "mapengine/map/view/GpsView.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "mapengine/framework/math/Matrix.h"
#include "mapengine/map/camera/Camera.h"
#include "mapengine/map/render/GLBitmap.h"
#include "mapengine/map/view/MapClock.h"
#include "mapengine/map/view/MapController.h"
#include "mapengine/map/view/MapView.h"
#include "mapengine/map/view/OverlayDrawing.h"

namespace vodiziva::engine::core {

using zedor::core::AutoPtr;

namespace {

void glColorArgb(int32_t argb) {
    const uint32_t c = uint32_t(argb);
    glColor4f(float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
              float(c & 0xFF) / 255.0f, float((c >> 24) & 0xFF) / 255.0f);
}

}  // namespace

GpsView::GpsView(mapengine::MapView* owner)
    : circleMesh(size_t(60 + 2) * 3, 0.0f), mapView(owner) {}

GpsView::~GpsView() = default;

void GpsView::notifyDraw() {
    if (mapView != nullptr) mapView->notifyMarkerDraw();
}

void GpsView::setView(BitmapList& list, Bitmap* bitmap) {
    if (bitmap == nullptr) {
        list.push_back(AutoPtr<Bitmap>());
        return;
    }
    AutoPtr<Bitmap> held(bitmap);
    if (!bitmap->isGLAllowed()) held = AutoPtr<Bitmap>(bitmap->copyGLAllowed());
    list.push_back(held);
}

GpsView::Bitmap* GpsView::current(const BitmapList& list) {
    return list.empty() ? nullptr : list.back().getPointer();
}

void GpsView::setPointView(Bitmap* bitmap) {
    setView(pointView, bitmap);
    // Even while hidden: whether there is a point picture decides whether the direction picture
    // and the circle are drawn, and the picture replaced waits for a frame to be freed. The frame
    // is a marker-only one, so the blink of a hidden marker costs little.
    notifyDraw();
}

void GpsView::setPointViewVisable(bool v) {
    pointViewVisible = v;
    notifyDraw();
}

void GpsView::setDirectionView(Bitmap* bitmap) {
    setView(directionView, bitmap);
    notifyDraw();
}

void GpsView::setDirectionViewVisable(bool v) {
    directionViewVisible = v;
    notifyDraw();
}

void GpsView::setLocation(const Point& p) {
    location = p;
    notifyDraw();
}

void GpsView::setDirection(double degrees) {
    direction = degrees;
    notifyDraw();
}

void GpsView::setCircleRediosGeo(double r) {
    circleRadiusGeo = r;
    notifyDraw();
}

void GpsView::setCircleRediosPixelMin(int r) {
    circleRadiusPixelMin = r;
    notifyDraw();
}

void GpsView::setCircleFillColor(int argb) {
    circleFillColor = argb;
    notifyDraw();
}

void GpsView::setCircleEdgeColor(int argb) {
    circleEdgeColor = argb;
    notifyDraw();
}

void GpsView::setCircleEdgePixelWidth(int w) {
    circleEdgePixelWidth = w;
    notifyDraw();
}

void GpsView::setDirty() {
    if (!pointView.empty() && !pointView.front().isNull()) pointView.front()->setGlDirty();
    if (!directionView.empty() && !directionView.front().isNull())
        directionView.front()->setGlDirty();
}

void GpsView::resetCircleData() {
    circleMesh[0] = circleMesh[1] = circleMesh[2] = 0;
    Point o(0, 0, 0);
    if (mapView != nullptr) mapView->engineToMercator(o);
    for (int i = 0; i < circleSegments; ++i) {
        const double angle = 2.0 * i * M_PI / circleSegments;
        Point p(o.x + std::cos(angle), o.y + std::sin(angle), 0);
        if (mapView != nullptr) mapView->mercatorToEngine(p);
        circleMesh[size_t(i + 1) * 3] = float(p.x);
        circleMesh[size_t(i + 1) * 3 + 1] = float(p.y);
        circleMesh[size_t(i + 1) * 3 + 2] = 0;
    }
    for (int k = 0; k < 3; ++k) circleMesh[size_t(circleSegments + 1) * 3 + k] = circleMesh[3 + k];
}

void GpsView::moveTo(const Point& target, bool animated, long long durationMs) {
    if (!animated) {
        location = target;
    } else {
        moveFrom = location;
        moveTarget = target;
        moveStartTime = mapengine::MapClock::currentTimeMillis();
        moveDuration = double(durationMs);
    }
    notifyDraw();
}

void GpsView::rotateTo(double angle, bool animated, bool shortest, long long durationMs) {
    if (!animated) {
        direction = angle;
    } else {
        rotateFrom = direction;
        if (shortest) {
            double d = angle - direction;
            d -= std::floor(d / 360) * 360;
            rotateTarget = direction + (d > 180 ? d - 360 : d);
        } else {
            rotateTarget = angle;
        }
        rotateStartTime = mapengine::MapClock::currentTimeMillis();
        rotateDuration = double(durationMs);
    }
    notifyDraw();
}

void GpsView::draw(mapengine::Camera& camera) {
    step(camera.getNow());
    render(camera);
}

void GpsView::step(long long now) {
    const double turned = double(now - rotateStartTime);
    if (rotateDuration > turned) {
        direction = rotateFrom + mapengine::MapController::getMoveRate(turned / rotateDuration) *
                                     (rotateTarget - rotateFrom);
        notifyDraw();
    } else if (rotateStartTime > 0) {
        rotateStartTime = -1;
        direction = rotateTarget;
        notifyDraw();
    }
    const double moved = double(now - moveStartTime);
    if (moveDuration > moved) {
        location = moveFrom + (moveTarget - moveFrom) *
                                  mapengine::MapController::getMoveRate(moved / moveDuration);
        notifyDraw();
    } else if (moveStartTime > 0) {
        moveStartTime = -1;
        location = moveTarget;
        notifyDraw();
    }
}

void GpsView::render(mapengine::Camera& camera) {
    releaseOlderBitmaps(pointView);
    releaseOlderBitmaps(directionView);
    Bitmap* point = current(pointView);
    if (point == nullptr || mapView == nullptr) return;
    if (camera.getMode() != 1) camera.switchMode(1);
    const double g = camera.getPixelGeoLength();
    if (Bitmap* dir = current(directionView); dir != nullptr && directionViewVisible)
        drawImage(camera, g, dir, false);
    if (pointViewVisible) drawImage(camera, g, point, true);
    if (circleShown(g)) drawCircle(camera);
}

GpsView::Point GpsView::glLocation(const mapengine::Camera& camera) const {
    Point p = location;
    mapView->mercatorToEngine(p);
    camera.engineToGl(p);
    return p;
}

std::pair<double, double> GpsView::halfSize(const mapengine::Camera& camera, double g,
                                            const Bitmap& image) {
    const double k = camera.engineToGlScale();
    return {0.5 * k * image.getOriWidth() * g, 0.5 * k * image.getOriHeight() * g};
}

bool GpsView::circleShown(double g) const {
    return circleRadiusGeo / g > circleRadiusPixelMin;
}

namespace {

// Grows `r` by the window pixel of a GL point under the two matrices; false behind the eye.
bool cover(const float* p, const float* mv, double x, double y, double z, int width, int height,
           double r[4]) {
    double eye[4], clip[4];
    for (int i = 0; i < 4; ++i) eye[i] = mv[i] * x + mv[4 + i] * y + mv[8 + i] * z + mv[12 + i];
    for (int i = 0; i < 4; ++i)
        clip[i] = p[i] * eye[0] + p[4 + i] * eye[1] + p[8 + i] * eye[2] + p[12 + i] * eye[3];
    if (!(clip[3] > 1e-9)) return false;
    const double wx = (clip[0] / clip[3] + 1) * 0.5 * width;
    const double wy = (clip[1] / clip[3] + 1) * 0.5 * height;
    if (!std::isfinite(wx) || !std::isfinite(wy)) return false;
    r[0] = std::min(r[0], wx), r[1] = std::min(r[1], wy);
    r[2] = std::max(r[2], wx), r[3] = std::max(r[3], wy);
    return true;
}

}  // namespace

bool GpsView::screenRect(const mapengine::Camera& camera, const float* projection,
                         const float* modelView, int width, int height, ScreenRect& out) const {
    out = ScreenRect{};
    Bitmap* point = current(pointView);
    if (point == nullptr || mapView == nullptr) return true;
    // The e-city plane turns each corner through its own projection: only a whole frame is sure.
    if (mapView->isLayerVisable(5)) return false;
    double r[4] = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    const double g = camera.getPixelGeoLength();
    const Point p = glLocation(camera);
    const auto image = [&](Bitmap* b, bool turn) {
        const auto [a, h] = halfSize(camera, g, *b);
        const double turnBy = turn ? direction * M_PI / 180 : 0;
        const double c = std::cos(turnBy), s = std::sin(turnBy);
        for (double x : {-a, a})
            for (double y : {-h, h})
                if (!cover(projection, modelView, p.x + x * c - y * s, p.y + x * s + y * c, p.z,
                           width, height, r))
                    return false;
        return true;
    };
    if (Bitmap* dir = current(directionView); dir != nullptr && directionViewVisible)
        if (!image(dir, false)) return false;
    if (pointViewVisible && !image(point, true)) return false;
    if (circleShown(g)) {
        const double s = camera.engineToGlScale() * circleRadiusGeo;
        for (size_t i = 0; i + 2 < circleMesh.size(); i += 3)
            if (!cover(projection, modelView, p.x + s * circleMesh[i], p.y + s * circleMesh[i + 1],
                       p.z + s * circleMesh[i + 2], width, height, r))
                return false;
    }
    if (!(r[0] <= r[2])) return true;
    // Filtered edges, the circle's smoothed rim and its width reach a few pixels further.
    const double pad = 3 + std::max(0, int(circleEdgePixelWidth));
    out.left = std::max(0, int(std::floor(r[0] - pad)));
    out.bottom = std::max(0, int(std::floor(r[1] - pad)));
    out.right = std::min(width, int(std::ceil(r[2] + pad)));
    out.top = std::min(height, int(std::ceil(r[3] + pad)));
    return true;
}

void GpsView::drawImage(mapengine::Camera& camera, double g, Bitmap* image, bool turn) {
    beginImageDraw(*image);
    const auto [halfWidth, halfHeight] = halfSize(camera, g, *image);
    const float a = float(halfWidth), b = float(halfHeight);
    ImageQuad quad(*image, -a, b, a, -b);
    GLfloat* vertices = quad.vertices;
    const Point p = glLocation(camera);
    glPushMatrix();
    if (mapView->isLayerVisable(5)) {
        // The e-city plane is not Mercator: turn and halve in map units, then convert each corner.
        vodiziva::engine::math::Matrix m;
        if (turn) m.preRotateZ(direction);
        m.preScale(0.5, 0.5, 1);
        Point o(0, 0, 0);
        mapView->engineToMercator(o);
        for (int i = 0; i < 6; ++i) {
            const Point c = m * Point(vertices[i * 3], vertices[i * 3 + 1], 0);
            Point q = o + c;
            mapView->mercatorToEngine(q);
            vertices[i * 3] = float(q.x);
            vertices[i * 3 + 1] = float(q.y);
        }
        glTranslatef(float(p.x), float(p.y), float(p.z));
    } else {
        glTranslatef(float(p.x), float(p.y), float(p.z));
        if (turn) glRotatef(float(direction), 0, 0, 1);
    }
    drawImageQuad(quad);
    glPopMatrix();
    endImageDraw();
}

void GpsView::drawCircle(mapengine::Camera& camera) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_LINE_SMOOTH);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    const Point p = glLocation(camera);
    const float s = float(camera.engineToGlScale() * circleRadiusGeo);
    // The circle tints the map but leaves the frame's alpha alone, so the surface stays opaque
    // where it is composited or read back.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glPushMatrix();
    glTranslatef(float(p.x), float(p.y), float(p.z));
    glScalef(s, s, 1);
    glVertexPointer(3, GL_FLOAT, 0, circleMesh.data());
    glColorArgb(circleFillColor);
    glLineWidth(1);
    glDrawArrays(GL_TRIANGLE_FAN, 0, circleSegments + 2);
    glColorArgb(circleEdgeColor);
    glLineWidth(float(circleEdgePixelWidth));
    glVertexPointer(3, GL_FLOAT, 0, circleMesh.data() + 3);
    glDrawArrays(GL_LINE_STRIP, 0, circleSegments + 1);
    glPopMatrix();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glColor4f(1, 1, 1, 1);
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace vodiziva::engine::core
