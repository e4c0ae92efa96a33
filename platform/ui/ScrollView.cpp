#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/ns/Clock.h"
#include "platform/ns/RunLoop.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layer.h"

namespace ui {

namespace {
// A release faster than this (points per second) turns the page even short of half way.
constexpr double kPageFlickSpeed = 300;
// Past an edge while decelerating the content slows this much faster.
constexpr double kOvershootDrag = 0.75;
constexpr double kIndicatorThickness = 3;
constexpr double kIndicatorMargin = 2;
constexpr double kIndicatorMinLength = 20;

// A drag across the only way the content can move is left to other recognisers (a swipe on a
// table row), rather than taken and ignored.
struct PanGate : GestureRecognizerDelegate {
    explicit PanGate(const ScrollView& v) : view(v) {}
    const ScrollView& view;
    bool gestureRecognizerShouldBegin(GestureRecognizer& g) override {
        const Point t = static_cast<PanGestureRecognizer&>(g).translationIn(nullptr);
        return std::fabs(t.x) > std::fabs(t.y) ? view.scrollsHorizontally()
                                               : view.scrollsVertically();
    }
};

double easeOut(double t) {
    const double u = 1 - std::clamp(t, 0.0, 1.0);
    return 1 - u * u * u;
}
}  // namespace

ScrollView::ScrollView(const Rect& frame) : View(frame) {
    setClipsToBounds(true);
    pan_ = std::make_shared<PanGestureRecognizer>([this](GestureRecognizer& g) {
        auto& pan = static_cast<PanGestureRecognizer&>(g);
        switch (g.state()) {
            case GestureState::kBegan:
                beginDrag();
                break;
            case GestureState::kChanged:
                dragTo(pan.translationIn(nullptr));
                break;
            case GestureState::kEnded:
                dragTo(pan.translationIn(nullptr));
                endDrag(pan.velocityIn(nullptr));
                break;
            case GestureState::kCancelled:
                endDrag({});
                break;
            default:
                break;
        }
    });
    panGate_ = std::make_shared<PanGate>(*this);
    pan_->setDelegate(panGate_);
    addGestureRecognizer(pan_);
    for (auto& bar : indicators_) {
        bar = std::make_shared<View>();
        bar->setBackgroundColor(Color::white(0, 0.5));
        bar->setUserInteractionEnabled(false);
        bar->setOpaque(false);
        bar->setHidden(true);
        bar->layer().setCornerRadius(kIndicatorThickness / 2);
        addSubview(bar);
    }
}

void ScrollView::updateIndicators() {
    const bool moving = dragging_ || motion_ != Motion::kNone;
    const Rect b = bounds();
    const Point lo = minimumOffset(), hi = maximumOffset();
    for (int axis = 0; axis < 2; ++axis) {
        View& bar = *indicators_[axis];
        const double visible = axis ? b.height : b.width;
        const double content = axis ? contentSize_.height : contentSize_.width;
        const bool wanted = axis ? showsVerticalScrollIndicator : showsHorizontalScrollIndicator;
        if (!moving || !wanted || content <= visible) {
            bar.setHidden(true);
            continue;
        }
        // Its length is the visible share of the content; it shrinks past the ends.
        const double offset = axis ? b.y : b.x;
        const double from = axis ? lo.y : lo.x, to = axis ? hi.y : hi.x;
        const double over = offset < from ? from - offset : offset > to ? offset - to : 0;
        const double track = visible - 2 * kIndicatorMargin;
        const double length = std::max(kIndicatorMinLength, track * visible / content - over);
        const double share = to > from ? std::clamp((offset - from) / (to - from), 0.0, 1.0) : 0;
        const double along = (axis ? b.y : b.x) + kIndicatorMargin + share * (track - length);
        const double across = (axis ? b.maxX() : b.maxY()) - kIndicatorMargin - kIndicatorThickness;
        bar.setFrame(axis ? Rect{across, along, kIndicatorThickness, length}
                          : Rect{along, across, length, kIndicatorThickness});
        bar.setHidden(false);
        bringSubviewToFront(&bar);
    }
}

ScrollView::~ScrollView() {
    if (tick_) ns::RunLoop::main().cancel(tick_);
}

void ScrollView::setContentSize(Size size) {
    // A text view sets its content size while laying out: an unchanged size must not ask for
    // another layout, or the window lays it out forever.
    if (size == contentSize_) return;
    contentSize_ = size;
    setNeedsLayout();
}

void ScrollView::setContentInset(const EdgeInsets& inset) {
    inset_ = inset;
    setNeedsLayout();
}

void ScrollView::setScrollEnabled(bool on) {
    scrollEnabled_ = on;
    pan_->setEnabled(on);
}

bool ScrollView::scrollsHorizontally() const {
    return alwaysBounceHorizontal ||
           contentSize_.width + inset_.left + inset_.right > bounds().width;
}

bool ScrollView::scrollsVertically() const {
    return alwaysBounceVertical ||
           contentSize_.height + inset_.top + inset_.bottom > bounds().height;
}

Point ScrollView::minimumOffset() const {
    return {-inset_.left, -inset_.top};
}

Point ScrollView::maximumOffset() const {
    const Point lo = minimumOffset();
    const Rect b = bounds();
    return {std::max(lo.x, contentSize_.width + inset_.right - b.width),
            std::max(lo.y, contentSize_.height + inset_.bottom - b.height)};
}

Point ScrollView::clamp(Point p) const {
    const Point lo = minimumOffset(), hi = maximumOffset();
    return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

void ScrollView::applyOffset(Point p) {
    const Rect b = bounds();
    if (p == b.origin()) return;
    setBounds({p.x, p.y, b.width, b.height});
    setNeedsLayout();
    updateIndicators();
    contentOffsetDidChange();
    if (auto d = delegate_.lock()) d->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    // A new offset ends whatever motion was under way.
    if (motion_ != Motion::kNone) {
        stopMotion();
        decelerating_ = false;
    }
    if (!animated) {
        applyOffset(offset);
        return;
    }
    if (offset == contentOffset()) return;
    animateTo(offset, kAnimationSeconds, Motion::kAnimate);
}

void ScrollView::scrollRectToVisible(const Rect& r, bool animated) {
    const Rect b = bounds();
    Point p = b.origin();
    if (r.maxX() > b.maxX()) p.x = r.maxX() - b.width;
    if (r.x < p.x) p.x = r.x;
    if (r.maxY() > b.maxY()) p.y = r.maxY() - b.height;
    if (r.y < p.y) p.y = r.y;
    setContentOffset(clamp(p), animated);
}

void ScrollView::touchesBegan(const Touches& t) {
    // A finger on moving content holds it where it is.
    if (motion_ == Motion::kDecelerate || motion_ == Motion::kPage) {
        stopMotion();
        decelerating_ = false;
    }
    View::touchesBegan(t);
}

void ScrollView::beginDrag() {
    if (motion_ != Motion::kNone) stopMotion();
    decelerating_ = false;
    dragging_ = true;
    dragStart_ = contentOffset();
    if (auto d = delegate_.lock()) d->scrollViewWillBeginDragging(*this);
}

void ScrollView::dragTo(Point translation) {
    if (!dragging_) return;
    const Point lo = minimumOffset(), hi = maximumOffset();
    auto axis = [this](double start, double moved, double min, double max, bool can) {
        if (!can) return start;
        const double p = start - moved;
        if (p < min) return bounces_ ? min - (min - p) / 2 : min;
        if (p > max) return bounces_ ? max + (p - max) / 2 : max;
        return p;
    };
    applyOffset({axis(dragStart_.x, translation.x, lo.x, hi.x, scrollsHorizontally()),
                 axis(dragStart_.y, translation.y, lo.y, hi.y, scrollsVertically())});
}

void ScrollView::endDrag(Point velocity) {
    if (!dragging_) return;
    dragging_ = false;
    updateIndicators();
    velocity_ = {scrollsHorizontally() ? -velocity.x : 0, scrollsVertically() ? -velocity.y : 0};
    const Point at = contentOffset();
    if (!bounces_) {
        // Speed into an edge that does not give has nowhere to go.
        const Point lo = minimumOffset(), hi = maximumOffset();
        if ((at.x <= lo.x && velocity_.x < 0) || (at.x >= hi.x && velocity_.x > 0)) velocity_.x = 0;
        if ((at.y <= lo.y && velocity_.y < 0) || (at.y >= hi.y && velocity_.y > 0)) velocity_.y = 0;
    }
    auto d = delegate_.lock();
    auto decelerateTo = [&](Motion m, Point target) {
        if (d) d->scrollViewDidEndDragging(*this, true);
        decelerating_ = true;
        if (d) d->scrollViewWillBeginDecelerating(*this);
        if (m == Motion::kDecelerate) {
            startMotion(m);
        } else {
            animateTo(target, m == Motion::kPage ? kAnimationSeconds : kBounceSeconds, m);
        }
    };
    if (paging_) {
        const Size page = bounds().size();
        auto settle = [](double start, double now, double v, double size) {
            if (size <= 0) return now;
            double n = std::round(start / size);
            if (std::fabs(v) > kPageFlickSpeed) {
                n += v > 0 ? 1 : -1;
            } else {
                n = std::round(now / size);
            }
            return n * size;
        };
        const Point target = clamp({settle(dragStart_.x, at.x, velocity_.x, page.width),
                                    settle(dragStart_.y, at.y, velocity_.y, page.height)});
        if (target == at) {
            if (d) d->scrollViewDidEndDragging(*this, false);
            return;
        }
        decelerateTo(Motion::kPage, target);
        return;
    }
    if (!(clamp(at) == at)) {
        decelerateTo(Motion::kBounce, clamp(at));
        return;
    }
    if (std::hypot(velocity_.x, velocity_.y) > kStopSpeed) {
        decelerateTo(Motion::kDecelerate, at);
        return;
    }
    if (d) d->scrollViewDidEndDragging(*this, false);
}

void ScrollView::animateTo(Point to, double seconds, Motion kind) {
    from_ = contentOffset();
    to_ = to;
    begin_ = ns::Clock::monotonic();
    duration_ = seconds;
    startMotion(kind);
}

void ScrollView::startMotion(Motion m) {
    if (tick_) ns::RunLoop::main().cancel(tick_);
    motion_ = m;
    tick_ = ns::RunLoop::main().schedule(kStepSeconds, [this] {
        tick_ = 0;
        step();
    });
}

void ScrollView::stopMotion() {
    if (tick_) ns::RunLoop::main().cancel(tick_);
    tick_ = 0;
    motion_ = Motion::kNone;
}

void ScrollView::step() {
    const Motion m = motion_;
    if (m == Motion::kNone) return;
    if (m == Motion::kDecelerate) {
        const double keep = std::pow(decelerationRate, kStepSeconds * 1000);
        Point p = contentOffset();
        const Point edge = clamp(p);
        const bool outside = !(edge == p);
        velocity_.x *= outside ? keep * (1 - kOvershootDrag) : keep;
        velocity_.y *= outside ? keep * (1 - kOvershootDrag) : keep;
        p = {p.x + velocity_.x * kStepSeconds, p.y + velocity_.y * kStepSeconds};
        if (!bounces_) {
            const Point c = clamp(p);
            if (c.x != p.x) velocity_.x = 0;
            if (c.y != p.y) velocity_.y = 0;
            p = c;
        }
        applyOffset(p);
        if (std::hypot(velocity_.x, velocity_.y) <= kStopSpeed) {
            if (clamp(p) == p) {
                finishMotion(m);
            } else {
                animateTo(clamp(p), kBounceSeconds, Motion::kBounce);
            }
            return;
        }
        startMotion(m);
        return;
    }
    const double t = duration_ > 0 ? (ns::Clock::monotonic() - begin_) / duration_ : 1;
    const double e = easeOut(t);
    applyOffset({from_.x + (to_.x - from_.x) * e, from_.y + (to_.y - from_.y) * e});
    if (t + ns::Clock::kEpsilon >= 1) {
        applyOffset(to_);
        finishMotion(m);
        return;
    }
    startMotion(m);
}

void ScrollView::finishMotion(Motion kind) {
    stopMotion();
    updateIndicators();
    auto d = delegate_.lock();
    if (kind == Motion::kAnimate) {
        if (d) d->scrollViewDidEndScrollingAnimation(*this);
        return;
    }
    decelerating_ = false;
    if (d) d->scrollViewDidEndDecelerating(*this);
}

namespace test {

void drag(ScrollView& view, double dy, double velocity) {
    dragBy(view, {0, dy}, {0, velocity});
}

void dragBy(ScrollView& view, Point translation, Point velocity) {
    view.beginDrag();
    view.dragTo(translation);
    view.endDrag(velocity);
}

}  // namespace test

}  // namespace ui
