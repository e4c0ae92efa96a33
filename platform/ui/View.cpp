#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Device.h"
#include "platform/ns/Log.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/ThreadCheck.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

// The view changes made inside one View::animate call, waiting to become animations.
struct Capture {
    double duration = 0;
    double delay = 0;
    unsigned options = 0;
    struct Change {
        std::shared_ptr<Layer> layer;
        std::string key;
        AnimValue from;
    };
    std::vector<Change> changes;
    std::vector<View*> touched;
};

std::vector<Capture>& captures() {
    static std::vector<Capture> stack;
    return stack;
}

bool gAnimationsEnabled = true;

TimingFunction curveOf(unsigned options) {
    switch ((options >> 16) & 0xF) {
        case 1:
            return TimingFunction::easeIn();
        case 2:
            return TimingFunction::easeOut();
        case 3:
            return TimingFunction::linear();
        default:
            return TimingFunction::easeInEaseOut();
    }
}

}  // namespace

View::View() : layer_(Layer::make()) {
    layer_->setView(this);
}

View::View(const Rect& frame) : View() {
    layer_->setFrame(frame);
}

View::~View() {
    if (isFirstResponder()) resignFirstResponder();
    for (auto& sub : subviews_) sub->superview_ = nullptr;
    for (auto& r : recognizers_) r->setView(nullptr);
    layer_->setView(nullptr);
}

// Tree.

bool View::canAdopt(const View& view) const {
    if (&view == this || isDescendantOf(&view)) {
        ns::Log::error("ui: refused to add a view to itself or to one of its own subviews");
        return false;
    }
    return true;
}

bool View::isDescendantOf(const View* view) const {
    for (const View* v = this; v; v = v->superview_) {
        if (v == view) return true;
    }
    return false;
}

void View::adopt(std::shared_ptr<View> view, size_t index) {
    ZUVO_ASSERT_MAIN_THREAD();
    Window* newWindow = window();
    const bool windowChanges = view->window_ != newWindow;
    // A move between superviews is one move: no trip through "no superview" or "no window".
    if (view->superview_) view->detach(true, !windowChanges);
    view->willMoveToSuperview(this);
    if (windowChanges) {
        std::function<void(View&)> will = [&](View& v) {
            v.willMoveToWindow(newWindow);
            for (auto& s : v.subviews_) will(*s);
        };
        will(*view);
    }
    index = std::min(index, subviews_.size());
    // The layer goes below the layer of the view that will follow it.
    size_t layerIndex = layer_->sublayers().size();
    if (index < subviews_.size()) {
        const auto& subs = layer_->sublayers();
        const Layer* next = subviews_[index]->layer_.get();
        for (size_t i = 0; i < subs.size(); ++i) {
            if (subs[i].get() == next) layerIndex = i;
        }
    }
    subviews_.insert(subviews_.begin() + long(index), view);
    layer_->insertSublayer(view->layer_, layerIndex);
    view->superview_ = this;
    if (windowChanges) view->setWindow(newWindow);
    view->didMoveToSuperview();
    didAddSubview(view.get());
    setNeedsLayout();
    markDirty();
}

bool View::addSubview(std::shared_ptr<View> view) {
    if (!view || !canAdopt(*view)) return false;
    if (view->superview_ == this) {
        bringSubviewToFront(view.get());
        return true;
    }
    adopt(std::move(view), subviews_.size());
    return true;
}

bool View::insertSubview(std::shared_ptr<View> view, size_t index) {
    if (!view || !canAdopt(*view)) return false;
    adopt(std::move(view), index);
    return true;
}

namespace {
size_t indexOf(const std::vector<std::shared_ptr<View>>& list, const View* v) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == v) return i;
    }
    return list.size();
}
}  // namespace

bool View::insertSubviewAbove(std::shared_ptr<View> view, const View* sibling) {
    if (!view || !canAdopt(*view) || view.get() == sibling) return false;
    if (view->superview_ == this) view->detach(true, true);
    const size_t at = indexOf(subviews_, sibling);
    adopt(std::move(view), at == subviews_.size() ? at : at + 1);
    return true;
}

