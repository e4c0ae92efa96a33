#include "mapsdk/NVMAnnotationView.h"

#include <algorithm>
#include <cmath>

#include "mapsdk/NVMAnnotation.h"
#include "platform/dispatch/Queue.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

namespace {

constexpr const char* kCalloutAnimationKey = "callout";

std::shared_ptr<ui::Label> calloutLabel(const gfx::Font& font, ui::Color shadow) {
    auto label = std::make_shared<ui::Label>();
    label->setFont(font);
    label->setTextColor(ui::Color::white(1));
    label->setShadowColor(shadow);
    label->setBackgroundColor(ui::Color::clear());
    label->setLineBreakMode(gfx::LineBreak::kTail);
    return label;
}

// The host's animation stays untouched: each callout runs its own copy with its own delegate.
std::shared_ptr<ui::Animation> copyOf(const std::shared_ptr<ui::Animation>& a) {
    if (auto k = std::dynamic_pointer_cast<ui::KeyframeAnimation>(a))
        return std::make_shared<ui::KeyframeAnimation>(*k);
    if (auto b = std::dynamic_pointer_cast<ui::BasicAnimation>(a))
        return std::make_shared<ui::BasicAnimation>(*b);
    if (auto g = std::dynamic_pointer_cast<ui::AnimationGroup>(a))
        return std::make_shared<ui::AnimationGroup>(*g);
    if (auto t = std::dynamic_pointer_cast<ui::Transition>(a))
        return std::make_shared<ui::Transition>(*t);
    return nullptr;
}

ui::Control& asControl(QMCalloutView& v) {
    return v;
}

}  // namespace

std::shared_ptr<ui::Animation> NVMDefaultCalloutDisplayAnimation() {
    auto a = ui::KeyframeAnimation::make("transform");
    a->duration = 0.3;
    for (double s : {0.1, 1.2, 0.9, 1.0}) a->keyValues.emplace_back(ui::Transform3D::scale(s, s));
    a->keyTimes = {0, 0.5, 0.8, 1.0};
    a->fillMode = ui::FillMode::kForwards;
    a->removedOnCompletion = false;
    return a;
}

NVMAnnotationView::NVMAnnotationView(std::shared_ptr<NVMAnnotation> annotation,
                                     std::string reuseIdentifier)
    : ui::View(ui::Rect{}), reuseIdentifier_(std::move(reuseIdentifier)) {
    setBackgroundColor(ui::Color::clear());
    setOpaque(false);
    NVMAnnotationView::setAnnotation(std::move(annotation));
}

NVMAnnotationView::~NVMAnnotationView() {
    delegate_ = nullptr;
    mapView_ = nullptr;
    if (annotation_) annotation_->removeObserver(this);
}

void NVMAnnotationView::setAnnotation(std::shared_ptr<NVMAnnotation> annotation) {
    if (annotation_) annotation_->removeObserver(this);
    annotation_ = std::move(annotation);
    if (annotation_)
        annotation_->addObserver(
            this, [this](NVMAnnotation&, const std::string& key) { modelChanged(key); });
}

void NVMAnnotationView::modelChanged(const std::string& key) {
    if (key == "coordinate") {
        if (mapView_) mapView_->adjustAnnotationView(*this);
        return;
    }
    if (key != "title" && key != "subtitle" && key != "leftCalloutAccessoryView" &&
        key != "rightCalloutAccessoryView")
        return;
    if (!callout_) return;
    // A burst of changes re-lays the callout out once, after it settles.
    const uint64_t generation = ++adjustGeneration_;
    std::weak_ptr<ui::View> weak = weak_from_this();
    dispatch::mainQueue().after(kCalloutAdjustSeconds, [weak, generation] {
        auto self = std::static_pointer_cast<NVMAnnotationView>(weak.lock());
        if (self && self->adjustGeneration_ == generation) self->adjustCalloutWithAnimation();
    });
}

void NVMAnnotationView::setImage(std::shared_ptr<gfx::Image> image) {
    if (image == image_) return;
    image_ = std::move(image);
    if (image_) setBounds({0, 0, image_->size().width, image_->size().height});
    setNeedsDisplay();
}

