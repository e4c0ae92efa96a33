#include "mapsdk/engine/NQEOverlay.h"

#include <cmath>

#include "mapengine/map/view/MapView.h"
#include "mapsdk/engine/NQEMapView.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Context.h"
#include "platform/ui/Window.h"

using Guard = std::lock_guard<std::recursive_mutex>;

namespace {

constexpr int kOverlayLayer = 7;
constexpr int kECityLayer = 5;
constexpr int kOverlayKind = 0;

// Map units of one pixel-space unit of an overlay.
double overlayUnit(mapengine::MapView* engine) {
    const int kind = engine->isLayerVisable(kECityLayer) ? 5 : 1;
    return ui::Screen::main().scale() * engine->getPyramid()->getTileGeoWidthBottom(kind) / 512;
}

}  // namespace

std::shared_ptr<NQEOverlay> NQEOverlayProjectImpl::overlay() const {
    std::lock_guard<std::mutex> g(lock_);
    return overlay_.lock();
}

void NQEOverlayProjectImpl::setOverlay(std::weak_ptr<NQEOverlay> o) {
    std::lock_guard<std::mutex> g(lock_);
    overlay_ = std::move(o);
}

VodizIva::Bound NQEOverlayProjectImpl::engineBound() const {
    NQEMapRect r;
    if (auto o = overlay()) r = o->bound();
    const float x1 = float(r.origin.x), y1 = float(r.origin.y);
    const float x2 = float(r.origin.x + r.width), y2 = float(r.origin.y + r.height);
    VodizIva::Bound b(std::min(x1, x2), std::max(x1, x2), std::min(y1, y2), std::max(y1, y2));
    rizozuVovView->mercatorToEngine(b);
    return b;
}

double NQEOverlayProjectImpl::unit() const {
    return overlayUnit(rizozuVovView);
}

ui::Point NQEOverlayProjectImpl::toPixel(NQEMapPoint p) const {
    framework::Point3D<double> e(p.x, p.y, 0);
    rizozuVovView->mercatorToEngine(e);
    const VodizIva::Bound b = engineBound();
    const double t = unit();
    return {double(float((e.x - b.minx) / t)), double(float((b.maxy - e.y) / t))};
}

NQEMapPoint NQEOverlayProjectImpl::toMapPoint(ui::Point p) const {
    const VodizIva::Bound b = engineBound();
    const double t = unit();
    framework::Point3D<double> m(b.minx + p.x * t, b.maxy - p.y * t, 0);
    rizozuVovView->engineToMercator(m);
    return {m.x, m.y};
}

void NQEOverlay::draw(gfx::Context&, const NQEMapRect&, int) {}

NQEMapRect NQEOverlay::bound() {
    return {{-21178841, -20605601}, 40771580, 38788916};
}

bool NQEOverlay::checkAndTrigerClick(NQEMapPoint) {
    return false;
}

void NQEOverlay::setNeedsDisplay() {
    NQEOverlayWraper* w = attached();
    if (w != nullptr && w->mapView != nullptr) w->mapView->setLayerDirty(kOverlayLayer);
}

int NQEOverlay::order() const {
    Guard g(drawLock_);
    return order_;
}

void NQEOverlay::setOrder(int order) {
    NQEOverlayWraper* w;
    {
        Guard g(drawLock_);
        order_ = order;
        w = attached_;
    }
    if (w != nullptr) w->setOrder(order);
}

NQELevelRange NQEOverlay::displayLevelRange() const {
    Guard g(drawLock_);
    return range_;
}

void NQEOverlay::setDisplayLevelRange(NQELevelRange range) {
    NQEOverlayWraper* w;
    {
        Guard g(drawLock_);
        range_ = range;
        w = attached_;
    }
    if (w == nullptr) return;
    w->setMinDisplayLevel(range.length == 0 ? -1 : range.location);
    w->setMaxDisplayLevel(range.length == 0 ? -1 : range.location + range.length);
}

std::shared_ptr<NQEOverlayProjection> NQEOverlay::projection() const {
    Guard g(drawLock_);
    return projection_;
}

void NQEOverlay::setProjection(std::shared_ptr<NQEOverlayProjection> projection) {
    Guard g(drawLock_);
    projection_ = std::move(projection);
}

NQEOverlayWraper* NQEOverlay::attached() const {
    Guard g(drawLock_);
    return attached_;
}

void NQEOverlay::setAttached(NQEOverlayWraper* wrapper) {
    Guard g(drawLock_);
    attached_ = wrapper;
}

NQEOverlayWraper::~NQEOverlayWraper() {
    if (overlay_) {
        Guard g(overlay_->drawLock());
        if (overlay_->attached() == this) overlay_->setAttached(nullptr);
    }
}

void NQEOverlayWraper::setOCOverlay(std::shared_ptr<NQEOverlay> overlay) {
    overlay_ = std::move(overlay);
    if (!overlay_) return;
    order = overlay_->order();
    const NQELevelRange r = overlay_->displayLevelRange();
    if (r.length != 0) {
        minDisplayLevel = r.location;
        maxDisplayLevel = r.location + r.length;
    }
}