bool View::insertSubviewBelow(std::shared_ptr<View> view, const View* sibling) {
    if (!view || !canAdopt(*view) || view.get() == sibling) return false;
    if (view->superview_ == this) view->detach(true, true);
    const size_t at = indexOf(subviews_, sibling);
    adopt(std::move(view), at == subviews_.size() ? 0 : at);
    return true;
}

void View::bringSubviewToFront(const View* view) {
    const size_t at = indexOf(subviews_, view);
    if (at == subviews_.size()) return;
    auto keep = subviews_[at];
    subviews_.erase(subviews_.begin() + long(at));
    subviews_.push_back(keep);
    layer_->addSublayer(keep->layer_);
    markDirty();
}

void View::sendSubviewToBack(const View* view) {
    const size_t at = indexOf(subviews_, view);
    if (at == subviews_.size()) return;
    auto keep = subviews_[at];
    subviews_.erase(subviews_.begin() + long(at));
    subviews_.insert(subviews_.begin(), keep);
    layer_->insertSublayer(keep->layer_, 0);
    markDirty();
}

void View::removeFromSuperview() {
    ZUVO_ASSERT_MAIN_THREAD();
    detach(false, false);
}

void View::detach(bool moving, bool windowStays) {
    View* parent = superview_;
    if (!parent) return;
    const size_t at = indexOf(parent->subviews_, this);
    if (at == parent->subviews_.size()) return;
    auto keep = parent->subviews_[at];  // alive until the hooks below have run
    const bool leaves = window_ != nullptr && !windowStays;
    if (leaves) {
        if (Responder* first = Responder::firstResponder()) {
            if (auto* v = dynamic_cast<View*>(first); v && v->isDescendantOf(this)) {
                first->resignFirstResponder();
            }
        }
    }
    parent->willRemoveSubview(this);
    if (!moving) willMoveToSuperview(nullptr);
    // A view moving to another window hears of the new window only, from its new superview.
    if (leaves && !moving) {
        std::function<void(View&)> will = [&](View& v) {
            v.willMoveToWindow(nullptr);
            for (auto& s : v.subviews_) will(*s);
        };
        will(*this);
    }
    parent->markDirty();
    parent->subviews_.erase(parent->subviews_.begin() + long(at));
    layer_->removeFromSuperlayer();
    superview_ = nullptr;
    if (leaves && !moving) setWindow(nullptr);
    if (!moving) didMoveToSuperview();
}

void View::setWindow(Window* window) {
    window_ = window;
    for (auto& r : recognizers_) r->reset();
    for (auto& s : subviews_) s->setWindow(window);
    didMoveToWindow();
}

Window* View::window() const {
    return window_;
}

View* View::viewWithTag(int tag) {
    if (tag_ == tag) return this;
    for (auto& s : subviews_) {
        if (View* v = s->viewWithTag(tag)) return v;
    }
    return nullptr;
}

// Geometry and look. Setters of animatable properties note the old value while a
// View::animate block runs.

void View::recordChange(const char* key) {
    auto& stack = captures();
    if (stack.empty()) return;
    Capture& c = stack.back();
    for (const auto& ch : c.changes) {
        if (ch.layer == layer_ && ch.key == key) return;  // the first old value counts
    }
    const LayerState from =
        (c.options & animation::kBeginFromCurrentState) ? layer_->presentation() : layer_->model();
    if (auto v = valueForKeyPath(from, key)) c.changes.push_back({layer_, key, *v});
    if (std::find(c.touched.begin(), c.touched.end(), this) == c.touched.end())
        c.touched.push_back(this);
}

Rect View::frame() const {
    return layer_->frame();
}

void View::setFrame(const Rect& frame) {
    const Size old = layer_->bounds().size();
    recordChange("position");
    recordChange("bounds");
    layer_->setFrame(frame);
    if (!(layer_->bounds().size() == old)) {
        if (autoresizesSubviews_) resizeSubviews(old);
        setNeedsLayout();
    }
    markDirty();
}

Rect View::bounds() const {
    return layer_->bounds();
}

