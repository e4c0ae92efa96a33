#include "app/Kit/ZVSlideControl.h"

#include "platform/ns/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layer.h"

namespace {
// A column on the move still takes a tap on a button where it is drawn: the slide out starts
// on a timer, and a finger already on its way to a button must not land on the map behind it.
constexpr unsigned kSlideOptions =
    ui::animation::kCurveEaseInOut | ui::animation::kAllowUserInteraction;
}  // namespace

ZVSlideControl::ZVSlideControl() : ZVSlideControl(ui::Rect{}) {}

ZVSlideControl::ZVSlideControl(const ui::Rect& frame) : ui::View(frame) {
    layer().setCornerRadius(kCornerRadius);
    setBackgroundColor(ui::Color::hex(0xFFFFFF));
}

void ZVSlideControl::setImages(Images images) {
    images_ = std::move(images);
    if (!images_.empty() &&
        (images_.size() == selectedImages_.size() || images_.size() == highightImages_.size()))
        constructControls();
}

void ZVSlideControl::setSelectedImages(Images images) {
    selectedImages_ = std::move(images);
    if (!images_.empty() && images_.size() == selectedImages_.size()) constructControls();
}

void ZVSlideControl::setHighightImages(Images images) {
    highightImages_ = std::move(images);
    if (!images_.empty() && images_.size() == highightImages_.size()) constructControls();
}

void ZVSlideControl::constructControls() {
    const bool withSelected = selectedImages_.size() == images_.size();
    const bool withHighlighted = highightImages_.size() == images_.size();
    if (!withSelected && !withHighlighted) {
        ns::Log::error("images error!");
        return;
    }
    while (!subviews().empty()) subviews().back()->removeFromSuperview();
    controls_.clear();
    for (size_t i = 0; i < images_.size(); ++i) {
        auto button = ui::Button::make();
        button->setTag(static_cast<int>(i));
        button->setBackgroundColor(ui::Color::clear());
        button->setImage(images_[i], ui::control::kNormal);
        if (withSelected) button->setImage(selectedImages_[i], ui::control::kSelected);
        if (withHighlighted) button->setImage(highightImages_[i], ui::control::kHighlighted);
        button->addTarget(
            ui::control::kTouchUpInside,
            [this](ui::Control& c) { onAction(static_cast<ui::Button&>(c)); }, this);
        addSubview(button);
        controls_.push_back(std::move(button));
    }
    setNeedsLayout();
    setNeedsDisplay();
}

void ZVSlideControl::layoutSubviews() {
    const ui::Rect b = bounds();
    const double n = static_cast<double>(controls_.size());
    for (size_t i = 0; i < controls_.size(); ++i)
        controls_[i]->setFrame({0, b.height * static_cast<double>(i) / n, b.width, b.height / n});
}

void ZVSlideControl::onAction(ui::Button& button) {
    // Hold the button: the delegate may rebuild the column.
    auto keep = button.shared_from_this();
    if (!selectedImages_.empty()) button.setSelected(!button.isSelected());
    if (auto d = delegate()) d->slideControl(*this, button);
}

ui::Rect ZVSlideControl::offscreenFrame(const ui::Rect& frame, int direction) const {
    const ui::Size area = superview() ? superview()->bounds().size() : frame.size();
    ui::Rect f = frame;
    switch (direction) {
        case kTop:
            f.y = -frame.height;
            break;
        case kRight:
            f.x = area.width;
            break;
        case kBottom:
            f.y = area.height;
            break;
        case kLeft:
            f.x = -frame.width;
            break;
        case kBottomLeft:
            f.x = -frame.width;
            f.y = area.height;
            break;
        default:
            break;
    }
    return f;
}

void ZVSlideControl::slideInFrom(int direction, std::function<void()> completion) {
    slideIn_ = true;
    slideOut_ = false;
    slideInBlock_ = completion;
    duration_ = kSlideInSeconds;
    ++slideGeneration_;
    // A slide-out still running has moved the model off screen already: come back to where it
    // left from.
    const ui::Rect target = outPending_ ? restFrame_ : frame();
    outPending_ = false;
    setFrame(offscreenFrame(target, direction));
    setHidden(false);
    auto self = std::static_pointer_cast<ZVSlideControl>(shared_from_this());
    std::weak_ptr<ZVSlideControl> weak = self;
    ui::View::animate(
        duration_, 0, kSlideOptions, [self, target] { self->setFrame(target); },
        [weak, completion](bool) {
            auto control = weak.lock();
            // Cleared closures mean the owner is going away.
            if (control && control->slideInBlock_ && completion) completion();
        });
}

void ZVSlideControl::slideOutTo(int direction, std::function<void()> completion) {
    slideIn_ = false;
    slideOut_ = true;
    slideOutBlock_ = completion;
    duration_ = kSlideOutSeconds;
    const uint64_t generation = ++slideGeneration_;
    if (!outPending_) restFrame_ = frame();
    outPending_ = true;
    const ui::Rect away = offscreenFrame(restFrame_, direction);
    auto self = std::static_pointer_cast<ZVSlideControl>(shared_from_this());
    std::weak_ptr<ZVSlideControl> weak = self;
    ui::View::animate(
        duration_, 0, kSlideOptions, [self, away] { self->setFrame(away); },
        [weak, generation, away, completion](bool) {
            auto control = weak.lock();
            if (!control) return;
            // A slide started since owns the column's place and visibility; this closure still
            // runs, as its callers count on it.
            if (control->slideGeneration_ == generation) {
                control->setHidden(true);
                if (control->frame() == away) control->setFrame(control->restFrame_);
                control->outPending_ = false;
            }
            if (control->slideOutBlock_ && completion) completion();
        });
}