void NVMAnnotationView::setImageAlpha(double alpha) {
    if (alpha == imageAlpha_) return;
    imageAlpha_ = alpha;
    setNeedsDisplay();
}

void NVMAnnotationView::setCenterOffset(ui::Point offset) {
    if (offset == centerOffset_) return;
    centerOffset_ = offset;
    updateAnchor();
}

void NVMAnnotationView::updateAnchor() {
    const ui::Size s = bounds().size();
    layer().setAnchorPoint({s.width ? 0.5 - centerOffset_.x / s.width : 0.5,
                            s.height ? 0.5 - centerOffset_.y / s.height : 0.5});
}

void NVMAnnotationView::placeCallout() {
    if (callout_)
        callout_->setCenter({std::floor(bounds().midX()) + calloutOffset.x, calloutOffset.y});
}

void NVMAnnotationView::setBounds(const ui::Rect& b) {
    ui::View::setBounds(b);
    updateAnchor();
    placeCallout();
}

void NVMAnnotationView::setFrame(const ui::Rect& f) {
    ui::View::setFrame(f);
    updateAnchor();
    placeCallout();
}

void NVMAnnotationView::draw(gfx::Context& ctx) {
    ctx.drawImage(image_.get(), bounds(), imageAlpha_);
}

const std::shared_ptr<ui::Label>& NVMAnnotationView::calloutTitleLabel() {
    if (!titleLabel_) titleLabel_ = calloutLabel(gfx::Font::boldSystem(16), ui::Color::white(0));
    return titleLabel_;
}

const std::shared_ptr<ui::Label>& NVMAnnotationView::calloutSubtitleLabel() {
    if (!subtitleLabel_)
        subtitleLabel_ = calloutLabel(gfx::Font::system(12), ui::Color::white(0, 0.8));
    return subtitleLabel_;
}

void NVMAnnotationView::send(Selector selector) {
    if (delegate_ && selector) (delegate_->*selector)(*this);
}

void NVMAnnotationView::send(AccessorySelector selector, ui::View& accessory) {
    if (delegate_ && selector) (delegate_->*selector)(*this, accessory);
}

void NVMAnnotationView::setSelected(bool selected, bool animated) {
    animated = animated && window() != nullptr;
    if (selected == selected_) return;
    selected_ = selected;
    didChangeSelectionState();
    if (selected) {
        send(annotationSelectedSelector);
        if (!canShowCallout) return;
        std::shared_ptr<ui::Animation> show;
        if (animated) {
            show = mapView_ ? mapView_->calloutDisplayAnimation() : nullptr;
            if (!show) show = NVMDefaultCalloutDisplayAnimation();
        }
        displayCalloutWithAnimtation(show);
        return;
    }
    send(annotationDeselectedSelector);
    dismissCalloutWithAnimtation(animated && mapView_ ? mapView_->calloutDismissAnimation()
                                                      : nullptr);
}

void NVMAnnotationView::runAnimation(const std::shared_ptr<ui::Animation>& animation) {
    auto copy = copyOf(animation);
    if (!copy) copy = animation;
    auto self = std::static_pointer_cast<NVMAnnotationView>(shared_from_this());
    copy->delegate = std::shared_ptr<ui::AnimationDelegate>(self, this);
    callout_->layer().add(copy, kCalloutAnimationKey);
}

void NVMAnnotationView::displayCalloutWithAnimtation(
    const std::shared_ptr<ui::Animation>& animation) {
    if (!callout_) return;
    addSubview(callout_);
    if (animation) {
        displaying_ = true;
        runAnimation(animation);
        willDisplayCalloutWithAnimation(true);
        return;
    }
    willDisplayCalloutWithAnimation(false);
    didDisplayCalloutWithAnimation(false);
}

void NVMAnnotationView::dismissCalloutWithAnimtation(
    const std::shared_ptr<ui::Animation>& animation) {
    if (!callout_ || !callout_->superview()) return;
    if (animation) {
        dismissing_ = true;
        runAnimation(animation);
        return;
    }
    callout_->removeFromSuperview();
    callout_.reset();
    didDismissCalloutWithAnimation(false);
}