void View::setBounds(const Rect& bounds) {
    const Size old = layer_->bounds().size();
    recordChange("bounds");
    layer_->setBounds(bounds);
    if (!(bounds.size() == old)) {
        if (autoresizesSubviews_) resizeSubviews(old);
        setNeedsLayout();
    }
    markDirty();
}

Point View::center() const {
    return layer_->position();
}

void View::setCenter(Point center) {
    recordChange("position");
    layer_->setPosition(center);
    markDirty();
}

AffineTransform View::transform() const {
    return layer_->affineTransform();
}

void View::setTransform(const AffineTransform& t) {
    recordChange("transform");
    layer_->setAffineTransform(t);
    markDirty();
}

bool View::isHidden() const {
    return layer_->isHidden();
}

void View::setHidden(bool hidden) {
    layer_->setHidden(hidden);
    markDirty();
}

double View::alpha() const {
    return layer_->opacity();
}

void View::setAlpha(double alpha) {
    recordChange("opacity");
    layer_->setOpacity(std::clamp(alpha, 0.0, 1.0));
    markDirty();
}

Color View::backgroundColor() const {
    return layer_->backgroundColor();
}

void View::setBackgroundColor(Color color) {
    recordChange("backgroundColor");
    layer_->setBackgroundColor(color);
    markDirty();
}

bool View::clipsToBounds() const {
    return layer_->masksToBounds();
}

void View::setClipsToBounds(bool clips) {
    layer_->setMasksToBounds(clips);
    markDirty();
}

void View::setContentMode(ContentMode mode) {
    if (contentMode_ == mode) return;
    contentMode_ = mode;
    markDirty();
}

double View::contentScaleFactor() const {
    return contentScale_ > 0 ? contentScale_ : ns::Device::current().scale;
}

void View::resizeSubviews(Size old) {
    const Size now = bounds().size();
    const double dw = now.width - old.width, dh = now.height - old.height;
    // The change is shared by the flexible parts in proportion to their sizes.
    auto share = [](double delta, double before, double size, double after, bool fb, bool fs,
                    bool fa, double& nb, double& ns) {
        nb = before, ns = size;
        const double total = (fb ? before : 0) + (fs ? size : 0) + (fa ? after : 0);
        const int count = int(fb) + int(fs) + int(fa);
        if (count == 0) return;
        auto part = [&](bool flex, double v) {
            if (!flex) return 0.0;
            return total > 0 ? delta * v / total : delta / count;
        };
        nb = before + part(fb, before);
        ns = size + part(fs, size);
    };
    for (auto& sub : subviews_) {
        const unsigned m = sub->autoresizing_;
        if (m == autoresizing::kNone) continue;
        const Rect f = sub->frame();
        Rect r = f;
        share(dw, f.x, f.width, old.width - f.maxX(), m & autoresizing::kFlexibleLeftMargin,
              m & autoresizing::kFlexibleWidth, m & autoresizing::kFlexibleRightMargin, r.x,
              r.width);
        share(dh, f.y, f.height, old.height - f.maxY(), m & autoresizing::kFlexibleTopMargin,
              m & autoresizing::kFlexibleHeight, m & autoresizing::kFlexibleBottomMargin, r.y,
              r.height);
        if (!(r == f)) sub->setFrame(r);
    }
}

// Layout and drawing.

void View::setNeedsLayout() {
    needsLayout_ = true;
    if (window_) window_->scheduleLayout();
}

void View::layoutIfNeeded() {
    if (needsLayout_) {
        needsLayout_ = false;
        layoutSubviews();
    }
    // Copy: layout may add or remove subviews.
    auto subs = subviews_;
    for (auto& s : subs) s->layoutIfNeeded();
}

void View::sizeToFit() {
    const Size s = sizeThatFits(bounds().size());
    Rect f = frame();
    f.width = s.width;
    f.height = s.height;
    setFrame(f);
}

void View::setNeedsDisplay() {
    markDirty();
}

