#include "platform/ui/Layer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/ThreadCheck.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

std::atomic<int> gRunning{0};
// One element for each running animation that only turns or fades its layer in place.
std::vector<const Layer*> gInPlace;
constexpr const char* kScheduleKey = "layer.animation";

// A turn or a fade leaves a layer's drawing within the circle its corners sweep about its anchor.
bool turnsOrFades(const Animation& a) {
    const auto* p = dynamic_cast<const PropertyAnimation*>(&a);
    return p && (p->keyPath == "transform.rotation.z" || p->keyPath == "opacity");
}

// Whether the value changed what the layer shows: a change damages its window.
template <typename T>
bool assign(T& field, T value) {
    if (field == value) return false;
    field = std::move(value);
    return true;
}

void noteStopped(const Layer* layer, bool inPlace) {
    --gRunning;
    if (!inPlace) return;
    auto it = std::find(gInPlace.begin(), gInPlace.end(), layer);
    if (it != gInPlace.end()) gInPlace.erase(it);
}

void notifyStop(const std::shared_ptr<Animation>& a, bool finished) {
    if (auto d = a->delegate.lock()) d->animationDidStop(*a, finished);
    if (a->onStop) a->onStop(*a, finished);
}

}  // namespace

AffineTransform LayerState::toSuperlayer() const {
    const double ax = bounds.x + anchorPoint.x * bounds.width;
    const double ay = bounds.y + anchorPoint.y * bounds.height;
    return AffineTransform::translation(-ax, -ay)
        .concat(transform.affine())
        .concat(AffineTransform::translation(position.x, position.y));
}

Rect LayerState::frame() const {
    return toSuperlayer().apply(bounds);
}

Layer::~Layer() {
    for (Entry& e : entries_) {
        ns::RunLoop::main().cancel(e.startId);
        ns::RunLoop::main().cancel(e.endId);
        if (!e.stopped) {
            noteStopped(this, e.inPlace);
            ns::RunLoop::main().post([a = e.animation] { notifyStop(a, false); });
        }
    }
    for (auto& sub : sublayers_) sub->superlayer_ = nullptr;
}

void Layer::setBounds(const Rect& r) {
    if (assign(model_.bounds, r)) damage();
}

void Layer::setPosition(Point p) {
    if (assign(model_.position, p)) damage();
}

void Layer::setAnchorPoint(Point p) {
    if (assign(model_.anchorPoint, p)) damage();
}

void Layer::setTransform(const Transform3D& t) {
    if (assign(model_.transform, t)) damage();
}

void Layer::setOpacity(double o) {
    if (assign(model_.opacity, o)) damage();
}

void Layer::setHidden(bool h) {
    if (assign(model_.hidden, h)) damage();
}

void Layer::setBackgroundColor(Color c) {
    if (assign(model_.backgroundColor, c)) damage();
}

void Layer::setCornerRadius(double r) {
    if (assign(model_.cornerRadius, r)) damage();
}

void Layer::setMasksToBounds(bool m) {
    if (assign(model_.masksToBounds, m)) damage();
}

void Layer::setBorderWidth(double w) {
    if (assign(model_.borderWidth, w)) damage();
}

void Layer::setBorderColor(Color c) {
    if (assign(model_.borderColor, c)) damage();
}

void Layer::setContents(std::shared_ptr<gfx::Image> image) {
    if (assign(contents_, std::move(image))) damage();
}

void Layer::setMask(std::shared_ptr<Layer> mask) {
    if (assign(mask_, std::move(mask))) damage();
}

void Layer::setFrame(const Rect& r) {
    if (model_.transform.isIdentity()) {
        Rect b = model_.bounds;
        b.width = r.width;
        b.height = r.height;
        setBounds(b);
    }
    setPosition({r.x + model_.anchorPoint.x * r.width, r.y + model_.anchorPoint.y * r.height});
}

Window* Layer::window() const {
    for (const Layer* l = this; l; l = l->superlayer_) {
        if (l->view_) return l->view_->window();
    }
    return nullptr;
}

