#include "app/Home/ZVTrafficView.h"

#include <cmath>

#include "app/Home/ZVAnimationTrafficBar.h"
#include "app/Home/ZVFlyingLabel.h"
#include "app/Home/ZVHomeTrafficBar.h"
#include "app/Home/ZVVariableTextLabel.h"
#include "app/Route/ZVDriveNavigationInfoTool.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

namespace {

constexpr uint32_t kTextColour = 0x815529;
constexpr const char* kPulloutKey = "pullout_traffic_view";
constexpr const char* kPullinKey = "pullin_traffic_view";
constexpr double kFlySeconds = 0.9;

ui::AffineTransform pulledIn() {
    return ui::AffineTransform::translation(ZVTrafficView::kPulledInShift, 0);
}

void moveTo(ui::View* v, double x, double y) {
    if (!v) return;
    ui::Rect f = v->frame();
    f.x = x;
    f.y = y;
    v->setFrame(f);
}

void centre(ui::View* v, double x, double y) {
    if (v) v->setCenter({x, y});
}

std::shared_ptr<ui::View> cardBackground() {
    auto view = std::make_shared<ui::ImageView>(
        ui::Rect{0, 0, ZVTrafficView::kWidth, ZVTrafficView::kHeight});
    if (auto picture = gfx::Image::named("yellow_bar")) {
        const auto s = picture->size();
        view->setImage(picture->stretchable(int(s.width / 2), int(s.height / 2)));
    }
    view->setBackgroundColor(ui::Color::clear());
    view->setOpaque(false);
    return view;
}

}  // namespace

ZVTrafficView::ZVTrafficView() : ui::View(ui::Rect{0, 0, kWidth, kHeight}) {
    setBackgroundColor(ui::Color::clear());
    setOpaque(false);
    setBackgroundImageView(cardBackground());
    setTransform(pulledIn());
    setUserInteractionEnabled(true);
    shareButton_ = ui::Button::make();
    shareButton_->setImage(gfx::Image::named("traffic_share.png"), ui::control::kNormal);
    shareButton_->setImage(gfx::Image::named("traffic_share_h.png"), ui::control::kHighlighted);
    shareButton_->addTarget(
        ui::control::kTouchUpInside, [this](ui::Control&) { shareTraffic(); }, this);
    shareButton_->setFrame({});
    addSubview(shareButton_);
}

ZVTrafficView::~ZVTrafficView() {
    if (loadingBar_) loadingBar_->stopAnimating();
    if (flyingLabel_) flyingLabel_->stopFlyIn();
}

std::optional<TrafficSegments> ZVTrafficView::verifiedTrafficInfo(const TrafficSegments& segments) {
    for (const auto& s : segments)
        if (s && s->jamLevel != 0) return segments;
    return std::nullopt;
}

void ZVTrafficView::applyTrafficInfo(const TrafficSegments& segments,
                                     const DriveNavigationInfo* route, ZVHomeTrafficBar& bar) {
    std::vector<int> statuses;
    std::vector<float> values;
    for (const auto& s : segments) {
        if (!s) continue;
        statuses.push_back(s->jamLevel >= 0 && s->jamLevel <= 2 ? s->jamLevel : 3);
        values.push_back(float(s->length));
    }
    if (statuses.empty()) {
        statuses.push_back(0);
        values.push_back(route ? float(route->distance) : 0.f);
    }
    bar.applyStatuses(std::move(statuses), std::move(values));
}

void ZVTrafficView::setBackgroundImageView(std::shared_ptr<ui::View> view) {
    ui::View* old = viewWithTag(kBackgroundTag);
    if (!view || old == view.get()) return;
    if (old) old->removeFromSuperview();
    view->setTag(kBackgroundTag);
    insertSubview(std::move(view), 0);
}

template <typename F>
void ZVTrafficView::untransformed(F&& f) {
    const ui::AffineTransform saved = transform();
    setTransform(ui::AffineTransform::identity());
    f();
    setTransform(saved);
}

void ZVTrafficView::setTrueOrigin(ui::Point p) {
    trueOrigin_ = p;
    setOrigin(p);
}