void View::setNeedsDisplayInRect(const Rect& r) {
    if (!window_) return;
    // The rectangle is placed by the model's geometry: where an animation, running or held
    // at its end, draws a layer of the way elsewhere, the whole window is repainted.
    for (const View* v = this; v; v = v->superview_) {
        if (v->layer_->hasAnimations()) return window_->markDirty();
    }
    window_->markDirty(convertRectTo(r, nullptr));
}

void View::markDirty() {
    if (window_) window_->markDirty();
}

// Hit testing and conversions.

View* View::hitTest(Point p) {
    if (isHidden() || !interaction_ || layer_->interactionBlocked()) return nullptr;
    // Faded out, it takes no touches; fading out with touches let through, it takes them while
    // it is still drawn.
    if (alpha() < 0.01 &&
        !(layer_->fadingWithTouchesAllowed() && layer_->presentation().opacity >= 0.01))
        return nullptr;
    if (!pointInside(p)) return nullptr;
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        const auto& sub = *it;
        // Moving with touches let through, a view is touched where the finger sees it: its
        // model stands where the animation ends from the start.
        const Layer& l = *sub->layer_;
        const AffineTransform toHere =
            l.touchedWhereDrawn() ? l.presentation().toSuperlayer() : l.model().toSuperlayer();
        if (View* hit = sub->hitTest(toHere.inverted().apply(p))) return hit;
    }
    return this;
}

bool View::pointInside(Point p) const {
    return bounds().contains(p);
}

namespace {
// From a view's coordinates to its window's (or to the top of its tree when it has none).
AffineTransform toTop(const View* v) {
    AffineTransform t;
    for (; v; v = v->superview()) {
        if (!v->superview() && dynamic_cast<const Window*>(v)) break;
        t = t.concat(v->layer().model().toSuperlayer());
    }
    return t;
}
}  // namespace

Point View::convertPointTo(Point p, const View* to) const {
    const Point w = toTop(this).apply(p);
    return to ? toTop(to).inverted().apply(w) : w;
}

Point View::convertPointFrom(Point p, const View* from) const {
    const Point w = from ? toTop(from).apply(p) : p;
    return toTop(this).inverted().apply(w);
}

Rect View::convertRectTo(const Rect& r, const View* to) const {
    AffineTransform t = toTop(this);
    if (to) t = t.concat(toTop(to).inverted());
    return t.apply(r);
}

Rect View::convertRectFrom(const Rect& r, const View* from) const {
    AffineTransform t = from ? toTop(from) : AffineTransform{};
    t = t.concat(toTop(this).inverted());
    return t.apply(r);
}