void Layer::damage() const {
    if (Window* w = window()) w->markDirty();
}

void Layer::addSublayer(std::shared_ptr<Layer> layer) {
    insertSublayer(std::move(layer), sublayers_.size());
}

void Layer::insertSublayer(std::shared_ptr<Layer> layer, size_t index) {
    if (!layer || layer.get() == this) return;
    for (const Layer* up = this; up; up = up->superlayer_) {
        if (up == layer.get()) return;  // would make a cycle
    }
    layer->removeFromSuperlayer();
    index = std::min(index, sublayers_.size());
    layer->superlayer_ = this;
    sublayers_.insert(sublayers_.begin() + long(index), std::move(layer));
    damage();
}

void Layer::removeFromSuperlayer() {
    Layer* parent = superlayer_;
    if (!parent) return;
    damage();
    auto& subs = parent->sublayers_;
    auto it =
        std::find_if(subs.begin(), subs.end(), [this](const auto& l) { return l.get() == this; });
    superlayer_ = nullptr;
    if (it != subs.end()) {
        auto keep = *it;  // this layer may be owned only by its superlayer
        subs.erase(it);
    }
}

void Layer::add(std::shared_ptr<Animation> animation, const std::string& key) {
    ZUVO_ASSERT_MAIN_THREAD();
    if (!animation) return;
    remove(key);
    Entry e;
    e.key = key;
    e.animation = animation;
    e.begin = ns::Clock::monotonic() + std::max(0.0, animation->delay);
    if (dynamic_cast<Transition*>(animation.get())) {
        e.before = renderToImage(ns::Device::current().scale);
    }
    std::weak_ptr<Layer> self = weak_from_this();
    Animation* raw = animation.get();
    e.startId = ns::RunLoop::main().scheduleAt(
        e.begin,
        [self, raw] {
            if (auto l = self.lock()) l->started(raw);
        },
        this, kScheduleKey);
    const double active = animation->activeDuration();
    if (std::isfinite(active)) {
        e.endId = ns::RunLoop::main().scheduleAt(
            e.begin + active,
            [self, raw] {
                if (auto l = self.lock()) l->finished(raw);
            },
            this, kScheduleKey);
    }
    ++gRunning;
    e.inPlace = turnsOrFades(*animation);
    if (e.inPlace) gInPlace.push_back(this);
    entries_.push_back(std::move(e));
    damage();
}

void Layer::started(Animation* a) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [a](const Entry& e) { return e.animation.get() == a; });
    if (it == entries_.end() || it->started) return;
    it->started = true;
    auto anim = it->animation;
    if (auto d = anim->delegate.lock()) d->animationDidStart(*anim);
    if (anim->onStart) anim->onStart(*anim);
}

void Layer::finished(Animation* a) {
    started(a);
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [a](const Entry& e) { return e.animation.get() == a; });
    if (it == entries_.end() || it->stopped) return;
    it->stopped = true;
    noteStopped(this, it->inPlace);
    // The last frame shown was drawn before the end: the picture it ends on is another.
    damage();
    auto anim = it->animation;
    if (anim->removedOnCompletion) entries_.erase(it);
    notifyStop(anim, true);
}

void Layer::stopEntry(Entry& e, bool finished) {
    ns::RunLoop::main().cancel(e.startId);
    ns::RunLoop::main().cancel(e.endId);
    if (e.stopped) return;
    e.stopped = true;
    noteStopped(this, e.inPlace);
    damage();
    // Told on the next turn, so a stop handler that adds animations cannot disturb the caller.
    ns::RunLoop::main().post([a = e.animation, finished] { notifyStop(a, finished); });
}

void Layer::remove(const std::string& key) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.key == key; });
    if (it == entries_.end()) return;
    Entry e = std::move(*it);
    entries_.erase(it);
    stopEntry(e, false);
}

void Layer::removeAll() {
    std::vector<Entry> all = std::move(entries_);
    entries_.clear();
    for (Entry& e : all) stopEntry(e, false);
}

std::shared_ptr<Animation> Layer::animation(const std::string& key) const {
    for (const Entry& e : entries_) {
        if (e.key == key) return e.animation;
    }
    return nullptr;
}

