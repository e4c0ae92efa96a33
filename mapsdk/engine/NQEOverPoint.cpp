#include "mapsdk/engine/NQEOverPoint.h"

#include <unordered_map>

#include "mapengine/map/render/GLBitmap.h"
#include "mapengine/map/view/MapView.h"
#include "mapsdk/engine/NQEBitmapUtil.h"
#include "platform/dispatch/Queue.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Window.h"

namespace {

constexpr int kPointKind = 1;

double screenScale() {
    return ui::Screen::main().scale();
}

framework::Point3D<double> p3(double x, double y) {
    return framework::Point3D<double>(x, y, 0);
}

}  // namespace

void NQEOverPoint::setMapPoint(NQEMapPoint p) {
    mapPoint_ = p;
    if (auto* w = attached()) w->setCoordinate(p3(p.x, p.y));
}

NQEMapPoint NQEOverPoint::mapPoint() const {
    if (auto* w = attached()) {
        const auto c = w->getCoordinate();
        return {c.x, c.y};
    }
    return mapPoint_;
}

void NQEOverPoint::setSize(ui::Size s) {
    size_ = s;
    if (auto* w = attached()) {
        w->setWidth(screenScale() * s.width);
        w->setHeight(screenScale() * s.height);
    }
}

ui::Size NQEOverPoint::size() const {
    if (auto* w = attached())
        return {w->getWidth() / screenScale(), w->getHeight() / screenScale()};
    return size_;
}

void NQEOverPoint::setAnchor(ui::Point p) {
    anchor_ = p;
    if (auto* w = attached()) w->setAnchor(p3(screenScale() * p.x, screenScale() * p.y));
}

ui::Point NQEOverPoint::anchor() const {
    if (auto* w = attached()) {
        const auto a = w->getAnchor();
        return {a.x / screenScale(), a.y / screenScale()};
    }
    return anchor_;
}

void NQEOverPoint::setImage(std::shared_ptr<gfx::Image> image) {
    if (image == image_) return;
    image_ = std::move(image);
    if (auto* w = attached()) w->setBitmap(NQEBitmapUtil::toSkBitmap(image_.get()));
}

void NQEOverPoint::setOrder(int order) {
    order_ = order;
    if (auto* w = attached()) w->setOrder(order);
}

int NQEOverPoint::order() const {
    if (auto* w = attached()) return w->getOrder();
    return order_;
}

void NQEOverPoint::setDisplayLevelRange(NQELevelRange range) {
    range_ = range;
    if (auto* w = attached()) {
        w->setMinDisplayLevel(range.length == 0 ? -1 : range.location);
        w->setMaxDisplayLevel(range.length == 0 ? -1 : range.location + range.length);
    }
}

NQEOverPointWrapper::NQEOverPointWrapper(std::shared_ptr<NQEOverPoint> marker,
                                         NQEOverlayLayer* layer)
    : marker_(std::move(marker)), layer_(layer->weak_from_this()) {
    const double s = screenScale();
    setOrder(marker_->order());
    setBitmap(layer->pointBitmap(marker_->image()));
    const NQEMapPoint p = marker_->mapPoint();
    setCoordinate(p3(p.x, p.y));
    const ui::Point a = marker_->anchor();
    setAnchor(p3(s * a.x, s * a.y));
    const ui::Size size = marker_->size();
    if (size.width > 0) setWidth(s * size.width);
    if (size.height > 0) setHeight(s * size.height);
    const NQELevelRange r = marker_->displayLevelRange();
    if (r.length != 0) {
        setMinDisplayLevel(r.location);
        setMaxDisplayLevel(r.location + r.length);
    }
}

NQEOverPointWrapper::~NQEOverPointWrapper() {
    NQEOverPointWrapper* self = this;
    marker_->attached_compare_clear(self);
}

void NQEOverPointWrapper::setBitmap(vodiziva::engine::graphics::GLBitmap* bitmap) {
    if (bitmap != nullptr && !bitmap->bitmap.empty()) hasBitmap_ = true;
    OverPoint::setBitmap(bitmap);
}

