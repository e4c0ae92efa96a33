#include "mapengine/map/view/Overlay.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "mapengine/map/camera/Camera.h"
#include "mapengine/map/render/GLBitmap.h"
#include "mapengine/map/view/MapView.h"
#include "mapengine/map/view/OverlayDrawing.h"

namespace vodiziva::engine::core {

using graphics::GLBitmap;
using zedor::core::AutoPtr;
using zedor::core::LockGuard;

namespace {

constexpr int kOverlayLayer = 7;

// Frees one picture on the GL thread.
class BitmapGarbage : public OpenGLGarbage {
  public:
    explicit BitmapGarbage(AutoPtr<GLBitmap> b) : bitmap(b) {}
    void releaseGL() override {
        if (!bitmap.isNull()) bitmap->releaseGL();
        bitmap = AutoPtr<GLBitmap>();
    }
    AutoPtr<GLBitmap> bitmap;
};

// What drawing order goes by: group, then order.
std::pair<int, int> drawKey(Overlay& o) {
    return {o.groupIndex, o.getOrder()};
}

// Drawing order, or with `touch` the order clicks try them in. Each overlay's key is read once:
// the main thread may reorder a point while another thread sorts, and a key that changed
// between two comparisons would leave the sort without a consistent order to follow.
void sortBy(std::vector<OverlayLayer::OverlayPtr>& list, bool touch) {
    std::vector<std::pair<std::pair<int, int>, OverlayLayer::OverlayPtr>> keyed;
    keyed.reserve(list.size());
    for (auto& o : list) keyed.emplace_back(drawKey(*o), std::move(o));
    std::stable_sort(keyed.begin(), keyed.end(), [touch](const auto& a, const auto& b) {
        return touch ? b.first < a.first : a.first < b.first;
    });
    for (size_t i = 0; i < keyed.size(); ++i) list[i] = std::move(keyed[i].second);
}

}  // namespace

bool compareDraw(Overlay* a, Overlay* b) {
    return drawKey(*a) < drawKey(*b);
}

void Overlay::changed() {
    if (mapView == nullptr) return;
    if (isRenderRequired())
        mapView->setLayerDirty(kOverlayLayer);
    else
        mapView->notifyViewportChanged();
}

void Overlay::setOrder(int o) {
    order = o;
    changed();
}

void Overlay::setMinDisplayLevel(int level) {
    minDisplayLevel = level;
    changed();
}

void Overlay::setMaxDisplayLevel(int level) {
    maxDisplayLevel = level;
    changed();
}

bool Overlay::isNeedDisplay(int level) {
    if (minDisplayLevel >= 0 && level < minDisplayLevel) return false;
    return maxDisplayLevel < 0 || level <= maxDisplayLevel;
}

// ---- OverPoint

OverPoint::~OverPoint() {
    if (mapView == nullptr) return;
    for (auto& b : bitmaps)
        mapView->getOverlayLayer()->postGarbage(AutoPtr<OpenGLGarbage>(new BitmapGarbage(b)));
}

GLBitmap* OverPoint::current() const {
    return bitmaps.empty() ? nullptr : bitmaps.back().getPointer();
}

void OverPoint::setBitmap(GLBitmap* bitmap) {
    if (bitmap == nullptr) return;
    AutoPtr<GLBitmap> held(bitmap);
    if (bitmap->bitmap.empty()) return;
    if (!bitmap->isGLAllowed()) held = AutoPtr<GLBitmap>(bitmap->copyGLAllowed());
    bitmaps.push_back(held);
    {
        std::lock_guard<std::mutex> g(placeLock);
        if (place_.width <= 0) place_.width = held->getOriWidth();
        if (place_.height <= 0) place_.height = held->getOriHeight();
    }
    if (mapView != nullptr) mapView->notifyDraw();
}

OverPoint::Place OverPoint::place() const {
    std::lock_guard<std::mutex> g(placeLock);
    return place_;
}

void OverPoint::setCoordinate(const OverlayPoint& p) {
    std::lock_guard<std::mutex> g(placeLock);
    place_.coordinate = p;
}

void OverPoint::setAnchor(const OverlayPoint& p) {
    std::lock_guard<std::mutex> g(placeLock);
    place_.anchor = p;
}

void OverPoint::setWidth(double w) {
    {
        std::lock_guard<std::mutex> g(placeLock);
        place_.width = w;
    }
    if (mapView != nullptr) mapView->notifyDraw();
}

void OverPoint::setHeight(double h) {
    {
        std::lock_guard<std::mutex> g(placeLock);
        place_.height = h;
    }
    if (mapView != nullptr) mapView->notifyDraw();
}

void OverPoint::getBound(VodizIva::Bound& out) {
    const OverlayPoint c = place().coordinate;
    out = VodizIva::Bound(float(c.x), float(c.x), float(c.y), float(c.y));
}

bool OverPoint::checkAndTrigerClick(const OverlayPoint& point) {
    if (mapView == nullptr || current() == nullptr) return false;
    const mapengine::Camera camera(*mapView->getCamera());
    const Place at = place();
    const OverlayPoint s = camera.rayScreen(at.coordinate), c = camera.rayScreen(point);
    const double left = s.x - at.anchor.x, top = s.y - at.anchor.y;
    return c.x >= left && c.x <= left + at.width && c.y >= top && c.y <= top + at.height;
}

GLBitmap* OverPoint::picture() {
    releaseOlderBitmaps(bitmaps);
    GLBitmap* image = current();
    if (image == nullptr || (!image->hasTexture && image->bitmap.empty()) || mapView == nullptr)
        return nullptr;
    return image;
}

void OverPoint::draw3D(mapengine::Camera& camera) {
    GLBitmap* image = picture();
    if (image == nullptr) return;
    if (camera.getMode() != 1) camera.switchMode(1);
    beginImageDraw(*image);
    drawQuad(camera, *image);
    endImageDraw();
}

void OverPoint::drawQuad(mapengine::Camera& camera, GLBitmap& image) {
    const Place at = place();
    const double w = at.width > 0 ? at.width : image.getOriWidth();
    const double h = at.height > 0 ? at.height : image.getOriHeight();
    const double k = camera.engineToGlScale() * camera.getPixelGeoLength();
    const float x0 = float(-at.anchor.x * k), x1 = float(x0 + w * k);
    const float y0 = float(at.anchor.y * k), y1 = float(y0 - h * k);
    const ImageQuad quad(image, x0, y0, x1, y1);
    OverlayPoint p = at.coordinate;
    mapView->mercatorToEngine(p);
    camera.engineToGl(p);
    glPushMatrix();
    glTranslatef(float(p.x), float(p.y), float(p.z));
    glRotatef(float(camera.getRotateZ()), 0, 0, 1);
    glRotatef(float(camera.getRotateX()), 1, 0, 0);
    drawImageQuad(quad);
    glPopMatrix();
}

// ---- OverlayLayer

OverlayLayer::~OverlayLayer() {
    // Drop the overlays while the lock still stands: an attached point posts its pictures here
    // as it goes. There is no frame left to free them in, so they go with the layer.
    std::vector<std::shared_ptr<Group>> dropped;
    std::shared_ptr<const std::vector<OverlayPtr>> list;
    {
        LockGuard g(lock);
        closing = true;
        dropped.swap(groups);
        list.swap(drawList);
    }
    dropped.clear();
    list.reset();
    LockGuard g(lock);
    garbage.clear();
}

void OverlayLayer::tell(Notice n) {
    if (mapView == nullptr) return;
    if (n == LAYER_DIRTY) mapView->setLayerDirty(kOverlayLayer);
    if (n == REFRESH) mapView->notifyViewportChanged();
}

void OverlayLayer::addOverlay(int group, OverlayPtr overlay) {
    if (overlay.isNull() || group < 0) return;
    Notice n;
    {
        LockGuard g(lock);
        overlay->mapView = mapView;
        while (int(groups.size()) <= group) groups.push_back(std::make_shared<Group>());
        overlay->groupIndex = group;
        (*groups[size_t(group)])[idOf(overlay.getPointer())] = overlay;
        n = overlay->isRenderRequired() ? LAYER_DIRTY : REFRESH;
    }
    tell(n);
}

void OverlayLayer::removeOverlay(int group, long long id) {
    Notice n = REFRESH;
    OverlayPtr removed;
    {
        LockGuard g(lock);
        if (group >= 0 && group < int(groups.size())) {
            Group& m = *groups[size_t(group)];
            auto it = m.find(id);
            if (it != m.end()) {
                removed = it->second;
                m.erase(it);
                if (removed->isRenderRequired()) n = LAYER_DIRTY;
            }
        }
    }
    tell(n);
}

void OverlayLayer::removeOverlays(int group) {
    Group dropped;
    {
        LockGuard g(lock);
        if (group >= 0 && group < int(groups.size())) dropped.swap(*groups[size_t(group)]);
    }
    tell(LAYER_DIRTY);
}

void OverlayLayer::removeOverlays(int group, double x1, double y1, double x2, double y2) {
    VodizIva::Bound area;
    area.init(float(x1), float(y1), float(x2), float(y2));
    Notice n = REFRESH;
    std::vector<OverlayPtr> dropped;
    {
        LockGuard g(lock);
        if (group >= 0 && group < int(groups.size())) {
            Group& m = *groups[size_t(group)];
            for (auto it = m.begin(); it != m.end();) {
                VodizIva::Bound b;
                it->second->getBound(b);
                if (b.intersect(area)) {
                    if (it->second->isRenderRequired()) n = LAYER_DIRTY;
                    dropped.push_back(it->second);
                    it = m.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
    tell(n);
}

void OverlayLayer::removeOverlays() {
    std::vector<std::shared_ptr<Group>> dropped;
    {
        LockGuard g(lock);
        for (auto& m : groups) {
            dropped.push_back(std::make_shared<Group>());
            dropped.back()->swap(*m);
        }
    }
    tell(LAYER_DIRTY);
}

void OverlayLayer::getOverlays(int group, std::vector<OverlayPtr>& out) {
    LockGuard g(lock);
    if (group < 0 || group >= int(groups.size())) return;
    for (auto& [id, o] : *groups[size_t(group)]) out.push_back(o);
}

void OverlayLayer::getOverlays(std::vector<OverlayPtr>& out) {
    LockGuard g(lock);
    for (auto& m : groups)
        for (auto& [id, o] : *m) out.push_back(o);
}

OverlayLayer::OverlayPtr OverlayLayer::getOverlay(int group, long long id) {
    LockGuard g(lock);
    if (group < 0 || group >= int(groups.size())) return OverlayPtr();
    auto it = groups[size_t(group)]->find(id);
    return it == groups[size_t(group)]->end() ? OverlayPtr() : it->second;
}

int OverlayLayer::getOverlaySize() {
    LockGuard g(lock);
    int n = 0;
    for (auto& m : groups) n += int(m->size());
    return n;
}

int OverlayLayer::getOverlaySize(int group) {
    LockGuard g(lock);
    if (group < 0 || group >= int(groups.size())) return 0;
    return int(groups[size_t(group)]->size());
}

void OverlayLayer::refresh(mapengine::Camera& camera) {
    auto list = std::make_shared<std::vector<OverlayPtr>>();
    {
        LockGuard g(lock);
        for (auto& m : groups) {
            std::vector<OverlayPtr> one;
            for (auto& [id, o] : *m) one.push_back(o);
            sortBy(one, false);
            list->insert(list->end(), one.begin(), one.end());
        }
        drawList = list;
    }
    for (auto& o : *list) o->refresh(camera);
    if (mapView != nullptr) mapView->notifyDraw();
}

void OverlayLayer::drawSignature(std::vector<uint64_t>& out) {
    std::shared_ptr<const std::vector<OverlayPtr>> list;
    {
        LockGuard g(lock);
        list = drawList;
    }
    out.clear();
    const auto address = [&out](const void* p) { out.push_back(uint64_t(uintptr_t(p))); };
    address(list.get());
    if (list == nullptr) return;
    for (const OverlayPtr& o : *list) {
        address(o.getPointer());
        out.push_back(uint64_t(uint32_t(o->getMinDisplayLevel())) << 32 |
                      uint32_t(o->getMaxDisplayLevel()));
        if (auto* point = dynamic_cast<OverPoint*>(o.getPointer())) {
            address(point->newestPicture());
            const OverPoint::Place at = point->place();
            for (double d : {at.coordinate.x, at.coordinate.y, at.coordinate.z, at.anchor.x,
                             at.anchor.y, at.width, at.height}) {
                uint64_t bits;
                std::memcpy(&bits, &d, sizeof bits);
                out.push_back(bits);
            }
        }
    }
}

void OverlayLayer::draw(mapengine::Camera& camera) {
    glGarbage();
    std::shared_ptr<const std::vector<OverlayPtr>> list;
    {
        LockGuard g(lock);
        list = drawList;
    }
    if (list == nullptr) return;
    const int level = camera.getLevel();
    // A run of points is drawn under one image-drawing state, a quad each, binding a picture
    // only where it changes: a few hundred pins sharing one picture cost a few hundred quads,
    // not a few thousand state changes.
    GLBitmap* bound = nullptr;
    const auto endRun = [&bound] {
        if (bound != nullptr) endImageDraw();
        bound = nullptr;
    };
    for (const OverlayPtr& o : *list) {
        if (!o->isNeedDisplay(level)) continue;
        auto* point = dynamic_cast<OverPoint*>(o.getPointer());
        if (point == nullptr) {
            endRun();
            o->draw(camera);
            continue;
        }
        GLBitmap* image = point->picture();
        if (image == nullptr) continue;
        if (camera.getMode() != 1) camera.switchMode(1);
        if (bound == nullptr)
            beginImageDraw(*image);
        else if (image != bound)
            image->bindToGL();
        bound = image;
        point->drawQuad(camera, *image);
    }
    endRun();
}

void OverlayLayer::render(gfx::Canvas* canvas, const vodiziva::engine::model::Tile& tile,
                          int level) {
    if (canvas == nullptr) return;
    VodizIva::Bound area = tile.getGeoBound();
    if (mapView != nullptr) mapView->engineToMercator(area);
    area.Expand(area.getWidth() * 0.1f);
    std::vector<OverlayPtr> list;
    {
        LockGuard g(lock);
        for (auto& m : groups) {
            std::vector<OverlayPtr> one;
            for (auto& [id, o] : *m) {
                VodizIva::Bound b;
                o->getBound(b);
                if (b.intersect(area) && o->isNeedDisplay(level)) one.push_back(o);
            }
            sortBy(one, false);
            list.insert(list.end(), one.begin(), one.end());
        }
    }
    for (const OverlayPtr& o : list) o->render(canvas, tile);
}

int OverlayLayer::trigerClick(const OverlayPoint& point) {
    std::vector<OverlayPtr> all;
    getOverlays(all);
    sortBy(all, true);
    for (const OverlayPtr& o : all)
        if (o->checkAndTrigerClick(point)) return 1;
    return 0;
}

void OverlayLayer::postGarbage(AutoPtr<OpenGLGarbage> g) {
    bool tell;
    {
        LockGuard guard(lock);
        garbage.push_back(g);
        tell = !closing;
    }
    if (tell && mapView != nullptr) mapView->notifyDraw();
}

void OverlayLayer::glGarbage() {
    std::vector<AutoPtr<OpenGLGarbage>> list;
    {
        LockGuard g(lock);
        list.swap(garbage);
    }
    for (auto& g : list) g->releaseGL();
}

}  // namespace vodiziva::engine::core