Responder* View::nextResponder() const {
    if (controller_) return controller_;
    return superview_;
}

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer) {
    if (!recognizer) return;
    if (View* old = recognizer->view(); old && old != this)
        old->removeGestureRecognizer(recognizer.get());
    if (std::find(recognizers_.begin(), recognizers_.end(), recognizer) != recognizers_.end())
        return;
    recognizer->setView(this);
    recognizers_.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(GestureRecognizer* recognizer) {
    auto it = std::find_if(recognizers_.begin(), recognizers_.end(),
                           [&](const auto& r) { return r.get() == recognizer; });
    if (it == recognizers_.end()) return;
    (*it)->setView(nullptr);
    recognizers_.erase(it);
}

// Animations.

void View::setAnimationsEnabled(bool enabled) {
    gAnimationsEnabled = enabled;
}
bool View::areAnimationsEnabled() {
    return gAnimationsEnabled;
}

void View::animate(double duration, const std::function<void()>& changes,
                   std::function<void(bool)> completion) {
    animate(duration, 0, 0, changes, std::move(completion));
}

void View::animate(double duration, double delay, unsigned options,
                   const std::function<void()>& changes, std::function<void(bool)> completion) {
    if (!gAnimationsEnabled || duration <= 0) {
        if (changes) changes();
        if (completion) ns::RunLoop::main().post([completion] { completion(true); });
        return;
    }
    ZUVO_ASSERT_MAIN_THREAD();
    captures().push_back({duration, delay, options, {}, {}});
    if (changes) changes();
    if (options & animation::kLayoutSubviews) {
        // Layout run inside the block animates with it.
        auto touched = captures().back().touched;
        for (View* v : touched) v->layoutIfNeeded();
    }
    Capture capture = std::move(captures().back());
    captures().pop_back();

    struct Batch {
        int pending = 0;
        bool finished = true;
        std::function<void(bool)> completion;
    };
    auto batch = std::make_shared<Batch>();
    batch->completion = std::move(completion);
    std::vector<std::pair<std::shared_ptr<Layer>, std::shared_ptr<BasicAnimation>>> made;
    for (auto& ch : capture.changes) {
        auto to = valueForKeyPath(ch.layer->model(), ch.key);
        if (!to) continue;
        auto a = BasicAnimation::make(ch.key);
        a->from = ch.from;
        a->to = *to;
        a->duration = duration;
        a->delay = delay;
        // Until a delayed animation starts, the view stays where it was.
        if (delay > 0) a->fillMode = FillMode::kBackwards;
        a->timing = curveOf(options);
        if (options & animation::kRepeat) a->repeatCount = -1;
        a->autoreverses = options & animation::kAutoreverse;
        a->onStop = [batch](Animation&, bool finished) {
            batch->finished = batch->finished && finished;
            if (--batch->pending == 0 && batch->completion) batch->completion(batch->finished);
        };
        ++batch->pending;
        made.emplace_back(ch.layer, a);
    }
    if (made.empty()) {
        if (batch->completion) {
            ns::RunLoop::main().schedule(delay + duration, [batch] { batch->completion(true); });
        }
        return;
    }
    for (auto& [layer, a] : made) {
        layer->add(a, a->keyPath);
        if (options & animation::kAllowUserInteraction)
            layer->entries_.back().touchesWhereDrawn = true;
        else
            layer->entries_.back().blocksInteraction = true;
        if (View* v = layer->view()) v->markDirty();
    }
}

namespace {
std::shared_ptr<Transition> transitionFor(unsigned options, double duration) {
    TransitionType type;
    switch ((options >> 20) & 0xF) {
        case 1:
            type = TransitionType::kFlipFromLeft;
            break;
        case 2:
            type = TransitionType::kFlipFromRight;
            break;
        case 3:
            type = TransitionType::kCurlUp;
            break;
        case 4:
            type = TransitionType::kCurlDown;
            break;
        case 5:
            type = TransitionType::kFade;
            break;
        default:
            return nullptr;
    }
    auto t = Transition::make(type);
    t->duration = duration;
    t->timing = curveOf(options);
    return t;
}
}  // namespace

void View::transition(View& view, double duration, unsigned options,
                      const std::function<void()>& changes, std::function<void(bool)> completion) {
    auto t = gAnimationsEnabled && duration > 0 ? transitionFor(options, duration) : nullptr;
    if (!t) {
        if (changes) changes();
        if (completion) ns::RunLoop::main().post([completion] { completion(true); });
        return;
    }
    if (completion) t->onStop = [completion](Animation&, bool finished) { completion(finished); };
    // Added before the changes, so the picture it leaves from is the old look.
    view.layer_->add(t, "transition");
    if (!(options & animation::kAllowUserInteraction))
        view.layer_->entries_.back().blocksInteraction = true;
    if (changes) changes();
    view.markDirty();
}

void View::transitionFromView(View& from, std::shared_ptr<View> to, double duration,
                              unsigned options, std::function<void(bool)> completion) {
    View* parent = from.superview();
    if (!parent || !to) {
        if (completion) ns::RunLoop::main().post([completion] { completion(false); });
        return;
    }
    auto keep = from.shared_from_this();
    transition(
        *parent, duration, options,
        [&] {
            parent->insertSubviewAbove(to, &from);
            from.removeFromSuperview();
        },
        std::move(completion));
}

// Rendering.

void View::render(gfx::Context& ctx) const {
    layer_->render(ctx);
}

std::shared_ptr<gfx::Image> View::snapshot(double scale) const {
    const_cast<View*>(this)->layoutIfNeeded();
    return layer_->renderToImage(scale > 0 ? scale : contentScaleFactor());
}

}  // namespace ui
