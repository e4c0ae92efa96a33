#include "app/Route/ZVExpandableView.h"

#include <cmath>

#include "app/Route/ZVDeceleration.h"
#include "platform/ui/Layer.h"

namespace dec = ZVDeceleration;

ZVExpandableView::ZVExpandableView(double width, double maxHeight, double minHeight,
                                   double parentViewHeight)
    : ui::View(ui::Rect{0, parentViewHeight - minHeight, width, minHeight}),
      width_(width),
      minHeight_(minHeight),
      maxHeight_(maxHeight),
      parentViewHeight_(parentViewHeight) {}

std::shared_ptr<ZVExpandableView> ZVExpandableView::initWithWidth(double width, double maxHeight,
                                                                  double minHeight,
                                                                  double parentViewHeight) {
    auto view = std::make_shared<ZVExpandableView>(width, maxHeight, minHeight, parentViewHeight);
    view->setBackgroundColor(ui::Color::clear());
    view->setMultipleTouchEnabled(false);
    auto body = std::make_shared<ui::View>(ui::Rect{0, kHandleHeight, width, maxHeight});
    body->setBackgroundColor(ui::Color::white(1));
    view->addSubview(body);
    view->moveTouchView_ = std::make_shared<ZVMoveTouchView>(ui::Rect{0, 0, 320, kHandleHeight});
    view->addSubview(view->moveTouchView_);
    ZVExpandableView* raw = view.get();
    view->pan_ = std::make_shared<ui::PanGestureRecognizer>([raw](ui::GestureRecognizer& g) {
        raw->handlePanGesture(static_cast<ui::PanGestureRecognizer&>(g));
    });
    view->pan_->maximumNumberOfTouches = 1;
    view->pan_->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(view));
    view->addGestureRecognizer(view->pan_);
    return view;
}

bool ZVExpandableView::isDecelerating() const {
    return layer().animation(dec::kAnimationName) != nullptr;
}

void ZVExpandableView::setDragable(bool on) {
    setUserInteractionEnabled(on);
    if (on)
        moveTouchView_->scaledown();
    else
        moveTouchView_->scaleup();
    dragable_ = on;
}

ui::Rect ZVExpandableView::effectFrame() const {
    const ui::Rect f = moveTouchView_->frame();
    return {f.x, f.y - kGrabAbove, f.width, f.height + kGrabAbove + kGrabBelow};
}

void ZVExpandableView::resetHeader() {
    resetMaximumStatus();
    if (isScrolledToTop())
        moveTouchView_->scaleup();
    else
        moveTouchView_->scaledown();
}

double ZVExpandableView::superHeight() const {
    return superview() ? superview()->bounds().height : parentViewHeight_;
}

void ZVExpandableView::placeAtHeight(double h) {
    setFrame({0, superHeight() - h, width_, h});
}

ui::View* ZVExpandableView::hitTest(ui::Point p) {
    ui::View* hit = ui::View::hitTest(p);
    if (isDecelerating()) return nullptr;
    if (isUserInteractionEnabled() && !isHidden() && effectFrame().contains(p)) return this;
    return hit;
}

void ZVExpandableView::touchesBegan(const ui::Touches& touches) {
    if (touches.empty() || !effectFrame().contains(touches.front()->locationIn(this))) return;
    frameWhenTouchesBegin_ = frame();
    isExpanding_ = true;
    moveTouchView_->scaleup();
    if (delegate_) delegate_->expandableViewWillStartDraging(*this, height());
}

void ZVExpandableView::touchesEnded(const ui::Touches&) {
    if (!isExpanding_) return;
    moveTouchView_->scaledown();
    isExpanding_ = false;
    isMaximum_ = isScrolledToTop();
    if (height() > maxHeight_ * kSnapFraction) {
        if (delegate_) delegate_->expandableViewWillAnimateToHeight(*this, maxHeight_);
        expandToMaxHeight();
        isMaximum_ = true;
    }
    if (delegate_) delegate_->expandableViewEndedDrag(*this, frame().height);
}

void ZVExpandableView::endDrag() {
    isExpanding_ = false;
    moveTouchView_->scaledown();
}

