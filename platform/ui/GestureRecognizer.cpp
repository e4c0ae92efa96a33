#include "platform/ui/GestureRecognizer.h"

#include <algorithm>
#include <cmath>

#include "platform/ns/Clock.h"
#include "platform/ns/RunLoop.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

constexpr const char* kTimerKey = "gesture.timer";

}  // namespace

GestureRecognizer::~GestureRecognizer() {
    ns::RunLoop::main().cancel(this);
}

void GestureRecognizer::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!enabled && (state_ == GestureState::kBegan || state_ == GestureState::kChanged)) {
        setState(GestureState::kCancelled);
    } else if (!enabled && state_ == GestureState::kPossible && !touches_.empty()) {
        setState(GestureState::kFailed);
    }
}

Point GestureRecognizer::centroid() const {
    if (touches_.empty()) return lastCentroid_;
    Point c;
    for (const Touch* t : touches_) c.x += t->location.x, c.y += t->location.y;
    return {c.x / double(touches_.size()), c.y / double(touches_.size())};
}

Point GestureRecognizer::locationIn(const View* v) const {
    const Point c = centroid();
    return v ? v->convertPointFrom(c, nullptr) : c;
}

Point GestureRecognizer::locationOfTouch(size_t index, const View* v) const {
    if (index >= touches_.size()) return {};
    return touches_[index]->locationIn(v);
}

void GestureRecognizer::reset() {
    state_ = GestureState::kPossible;
    waiting_ = false;
    ns::RunLoop::main().cancel(this);
}

void GestureRecognizer::fire() {
    auto actions = actions_;  // an action may add targets
    for (auto& a : actions) a(*this);
}

void GestureRecognizer::setState(GestureState s) {
    const GestureState from = state_;
    if (from == s && s != GestureState::kChanged) return;
    const bool recognising =
        from == GestureState::kPossible && (s == GestureState::kBegan || s == GestureState::kEnded);
    if (recognising) {
        if (auto d = delegate(); d && !d->gestureRecognizerShouldBegin(*this))
            s = GestureState::kFailed;
    }
    if (recognising && s != GestureState::kFailed) {
        if (auto other = mustFail_.lock(); other && other->state_ != GestureState::kFailed) {
            if (other->state_ == GestureState::kPossible) {
                // Held until the other one decides.
                waiting_ = true;
                return;
            }
            s = GestureState::kFailed;
        }
    }
    state_ = s;
    if (s == GestureState::kFailed) ns::RunLoop::main().cancel(this);
    if (s != GestureState::kFailed && s != GestureState::kPossible) fire();
    if (view_ && view_->window()) view_->window()->recognizerChanged(*this, from);
}

void GestureRecognizer::settleWaiting() {
    waiting_ = false;
    auto other = mustFail_.lock();
    if (!other || other->state_ == GestureState::kFailed) {
        // The discrete gestures that wait are recognised whole.
        setState(GestureState::kEnded);
    } else {
        setState(GestureState::kFailed);
    }
}

// Tap.

TapGestureRecognizer::~TapGestureRecognizer() = default;

void TapGestureRecognizer::touchesBegan(const Touches& ts) {
    ns::RunLoop::main().cancel(this, kTimerKey);
    if (taps_ == 0 && down_ == 0) start_ = centroid();
    down_ += int(ts.size());
    if (down_ > numberOfTouchesRequired) setState(GestureState::kFailed);
}

void TapGestureRecognizer::touchesMoved(const Touches&) {
    if (distance(centroid(), start_) > allowableMovement) setState(GestureState::kFailed);
}

void TapGestureRecognizer::touchesEnded(const Touches& ts) {
    const int wasDown = down_;
    down_ = std::max(0, down_ - int(ts.size()));
    if (down_ > 0) return;
    if (wasDown < numberOfTouchesRequired) {
        setState(GestureState::kFailed);
        return;
    }
    if (++taps_ >= numberOfTapsRequired) {
        setState(GestureState::kEnded);
        return;
    }
    // Another tap must follow soon.
    ns::RunLoop::main().schedule(
        kTapIntervalSeconds,
        [this] {
            if (state() == GestureState::kPossible) {
                setState(GestureState::kFailed);
                reset();
            }
        },
        this, kTimerKey);
}

void TapGestureRecognizer::reset() {
    GestureRecognizer::reset();
    taps_ = 0;
    down_ = 0;
}

// Pan.

void PanGestureRecognizer::sample() {
    const double now = touches().empty() ? ns::Clock::monotonic() : touches().front()->timestamp;
    samples_.push_back({now, centroid()});
    // Keep the newest samples spanning at least a tenth of a second.
    while (samples_.size() > 2 && samples_.back().time - samples_[1].time >= 0.1 - 1e-9) {
        samples_.pop_front();
    }
}

void PanGestureRecognizer::touchesBegan(const Touches&) {
    if (state() == GestureState::kPossible) {
        start_ = centroid();
        samples_.clear();
    }
    if (touches().size() > maximumNumberOfTouches) {
        if (state() == GestureState::kPossible) setState(GestureState::kFailed);
    }
    sample();
}

void PanGestureRecognizer::touchesMoved(const Touches&) {
    sample();
    const GestureState s = state();
    if (s == GestureState::kPossible) {
        if (touches().size() >= minimumNumberOfTouches &&
            distance(centroid(), start_) > kHysteresis) {
            setState(GestureState::kBegan);
        }
    } else if (s == GestureState::kBegan || s == GestureState::kChanged) {
        setState(GestureState::kChanged);
    }
}

