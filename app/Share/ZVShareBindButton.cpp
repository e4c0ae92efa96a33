#include "app/Share/ZVShareBindButton.h"

#include "Common/UI/UIKitExtensions.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Timer.h"

ZVShareBindButton::ZVShareBindButton(const ui::Rect& frame) : ui::Button(frame) {
    checkMark_ =
        std::make_shared<ui::ImageView>(UIImageCommonExtension::imageWithName("binded.png"));
    checkMark_->sizeToFit();
    checkMark_->setUserInteractionEnabled(true);
    checkMark_->setHidden(true);
    addSubview(checkMark_);
    setBindState(0);
}

ZVShareBindButton::~ZVShareBindButton() {
    if (outer_) outer_->invalidate();
    if (inner_) inner_->invalidate();
}

void ZVShareBindButton::setBindState(int state) {
    bindState_ = state;
    std::shared_ptr<gfx::Image> normal;
    switch (state) {
        case 0:
            normal = unbindImage_;
            checkMark_->setHidden(true);
            break;
        case 1:
            normal = bindImage_;
            checkMark_->setHidden(true);
            break;
        case 2:
            stopShines();
            normal = bindImage_;
            checkMark_->setHidden(false);
            break;
        default:
            break;
    }
    setImage(normal, ui::control::kNormal);
    setImage(highlightedImage_, ui::control::kHighlighted);
    setNeedsLayout();
}

void ZVShareBindButton::layoutSubviews() {
    ui::Button::layoutSubviews();
    const auto image = checkMark_->image();
    const ns::Size size = image ? image->size() : ns::Size{};
    checkMark_->setFrame({kCheckMarkOrigin, kCheckMarkOrigin, size.width, size.height});
}

void ZVShareBindButton::startShines() {
    stopShines();
    if (bindState_ == 2) return;
    isShining_ = true;
    std::weak_ptr<View> weak = weak_from_this();
    outer_ = ns::Timer::scheduled(kShineDelaySeconds, false, [weak] {
        if (auto self = std::static_pointer_cast<ZVShareBindButton>(weak.lock()))
            self->startInnerTimer();
    });
}

void ZVShareBindButton::startInnerTimer() {
    if (count_ != 0 || inner_) return;
    std::weak_ptr<View> weak = weak_from_this();
    inner_ = ns::Timer::scheduled(kShineTickSeconds, true, [weak] {
        if (auto self = std::static_pointer_cast<ZVShareBindButton>(weak.lock())) self->tick();
    });
}

void ZVShareBindButton::tick() {
    std::lock_guard lock(mutex_);
    if (++count_ < 5) {
        setAlpha(alpha() < 1 ? 1.0 : kDimmedAlpha);
        return;
    }
    if (inner_) inner_->invalidate();
    inner_.reset();
    count_ = 0;
}

void ZVShareBindButton::stopShines() {
    if (outer_) outer_->invalidate();
    if (inner_) inner_->invalidate();
    outer_.reset();
    inner_.reset();
    setAlpha(1.0);
    isShining_ = false;
    count_ = 0;
}