void NQEOverlayWraper::getBound(VodizIva::Bound& out) {
    if (!overlay_) return;
    NQEMapRect r;
    {
        Guard g(overlay_->drawLock());
        r = overlay_->bound();
    }
    out.merge(float(r.origin.x), float(r.origin.y));
    out.merge(float(r.origin.x + r.width), float(r.origin.y + r.height));
}

bool NQEOverlayWraper::checkAndTrigerClick(const vodiziva::engine::core::OverlayPoint& p) {
    if (!overlay_) return false;
    Guard g(overlay_->drawLock());
    return overlay_->checkAndTrigerClick({p.x, p.y});
}

std::vector<uint8_t> NQEOverlayWraper::renderPixels(const vodiziva::engine::model::Tile& tile,
                                                    int& w, int& h) {
    w = tile.getPixelWidth();
    h = tile.getPixelHeight();
    if (!overlay_) return {};
    VodizIva::Bound area = tile.getGeoBound();
    framework::Point3D<double> leftTop = tile.getGeoLeftTop();
    if (engineView != nullptr) {
        engineView->engineToMercator(area);
        engineView->engineToMercator(leftTop);
    }
    std::unique_ptr<gfx::Context> ctx = gfx::Context::bitmap(w, h, 1.0);
    if (!ctx) return {};
    const double k = ui::Screen::main().scale() / std::pow(2.0, 18 - tile.getLevel());
    ctx->scaleBy(k, k);
    const NQEMapRect rect{{area.minx, area.miny}, area.maxx - area.minx, area.maxy - area.miny};
    {
        // The overlay may be changed on the main thread while this tile is drawn.
        Guard g(overlay_->drawLock());
        if (auto projection = overlay_->projection()) {
            const ui::Point p = projection->toPixel({leftTop.x, leftTop.y});
            ctx->translate(-p.x, -p.y);
        }
        overlay_->draw(*ctx, rect, tile.getDisplayLevel());
    }
    ctx->flush();
    // The context's bytes are blue, green, red, alpha; the engine's are red, green, blue,
    // alpha. Both are premultiplied.
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    const uint8_t* src = ctx->data();
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = src + size_t(y) * ctx->stride();
        uint8_t* out = pixels.data() + size_t(y) * w * 4;
        for (int x = 0; x < w; ++x, in += 4, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = in[3];
        }
    }
    return pixels;
}

void NQEOverlayWraper::render(gfx::Canvas* canvas, const vodiziva::engine::model::Tile& tile) {
    if (canvas == nullptr) return;
    int w = 0, h = 0;
    std::vector<uint8_t> pixels = renderPixels(tile, w, h);
    if (pixels.empty()) return;
    gfx::Bitmap bitmap;
    if (!bitmap.wrapPixels(gfx::PixelFormat::kARGB8888, w, h, pixels.data())) return;
    canvas->drawBitmap(bitmap, 0, 0);
}

mapengine::MapView* NQEOverlayLayer::rizozuVovView() const {
    return mapView->rizozuVovView();
}

void NQEOverlayLayer::addOverlay(const std::shared_ptr<NQEOverlay>& overlay) {
    if (!overlay || overlay->attached() != nullptr) return;
    mapengine::MapView* engine = rizozuVovView();
    zedor::core::AutoPtr<NQEOverlayWraper> wrapper(new NQEOverlayWraper(engine));
    wrapper->order = 0;
    wrapper->setOCOverlay(overlay);
    overlay->setAttached(wrapper.getPointer());
    auto projection = std::make_shared<NQEOverlayProjectImpl>(engine);
    projection->setOverlay(overlay);
    overlay->setProjection(projection);
    engine->getOverlayLayer()->addOverlay(
        kOverlayKind, zedor::core::AutoPtr<vodiziva::engine::core::Overlay>(wrapper.getPointer()));
}

void NQEOverlayLayer::removeOverlay(const std::shared_ptr<NQEOverlay>& overlay) {
    if (!overlay) return;
    NQEOverlayWraper* w = overlay->attached();
    if (w == nullptr) return;
    overlay->setAttached(nullptr);
    rizozuVovView()->getOverlayLayer()->removeOverlay(
        kOverlayKind, vodiziva::engine::core::OverlayLayer::idOf(w));
}

void NQEOverlayLayer::enumerateOverlaysUsingBlock(
    const std::function<void(const std::shared_ptr<NQEOverlay>&, bool& stop)>& block) {
    std::vector<vodiziva::engine::core::OverlayLayer::OverlayPtr> list;
    rizozuVovView()->getOverlayLayer()->getOverlays(kOverlayKind, list);
    bool stop = false;
    for (auto& o : list) {
        auto* w = dynamic_cast<NQEOverlayWraper*>(o.getPointer());
        if (w == nullptr || !w->ocOverlay()) continue;
        block(w->ocOverlay(), stop);
        if (stop) break;
    }
}