void NVMAnnotationView::animationDidStop(ui::Animation&, bool) {
    if (displaying_) {
        displaying_ = false;
        if (callout_) {
            callout_->setNeedsLayout();
            callout_->layoutIfNeeded();
        }
        didDisplayCalloutWithAnimation(true);
    } else if (dismissing_) {
        dismissing_ = false;
        if (callout_) callout_->removeFromSuperview();
        callout_.reset();
        didDismissCalloutWithAnimation(true);
    }
}

void NVMAnnotationView::didDisplayCalloutWithAnimation(bool) {
    send(annotationCalloutDisplayedSelector);
}
void NVMAnnotationView::didShowMergedCalloutWithAnimation(bool) {
    send(annotationMergedCalloutDisplayedSelector);
}
void NVMAnnotationView::didDismissCalloutWithAnimation(bool) {
    send(annotationCalloutDismissedSelector);
}
void NVMAnnotationView::didDismissMergedCallout() {
    send(annotationMergedCalloutDismissedSelector);
}

void NVMAnnotationView::prepareCalloutViewWithFrame(const ui::Rect& rect, ui::Point anchor) {
    if (!callout_) {
        callout_ = std::make_shared<QMCalloutView>();
        callout_->setDelegate(this);
        ui::Control& c = asControl(*callout_);
        c.addTarget(
            ui::control::kTouchDown, [this](ui::Control&) { startTouchCalloutView(); }, this);
        c.addTarget(
            ui::control::kTouchUpInside | ui::control::kTouchUpOutside | ui::control::kTouchCancel,
            [this](ui::Control&) { finishTouchCalloutView(); }, this);
        c.addTarget(
            ui::control::kTouchUpInside, [this](ui::Control&) { didTapCalloutView(); }, this);
        callout_->setRightAccessoryView(right_);
        callout_->setLeftAccessoryView(left_);
        placeCallout();
    } else {
        callout_->setRightAccessoryView(right_);
        callout_->setLeftAccessoryView(left_);
    }
    callout_->sizeToFitRect(rect, anchor);
}

void NVMAnnotationView::adjustCallout() {
    if (!callout_) return;
    callout_->setRightAccessoryView(right_);
    callout_->setLeftAccessoryView(left_);
    callout_->sizeToFitAndKeepAnchorPoint();
}

void NVMAnnotationView::adjustCalloutWithAnimation() {
    if (callout_) {
        callout_->setLeftAccessoryView(left_);
        callout_->setRightAccessoryView(right_);
    }
    // The bubble keeps taking touches while it settles: a finger already on its way to the
    // share sign or the star must not fall through to the map, which would close it.
    ui::View::animate(kCalloutAdjustSeconds, 0,
                      ui::animation::kLayoutSubviews | ui::animation::kAllowUserInteraction |
                          ui::animation::kBeginFromCurrentState,
                      [this] {
                          if (callout_ && !dismissing_ && mapView_)
                              mapView_->adjustCalloutOfAnnotation(*this, false, true);
                      });
}

namespace {
std::shared_ptr<NVMCalloutContentProvider>& contentProvider() {
    static auto* p = new std::shared_ptr<NVMCalloutContentProvider>;
    return *p;
}
}  // namespace

void NVMAnnotationView::setCalloutContentProvider(
    std::shared_ptr<NVMCalloutContentProvider> provider) {
    contentProvider() = std::move(provider);
}

std::shared_ptr<NVMCalloutContentProvider> NVMAnnotationView::calloutContentProvider() {
    return contentProvider();
}

std::shared_ptr<ui::View> NVMAnnotationView::contentViewForCalloutView(QMCalloutView& callout) {
    if (auto p = contentProvider()) return p->contentViewForCalloutView(*this, callout);
    return defaultContentViewForCalloutView();
}

void NVMAnnotationView::calloutViewLayoutContentView(QMCalloutView& callout, ui::View& content,
                                                     double maxWidth) {
    if (auto p = contentProvider()) return p->layoutContentView(*this, callout, content, maxWidth);
    defaultLayoutContentView(content, maxWidth);
}