ui::Point ZVTrafficView::origin() const {
    auto* self = const_cast<ZVTrafficView*>(this);
    ui::Point p;
    self->untransformed([&] { p = frame().origin(); });
    return p;
}

void ZVTrafficView::setOrigin(ui::Point p) {
    untransformed([&] {
        ui::Rect f = frame();
        f.x = p.x;
        f.y = p.y;
        setFrame(f);
    });
}

void ZVTrafficView::setWidth(double width) {
    untransformed([&] {
        ui::Rect f = frame();
        f.width = width;
        setFrame(f);
        if (auto* bg = viewWithTag(kBackgroundTag)) bg->setFrame(bounds());
    });
}

// Content.

void ZVTrafficView::setRouteInfo(DriveNavigationInfoPtr route) {
    routeInfo_ = std::move(route);
    if (!routeInfo_) {
        if (timeLabel_) timeLabel_->removeFromSuperview();
        if (distanceLabel_) distanceLabel_->removeFromSuperview();
        timeLabel_.reset();
        distanceLabel_.reset();
        return bringLoadingBarToFront();
    }
    if (!timeLabel_) {
        timeLabel_ = std::make_shared<ZVVariableTextLabel>();
        timeLabel_->setTag(kTimeLabelTag);
        timeLabel_->setFont(gfx::Font::system(15));
        timeLabel_->setSmallFont(gfx::Font::system(12));
        timeLabel_->setTextColor(ui::Color::hex(kTextColour));
        timeLabel_->setBackgroundColor(ui::Color::clear());
        timeLabel_->setOpaque(false);
        addSubview(timeLabel_);
    }
    if (!distanceLabel_) {
        distanceLabel_ = std::make_shared<ui::Label>();
        distanceLabel_->setTag(kDistanceLabelTag);
        distanceLabel_->setFont(gfx::Font::system(12));
        distanceLabel_->setTextColor(ui::Color::hex(0xFFFFFF));
        distanceLabel_->setBackgroundColor(ui::Color::clear());
        distanceLabel_->setOpaque(false);
        addSubview(distanceLabel_);
    }
    timeLabel_->setText(timeText().value_or(""));
    timeLabel_->setFrame({});
    timeLabel_->sizeToFit();
    distanceLabel_->setText(
        ZVDriveNavigationInfoTool::distanceFromDriveNavigationInfo(*routeInfo_));
    distanceLabel_->sizeToFit();
    setNeedsLayout();
    bringLoadingBarToFront();
}

void ZVTrafficView::setTrafficInfo(std::optional<TrafficSegments> traffic) {
    trafficInfo_ = std::move(traffic);
    if (auto* bar = viewWithTag(kTrafficBarTag)) bar->removeFromSuperview();
    if (!routeInfo_ && !trafficInfo_) return;
    if (trafficInfo_) {
        auto bar = std::make_shared<ZVHomeTrafficBar>(ui::Rect{0, 0, 134, 15},
                                                      ZVHomeTrafficBar::kHorizontal);
        bar->setTag(kTrafficBarTag);
        applyTrafficInfo(*trafficInfo_, routeInfo_.get(), *bar);
        addSubview(bar);
    }
    setNeedsLayout();
    bringLoadingBarToFront();
}

