#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/ThreadCheck.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layer.h"

namespace ui {

namespace {

struct Windows {
    std::vector<Window*> shown;  // in the order they were shown
    Window* key = nullptr;
};

Windows& registry() {
    static Windows w;
    return w;
}

Rect united(const Rect& a, const Rect& b) {
    const double l = std::min(a.x, b.x), t = std::min(a.y, b.y);
    return {l, t, std::max(a.maxX(), b.maxX()) - l, std::max(a.maxY(), b.maxY()) - t};
}

}  // namespace

Screen& Screen::main() {
    static Screen screen;
    return screen;
}

Rect Screen::bounds() const {
    const ns::Device d = ns::Device::current();
    return {0, 0, d.screen.width, d.screen.height};
}

Rect Screen::applicationFrame() const {
    return ns::Device::current().applicationFrame();
}

double Screen::scale() const {
    return ns::Device::current().scale;
}

Window::Window(const Rect& frame) : View(frame) {
    window_ = this;
    setOpaque(false);
}

Window::~Window() {
    *alive_ = false;
    // Views that outlive their window must not point at it.
    for (auto& sub : subviews()) sub->setWindow(nullptr);
    auto& r = registry();
    r.shown.erase(std::remove(r.shown.begin(), r.shown.end(), this), r.shown.end());
    if (r.key == this) r.key = r.shown.empty() ? nullptr : r.shown.back();
}

void Window::makeKey() {
    auto& r = registry();
    if (std::find(r.shown.begin(), r.shown.end(), this) == r.shown.end()) r.shown.push_back(this);
    r.key = this;
}

void Window::makeKeyAndVisible() {
    setHidden(false);
    makeKey();
    markDirty();
}

bool Window::isKeyWindow() const {
    return registry().key == this;
}
Window* Window::keyWindow() {
    return registry().key;
}

std::vector<Window*> Window::windows() {
    std::vector<Window*> list;
    for (Window* w : registry().shown) {
        if (!w->isHidden()) list.push_back(w);
    }
    std::stable_sort(list.begin(), list.end(),
                     [](Window* a, Window* b) { return a->windowLevel() < b->windowLevel(); });
    return list;
}

Window* Window::topmost() {
    auto list = windows();
    return list.empty() ? nullptr : list.back();
}

void Window::setRootViewController(std::shared_ptr<WindowRoot> root) {
    if (rootView_) rootView_->removeFromSuperview();
    root_ = std::move(root);
    rootView_ = root_ ? root_->rootView() : nullptr;
    if (!rootView_) return;
    // Below the status bar when the window covers the screen.
    const Rect screen = Screen::main().bounds();
    Rect f = bounds();
    if (frame() == screen) f = convertRectFrom(Screen::main().applicationFrame(), nullptr);
    rootView_->setFrame(f);
    insertSubview(rootView_, 0);
}

void Window::scheduleLayout() {
    markDirty();
    if (layoutPosted_) return;
    layoutPosted_ = true;
    std::weak_ptr<bool> alive = alive_;
    ns::RunLoop::main().post([this, alive] {
        if (alive.expired()) return;
        layoutPosted_ = false;
        layoutTree();
    });
}

void Window::layoutTree() {
    layoutIfNeeded();
}

void Window::markDirty(const Rect& r) {
    if (damage_.whole || r.isEmpty()) return;
    // A short list: past it, every rectangle goes into one, which a repaint covers as cheaply.
    constexpr size_t kMostRects = 4;
    for (Rect& d : damage_.rects) {
        if (!d.intersection(r).isEmpty()) {
            d = united(d, r);
            return;
        }
    }
    if (damage_.rects.size() < kMostRects) {
        damage_.rects.push_back(r);
        return;
    }
    Rect all = r;
    for (const Rect& d : damage_.rects) all = united(all, d);
    damage_.rects = {all};
}

Window::Damage Window::takeDamage() {
    layoutTree();
    // An animation moves what it moves everywhere it is drawn, unless it only turns or fades
    // a layer in place, as a spinner does.
    if (Layer::runningAnimations() > 0) {
        if (auto inPlace = Layer::runningInPlace()) {
            for (const Layer* l : *inPlace) damageInPlace(*l);
        } else {
            damage_.whole = true;
        }
    }
    Damage taken = std::exchange(damage_, Damage{});
    if (taken.whole) taken.rects.clear();
    return taken;
}

void Window::damageInPlace(const Layer& layer) {
    const View* v = layer.view();
    if (!v) {
        // A plain layer's place in the window is not known here.
        damage_.whole = true;
        return;
    }
    if (v->window() != this) return;
    markDirty(v->convertRectTo(layer.reachInPlace(), nullptr).intersection(bounds()));
}

std::vector<Window::PixelRect> Window::repaint(const Damage& damage, uint8_t* pixels, int width,
                                               int height, int stride, double scale) {
    std::vector<PixelRect> rects;
    if (damage.whole) rects.push_back({0, 0, width, height});
    for (const Rect& r : damage.whole ? std::vector<Rect>{} : damage.rects) {
        const int l = std::max(0, int(std::floor(r.x * scale)));
        const int t = std::max(0, int(std::floor(r.y * scale)));
        const int rt = std::min(width, int(std::ceil(r.maxX() * scale)));
        const int b = std::min(height, int(std::ceil(r.maxY() * scale)));
        if (rt > l && b > t) rects.push_back({l, t, rt - l, b - t});
    }
    for (const PixelRect& r : rects) {
        for (int y = r.y; y < r.y + r.height; ++y)
            std::memset(pixels + size_t(y) * size_t(stride) + size_t(r.x) * 4, 0,
                        size_t(r.width) * 4);
        if (auto ctx = gfx::Context::wrap(pixels, width, height, stride, scale)) {
            ctx->clipToRect({r.x / scale, r.y / scale, r.width / scale, r.height / scale});
            drawSnapshot(*ctx);
        }
    }
    return rects;
}

std::unique_ptr<gfx::Context> Window::drawnSnapshot(double scale) {
    if (scale <= 0) scale = Screen::main().scale();
    layoutTree();
    const Rect b = bounds();
    auto ctx = gfx::Context::bitmap(int(std::ceil(b.width)), int(std::ceil(b.height)), scale);
    if (ctx) drawSnapshot(*ctx);
    return ctx;
}

std::shared_ptr<gfx::Image> Window::snapshot(double scale) {
    if (scale <= 0) scale = Screen::main().scale();
    auto ctx = drawnSnapshot(scale);
    if (!ctx) return std::make_shared<gfx::Image>(std::vector<uint8_t>{}, 0, 0, scale);
    return ctx->finish();
}

void Window::drawSnapshot(gfx::Context& ctx) {
    layoutTree();
    const Rect b = bounds();
    // The window's own position on the screen does not move its picture.
    const LayerState s = layer().presentation();
    ctx.translate(-b.x, -b.y);
    ctx.concat(s.toSuperlayer().inverted().matrix());
    render(ctx);
}

bool Window::writeSnapshot(const std::string& path, double scale) {
    // Written from the drawing's own pixels: no copy of the whole picture is made.
    auto ctx = drawnSnapshot(scale);
    if (!ctx) return false;
    ctx->flush();
    return gfx::writePng(ctx->data(), ctx->pixelWidth(), ctx->pixelHeight(), size_t(ctx->stride()),
                         path);
}

// Touches.

bool Window::simultaneous(GestureRecognizer& a, GestureRecognizer& b) const {
    if (a.recognizesAlongsideAll() || b.recognizesAlongsideAll()) return true;
    if (auto d = a.delegate(); d && d->shouldRecognizeSimultaneously(a, b)) return true;
    if (auto d = b.delegate(); d && d->shouldRecognizeSimultaneously(b, a)) return true;
    return false;
}

void Window::cancelViewTouches(GestureRecognizer& r) {
    if (!r.cancelsTouchesInView) return;
    std::vector<Touch*> cancel;
    for (Touch* t : r.touches_) {
        if (viewCancelled_.insert(t->id).second) cancel.push_back(t);
    }
    // Each view hears about its own touches.
    std::vector<View*> views;
    for (Touch* t : cancel) {
        if (t->view && std::find(views.begin(), views.end(), t->view) == views.end())
            views.push_back(t->view);
    }
    for (View* v : views) {
        Touches mine;
        for (Touch* t : cancel) {
            if (t->view == v) mine.push_back(t);
        }
        v->touchesCancelled(mine);
    }
}

void Window::recognizerChanged(GestureRecognizer& r, GestureState from) {
    const GestureState to = r.state_;
    const bool recognised = from == GestureState::kPossible &&
                            (to == GestureState::kBegan || to == GestureState::kEnded);
    if (recognised) {
        // The others watching these touches fail unless they may run alongside.
        for (auto& other : tracking_) {
            if (other.get() == &r || simultaneous(r, *other)) continue;
            if (other->state_ == GestureState::kPossible) other->setState(GestureState::kFailed);
        }
        cancelViewTouches(r);
    }
    if (to == GestureState::kFailed || recognised) {
        // Recognisers held back until this one failed may now go, or must fail.
        for (auto& other : tracking_) {
            if (other->waiting_ && other->mustFail_.lock().get() == &r) other->settleWaiting();
        }
    }
    markDirty();
}

void Window::deliver(TouchPhase phase, const std::vector<Touch*>& touches) {
    // Recognisers first, each with the touches it watches.
    auto trackers = tracking_;
    for (auto& r : trackers) {
        Touches mine;
        for (Touch* t : touches) {
            if (std::find(t->recognizers.begin(), t->recognizers.end(), r.get()) !=
                t->recognizers.end()) {
                mine.push_back(t);
            }
        }
        if (mine.empty()) continue;
        if (phase == TouchPhase::kBegan) {
            for (Touch* t : mine) r->touches_.push_back(t);
        }
        r->lastCentroid_ = r->centroid();
        const GestureState s = r->state_;
        const bool live = s == GestureState::kPossible || s == GestureState::kBegan ||
                          s == GestureState::kChanged;
        if (live && r->enabled_) {
            switch (phase) {
                case TouchPhase::kBegan:
                    r->touchesBegan(mine);
                    break;
                case TouchPhase::kMoved:
                case TouchPhase::kStationary:
                    r->touchesMoved(mine);
                    break;
                case TouchPhase::kEnded:
                    r->touchesEnded(mine);
                    break;
                case TouchPhase::kCancelled:
                    r->touchesCancelled(mine);
                    break;
            }
        }
        if (phase == TouchPhase::kEnded || phase == TouchPhase::kCancelled) {
            auto& list = r->touches_;
            for (Touch* t : mine) list.erase(std::remove(list.begin(), list.end(), t), list.end());
        }
    }
    // Then the views, with the touches no recogniser took from them.
    std::vector<View*> views;
    for (Touch* t : touches) {
        if (t->view && !viewCancelled_.count(t->id) &&
            std::find(views.begin(), views.end(), t->view) == views.end()) {
            views.push_back(t->view);
        }
    }
    for (View* v : views) {
        Touches mine;
        for (Touch* t : touches) {
            if (t->view == v && !viewCancelled_.count(t->id)) mine.push_back(t);
        }
        switch (phase) {
            case TouchPhase::kBegan:
                v->touchesBegan(mine);
                break;
            case TouchPhase::kMoved:
            case TouchPhase::kStationary:
                v->touchesMoved(mine);
                break;
            case TouchPhase::kEnded:
                v->touchesEnded(mine);
                break;
            case TouchPhase::kCancelled:
                v->touchesCancelled(mine);
                break;
        }
    }
}

void Window::settle() {
    // Once every finger has lifted, finished recognisers start over.
    if (!active_.empty()) return;
    for (auto& r : tracking_) {
        const GestureState s = r->state_;
        if (s == GestureState::kEnded || s == GestureState::kCancelled ||
            s == GestureState::kFailed) {
            r->reset();
        }
    }
    tracking_.erase(std::remove_if(tracking_.begin(), tracking_.end(),
                                   [](const auto& r) {
                                       return r->state_ == GestureState::kPossible && !r->waiting_;
                                   }),
                    tracking_.end());
    viewCancelled_.clear();
    touchedViews_.clear();
}

void Window::holdTouchesFor(double seconds) {
    // Without animations the new screen is in place at once and takes the touch itself.
    if (!View::areAnimationsEnabled()) return;
    touchesHeldUntil_ = std::max(touchesHeldUntil_, ns::Clock::monotonic() + seconds);
}

bool Window::touchesHeld() const {
    return ns::Clock::monotonic() < touchesHeldUntil_;
}

void Window::touch(TouchPhase phase, const std::vector<Point>& points, double time) {
    ZUVO_ASSERT_MAIN_THREAD();
    layoutTree();
    std::vector<Touch*> changed;
    auto update = [&](Touch& t, Point p, TouchPhase ph) {
        t.previousLocation = t.location;
        t.location = p;
        t.timestamp = time;
        t.phase = ph;
    };
    if (phase == TouchPhase::kBegan) {
        if (active_.empty()) {
            // A fresh gesture: recognisers that decided after the last fingers lifted start over.
            for (auto& r : tracking_) {
                const GestureState s = r->state_;
                if (s == GestureState::kEnded || s == GestureState::kCancelled ||
                    s == GestureState::kFailed) {
                    r->reset();
                }
            }
        }
        for (size_t i = 0; i < active_.size() && i < points.size(); ++i) {
            update(*active_[i], points[i], TouchPhase::kStationary);
        }
        for (size_t i = active_.size(); i < points.size(); ++i) {
            auto t = std::make_unique<Touch>();
            t->id = nextTouchId_++;
            t->location = t->previousLocation = points[i];
            t->timestamp = time;
            t->window = this;
            t->view = touchesHeld() ? nullptr : hitTest(convertPointFrom(points[i], nullptr));
            if (t->view) touchedViews_.push_back(t->view->shared_from_this());
            for (View* v = t->view; v; v = v->superview()) {
                for (auto& r : v->gestureRecognizers()) {
                    if (!r->isEnabled()) continue;
                    if (auto d = r->delegate(); d && !d->shouldReceiveTouch(*r, *t)) continue;
                    t->recognizers.push_back(r.get());
                    if (std::find(tracking_.begin(), tracking_.end(), r) == tracking_.end())
                        tracking_.push_back(r);
                }
            }
            changed.push_back(t.get());
            active_.push_back(std::move(t));
        }
        if (!changed.empty()) deliver(TouchPhase::kBegan, changed);
        return;
    }
    if (active_.empty()) return;
    const bool lifting = phase == TouchPhase::kEnded || phase == TouchPhase::kCancelled;
    for (size_t i = 0; i < active_.size(); ++i) {
        const Point p = i < points.size() ? points[i] : active_[i]->location;
        update(*active_[i], p, phase);
        changed.push_back(active_[i].get());
    }
    deliver(phase, changed);
    if (lifting) {
        auto gone = std::move(active_);
        active_.clear();
        settle();
    }
    markDirty();
}

}  // namespace ui