std::shared_ptr<ui::View> NVMAnnotationView::defaultContentViewForCalloutView() {
    auto content = std::make_shared<ui::View>(ui::Rect{});
    content->setUserInteractionEnabled(false);
    content->addSubview(calloutTitleLabel());
    content->addSubview(calloutSubtitleLabel());
    return content;
}

void NVMAnnotationView::defaultLayoutContentView(ui::View& content, double maxWidth) {
    ui::Label& title = *calloutTitleLabel();
    ui::Label& subtitle = *calloutSubtitleLabel();
    title.setText(annotation_ ? annotation_->title().value_or("") : "");
    subtitle.setText(annotation_ ? annotation_->subtitle().value_or("") : "");
    auto fit = [maxWidth](ui::Label& l) {
        const double line = l.font().lineHeight();
        const ui::Size s = l.sizeThatFits({maxWidth, line});
        return ui::Size{std::min(s.width, maxWidth), s.height};
    };
    const ui::Size ts = fit(title), ss = fit(subtitle);
    title.setFrame({0, 0, ts.width, ts.height});
    subtitle.setFrame({0, std::round(title.frame().maxY()), ss.width, ss.height});
    content.setBounds({0, 0, std::max(ts.width, ss.width), subtitle.frame().maxY()});
    content.addSubview(calloutTitleLabel());
    content.addSubview(calloutSubtitleLabel());
}

void NVMAnnotationView::calloutViewLeftAccessoryViewTapped(QMCalloutView&, ui::View& accessory) {
    send(annotationCalloutLeftAccessoryTappedSelector, accessory);
}

void NVMAnnotationView::calloutViewRightAccessoryViewTapped(QMCalloutView&, ui::View& accessory) {
    send(annotationCalloutRightAccessoryTappedSelector, accessory);
}

void NVMAnnotationView::didTapCalloutView() {
    send(annotationCalloutSelectedSelector);
}

void NVMAnnotationView::startTouchCalloutView() {
    if (mapView_) mapView_->setMapGestureEnabled(false);
}

void NVMAnnotationView::finishTouchCalloutView() {
    if (mapView_) mapView_->setMapGestureEnabled(true);
}

void NVMAnnotationView::setDragState(uint32_t state) {
    if (state == dragState_) return;
    const uint32_t old = dragState_;
    dragState_ = state;
    if (delegate_ && annotationDidChangeDragStateSelector)
        (delegate_->*annotationDidChangeDragStateSelector)(*this, state, old);
}

void NVMAnnotationView::setDragState(uint32_t state, bool) {
    setDragState(state);
}

bool NVMAnnotationView::accessoryTappable(const std::shared_ptr<ui::View>& accessory,
                                          const ui::Rect& frame, ui::Point inCallout) const {
    return accessory && accessory->superview() == callout_.get() && frame.contains(inCallout);
}

bool NVMAnnotationView::pointInside(ui::Point p) const {
    if (ui::View::pointInside(p)) return true;
    if (!callout_) return false;
    if (callout_->frame().contains(p)) return true;
    const ui::Point q = convertPointTo(p, callout_.get());
    return accessoryTappable(callout_->leftAccessoryView(),
                             callout_->leftAccessoryViewTappableFrame, q) ||
           accessoryTappable(callout_->rightAccessoryView(),
                             callout_->rightAccessoryViewTappableFrame, q);
}

ui::View* NVMAnnotationView::hitTest(ui::Point p) {
    ui::View* hit = ui::View::hitTest(p);
    if (hit != this || !callout_) return hit;
    const ui::Point q = convertPointTo(p, callout_.get());
    if (accessoryTappable(callout_->rightAccessoryView(), callout_->rightAccessoryViewTappableFrame,
                          q))
        return callout_->rightAccessoryView().get();
    if (accessoryTappable(callout_->leftAccessoryView(), callout_->leftAccessoryViewTappableFrame,
                          q))
        return callout_->leftAccessoryView().get();
    return this;
}