void ZVTrafficView::setHintText(const std::optional<std::string>& hint) {
    hint_ = hint;
    if (!hint_) {
        if (auto* v = viewWithTag(kHintLabelTag)) v->removeFromSuperview();
        if (auto* v = viewWithTag(kSamplePictureTag)) v->removeFromSuperview();
        return bringLoadingBarToFront();
    }
    if (auto* bar = viewWithTag(kTrafficBarTag)) bar->removeFromSuperview();
    if (timeLabel_) timeLabel_->removeFromSuperview();
    if (distanceLabel_) distanceLabel_->removeFromSuperview();
    timeLabel_.reset();
    distanceLabel_.reset();
    auto* hintLabel = dynamic_cast<ui::Label*>(viewWithTag(kHintLabelTag));
    if (hintLabel) {
        hintLabel->setText(*hint_);
    } else {
        auto label = std::make_shared<ui::Label>(ui::Rect{12, 0, 150, 20});
        label->setTag(kHintLabelTag);
        label->setFont(gfx::Font::system(12));
        label->setTextColor(ui::Color::hex(kTextColour));
        label->setBackgroundColor(ui::Color::clear());
        label->setOpaque(false);
        label->setText(*hint_);
        addSubview(label);
        hintLabel = label.get();
    }
    if (!viewWithTag(kSamplePictureTag)) {
        auto sample = std::make_shared<ui::ImageView>(gfx::Image::named("traffic_sample.png"));
        sample->setTag(kSamplePictureTag);
        moveTo(sample.get(), 16, hintLabel->frame().maxY() + 5);
        addSubview(sample);
    }
    setNeedsLayout();
    bringLoadingBarToFront();
}

void ZVTrafficView::clearContents() {
    if (flyingLabel_) {
        flyingLabel_->stopFlyIn();
        flyingLabel_->removeFromSuperview();
    }
    if (timeLabel_) timeLabel_->removeFromSuperview();
    if (distanceLabel_) distanceLabel_->removeFromSuperview();
    flyingLabel_.reset();
    timeLabel_.reset();
    distanceLabel_.reset();
}

std::optional<std::string> ZVTrafficView::timeText() const {
    if (!routeInfo_) return std::nullopt;
    return ZVDriveNavigationInfoTool::costTimeWithStyleFromDriveNavigationInfo(*routeInfo_) +
           "[ ][|][ ]" +
           ZVDriveNavigationInfoTool::arrivalTimeFromDriveNavigationInfo(*routeInfo_) + "[到达]";
}

std::optional<std::vector<std::string>> ZVTrafficView::timeTextComponents() const {
    if (!routeInfo_) return std::nullopt;
    auto parts = ZVDriveNavigationInfoTool::costTimeWithStyleTextSegmentsFromDriveNavigationInfo(
        *routeInfo_);
    for (const char* p : {"[ ]", "[|]", "[ ]"}) parts.emplace_back(p);
    for (auto& p :
         ZVDriveNavigationInfoTool::arrivalTimeWithStyleTextSegmentsFromDriveNavigationInfo(
             *routeInfo_))
        parts.push_back(std::move(p));
    parts.emplace_back("[到]");
    parts.emplace_back("[达]");
    return parts;
}

std::string ZVTrafficView::text() const {
    if (hint_) return *hint_;
    return timeText().value_or("");
}

// Layout.

void ZVTrafficView::layoutSubviews() {
    layoutCard();
}

void ZVTrafficView::layoutCard() {
    const double l = contentLeft();
    const ui::Rect b = bounds();
    if (loadingBar_) {
        moveTo(loadingBar_.get(), l + 27, loadingBar_->frame().y);
        const double edge = loadingBar_->frame().maxX();
        shareButton_->setFrame({edge, 0, b.width - edge, b.height});
    }
    auto* hint = viewWithTag(kHintLabelTag);
    if (hint_) {
        if (hint) hint->setFrame({l + 12, 0, 150, 20});
        moveTo(viewWithTag(kSamplePictureTag), l + 16, (hint ? hint->frame().maxY() : 20) + 5);
        shareButton_->setFrame({});
        return;
    }
    if (trafficInfo_) {
        if (timeLabel_) centre(timeLabel_.get(), l + 88, timeLabel_->frame().height / 2 + 3);
        ui::View* bar = viewWithTag(kTrafficBarTag);
        if (bar) {
            moveTo(bar, l + 27, 23);
            const double edge = bar->frame().maxX();
            shareButton_->setFrame({edge, 0, b.width - edge, b.height});
            if (distanceLabel_)
                moveTo(distanceLabel_.get(), edge - distanceLabel_->frame().width,
                       b.height - 3 - distanceLabel_->frame().height);
        }
        return;
    }
    if (timeLabel_) centre(timeLabel_.get(), l + 88, timeLabel_->frame().height / 2 + 9);
    if (distanceLabel_)
        moveTo(distanceLabel_.get(), l + 161 - distanceLabel_->frame().width,
               b.height - 11 - distanceLabel_->frame().height);
    if (!loadingBar_) shareButton_->setFrame({});
}