bool NQEOverPointWrapper::checkAndTrigerClick(const vodiziva::engine::core::OverlayPoint& p) {
    const std::shared_ptr<NQEOverlayLayer> owner = layer_.lock();
    std::shared_ptr<NQEOverPointClickListener> listener =
        owner ? owner->overPointClickListener() : nullptr;
    if (!listener || mapView == nullptr || !hasBitmap_) return false;
    // One view of the map for both passes, however it moves in between.
    const mapengine::Camera camera(*mapView->getCamera());
    const Place at = place();
    const auto m = camera.rayScreen(at.coordinate), c = camera.rayScreen(p);
    const double left = m.x - at.anchor.x, top = m.y - at.anchor.y;
    if (c.x < left || c.x > left + at.width || c.y < top || c.y > top + at.height) return false;
    const double s = screenScale();
    const NQEMapPoint tap{p.x, p.y};
    auto snapshot = std::make_shared<mapengine::Camera>(camera);
    dispatch::mainQueue().async([weak = layer_, snapshot, s, c, listener, tap]() {
        const auto layer = weak.lock();
        if (!layer) return;
        std::vector<std::shared_ptr<NQEOverPoint>> hit;
        layer->enumerateOverlayPointsUsingBlock(
            [&](const std::shared_ptr<NQEOverPoint>& marker, bool&) {
                const NQEMapPoint mp = marker->mapPoint();
                const auto pos = snapshot->rayScreen(p3(mp.x, mp.y));
                const ui::Point a = marker->anchor();
                const ui::Size size = marker->size();
                const double l = pos.x - s * a.x, t = pos.y - s * a.y;
                if (c.x >= l && c.x <= l + s * size.width && c.y >= t && c.y <= t + s * size.height)
                    hit.push_back(marker);
            });
        listener->overPoint(hit, tap);
    });
    return true;
}

// By the picture: a point keeps its picture alive, and an entry whose picture went is dropped
// before another is made. A removed point's texture is given back on the GL thread as before;
// the next point drawn with the picture uploads it again, once for all of them.
struct NQEOverlayLayer::Bitmaps {
    struct Entry {
        std::weak_ptr<gfx::Image> image;
        zedor::core::AutoPtr<vodiziva::engine::graphics::GLBitmap> bitmap;
    };
    std::mutex lock;
    std::unordered_map<const gfx::Image*, Entry> entries;
};

NQEOverlayLayer::NQEOverlayLayer(NQEMapView* host)
    : mapView(host), bitmaps_(std::make_unique<Bitmaps>()) {}

NQEOverlayLayer::~NQEOverlayLayer() = default;

vodiziva::engine::graphics::GLBitmap* NQEOverlayLayer::pointBitmap(
    const std::shared_ptr<gfx::Image>& image) {
    if (!image) return nullptr;
    std::lock_guard lock(bitmaps_->lock);
    auto& entries = bitmaps_->entries;
    auto it = entries.find(image.get());
    if (it != entries.end() && it->second.image.lock() == image)
        return it->second.bitmap.getPointer();
    std::erase_if(entries, [](const auto& e) { return e.second.image.expired(); });
    using vodiziva::engine::graphics::GLBitmap;
    zedor::core::AutoPtr<GLBitmap> made(NQEBitmapUtil::toSkBitmap(image.get()));
    if (made.isNull() || made->bitmap.empty()) return nullptr;
    // The engine draws points from power-of-two textures: the copy is made here once.
    if (!made->isGLAllowed()) made = zedor::core::AutoPtr<GLBitmap>(made->copyGLAllowed());
    entries[image.get()] = {image, made};
    return made.getPointer();
}

void NQEOverlayLayer::addOverPoint(const std::shared_ptr<NQEOverPoint>& marker) {
    if (!marker || marker->attached() != nullptr) return;
    zedor::core::AutoPtr<NQEOverPointWrapper> wrapper(new NQEOverPointWrapper(marker, this));
    marker->setAttached(wrapper.getPointer());
    rizozuVovView()->getOverlayLayer()->addOverlay(
        kPointKind, zedor::core::AutoPtr<vodiziva::engine::core::Overlay>(wrapper.getPointer()));
}

void NQEOverlayLayer::removeOverPoint(const std::shared_ptr<NQEOverPoint>& marker) {
    if (!marker) return;
    NQEOverPointWrapper* w = marker->attached();
    if (w == nullptr) return;
    marker->setAttached(nullptr);
    rizozuVovView()->getOverlayLayer()->removeOverlay(
        kPointKind, vodiziva::engine::core::OverlayLayer::idOf(w));
}

void NQEOverlayLayer::enumerateOverlayPointsUsingBlock(
    const std::function<void(const std::shared_ptr<NQEOverPoint>&, bool& stop)>& block) {
    std::vector<vodiziva::engine::core::OverlayLayer::OverlayPtr> list;
    rizozuVovView()->getOverlayLayer()->getOverlays(kPointKind, list);
    bool stop = false;
    for (auto& o : list) {
        auto* w = dynamic_cast<NQEOverPointWrapper*>(o.getPointer());
        if (w == nullptr || !w->ocPoint()) continue;
        block(w->ocPoint(), stop);
        if (stop) break;
    }
}

std::shared_ptr<NQEOverPointClickListener> NQEOverlayLayer::overPointClickListener() const {
    std::lock_guard<std::mutex> g(listenerLock_);
    return overPointClickListener_.lock();
}

void NQEOverlayLayer::setOverPointClickListener(std::weak_ptr<NQEOverPointClickListener> l) {
    std::lock_guard<std::mutex> g(listenerLock_);
    overPointClickListener_ = std::move(l);
}