void PanGestureRecognizer::touchesEnded(const Touches&) {
    sample();
    const GestureState s = state();
    if (s == GestureState::kBegan || s == GestureState::kChanged) {
        setState(GestureState::kEnded);
    } else if (s == GestureState::kPossible) {
        setState(GestureState::kFailed);
    }
}

void PanGestureRecognizer::reset() {
    GestureRecognizer::reset();
    samples_.clear();
}

Point PanGestureRecognizer::translationIn(const View* v) const {
    const Point a = v ? v->convertPointFrom(start_, nullptr) : start_;
    const Point b = locationIn(v);
    return {b.x - a.x, b.y - a.y};
}

void PanGestureRecognizer::setTranslation(Point t, const View* v) {
    const Point now = locationIn(v);
    const Point startInView{now.x - t.x, now.y - t.y};
    start_ = v ? v->convertPointTo(startInView, nullptr) : startInView;
}

Point PanGestureRecognizer::velocityIn(const View* v) const {
    if (samples_.size() < 2) return {};
    const Sample& a = samples_.front();
    const Sample& b = samples_.back();
    const double dt = b.time - a.time;
    if (dt <= 0) return {};
    const Point pa = v ? v->convertPointFrom(a.at, nullptr) : a.at;
    const Point pb = v ? v->convertPointFrom(b.at, nullptr) : b.at;
    return {(pb.x - pa.x) / dt, (pb.y - pa.y) / dt};
}

// Swipe.

void SwipeGestureRecognizer::touchesBegan(const Touches& ts) {
    if (state() != GestureState::kPossible) return;
    if (touches().size() == ts.size()) {
        start_ = centroid();
        startTime_ = ts.front()->timestamp;
    }
    if (touches().size() > numberOfTouchesRequired) setState(GestureState::kFailed);
}

void SwipeGestureRecognizer::touchesMoved(const Touches& ts) {
    if (state() != GestureState::kPossible) return;
    if (ts.front()->timestamp - startTime_ > kMaximumSeconds) {
        setState(GestureState::kFailed);
        return;
    }
    const Point c = centroid();
    const double dx = c.x - start_.x, dy = c.y - start_.y;
    const bool horizontal = std::fabs(dx) >= std::fabs(dy);
    const unsigned dir = horizontal ? (dx > 0 ? kRight : kLeft) : (dy > 0 ? kDown : kUp);
    const double along = horizontal ? std::fabs(dx) : std::fabs(dy);
    const double across = horizontal ? std::fabs(dy) : std::fabs(dx);
    if (!(direction & dir) && along > PanGestureRecognizer::kHysteresis) {
        setState(GestureState::kFailed);
    } else if ((direction & dir) && along >= kMinimumDistance && across <= along / 2 &&
               touches().size() == numberOfTouchesRequired) {
        setState(GestureState::kEnded);
    }
}

void SwipeGestureRecognizer::touchesEnded(const Touches&) {
    if (state() == GestureState::kPossible) setState(GestureState::kFailed);
}

void SwipeGestureRecognizer::reset() {
    GestureRecognizer::reset();
}

// Long press.

LongPressGestureRecognizer::~LongPressGestureRecognizer() = default;

void LongPressGestureRecognizer::touchesBegan(const Touches&) {
    if (state() != GestureState::kPossible) return;
    ns::RunLoop::main().cancel(this, kTimerKey);
    start_ = centroid();
    if (touches().size() > numberOfTouchesRequired) {
        setState(GestureState::kFailed);
        return;
    }
    if (touches().size() == numberOfTouchesRequired) {
        ns::RunLoop::main().schedule(
            minimumPressDuration,
            [this] {
                if (state() == GestureState::kPossible) setState(GestureState::kBegan);
            },
            this, kTimerKey);
    }
}

void LongPressGestureRecognizer::touchesMoved(const Touches&) {
    const GestureState s = state();
    if (s == GestureState::kPossible) {
        if (distance(centroid(), start_) > allowableMovement) setState(GestureState::kFailed);
    } else if (s == GestureState::kBegan || s == GestureState::kChanged) {
        setState(GestureState::kChanged);
    }
}

void LongPressGestureRecognizer::touchesEnded(const Touches&) {
    const GestureState s = state();
    if (s == GestureState::kBegan || s == GestureState::kChanged) {
        setState(GestureState::kEnded);
    } else if (s == GestureState::kPossible) {
        setState(GestureState::kFailed);
    }
}

void LongPressGestureRecognizer::reset() {
    GestureRecognizer::reset();
}

// Raw touches.

void TouchRecognizer::touchesBegan(const Touches& ts) {
    if (handler_) handler_(TouchPhase::kBegan, ts, touches().size());
    setState(state() == GestureState::kPossible ? GestureState::kBegan : GestureState::kChanged);
}

void TouchRecognizer::touchesMoved(const Touches& ts) {
    if (handler_) handler_(TouchPhase::kMoved, ts, touches().size());
    if (state() != GestureState::kPossible) setState(GestureState::kChanged);
}

void TouchRecognizer::touchesEnded(const Touches& ts) {
    const size_t left = touches().size() - std::min(touches().size(), ts.size());
    if (handler_) handler_(TouchPhase::kEnded, ts, left);
    if (left == 0 && state() != GestureState::kPossible) setState(GestureState::kEnded);
}

void TouchRecognizer::touchesCancelled(const Touches& ts) {
    if (handler_) handler_(TouchPhase::kCancelled, ts, 0);
    if (state() != GestureState::kPossible) setState(GestureState::kCancelled);
}

}  // namespace ui