std::vector<std::string> Layer::animationKeys() const {
    std::vector<std::string> keys;
    for (const Entry& e : entries_) keys.push_back(e.key);
    return keys;
}

bool Layer::interactionBlocked() const {
    const double now = ns::Clock::monotonic();
    for (const Layer* l = this; l; l = l->superlayer_) {
        for (const Entry& e : l->entries_) {
            if (e.blocksInteraction && !e.stopped && now >= e.begin &&
                now < e.begin + e.animation->activeDuration()) {
                return true;
            }
        }
    }
    return false;
}

bool Layer::fadingWithTouchesAllowed() const {
    const double now = ns::Clock::monotonic();
    for (const Entry& e : entries_) {
        const auto* a = dynamic_cast<const PropertyAnimation*>(e.animation.get());
        if (a && a->keyPath == "opacity" && !e.blocksInteraction && !e.stopped && now >= e.begin &&
            now < e.begin + e.animation->activeDuration())
            return true;
    }
    return false;
}

bool Layer::touchedWhereDrawn() const {
    const double now = ns::Clock::monotonic();
    for (const Entry& e : entries_) {
        // From its adding: a delayed animation holds the view where it was until it starts.
        if (e.touchesWhereDrawn && !e.stopped && now < e.begin + e.animation->activeDuration())
            return true;
    }
    return false;
}

int Layer::runningAnimations() {
    return gRunning.load();
}

std::optional<std::vector<const Layer*>> Layer::runningInPlace() {
    if (int(gInPlace.size()) != gRunning.load()) return std::nullopt;
    for (const Layer* l : gInPlace) {
        // What a sublayer or a mask draws may reach past the layer's own corners.
        if (!l->sublayers_.empty() || l->mask_) return std::nullopt;
    }
    return gInPlace;
}

Rect Layer::reachInPlace() const {
    const Rect& b = model_.bounds;
    const double ax = b.x + model_.anchorPoint.x * b.width;
    const double ay = b.y + model_.anchorPoint.y * b.height;
    const double dx = std::max(ax - b.x, b.maxX() - ax), dy = std::max(ay - b.y, b.maxY() - ay);
    const double r = std::hypot(dx, dy) + 1;  // and the edge's antialiasing
    return {ax - r, ay - r, 2 * r, 2 * r};
}

LayerState Layer::presentation() const {
    LayerState s = model_;
    if (entries_.empty()) return s;
    const double now = ns::Clock::monotonic();
    for (const Entry& e : entries_) e.animation->applyAt(s, now - e.begin, true);
    return s;
}

namespace {

void roundedPath(gfx::Context& ctx, const Rect& r, double radius) {
    ctx.beginPath();
    ctx.addRoundedRect(r, radius);
}

}  // namespace

void Layer::renderContent(gfx::Context& ctx, const LayerState& s) const {
    const Rect b = s.bounds;
    ctx.save();
    if (s.masksToBounds) {
        roundedPath(ctx, b, s.cornerRadius);
        ctx.clip();
    }
    if (s.backgroundColor.a > 0) {
        ctx.setFillColor(s.backgroundColor);
        roundedPath(ctx, b, s.cornerRadius);
        ctx.fill();
    }
    if (contents_) ctx.drawImage(contents_.get(), b);
    ctx.save();
    if (view_) {
        view_->draw(ctx);
    } else {
        const_cast<Layer*>(this)->drawInContext(ctx);
    }
    ctx.restore();
    for (const auto& sub : sublayers_) sub->render(ctx);
    ctx.restore();
    if (s.borderWidth > 0 && s.borderColor.a > 0) {
        const double w = s.borderWidth;
        ctx.save();
        ctx.setStrokeColor(s.borderColor);
        ctx.setLineWidth(w);
        roundedPath(ctx, b.inset(w / 2, w / 2), std::max(0.0, s.cornerRadius - w / 2));
        ctx.stroke();
        ctx.restore();
    }
}