void ZVExpandableView::handlePanGesture(ui::PanGestureRecognizer& pan) {
    if (!isExpanding_) return;
    const ui::GestureState state = pan.state();
    if (state == ui::GestureState::kCancelled || state == ui::GestureState::kFailed) {
        // The drag is over even though no release came: a later pan must not move the panel
        // unless it starts in the grab area again.
        endDrag();
        isMaximum_ = isScrolledToTop();
        if (delegate_) delegate_->expandableViewEndedDrag(*this, height());
        return;
    }
    const double ty = pan.translationIn(superview()).y;
    const double y0 = frameWhenTouchesBegin_.y;
    const double H = superHeight();
    double y, h;
    if (y0 + ty + minHeight_ > H) {
        h = minHeight_;
        y = H - minHeight_;
    } else if (y0 + ty + maxHeight_ < H) {
        h = maxHeight_;
        y = H - maxHeight_;
    } else {
        y = y0 + ty;
        h = H - y;
    }
    setFrame({0, y, width_, h});
    if (delegate_) delegate_->expandableViewDidChangeToHeight(*this, h);
    if (state != ui::GestureState::kEnded) return;
    endDrag();
    isMaximum_ = false;
    const double v = -pan.velocityIn(superview()).y;
    if (startDeceleratingWithOriginVelocity(v)) return;
    if (height() > maxHeight_ * kSnapFraction) {
        if (delegate_) delegate_->expandableViewWillAnimateToHeight(*this, maxHeight_);
        expandToMaxHeight();
        isMaximum_ = true;
    } else if (delegate_) {
        delegate_->expandableViewEndedDrag(*this, height());
    }
}

bool ZVExpandableView::startDeceleratingWithOriginVelocity(double v) {
    if (std::fabs(v) <= dec::kMinimumVelocity) return false;
    const double s = dec::originVelocity(v);
    const double a = dec::acceleration(v);
    const ui::Rect f = frame();
    const double h0 = f.height;
    const double T = dec::deceleratingAnimationDuration(h0, s, a, maxHeight_, minHeight_);
    if (!dec::showsGlide(T)) return false;

    const int n = dec::keyFrameSteps(T);
    auto bounds = ui::KeyframeAnimation::make("bounds");
    auto position = ui::KeyframeAnimation::make("position");
    for (int k = 0; k <= n; ++k) {
        const double hk =
            k == 0 ? h0 : dec::updateHeight(h0, s, a, T * k / n, maxHeight_, minHeight_);
        bounds->keyValues.push_back(ui::Rect{0, 0, f.width, hk});
        position->keyValues.push_back(ui::Point{f.x + f.width / 2, f.y + h0 / 2 - (hk - h0) / 2});
        bounds->keyTimes.push_back(static_cast<double>(k) / n);
        position->keyTimes.push_back(static_cast<double>(k) / n);
    }
    bounds->duration = position->duration = T;
    bounds->fillMode = ui::FillMode::kForwards;
    auto group = ui::AnimationGroup::make();
    group->animations = {bounds, position};
    group->duration = T;
    group->timing = ui::TimingFunction::linear();
    group->fillMode = ui::FillMode::kForwards;
    group->removedOnCompletion = true;
    group->delegate = std::static_pointer_cast<ZVExpandableView>(shared_from_this());
    group->values["name"] = dec::kAnimationName;
    layer().add(group, dec::kAnimationName);

    const double hf = dec::updateHeight(h0, s, a, group->duration, maxHeight_, minHeight_);
    placeAtHeight(hf);
    if (delegate_) delegate_->expandableViewDidChangeToHeight(*this, hf);

    ZVTouchDispatcherView::coverSuperviewOf(*this, this);
    return true;
}

void ZVExpandableView::touchesBeginAtPoint(ui::Point, ZVTouchDispatcherView&) {
    const double h = layer().presentation().bounds.height;
    placeAtHeight(h);
    if (delegate_) {
        delegate_->expandableViewDidChangeToHeight(*this, h);
        delegate_->expandableViewEndedDrag(*this, h);
    }
    layer().removeAll();
}

void ZVExpandableView::animationDidStop(ui::Animation& animation, bool finished) {
    if (animation.values.get("name", "").asString() != dec::kAnimationName) return;
    ZVTouchDispatcherView::uncoverSuperviewOf(*this);
    if (finished) {
        if (delegate_) delegate_->expandableViewEndedDrag(*this, frame().height);
    } else {
        layer().remove(dec::kAnimationName);
    }
    isMaximum_ = isScrolledToTop();
}

void ZVExpandableView::changeToHeight(double h, bool animated, std::function<void()> finish) {
    if (isDecelerating()) return;
    isMaximum_ = isScrolledToTop();
    if (!animated) {
        placeAtHeight(h);
        if (delegate_) delegate_->expandableViewDidChangeToHeight(*this, h);
        if (finish) finish();
        return;
    }
    std::weak_ptr<ui::View> weak = shared_from_this();
    ui::View::animate(
        kAnimationSeconds, [this, h] { placeAtHeight(h); },
        [weak, this, h, finish = std::move(finish)](bool finished) {
            if (!finished || weak.expired()) return;
            if (delegate_) delegate_->expandableViewDidChangeToHeight(*this, h);
            if (finish) finish();
        });
}