// Pulling out and in.

void ZVTrafficView::setPulledOutStatus() {
    setOrigin(trueOrigin_);
    setWidth(kWidth);
    setTransform(ui::AffineTransform::identity());
    layoutIfNeeded();
}

void ZVTrafficView::setPulledInStatus() {
    setOrigin(trueOrigin_);
    setWidth(kWidth);
    setTransform(pulledIn());
    layoutIfNeeded();
}

// A pull animation that stays applied after it ends, until the card sets its final state.
std::shared_ptr<ui::KeyframeAnimation> ZVTrafficView::pullAnimation(
    std::vector<ui::AnimValue> values, std::vector<double> times, double duration,
    ui::TimingFunction timing, const char* id) {
    auto a = ui::KeyframeAnimation::make("transform");
    a->keyValues = std::move(values);
    a->keyTimes = std::move(times);
    a->duration = duration;
    a->timing = timing;
    a->fillMode = ui::FillMode::kForwards;
    a->removedOnCompletion = false;
    a->delegate = std::dynamic_pointer_cast<ui::AnimationDelegate>(shared_from_this());
    a->values["id"] = id;
    return a;
}

std::shared_ptr<ui::KeyframeAnimation> ZVTrafficView::pulloutAnimation() {
    return pullAnimation({ui::Transform3D::translation(kPulledInShift, 0, 0),
                          ui::Transform3D::translation(15, 0, 0), ui::Transform3D::identity()},
                         {0, 0.8, 1}, 0.6, ui::TimingFunction::easeOut(), "pullout_id");
}

std::shared_ptr<ui::KeyframeAnimation> ZVTrafficView::pullinAnimation() {
    return pullAnimation(
        {ui::Transform3D::identity(), ui::Transform3D::translation(kPulledInShift, 0, 0)}, {0, 1},
        0.25, ui::TimingFunction::easeInEaseOut(), "pullin_id");
}

void ZVTrafficView::pulloutAnimated(bool animated, std::function<void()> completion) {
    pullinCompletion_ = nullptr;
    layer().removeAll();
    setPulledInStatus();
    out_ = true;
    if (animated) {
        // Widened to the left by the overshoot, with the same right edge, so that no gap shows
        // behind the card while it swings 15 points past its place.
        setOrigin({trueOrigin_.x - kOvershootWidth, trueOrigin_.y});
        setWidth(kWidth + kOvershootWidth);
        layoutIfNeeded();
        pulloutCompletion_ = std::move(completion);
        layer().add(pulloutAnimation(), kPulloutKey);
        return;
    }
    pulloutCompletion_ = nullptr;
    if (completion) completion();
    setPulledOutStatus();
}

void ZVTrafficView::pullinAnimated(bool animated, std::function<void()> completion) {
    pulloutCompletion_ = nullptr;
    layer().removeAll();
    setPulledOutStatus();
    out_ = false;
    if (animated) {
        pullinCompletion_ = std::move(completion);
        layer().add(pullinAnimation(), kPullinKey);
        return;
    }
    pullinCompletion_ = nullptr;
    if (completion) completion();
    setPulledInStatus();
}

void ZVTrafficView::animationDidStop(ui::Animation& animation, bool finished) {
    if (!finished) return;
    const std::string id = animation.values.get("id", "").asString();
    if (id == "pullin_id") {
        auto completion = std::move(pullinCompletion_);
        pullinCompletion_ = nullptr;
        if (completion) completion();
        setPulledInStatus();
    } else if (id == "pullout_id") {
        auto completion = std::move(pulloutCompletion_);
        pulloutCompletion_ = nullptr;
        if (completion) completion();
        setPulledOutStatus();
    }
}

void ZVTrafficView::stopPullAndPushAnimations() {
    pullinCompletion_ = nullptr;
    pulloutCompletion_ = nullptr;
    layer().removeAll();
}