void Layer::renderTransition(gfx::Context& ctx, const LayerState& s, const Entry& e) const {
    const double p = std::clamp(s.transitionProgress, 0.0, 1.0);
    const Rect b = s.bounds;
    const gfx::Image* before = e.before.get();
    auto squashed = [&](double sx, const std::function<void()>& draw) {
        ctx.save();
        ctx.translate(b.midX(), 0);
        ctx.scaleBy(std::max(1e-3, sx), 1);
        ctx.translate(-b.midX(), 0);
        draw();
        ctx.restore();
    };
    switch (s.transition) {
        case TransitionType::kFade:
            ctx.drawImage(before, b, 1 - p);
            ctx.beginGroup();
            renderContent(ctx, s);
            ctx.endGroup(p);
            break;
        case TransitionType::kFlipFromLeft:
        case TransitionType::kFlipFromRight: {
            // Turned about the vertical axis: the old side narrows away, the new side widens in.
            const double c = std::cos(p * M_PI);
            if (c > 0) {
                squashed(c, [&] { ctx.drawImage(before, b); });
            } else {
                squashed(-c, [&] { renderContent(ctx, s); });
            }
            break;
        }
        case TransitionType::kCurlUp: {
            renderContent(ctx, s);
            const double edge = b.height * (1 - p);
            ctx.save();
            ctx.clipToRect({b.x, b.y, b.width, edge});
            ctx.drawImage(before, b);
            ctx.restore();
            // The underside of the lifting page.
            const double fold = (b.height - edge) * 0.4;
            ctx.drawLinearGradient({Color::white(0.95), Color::white(0.6, 0.8)}, {0, 1},
                                   {b.x, edge}, {b.x, edge + fold}, false, false);
            break;
        }
        case TransitionType::kCurlDown: {
            ctx.drawImage(before, b);
            ctx.save();
            ctx.clipToRect({b.x, b.y, b.width, b.height * p});
            renderContent(ctx, s);
            ctx.restore();
            break;
        }
    }
}

void Layer::render(gfx::Context& ctx) const {
    const LayerState s = presentation();
    if (s.hidden || s.opacity <= 0) return;
    ctx.save();
    ctx.concat(s.toSuperlayer().matrix());
    const bool fade = s.opacity < 1;
    if (fade || mask_) {
        // A scratch layer covers the clip: keep it to what this layer can draw on.
        ctx.clipToRect(extent(s));
    }
    if (fade) ctx.beginGroup();
    if (mask_) ctx.beginGroup();
    const Entry* transition = nullptr;
    if (s.transitionProgress >= 0) {
        for (const Entry& e : entries_) {
            if (e.before) transition = &e;
        }
    }
    if (transition) {
        renderTransition(ctx, s, *transition);
    } else {
        renderContent(ctx, s);
    }
    if (mask_) ctx.endGroupMasked([&] { mask_->render(ctx); });
    if (fade) ctx.endGroup(s.opacity);
    ctx.restore();
}

Rect Layer::extent(const LayerState& s) const {
    Rect r = s.bounds;
    if (s.masksToBounds) return r;
    for (const auto& sub : sublayers_) {
        const LayerState ss = sub->presentation();
        if (ss.hidden) continue;
        const Rect f = ss.toSuperlayer().apply(sub->extent(ss));
        if (f.isEmpty()) continue;
        if (r.isEmpty()) {
            r = f;
            continue;
        }
        const double l = std::min(r.x, f.x), t = std::min(r.y, f.y);
        r = {l, t, std::max(r.maxX(), f.maxX()) - l, std::max(r.maxY(), f.maxY()) - t};
    }
    return r;
}

std::shared_ptr<gfx::Image> Layer::renderToImage(double scale) const {
    const LayerState s = presentation();
    auto ctx = gfx::Context::bitmap(int(std::ceil(s.bounds.width)), int(std::ceil(s.bounds.height)),
                                    scale > 0 ? scale : 1);
    if (!ctx) return nullptr;
    ctx->translate(-s.bounds.x, -s.bounds.y);
    renderContent(*ctx, s);
    return ctx->finish();
}

}  // namespace ui