// Fly-in.

void ZVTrafficView::flyInWithCompletionBlock(std::function<void()> completion) {
    if (flyingLabel_) stopFlyIn();
    const auto parts = timeTextComponents();
    const ui::Rect timeFrame = timeLabel_ ? timeLabel_->frame() : ui::Rect{};
    flyingLabel_ =
        std::make_shared<ZVFlyingLabel>(timeFrame, parts.value_or(std::vector<std::string>{}));
    const double l = contentLeft();
    flyingLabel_->setCenter({l + 88, timeFrame.height / 2 + (trafficInfo_ ? 3 : 9)});
    flyingLabel_->setFont(gfx::Font::system(15));
    flyingLabel_->setSmallFont(gfx::Font::system(12));
    flyingLabel_->setTextColor(ui::Color::hex(kTextColour));
    flyingLabel_->setBackgroundColor(ui::Color::clear());
    flyingLabel_->setOpaque(false);
    flyingLabel_->setDuration(kFlySeconds);
    for (const auto& v : subviews()) {
        const int tag = v->tag();
        const bool keep = tag == kTrafficBarTag || tag == kBackgroundTag || v == distanceLabel_ ||
                          v == shareButton_;
        if (!keep) v->setHidden(true);
    }
    addSubview(flyingLabel_);
    std::weak_ptr<ui::View> weak = weak_from_this();
    flyingLabel_->startFlyInWithCompletionBlock([this, weak, completion] {
        if (!weak.lock()) return;
        stopFlyIn();
        if (completion) completion();
    });
}

void ZVTrafficView::stopFlyIn() {
    if (flyingLabel_) {
        auto label = std::move(flyingLabel_);
        flyingLabel_.reset();
        label->stopFlyIn();
        label->removeFromSuperview();
    }
    for (const auto& v : subviews())
        if (v != loadingBar_) v->setHidden(false);
}

bool ZVTrafficView::isFlying() const {
    return flyingLabel_ && flyingLabel_->isFlying();
}

// Loading.

void ZVTrafficView::placeLoadingBar() {
    loadingBar_ = ZVAnimationTrafficBar::sampleAnimationTrafficBar();
    loadingBar_->setFrame({contentLeft() + 27, 23, 134, 15});
    addSubview(loadingBar_);
    const double edge = loadingBar_->frame().maxX();
    shareButton_->setFrame({edge, 0, bounds().width - edge, bounds().height});
}

void ZVTrafficView::showStaticLoading() {
    if (loadingBar_) return;
    placeLoadingBar();
    loadingBar_->setStatic();
}

void ZVTrafficView::startLoading() {
    if (!loadingBar_) placeLoadingBar();
    loadingBar_->startAnimating();
}

void ZVTrafficView::resumeLoading() {
    if (!loadingBar_) return;
    loadingBar_->startAnimating();
    bringSubviewToFront(loadingBar_.get());
}

void ZVTrafficView::stopLoading() {
    if (loadingBar_) loadingBar_->stopAnimating();
}

void ZVTrafficView::stopAndRemoveLoadingView() {
    if (!loadingBar_) return;
    loadingBar_->stopAnimating();
    loadingBar_->removeFromSuperview();
    loadingBar_.reset();
}

void ZVTrafficView::setLoadingAlpha(double alpha) {
    if (loadingBar_) loadingBar_->setAlpha(alpha);
}

void ZVTrafficView::bringLoadingBarToFront() {
    if (loadingBar_) bringSubviewToFront(loadingBar_.get());
}

// Touches and sharing.

void ZVTrafficView::shareTraffic() {
    if (auto d = delegate_.lock()) d->shareTrafficWithTrafficView(*this);
}

void ZVTrafficView::touched(const ui::Touches& touches) {
    if (touches.empty()) return;
    const ui::Point p = touches.front()->locationIn(this);
    if (!ui::Rect{0, 0, bounds().width, bounds().height}.contains(p)) return;
    if (auto d = delegate_.lock()) d->touchUpInside(*this);
}
